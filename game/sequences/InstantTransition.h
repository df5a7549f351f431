#pragma once
// A move to another map and room with no animation: a one-shot subroutine
// whose start loads the room (even the current one) and places the player.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NPointRect.h"
#include "engine/entity/NSubroutine.h"

class InstantTransition : public NTimedSubroutine {
 public:
  InstantTransition(NHashedString map, POINT room, NHashedString entrance);

  // Duration 0: the manager ends it within its start.
  void Init() override;
  void Deinit(bool forced) override;

  NHashedString Map;
  POINT Room;
  NHashedString Entrance;
};
