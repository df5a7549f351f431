#pragma once
// The move through a door or a teleport: the picture fades out through the
// palette's fade steps, the target map and room load while the screen is
// dark, and the picture fades back in. Advances in the game steps, so it
// stands still while the game is paused.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NPointRect.h"
#include "engine/entity/NSubroutine.h"

class DoorTransition : public NTimedSubroutine {
 public:
  static constexpr float kDuration = 1.55f;
  static constexpr float kFadeOutEnd = 0.65f;
  static constexpr float kLoadTime = 0.775f;
  static constexpr float kFadeInStart = 0.9f;
  static constexpr float kFadeLength = 0.65f;
  // Force the reload even into the current room; build only the named or
  // tagged entities until the transition ends.
  static constexpr uint32_t kLoadFlags = 0x101;

  DoorTransition(NHashedString map, POINT room, NHashedString entrance);

  void Init() override;
  // Loads the target if no update got that far, restores the palette,
  // builds the rest of the room and shows the player again.
  void Deinit(bool forced) override;
  bool Update(float time, float delta) override;
  // Applies the timeline for a time since the start: the load on the first
  // call that reaches kLoadTime, and the fade.
  void UpdateWipe(float time);
  // The fade fraction of the timeline at time t.
  static float FadeAt(float t);

  NHashedString Map;
  POINT Room;
  NHashedString Entrance;
  float LastTime = -1.0f;
};
