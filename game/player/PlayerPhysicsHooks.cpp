// The side-view player's bindings into its components, grounding, landing
// and its reactions to the tile surfaces it touches.

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/gameplay/NFrobComponent.h"
#include "engine/input/NControllerComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/physics/NWalkComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/player/Player.h"
#include "game/player/PlayerItemsInterface.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/world/VorlikCollisionFilters.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/VorlikTileType.h"

namespace {

// Tile surface names the player reacts to, interned once.
struct Surfaces {
  NHashedString deadly{"PM_VTT_Deadly"}, vKill{"PM_VTT_VKill"}, hKill{"PM_VTT_HKill"};
  NHashedString water{"PM_VTT_Water"}, toxic{"PM_VTT_Toxic"}, waterExit{"PM_VTT_Water_Exit"};
  NHashedString crumbling{"PM_VTT_Crumbling"}, ledge{"PM_VTT_Ledge"}, ladder{"PM_VTT_Ladder"};
  NHashedString noClimb{"PM_VTT_NoClimb"}, voidSolid{"PM_VTT_VoidSolid"}, noEffects{"PM_VTT_NoEffects"};
  NHashedString soft{"PM_VTT_Soft"};
  NHashedString tiles{"CollisionDynamic"};
  // What the feet sound like: the names of the footstep sets.
  NHashedString stone{"Stone"}, wood{"Wood"}, earth{"Earth"};
};

const Surfaces& S() {
  static const Surfaces surfaces;
  return surfaces;
}

// The tile surface of a hit on the tile world; false for any other hit.
bool TileSurface(NCollisionResult const& hit, NHashedString& surface) {
  NRTTIBase* object = hit.Hit;
  if (!object || !object->IsA(S().tiles)) return false;
  surface = hit.Piece.Surface;
  return true;
}

// The footstep set of a floor: planks (ledges, ladder tops, and the
// crates, lifts and blocks that are entities) sound of wood, the soft
// diggable blocks of earth, all other rock of stone.
NHashedString FootingOf(NCollisionResult const& hit) {
  NHashedString surface;
  if (!TileSurface(hit, surface)) return S().wood;
  if (surface == S().ledge || surface == S().ladder) return S().wood;
  if (surface == S().soft) return S().earth;
  return S().stone;
}

void NoteFooting(NEntity* entity, NCollisionResult const& hit) {
  if (NWalkComponent* walk = entity ? entity->GetComponent<NWalkComponent>() : nullptr) walk->Surface = FootingOf(hit);
}

bool Climbing(NEntity* entity) {
  ClimbComponent* climb = entity ? entity->GetComponent<ClimbComponent>() : nullptr;
  return climb && climb->IsClimbing();
}

// Empties a delegate list and leaves function as its only entry.
template <typename Delegate, typename Function>
void BindOnly(Delegate& delegate, Function function) {
  delegate.functions.clear();
  delegate.add(function);
}

}  // namespace

void Player::PostDefinition() {
  if (PlayerItemsInterface::Instance) PlayerItemsInterface::Instance->BindEquipmentDialog(this);
  NInteractionInterface* gameplay = NInteractionInterface::Instance;
  if (gameplay) gameplay->CloseDialog(this);
  if (NBasingComponent* basing = GetComponent<NBasingComponent>())
    BindOnly(basing->PostBaseMovedDelegate, &Player::OnBaseMoved);
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (NCameraComponent* camera = GetComponent<NCameraComponent>())
    camera->camera = game ? game->GetDefaultCameraForComponents() : nullptr;
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  if (spatial) BindOnly(spatial->CollisionDelegate, &Player::OnCollisionUnderfoot);
  NPhysicsComponent* physics = GetComponent<NPhysicsComponent>();
  if (physics) {
    BindOnly(physics->OnJumpDelegate, &Player::OnJump);
    BindOnly(physics->OnLandDelegate, &Player::OnLand);
    BindOnly(physics->OnUngroundDelegate, &Player::OnUnground);
    BindOnly(physics->OnWallHugDelegate, &Player::OnWallHug);
    BindOnly(physics->CanHugWallDelegate, &Player::CanWallHug);
    BindOnly(physics->CanDownJumpDelegate, &Player::CanDownJump);
    BindOnly(physics->PreserveGroundSpeedDelegate, &Player::PreserveGroundSpeed);
    BindOnly(physics->IgnoreShallowLedgesDelegate, &Player::IgnoreShallowLedges);
  }
  NCollisionComponent* collision = GetComponent<NCollisionComponent>();
  if (collision) BindOnly(collision->OnAnyHitDelegate, &PlayerBase::OnAnyHit);
  SetUpPhysComp();
  if (gameplay) gameplay->SetDialogClosedHandler(this, &Player::OnDialogClosed);

  static const NHashedString probe("FrobSweep");
  if (gameplay) gameplay->SetUpFrob(this, 20.0f, probe, kCollisionFilterInteractive);
  if (NFrobComponent* frob = GetComponent<NFrobComponent>())
    BindOnly(frob->CanFrobDelegates, &Player::CanReachInteraction);
  if (PlayerWorldInterface::Instance)
    PlayerWorldInterface::Instance->SetUpDoorProbe(this, probe, kCollisionFilterDoorway);
  if (collision) {
    NCollisionPoint* point = new NCollisionPoint();
    point->SetController(spatial);
    point->SetCollisionFilterType(kCollisionFilterNone);
    collision->AddPrimitive(point, probe);
  }
  BindHealthHandlers();

  NPhysicsGlobals::WorldUp = NVec3(0.0f, -1.0f, 0.0f);
  if (SwimComponent* swim = GetComponent<SwimComponent>()) swim->SetSwimmingProps();
  if (physics) physics->OnSpawn(false);
}

