/*
 * Turns the side-view player's controls into actions, then into one physics request per game tick.
 * The tick gives an open dialog the controls first; otherwise it handles attacks, ladders, doors
 * and throws, and then refines a horizontal and a vertical move value step by step before passing
 * them to the physics component. TryAttack and TryThrow prime the attachment informant with what
 * to use and then start a sequence. UpdateAnims separately chooses the looping sequences from the
 * body's motion and stance.
 */
#include "game/player/Player.h"

#include <algorithm>
#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/input/NControllerComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/physics/NWalkComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/ui/NMenuMgr.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/CrouchComponent.h"
#include "game/actors/ElevatorComponent.h"
#include "game/player/PlayerItemsInterface.h"
#include "game/player/PlayerWorldInterface.h"

namespace {

// The names the tick asks for, interned once.
struct PlayerNames {
  NHashedString gameplay{"Gameplay"}, menus{"Menus"};
  NHashedString moveRight{"MoveRight"}, moveLeft{"MoveLeft"}, enter{"Enter"}, jumpDown{"JumpDown"},
      jump{"Jump"}, interact{"Interact"}, status{"Status"}, bomb{"Bomb"}, altWeapon{"AltWeapon"};
  NHashedString navUp{"NavUp"}, navDown{"NavDown"}, cancel{"Cancel"}, accept{"Accept"};
  NHashedString primary{"Primary"}, secondary{"Secondary"}, ammo{"Ammo"}, bombs{"Bombs"};
  NHashedString downThrust{"DownThrust"}, upThrust{"UpThrust"}, attackLow{"AttackLow"}, stabUp{"StabUp"},
      attackHigh{"AttackHigh"}, airAttackHigh{"AIR_AttackHigh"}, attackHighWindup{"AttackHighWindup"},
      airAttackHighWindup{"AIR_AttackHighWindup"};
  NHashedString drop{"Drop"}, throwSequence{"Throw"}, airThrow{"AIR_Throw"};
  // "Jump" is interned twice under two members, because one is asked for as a control and the
  // other played as a sequence.
  NHashedString jumpSequence{"Jump"}, walk{"Walk"}, crouch{"Crouch"}, lookUp{"LookUp"};
};

const PlayerNames& PlayerNameSet() {
  // Built on the first call rather than at program start, so it does not depend on the order in
  // which globals are initialised.
  static const PlayerNames names;
  return names;
}

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

void Play(NAnimComponent* anim, NHashedString name) {
  if (anim) anim->Play(name, false, -1.0f);
}

}  // namespace

Player::Player() = default;
Player::~Player() = default;

bool Player::IsDying() {
  NHealthInterface::Status status;
  // A body emptied of health lies in the hurt state (or the dying state)
  // until its time runs out and the death's staging takes over: dead either
  // way, and steered by nothing.
  return NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(this, status) &&
         status.Health <= 0 && status.HurtState > 0;
}

bool Player::IsIndisposed() {
  if (IsDying() || IsTransitioning() || IsIntroShowing() || IsStagingHappening()) return true;
  // Asked without making the menu manager: none yet means no menu is open.
  return NMenuMgr::Instance && NMenuMgr::Instance->Stack.size() > 0;
}

