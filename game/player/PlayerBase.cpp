/*
 * Runs the commit half of a player's tick and answers what currently covers or interrupts play.
 * The mask decides the work: its game bit settles physics, motion, room edges and animation in a
 * fixed order, its render bit then handles camera, dialog, prompts and popups, and one call may do
 * both. Transition, intro and staging states are not stored here but looked up by subroutine name
 * at each query. The collision callbacks work apart from the tick, passing contacts to the
 * subclass or to the health interface.
 */
#include "game/player/PlayerBase.h"

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NPopupComponent.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/PlayerWorldInterface.h"

namespace {

// Stops at the first name that is running. The match is by hashed name, so these strings must stay
// identical to the names the subroutines are started under.
bool AnyRunning(std::initializer_list<const char*> names) {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  for (const char* name : names)
    if (subroutines->IsSubroutineRunning(NHashedString(name))) return true;
  return false;
}

bool ShowInteractPrompts() {
  const NConfigFile* config = NConfigFile::GetInstance();
  static const NHashedString key("ShowInteractPrompts");
  // Registered by the game; a run without it keeps the default, on.
  if (!config->HasVariable(gNullStr, key)) return true;
  return config->GetVariableValue_Bool(gNullStr, key);
}

}  // namespace

PlayerBase::PlayerBase() { SetPriority(kPriority); }

PlayerBase::~PlayerBase() = default;

bool PlayerBase::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

bool PlayerBase::IsTransitioning() {
  return AnyRunning({"Room Transition", "Door Transition", "Instant Transition"});
}

bool PlayerBase::IsIntroShowing() {
  return AnyRunning({"Intro Splash Cinematic", "Intro Splash Cinematic (PUBLIC_TEST_BUILD)"});
}

// The two parts are independent: a respawn with 3 lives leaves 2, and a playTime of 0 keeps the
// component's own value.
void PlayerBase::CarryRunOver(bool respawn, float playTime) {
  if (respawn)
    if (LivesComponent* lives = GetComponent<LivesComponent>()) lives->Lives -= 1;
  if (playTime > 0.0f)
    if (PlayTimeComponent* time = GetComponent<PlayTimeComponent>()) time->PlayTime = playTime;
}

// Heals by the whole maximum instead of the missing part: at 2 of 5 it asks for 5, so capping is
// left to Heal. Does nothing when no maximum can be read.
void PlayerBase::RefillHealth() {
  NHealthInterface* health = NHealthInterface::Instance;
  int maximum = 0;
  if (!health || !health->GetMaxHealth(this, maximum)) return;
  DamageInstance refill;
  refill.Damage = maximum;
  health->Heal(this, refill);
}

bool PlayerBase::IsStagingHappening() {
  return AnyRunning({"Death and Dying", "Game Over Card", "Level Intro", "Level Title Card"});
}

const NHashedString& PlayerBase::ScenePassName() {
  static const NHashedString name("Scene View (Inner)");
  return name;
}

bool PlayerBase::IsRoomShown() {
  if (IsStagingHappening() || IsIntroShowing()) return false;
  NRenderer* renderer = NRenderer::Instance;
  const NRenderPassInterface* scene =
      renderer ? renderer->GetRenderPass<NRenderPassInterface>(ScenePassName()) : nullptr;
  // Without a renderer or a registered scene pass nothing can report the room as hidden, so it
  // counts as shown.
  return !scene || scene->visible;
}

