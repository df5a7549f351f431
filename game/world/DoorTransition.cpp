/*
 * Drives a room change from elapsed time. Each Update advances the base timer, then UpdateWipe
 * loads the target when its moment is reached and sets the fade. Deinit takes the same path with
 * the end time, so ending early still performs the load before the pending entities are created.
 */
#include "game/world/DoorTransition.h"

#include <algorithm>

#include "engine/entity/NEntity.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/world/TransitionGameInterface.h"

DoorTransition::DoorTransition(NHashedString map, POINT room, NHashedString entrance)
    : Map(map), Room(room), Entrance(entrance) {}

void DoorTransition::Init() {
  Duration = kDuration;
  NTimedSubroutine::Init();
  TransitionGameInterface::Get().SetFadePct(0.0f);
}

bool DoorTransition::Update(float time, float delta) {
  const bool running = NTimedSubroutine::Update(time, delta);
  UpdateWipe(Elapsed);
  return running;
}

float DoorTransition::FadeAt(float t) {
  float fraction = 1.0f;
  // On the way out 0.325 gives 0.5, from 0.65 until 0.9 the fraction stays 1, and on the way in
  // 1.225 gives 0.5 again.
  if (t < kFadeOutEnd)
    fraction = t / kFadeOutEnd;
  else if (t >= kFadeInStart)
    fraction = 1.0f - (t - kFadeInStart) / kFadeLength;
  return std::clamp(fraction, 0.0f, 1.0f);
}

void DoorTransition::UpdateWipe(float time) {
  TransitionGameInterface& game = TransitionGameInterface::Get();
  // Compares successive times, so one long step from 0.5 to 1.0 still loads, and LastTime at 1.0
  // then keeps later calls from loading again.
  if (LastTime < kLoadTime && time >= kLoadTime)
    game.PrimaryRoomLoad(NString(Map.getString()), Room, Entrance, kLoadFlags);
  game.SetFadePct(FadeAt(time));
  LastTime = time;
}

void DoorTransition::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  UpdateWipe(Duration);
  TransitionGameInterface& game = TransitionGameInterface::Get();
  game.SetFadePct(0.0f);
  game.EndCycleMeshes();
  game.CreatePendingEntities(false);
  NEntity* player = game.GetPlayer();
  if (NRenderableComponent* renderable = player ? player->GetComponent<NRenderableComponent>() : nullptr)
    renderable->SetVisibility(true);
}