void Player::TryGround(float lift, float reach) {
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  NCollisionComponent* collision = GetComponent<NCollisionComponent>();
  if (!spatial || !collision) return;
  NVec3& position = spatial->Game_Curr.Position;
  position.y -= lift;
  NCollisionInterface* body = collision->GetActivePrimitive();
  static NUtilVector<NCollisionResult> results;
  // Kept between calls: grounding allocates nothing once warmed up.
  results.noShrink = true;
  results.clear();
  const uint32_t flags = 0;
  const uint32_t filter = collision->SweepMask;
  if (!body || NCollisionSpace::GetInstance()->Sweep(results, body, position, position + NVec3(0.0f, reach, 0.0f),
                                                     flags, filter)) {
    position.y += lift;
    spatial->Init();
    return;
  }
  const NCollisionResult hit = results[0];
  position = NVec3(hit.Position.x, hit.Position.y, 0.0f);
  if (NPhysicsComponent* physics = GetComponent<NPhysicsComponent>()) {
    physics->OnSpawn(false);
    physics->Land(hit);
    // Pressed down at once, so the next step still finds the ground.
    spatial->Game_Curr.Velocity = NPhysicsGlobals::WorldUp * -physics->TERMINAL_VELOCITY;
    physics->Function3_PrepareIntegration(NVec3(), false, false);
  }
  spatial->Init();
}

void Player::OnLand(NEntity* entity, NCollisionResult const& hit, bool /*flag*/) {
  if (!entity) return;
  // The first distance walked after a landing takes a step at once.
  if (NWalkComponent* walk = entity->GetComponent<NWalkComponent>()) walk->Landed();
  NoteFooting(entity, hit);
  NHashedString surface;
  const bool effects = !TileSurface(hit, surface) || (surface != S().noEffects && surface != S().voidSolid);
  static const NHashedString gameplay("Gameplay"), jumpDown("JumpDown");
  NControllerComponent* pad = entity->GetComponent<NControllerComponent>();
  ClimbComponent* climb = entity->GetComponent<ClimbComponent>();
  // Holding down over a ladder climbs down it instead.
  if (pad && pad->IsDown(gameplay, jumpDown) && climb && climb->TryMount(true)) return;
  if (NAnimComponent* anim = entity->GetComponent<NAnimComponent>()) {
    anim->Stop(NHashedString("Jump"), true);
    anim->Play(NHashedString("Land"), false, -1.0f);
  }
  if (effects) {
    if (NEntity* landing = NEntityFactory::BuildEntity<NEntity>(NHashedString("Landing.ndd"))) {
      if (NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance)) game->AddDynamicEntity(landing);
      NSpatialComponent* at = landing->GetComponent<NSpatialComponent>();
      NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
      if (at && spatial) {
        at->Game_Curr.Position.x = spatial->Game_Curr.Position.x;
        at->Game_Curr.Position.y = spatial->Game_Curr.Position.y + 6.0f;
        at->Init();
      }
    }
  }
  if (climb) climb->Dismount();
}

void Player::OnCollisionUnderfoot(NEntity* entity, NCollisionResult const& hit) {
  // The floor under the feet, tiles or a crate, chooses the footsteps.
  if (hit.Hit && hit.Normal.dot(NPhysicsGlobals::WorldUp) > 0.707f) NoteFooting(entity, hit);
  PlayerBase::OnCollision(entity, hit);
}

bool Player::CanWallHug(NEntity* /*entity*/, NCollisionResult const& hit) {
  NHashedString surface;
  return !TileSurface(hit, surface) || (surface != S().noClimb && surface != S().voidSolid);
}

