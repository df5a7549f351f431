/*
 * Derives one swimming state from two independent sources, a line flag and a region flag, and
 * adapts the owner's physics when it flips. The setters store their source and call Recompute,
 * which compares the combined result with bSwimming and calls SetSwimmingProps only on a change.
 * Splashes hang on that same change, so repeated calls with the same state stay silent.
 * InitUnderwater sets the line flag from the map cell at the owner's position.
 */
#include "game/actors/SwimComponent.h"

#include "engine/app/NBaseGame.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/actors/ActorWorldInterface.h"

SwimComponent::SwimComponent() = default;
SwimComponent::~SwimComponent() = default;

NHashedString SwimComponent::GetSerialDataTag() {
  static const NHashedString tag("Swim");
  return tag;
}

void SwimComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

// True only when the combined state flips. An owner already in a water region that crosses a water
// line gets false, and it stays swimming until both flags are off.
bool SwimComponent::Recompute() {
  const bool swimming = bSwimmingLineDef || bSwimmingRegion;
  if (swimming == bSwimming) return false;
  bSwimming = swimming;
  SetSwimmingProps();
  return true;
}

// Takes no new state: it settles bSwimming after the flags have been changed directly, as Reset
// does.
void SwimComponent::SetSwimming(bool playSplash, bool raisedSplash) {
  if (Recompute() && playSplash) PlaySplashEffects(raisedSplash);
}

void SwimComponent::SetSwimmingRegion(bool inRegion, bool /*toxic*/) {
  bSwimmingRegion = inRegion;
  // The result is dropped, so entering or leaving a region never splashes.
  Recompute();
}

void SwimComponent::SetSwimmingLineDef(bool inLine, bool /*toxic*/, bool playSplash, bool raisedSplash) {
  bSwimmingLineDef = inLine;
  if (Recompute() && playSplash) PlaySplashEffects(raisedSplash);
}

void SwimComponent::SetSwimmingProps() {
  NEntity* owner = Owner;
  NPhysicsComponent* physics = owner ? owner->GetComponent<NPhysicsComponent>() : nullptr;
  NSpatialComponent* spatial = owner ? owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!physics || !spatial) return;
  // Speed and old terminal velocity must be read before InitConstants, since the rescaling below
  // compares the terminal velocity on either side of that call.
  const float fall = spatial->Game_Curr.Velocity.y;
  const float terminalBefore = physics->TERMINAL_VELOCITY;
  // Starts from the defaults, not the values in force, so the factors cannot pile up over several
  // dives, and leaving the water passes the plain defaults.
  NPhysicsConstants constants = physics->DefConstants;
  if (bSwimming) {
    constants.FootSpeed = physics->DefConstants.FootSpeed * kFootSpeedFactor;
    constants.JumpTime = physics->DefConstants.JumpTime * kJumpTimeFactor;
  }
  physics->InitConstants(constants, false);
  const float terminalAfter = physics->TERMINAL_VELOCITY;
  // Keeps the same fraction of terminal velocity: a fall of 200 under a limit of 400 becomes 50
  // under a limit of 100. Rising speed is scaled too. The zero checks avoid a division by zero and
  // a sudden stop.
  if (terminalAfter != 0.0f && terminalBefore != 0.0f)
    spatial->Game_Curr.Velocity.y = fall * terminalAfter / terminalBefore;
}

void SwimComponent::PlaySplashEffects(bool raised) {
  static const NHashedString definition("Splash.ndd");
  const NHashedString className =
      NEntityFactory::FindClassInDefinition(definition, NHashedString("NPlainEntity"));
  NEntity* splash = Cast<NEntity>(NEntityFactory::BuildEntity(definition, className));
  if (!splash) return;
  // Handed to the game before it is positioned, so the early return below does not leave the
  // splash without a home.
  if (NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance)) game->AddDynamicEntity(splash);
  NSpatialComponent* splashSpatial = splash->GetComponent<NSpatialComponent>();
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!splashSpatial || !spatial) return;
  splashSpatial->Game_Curr.Position.x = spatial->Game_Curr.Position.x;
  // Adding moves down and subtracting moves up, so a raised splash sits higher by
  // kRaisedSplashLift.
  splashSpatial->Game_Curr.Position.y =
      spatial->Game_Curr.Position.y + kSplashDrop - (raised ? kRaisedSplashLift : 0.0f);
  splashSpatial->Init();
}

void SwimComponent::InitUnderwater() {
  ActorWorldInterface* world = ActorWorldInterface::Instance;
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!world || !spatial) return;
  const POINT room = world->GetCurrentRoom();
  // Truncation toward zero: a position of -3 is still cell 0.
  const float px = spatial->Game_Curr.Position.x * 0.125f;
  // Cells are 8 units wide: position 100 gives 12.5, hence cell 12.
  const float py = spatial->Game_Curr.Position.y * 0.125f;
  // A position no map reaches has no cell; the int conversion must not
  // overflow.
  constexpr float kLimit = 1.0e6f;
  // The negated form also rejects NaN, for which every comparison is false. The flags then stay as
  // they were.
  if (!(px > -kLimit && px < kLimit && py > -kLimit && py < kLimit)) return;
  const int type = world->GetCellType(room.x, room.y, int32_t(px), int32_t(py));
  // Assigned outright, so a dry cell clears the line flag; the region flag is untouched. Recompute
  // is called directly, so an owner that starts in water makes no splash.
  bSwimmingLineDef = type == kToxicCell || type == kWaterCell;
  Recompute();
}

// Clears the sources only; bSwimming and the physics constants hold until the next Recompute,
// which then sees the change and restores the defaults.
void SwimComponent::Reset() {
  bSwimmingLineDef = false;
  bSwimmingRegion = false;
}