// Returns true whenever a line is showing, even with nothing pressed, which makes the tick stop
// there and keeps the player still. The tests form one chain, so a tick performs at most one
// dialog action, with navigation ahead of cancel and accept. The caller must have checked that a
// controller exists.
bool Player::HandleDialog() {
  NInteractionInterface* gameplay = NInteractionInterface::Instance;
  NEntity* providerOwner = nullptr;
  bool lineShowing = false;
  if (!gameplay || !gameplay->GetDialogState(this, providerOwner, lineShowing) || !lineShowing) return false;
  NControllerComponent* pad = GetComponent<NControllerComponent>();
  const PlayerNames& n = PlayerNameSet();
  if (pad->IsRepeating(n.menus, n.navUp)) {
    // The sound follows an actual change of selection, so pushing against the end of a list that
    // refuses to move stays silent.
    if (gameplay->MoveDialogSelection(this, -1)) gameplay->PlayDialogAudio(3);
  } else if (pad->IsRepeating(n.menus, n.navDown)) {
    if (gameplay->MoveDialogSelection(this, 1)) gameplay->PlayDialogAudio(4);
  } else if (pad->IsDownEdge(n.menus, n.cancel)) {
    if (gameplay->CanCloseDialog(this)) {
      gameplay->PlayDialogAudio(1);
      gameplay->CloseDialog(this);
      // The same press must not also open the pause menu.
      if (NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance)) game->suppressPauseMenu = true;
    }
  } else if (pad->IsDownEdge(n.gameplay, n.jump) || pad->IsDownEdge(n.gameplay, n.enter) ||
             pad->IsDownEdge(n.gameplay, n.interact) || pad->IsDownEdge(n.gameplay, n.status) ||
             pad->IsDownEdge(n.menus, n.accept)) {
    // AdvanceDialog is called inside the argument: it does the advancing, and its result picks
    // sound 2 for true or sound 1, the one closing uses, for false.
    if (gameplay->CanAdvanceDialog(this)) gameplay->PlayDialogAudio(gameplay->AdvanceDialog(this) ? 2 : 1);
  }
  return true;
}

void Player::TryAttack(bool grounded) {
  NInteractionInterface* gameplay = NInteractionInterface::Instance;
  // Interacting comes before fighting, so a press that something nearby accepts does not also
  // swing the weapon.
  if (gameplay && gameplay->Frob(this)) return;
  ClimbComponent* climb = GetComponent<ClimbComponent>();
  CombatComponent* combat = GetComponent<CombatComponent>();
  AttachmentInformantComponent* informant = GetComponent<AttachmentInformantComponent>();
  // Leaving here, before the informant is touched, protects the entity that an attack or throw in
  // progress has set up.
  if ((climb && climb->IsClimbing()) || (combat && combat->IsAttacking()) || (informant && informant->IsThrowing()))
    return;
  const PlayerNames& n = PlayerNameSet();
  NString weapon;
  if (!PlayerItemsInterface::First(this, n.primary, weapon) || !informant) return;
  // Primed before the sequence starts, so the weapon is in place whenever the animation calls for
  // it. Clearing the cost afterwards also removes "Ammo" or "Bombs" left by an earlier TryThrow.
  informant->SetNextEntity(weapon, GetHandle(), ThrowType_Normal);
  // The primary weapon uses up no entity variable.
  informant->CostResource = NHashedString();

  NControllerComponent* pad = GetComponent<NControllerComponent>();
  CrouchComponent* crouch = GetComponent<CrouchComponent>();
  const bool down = pad->IsDown(n.gameplay, n.jumpDown);
  const bool up = pad->IsDown(n.gameplay, n.enter);
  const bool cooling = combat && combat->IsCoolingDown();
  NHashedString sequence;
  // The first match wins. In the air with both down and up held, the down thrust is chosen; on the
  // ground, crouching beats holding up, and holding up beats the cooldown follow-up.
  if (!grounded && down)
    sequence = n.downThrust;
  else if (!grounded && up)
    sequence = n.upThrust;
  else if (crouch && crouch->CrouchState == CrouchState_Crouching)
    sequence = n.attackLow;
  else if (up)
    sequence = n.stabUp;
  else if (cooling)
    // A follow-up during the cooldown skips the wind-up.
    sequence = grounded ? n.attackHigh : n.airAttackHigh;
  else
    sequence = grounded ? n.attackHighWindup : n.airAttackHighWindup;
  Play(GetComponent<NAnimComponent>(), sequence);
}