bool Player::CanDownJump(NEntity* /*entity*/, NCollisionResult const& hit) {
  NHashedString surface;
  if (TileSurface(hit, surface)) return surface == S().ledge || surface == S().ladder;
  NCollisionComponent* other = Resolve<NCollisionComponent>(static_cast<NRTTIBase*>(hit.Hit));
  return other && other->ShallowLedge;
}

bool Player::PreserveGroundSpeed(NEntity* entity) { return Climbing(entity); }

bool Player::IgnoreShallowLedges(NEntity* entity) { return Climbing(entity); }

void Player::OnBaseMoved(NEntity* moved, NEntity* base) {
  Player* player = base ? Cast<Player>(static_cast<NRTTIBase*>(moved)) : nullptr;
  if (!player) return;
  if (Cam2DComponent* cam = player->GetComponent<Cam2DComponent>()) cam->Update(0.0f);
  player->CheckTransitionRooms();
}

void Player::ReactToSurfaceType(NHashedString const& surface, NCollisionResult const& hit) {
  const Surfaces& s = S();
  if (surface == s.deadly || surface == s.vKill || surface == s.hKill) {
    NEntity* world = PlayerWorldInterface::Instance ? PlayerWorldInterface::Instance->GetWorldEntity() : nullptr;
    Die(NRTTIBase::GetHandle(world), NHashedString("InstaKill"));
  }
  if (SwimComponent* swim = GetComponent<SwimComponent>()) {
    if (surface == s.water)
      swim->SetSwimmingLineDef(true, false, true, true);
    else if (surface == s.toxic)
      swim->SetSwimmingLineDef(true, true, true, true);
    else if (surface == s.waterExit)
      swim->SetSwimmingLineDef(false, false, true, false);
  }
  if (surface == s.crumbling && hit.Normal.y < -0.707f) {
    NCollisionComponent* collision = GetComponent<NCollisionComponent>();
    NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
    // A strip one unit high along the feet.
    if (box && PlayerWorldInterface::Instance)
      PlayerWorldInterface::Instance->Crumble(NVec2(hit.Position.x, hit.Position.y + box->Extents.y),
                                              NVec2(box->Extents.x, 1.0f));
  }
}

void Player::TryEnterRoomFromTeleport() {
  PlayerWorldInterface* world = PlayerWorldInterface::Instance;
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  if (!world || !spatial) return;
  const ActorCameraBounds bounds = ActorWorldInterface::CameraBounds(false);
  const float x = spatial->Game_Curr.Position.x;
  if (x <= bounds.Left + 16.0f)
    world->StartTeleportWalkIn(this, NVec2(1.0f, 0.0f));
  else if (x >= bounds.Right - 16.0f)
    world->StartTeleportWalkIn(this, NVec2(-1.0f, 0.0f));
}

void Player::OnInitialLevelLoad(bool respawn, float playTime) {
  if (NFacingComponent* facing = GetComponent<NFacingComponent>()) facing->Facing = EFacing_Right;
  if (respawn) RefillHealth();
  TryGround(4.0f, 12.0f);
  CarryRunOver(respawn, playTime);
  // A fight saved with a checkpoint does not go on when play starts from it:
  // the HUD shows no enemy's bar before the player meets one again.
  if (CombatComponent* combat = GetComponent<CombatComponent>()) combat->TargetEnemy = NHandle();
}

namespace {
// The cell of a pixel coordinate along a room of that many cells, held to
// one cell past either edge (NaN to the first): a runaway position neither
// overflows the integer nor walks a long way.
int ReachCell(float pixels, int cells) {
  const float cell = std::floor(pixels / float(kCellPixels));
  if (!(cell > -1.0f)) return -1;
  if (!(cell < float(cells))) return cells;
  return int(cell);
}
}  // namespace

bool Player::CanReachInteraction(NEntity* entity, NHandle candidate) {
  NSpatialComponent* from = entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
  NEntity* target = Cast<NEntity>(static_cast<NRTTIBase*>(candidate));
  NSpatialComponent* to = target ? target->GetComponent<NSpatialComponent>() : nullptr;
  if (!from || !to) return true;
  // The probe sees only what can be interacted with, not the tiles it
  // passes: the cells on the way, at the player's height, are read instead.
  const NVec3 a = from->GetPosition(), b = to->GetPosition();
  const int row = ReachCell(a.y, kRoomCellsY);
  const int first = ReachCell(std::fmin(a.x, b.x), kRoomCellsX);
  const int last = ReachCell(std::fmax(a.x, b.x), kRoomCellsX);
  for (int column = first; column <= last; ++column)
    if (IsWallType(ActorWorldInterface::CellTypeInCurrentRoom(column, row))) return false;
  return true;
}