void PlayerBase::Tick_CommitUpdate(float dt, unsigned char mask) {
  NHealthInterface* health = NHealthInterface::Instance;
  NHealthInterface::Status status;
  if (mask & kTickMaskGame) {
    NPhysicsComponent* physics = GetComponent<NPhysicsComponent>();
    if (physics) physics->Function4_CommitUpkeep(dt);
    // Only whether a status exists matters here; a player without health skips knockback but still
    // moves below.
    const bool hasHealth = health && health->GetStatus(this, status);
    if (hasHealth && !IsIndisposed()) health->KnockbackUpkeep(this, dt);
    if (ClimbComponent* climb = GetComponent<ClimbComponent>()) climb->Upkeep(dt);
    // IsIndisposed is asked again instead of being reused, so a state that began during the upkeep
    // above already stops this step's move.
    if (!IsIndisposed() && !(hasHealth && health->SuppressMotion(this)))
      if (NSpatialComponent* spatial = GetComponent<NSpatialComponent>()) spatial->Integrate(dt);
    if (physics) {
      physics->Function6_ApplyTerminalVelocity();
      physics->Function7_TickGracePeriods(dt);
    }
    // Must follow the move, since it checks the position just reached. A transition started here
    // is seen by the camera's StepUpdate below in the same step.
    CheckTransitionRooms();
    UpdateAnims(dt);
    // The game steps' own follow, which a save takes.
    if (Cam2DComponent* cam = GetComponent<Cam2DComponent>()) cam->StepUpdate(dt, IsTransitioning());
  }
  if (!(mask & kTickMaskRender)) return;

  const bool transitioning = IsTransitioning();
  if (Cam2DComponent* cam = GetComponent<Cam2DComponent>()) {
    // The transition carries the camera itself; the player's camera waits.
    if (transitioning)
      cam->bExtendedCamera = true;
    else
      cam->Update(dt);
  }

  NInteractionInterface* interaction = NInteractionInterface::Instance;
  NEntity* providerOwner = nullptr;
  bool lineShowing = false;
  // An open dialog and a showing line are separate facts: a dialog without a line is still ticked,
  // but does not suppress the prompts further down.
  const bool hasDialog = interaction && interaction->GetDialogState(this, providerOwner, lineShowing);
  if (hasDialog) {
    int32_t anchor = 0;
    // A dialog whose provider belongs to the player keeps anchor 0 wherever the player stands.
    if (providerOwner != this) {
      NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
      NCameraComponent* cameraComponent = GetComponent<NCameraComponent>();
      // A player in the upper half of the view gets the box below it.
      if (spatial && cameraComponent && cameraComponent->camera &&
          spatial->Render_Curr.Position.y < cameraComponent->camera->position.y)
        anchor = 1;
    }
    interaction->TickDialog(this, anchor);
  }

  if (ShowInteractPrompts() && !transitioning && !(hasDialog && lineShowing) && IsRoomShown()) {
    if (interaction) interaction->RenderFrobPrompt(this);
    if (PlayerWorldInterface::Instance) PlayerWorldInterface::Instance->RenderDoorPrompt(this);
  }

  // Outside the prompt conditions, so popups keep running during transitions, dialogs and staged
  // sequences.
  if (NPopupComponent* popup = GetComponent<NPopupComponent>()) {
    popup->Tick(dt);
    popup->Render();
  }
}

// Contacts with anything but a dynamic tile collision are dropped; for tiles, the surface comes
// from the piece that was hit.
void PlayerBase::OnCollision(NEntity* entity, NCollisionResult const& hit) {
  NRTTIBase* object = hit.Hit;
  if (!object) return;
  static const NHashedString kTileCollision("CollisionDynamic");
  if (!object->IsA(kTileCollision)) return;
  if (PlayerBase* player = Cast<PlayerBase>(entity)) player->ReactToSurfaceType(hit.Piece.Surface, hit);
}

// Builds a one-point damage request against the player when the thing touched has living health,
// directly or through a rider. Whether the damage takes effect is left to the health interface.
void PlayerBase::OnAnyHit(NEntity* entity, NCollisionInterface* own, NCollisionInterface* other,
                          NCollisionResult const& /*hit*/) {
  NHealthInterface* health = NHealthInterface::Instance;
  if (!health || !entity || !own || !other) return;

  // The other side's health: its own, or that of the first attached rider
  // of a carrier without health (a platform carrying its turret).
  NEntity* otherEntity = Resolve<NEntity>(other);
  if (!otherEntity) return;
  NEntity* otherHealthOwner = nullptr;
  NHealthInterface::Status otherStatus;
  if (health->GetStatus(otherEntity, otherStatus)) {
    otherHealthOwner = otherEntity;
  } else if (NBasingComponent* basing = otherEntity->GetComponent<NBasingComponent>()) {
    for (NEntity* child : basing->Children) {
      if (!child || !child->GetComponent<NAttachmentComponent>()) continue;
      if (health->GetStatus(child, otherStatus)) otherHealthOwner = child;
      // Ends the search at the first attached child even if it has no health: with riders A (none)
      // and B (some), B is never asked and the contact costs nothing.
      break;
    }
  }
  if (!otherHealthOwner) return;
  // Something already at 0 health or in hurt state 2 no longer hurts by touch.
  if (otherStatus.HurtState == 2 || otherStatus.Health <= 0) return;

  // The governing health may belong to another entity than the one touched, so the damage is aimed
  // at that component's owner.
  NComponent* playerHealth = health->ResolveHealth(entity, nullptr);
  if (!playerHealth || !playerHealth->Owner) return;

  const float ownX = own->GetStandardPosition().x;
  const float otherX = other->GetStandardPosition().x;
  // Points away from the other side: own x 100 against 120 gives -1, a push to the left. Equal x
  // gives 0, so neither side is favoured.
  const float direction = ownX > otherX ? 1.0f : (ownX < otherX ? -1.0f : 0.0f);

  DamageInstance damage;
  damage.Instigator = CombatComponent::ResolveInstigator(otherEntity->GetHandle());
  // The causer is the entity touched, even when the health that qualified it was its rider's.
  damage.Causer = otherEntity->GetHandle();
  damage.Target = playerHealth->Owner->GetHandle();
  damage.Damage = 1;
  damage.DamageType = NHashedString("DAMAGE_TYPE_UNKNOWN");
  damage.Knockback = 128.0f;
  damage.Falloff = 4.0f;
  damage.Direction = NVec3(direction, 0.0f, 0.0f);
  damage.Forwarded = false;
  damage.Applied = false;
  damage.CanBounce = true;
  health->Damage(playerHealth->Owner, damage);
}