void Player::TryThrow(bool grounded) {
  AttachmentInformantComponent* informant = GetComponent<AttachmentInformantComponent>();
  NAnimComponent* anim = GetComponent<NAnimComponent>();
  if (!informant || !anim) return;
  const PlayerNames& n = PlayerNameSet();
  NControllerComponent* pad = GetComponent<NControllerComponent>();
  CrouchComponent* crouch = GetComponent<CrouchComponent>();
  // A body without a crouch component throws as if standing.
  const int32_t stance = crouch ? crouch->CrouchState : CrouchState_Standing;
  const ThrowType type = stance == CrouchState_Crouching ? ThrowType_Drop
                         : stance == CrouchState_LookingUp ? ThrowType_Upwards
                                                            : ThrowType_Normal;
  bool goes = false;
  NHashedString resource;
  // The caller comes here on a press of either control, so anything but the alternate weapon means
  // a bomb. If both are pressed in the same tick, the alternate weapon is used and no bomb is
  // thrown.
  if (pad->IsDownEdge(n.gameplay, n.altWeapon)) {
    resource = n.ammo;
    NString weapon;
    if (PlayerItemsInterface::First(this, n.secondary, weapon)) {
      informant->SetNextEntity(weapon, GetHandle(), type);
      goes = true;
    }
  } else {
    resource = n.bombs;
    informant->SetNextEntity(NString("Bomb"), GetHandle(), type);
    goes = true;
  }
  // Recorded even if the throw is refused below. Nothing is deducted in this method; it just names
  // the variable that pays.
  informant->CostResource = resource;
  // With a data component the count must exist and be above 0, so no "Bombs" entry and a count of
  // 0 both refuse. Without the component there is no limit to check.
  if (NDataComponent* data = GetComponent<NDataComponent>()) {
    GenericData value;
    if (!data->GetValue(resource, value) || value.GetInt() <= 0) goes = false;
  }
  if (!goes) return;
  // The air sequence ignores the stance, although the throw type chosen above still carries it.
  if (!grounded)
    Play(anim, n.airThrow);
  else
    Play(anim, stance == CrouchState_Crouching ? n.drop : n.throwSequence);
}

void Player::Tick_CalcUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskGame) || IsIndisposed()) return;
  NControllerComponent* pad = GetComponent<NControllerComponent>();
  if (!pad) return;
  // Must follow the controller check, since HandleDialog uses the controller without testing it.
  if (HandleDialog()) return;

  const PlayerNames& n = PlayerNameSet();
  NInteractionInterface* gameplay = NInteractionInterface::Instance;
  PlayerWorldInterface* world = PlayerWorldInterface::Instance;
  NPhysicsComponent* physics = GetComponent<NPhysicsComponent>();
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  ClimbComponent* climbing = GetComponent<ClimbComponent>();
  CrouchComponent* crouch = GetComponent<CrouchComponent>();
  CombatComponent* combat = GetComponent<CombatComponent>();
  AttachmentInformantComponent* informant = GetComponent<AttachmentInformantComponent>();
  // Sampled once, ahead of the physics calls at the end, so all decisions in this tick rest on the
  // same footing.
  const bool grounded = physics && physics->bGrounded;

  if (gameplay) gameplay->UpdateFrob(this);
  if (world) world->UpdateDoor(this);
  if (climbing) climbing->Update();

  if (pad->IsDownEdge(n.gameplay, n.status)) ShowStatusScreen();
  if (pad->IsDownEdge(n.gameplay, n.interact)) TryAttack(grounded);

  // Ladders and doors. While rising only a fresh press of Enter mounts.
  bool busy = climbing && climbing->IsClimbing();
  const bool enterEdge = pad->IsDownEdge(n.gameplay, n.enter);
  // y grows downwards, so a negative velocity means rising. Without a spatial component this is
  // false, and a fresh press is needed to mount.
  const bool notRising = spatial && spatial->Game_Curr.Velocity.y >= 0.0f;
  if (((pad->IsDown(n.gameplay, n.enter) && notRising) || enterEdge) && climbing && climbing->TryMount(false))
    busy = true;
  if (enterEdge && world && world->FrobDoor(this)) busy = true;
  if (pad->IsDownEdge(n.gameplay, n.jumpDown) && climbing && climbing->TryMount(true)) busy = true;

  if (pad->IsDownEdge(n.gameplay, n.bomb) || pad->IsDownEdge(n.gameplay, n.altWeapon)) TryThrow(grounded);

  // Horizontal move, less of it the more a stick leans up or down.
  float move = std::clamp(pad->GetValue(n.gameplay, n.moveRight) - pad->GetValue(n.gameplay, n.moveLeft), -1.0f, 1.0f);
  const float upValue = pad->GetValue(n.gameplay, n.enter);
  const float downValue = pad->GetValue(n.gameplay, n.jumpDown);
  const float cross = std::min(std::max(upValue, downValue), kCrossDeadZoneCap);
  // Subtracts the vertical lean and stretches the rest back to full range. With a lean of 0.3, a
  // move of 0.8 becomes 0.5 / 0.7, about 0.71, while 1.0 stays 1.0 and 0.2 becomes 0. The cap has
  // to stay below 1, or the divisor would reach 0.
  move = Sign(move) * std::max(std::fabs(move) - cross, 0.0f) / (1.0f - cross);
  if (world) world->TeleportUpkeep(this, dt, busy, move);
  if (physics) physics->UpdateMoveAttemptForWallSliding(move, dt);

  // Stance; on a lift that asks for it, walk back onto the lift instead.
  const int32_t wanted = downValue > kCrouchThreshold ? CrouchState_Crouching
                         : upValue > kCrouchThreshold  ? CrouchState_LookingUp
                                                       : CrouchState_Standing;
  if (crouch) {
    // Standing is applied at once, without asking the lift. If down and up both pass the
    // threshold, crouching has already won.
    if (wanted == CrouchState_Standing) {
      crouch->CrouchState = CrouchState_Standing;
    } else {
      NBasingComponent* basing = GetComponent<NBasingComponent>();
      ElevatorComponent* lift = basing && basing->Parent ? basing->Parent->GetComponent<ElevatorComponent>() : nullptr;
      float suggestion = 0.0f;
      // A suggestion replaces the move and leaves the stance as it was, because a changed stance
      // would cancel that walk in the grounded check below.
      if (lift && lift->NeedsWalkSuggestion(this, suggestion))
        move = suggestion;
      else
        crouch->CrouchState = wanted;
    }
  }

  const bool attacking = combat && combat->IsAttacking();
  const bool throwing = informant && informant->IsThrowing();
  // The stop applies on the ground alone, so an attack or throw in mid-air keeps its steering.
  if (grounded && ((crouch && crouch->CrouchState != CrouchState_Standing) || attacking || throwing)) move = 0.0f;

  const bool isClimbing = climbing && climbing->IsClimbing();
  float climb = 0.0f;
  if (isClimbing) {
    // Positive is down the ladder and negative is up, matching the direction of y.
    climb = std::clamp(downValue - upValue, -1.0f, 1.0f);
    // Sideways at the top of a ladder climbs on up.
    if (climb <= 0.0f && move != 0.0f && climbing->IsAtTopOfLadder()) {
      // With climb at 0 and a sideways move of 0.6 either way, climb becomes -0.6, and the move is
      // cleared so that it is not used twice.
      climb = std::clamp(climb - std::fabs(move), -1.0f, 1.0f);
      move = 0.0f;
    }
  }

  // A threshold of 0 or more makes the stick digital: at 0.5, a move of 0.71 becomes 1 and 0.4
  // becomes 0. A negative threshold keeps the analogue value.
  if (physics && physics->MyConstants.MovementThreshold >= 0.0f)
    move = std::fabs(move) >= physics->MyConstants.MovementThreshold ? Sign(move) : 0.0f;

  NHealthInterface::Status status;
  const bool stunned = NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(this, status) &&
                       status.RemStunTime > 0.0f;
  if (stunned) move = climb = 0.0f;

  // The facing is frozen during an attack or throw, so the body does not turn round halfway
  // through.
  if (!attacking && !throwing) {
    NFacingComponent* facing = GetComponent<NFacingComponent>();
    // Air friction that is switched on but nearly zero counts as no air control. The player then
    // keeps the facing of the take-off until landing or climbing.
    const bool noAirControl = physics && physics->MyConstants.bHasAirFriction &&
                              std::fabs(physics->MyConstants.AirFriction) <= kNoAirControl;
    if (facing && !(noAirControl && !grounded && !isClimbing)) {
      if (move > kFacingThreshold)
        facing->Facing = EFacing_Right;
      else if (move < -kFacingThreshold)
        facing->Facing = EFacing_Left;
    }
  }

  const bool jumpEdge = pad->IsDownEdge(n.gameplay, n.jump);
  const bool jumpHeld = pad->IsDown(n.gameplay, n.jump);
  bool jumpRequest = false;
  // A crouching body that can jump down gets no ordinary jump here; its press reaches the physics
  // through downJump instead.
  if (!busy && !(crouch && crouch->CrouchState == CrouchState_Crouching && physics && physics->bCanDownJump))
    jumpRequest = jumpEdge && !stunned;

  // A press that comes with a fresh Enter is left out, so a mount made by that Enter is not undone
  // in the same tick.
  if (isClimbing && jumpEdge && !enterEdge) {
    climbing->Dismount();
    // Held firmly down, the player lets go without a jump.
    if (climb < kLadderJumpThreshold) {
      busy = false;
      // Set directly, because being on the ladder made the player busy and the test above refused
      // the jump. One jump is given back up to the maximum: 0 of 1 becomes 1, and 1 of 1 stays 1.
      jumpRequest = true;
      if (physics) physics->JumpsRemaining = std::min(physics->JumpsRemaining + 1, physics->MaxJumps);
    }
  }
  if (physics) {
    // Permission for a repeated jump lasts one tick. It is cleared whether or not the button is
    // held, so holding jump later does not use an old permission.
    if (physics->bAllowRejump && jumpHeld) jumpRequest = true;
    physics->bAllowRejump = false;
  }
  const bool downJump = pad->IsDown(n.gameplay, n.jumpDown) && jumpEdge;

  if (!physics) return;
  const NVec3 attempt(move, climb, 0.0f);
  // Asked again because a dismount above may have ended the climb since isClimbing was read.
  const bool climbingNow = climbing && climbing->IsClimbing();
  // Gravity upkeep comes first, then the move and jump, then the preparation for integration, with
  // the last two sharing one attempt.
  physics->Function1_GravityUpkeep(jumpHeld);
  physics->Function2_ApplyMoveAttempt(attempt, jumpRequest, jumpHeld, downJump, dt, climbingNow);
  physics->Function3_PrepareIntegration(attempt, jumpRequest, climbingNow);
}

void Player::UpdateAnims(float dt) {
  NAnimComponent* anim = GetComponent<NAnimComponent>();
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  // Footsteps follow the pace along the floor; the body pressed into the
  // ground each step is no walking. The walk counts a step every 3 of its
  // units; the hero's stride is kStridePixels.
  if (NWalkComponent* walk = GetComponent<NWalkComponent>())
    if (spatial)
      walk->Walk(dt, NPhysicsGlobals::Lateral(spatial->Game_Curr.Velocity) *
                         (NWalkComponent::kStepLength / kStridePixels));
  NPhysicsComponent* physics = GetComponent<NPhysicsComponent>();
  ClimbComponent* climb = GetComponent<ClimbComponent>();
  if (!anim || !spatial || !physics || !climb) return;
  // On a ladder the sequences are left untouched, so nothing here starts or stops over the climb.
  if (climb->IsClimbing()) return;
  const PlayerNames& n = PlayerNameSet();
  if (!physics->bGrounded) {
    Play(anim, n.jumpSequence);
    return;
  }
  // On the ground, whatever belongs to the air is ended, including a thrust still playing at
  // landing.
  for (NHashedString sequence : {n.jumpSequence, n.downThrust, n.upThrust}) anim->Stop(sequence, true);

  // A running teleport shows the walk even if the body itself has no horizontal speed.
  const bool walkingIn = PlayerWorldInterface::Instance && PlayerWorldInterface::Instance->TeleportRunning(this);
  if (std::fabs(spatial->Game_Curr.Velocity.x) >= 1e-7f || walkingIn)
    Play(anim, n.walk);
  else
    anim->Stop(n.walk, true);

  CrouchComponent* crouch = GetComponent<CrouchComponent>();
  // Without a crouch component, -1 matches neither stance, so both stance sequences are stopped.
  const int32_t stance = crouch ? crouch->CrouchState : -1;
  if (stance == CrouchState_Crouching)
    Play(anim, n.crouch);
  else
    anim->Stop(n.crouch, true);
  if (stance == CrouchState_LookingUp)
    Play(anim, n.lookUp);
  else
    anim->Stop(n.lookUp, true);
}
