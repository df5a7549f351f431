#include "engine/gameplay/NSpawnComponent.h"

#include <climits>
#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/logic/NTagComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"

namespace {
struct SpawnNames {
  NHashedString rng{"RNG"}, templateName{"Template"}, inheritLocation{"InheritLocation"},
      autonomous{"Autonomous"}, firstSpawn{"FirstSpawn"}, nextSpawn{"NextSpawn"}, maxSpawn{"MaxSpawn"},
      maxEver{"MaxEver"}, trap{"Trap"}, name{"Name"}, tag{"Tag"}, numSpawned{"NumSpawnedHandles"},
      numEver{"NumEver"};
};
const SpawnNames& SpawnNameSet() {
  static const SpawnNames names;
  return names;
}

// Run-time GUIDs carry both top bits.
constexpr unsigned int kRunTimeGUIDBits = 0xC0000000u;
// Half the view's width plus a margin of 8: a place this near the camera in
// x is on screen.
constexpr float kOnScreen = 136.0f;
// A child box of this half height along world up stays where it was put.
constexpr float kStandardHalfHeight = 8.0f;

NBaseGame* SpawnRunningGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

// Puts the child where the source stands and keeps it still there; the
// child keeps its own depth.
void MoveOnto(NSpatialComponent* child, NSpatialComponent const* source) {
  const float z = child->Game_Curr.Position.z;
  child->Game_Curr.Position = source->Game_Curr.Position;
  child->Game_Curr.Position.z = z;
  child->Game_Curr.Rotation = source->Game_Curr.Rotation;
  child->Game_Curr.Scale = source->Game_Curr.Scale;
  child->Game_Curr.Acceleration = source->Game_Curr.Acceleration;
  child->Game_Curr.Velocity = NVec3();
  child->Init();
}

// What the ranking needs of the player, gathered once per placement.
struct PlayerView {
  bool hasCamera = false;
  float cameraX = 0.0f;
  bool hasBody = false;
  NVec3 position, facing, velocity;

  PlayerView() {
    NBaseGame* game = SpawnRunningGame();
    NRTTIBase* player = game ? static_cast<NRTTIBase*>(game->GetPlayerHandle()) : nullptr;
    if (!player) return;
    NCameraComponent* camera = Resolve<NCameraComponent>(player);
    if (camera && camera->camera) {
      hasCamera = true;
      cameraX = camera->camera->position.x;
    }
    NSpatialComponent* spatial = Resolve<NSpatialComponent>(player);
    NFacingComponent* facingComponent = Resolve<NFacingComponent>(player);
    if (spatial && facingComponent) {
      hasBody = true;
      position = spatial->Game_Curr.Position;
      velocity = spatial->Game_Curr.Velocity;
      facing = facingComponent->GetFacingVector();
    }
  }

  // Without a camera every place counts as on screen; a place without a
  // spatial component, where nothing can be put, ranks last.
  int Score(NRTTIBase* location) const {
    NSpatialComponent* spatial = Resolve<NSpatialComponent>(location);
    if (!spatial) return INT_MIN;
    const NVec3 at = spatial->Game_Curr.Position;
    int score = -10000;
    if (hasCamera) {
      const float distance = std::fabs(at.x - cameraX);
      if (!(distance <= kOnScreen)) score = 10000 - int(distance < 1.0e9f ? distance : 1.0e9f);
    }
    if (hasBody) {
      const NVec3 toward = at - position;
      if (toward.dot(facing) > 0.0f) score += 128;
      if (toward.dot(velocity) > 0.0f) score += 128;
    }
    return score;
  }
};
}  // namespace

NSpawnComponent::NSpawnComponent() = default;

NSpawnComponent::~NSpawnComponent() = default;

bool NSpawnComponent::CanSpawn(int count) {
  if (!(SpawnTimer <= 0.0f)) return false;
  if (int64_t(LiveCount()) + count > MaxSpawn) return false;
  return MaxEver <= 0 || int64_t(NumEver) + count <= MaxEver;
}

void NSpawnComponent::DoAutonomousSpawn() {
  if (Template.length <= 0) return;
  NBaseGame* game = SpawnRunningGame();
  const NString source = game ? game->ResolveSource(Template) : Template;
  const NHandle self = GetHandle();
  NEntity* child = NEntityFactory::BuildEntity<NEntity>(source.GetHashed(), self, NEntityFactory::kNoGUID);
  if (!child) return;
  if (game) game->AddDynamicEntity(child);
  // The child's start-up may have taken the spawner down with it.
  if (static_cast<NRTTIBase*>(self)) AcquireChild(child);
}

void NSpawnComponent::AcquireChild(NEntity* child) {
  if (!child) return;
  SpawnTimer = NextSpawn;
  NDeleteComponent* childDeletion = child->GetComponent<NDeleteComponent>();
  // Links only when the spawner listens, which its PostLoad arranges.
  if (childDeletion && Owner) childDeletion->AddFollower(Owner);
  if (NHandlerComponent* handler = Resolve<NHandlerComponent>(child)) handler->SetHandler(GetHandle(Owner));

  NSpatialComponent* own = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NSpatialComponent* spatial = child->GetComponent<NSpatialComponent>();
  if (bInheritLocation && own && spatial) MoveOnto(spatial, own);
  if (Tag != NHashedString() && spatial) PlaceAtSpawnLocation(child);

  NGUIDComponent* guid = child->GetComponent<NGUIDComponent>();
  const bool deadForGood = childDeletion && childDeletion->deleted && childDeletion->permanent;
  const bool unsaved = !guid || ((guid->GetGUID() & kRunTimeGUIDBits) == kRunTimeGUIDBits && deadForGood);
  (unsaved ? UnsavedChildren : SavedChildren).push(child->GetHandle());
  ++NumEver;
}

void NSpawnComponent::PlaceAtSpawnLocation(NEntity* child) {
  NUtilVector<NHandle> candidates;
  NTagComponent::FindAllWithTag(Tag, candidates);
  if (candidates.size() == 0) return;
  // The best score wins and, among equals, the place made first: a strict
  // order, so the same place answers on every run.
  unsigned best = 0;
  if (candidates.size() > 1) {
    const PlayerView view;
    int bestScore = view.Score(candidates[0]);
    for (unsigned i = 1; i < candidates.size(); ++i) {
      const int score = view.Score(candidates[i]);
      if (score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
  }
  // Only advances the stream, so that what draws from it next stays in step
  // with a run that placed the same children.
  if (NRNGComponent* rng = Owner ? Owner->GetComponent<NRNGComponent>() : nullptr)
    rng->GetNormal(0.0f, 1.0f, RNGName);

  NSpatialComponent* location = Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(candidates[best]));
  NSpatialComponent* spatial = child->GetComponent<NSpatialComponent>();
  if (!location || !spatial) return;
  MoveOnto(spatial, location);

  // A taller box is raised so that its bottom sits where a 16-unit box's would.
  NCollisionComponent* collision = child->GetComponent<NCollisionComponent>();
  if (NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr) {
    const NVec3 up = NPhysicsGlobals::WorldUp;
    const float extent = std::fabs(up.dot(box->Extents));
    spatial->Game_Curr.Position = spatial->Game_Curr.Position + up * (extent - kStandardHalfHeight);
    spatial->Init();
  }
  if (NPhysicsComponent* physics = child->GetComponent<NPhysicsComponent>()) physics->TryGround(4.0f, 12.0f);

  NFacingComponent* facing = child->GetComponent<NFacingComponent>();
  NBaseGame* game = SpawnRunningGame();
  NSpatialComponent* player =
      game ? Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(game->GetPlayerHandle())) : nullptr;
  if (facing && player)
    facing->Facing =
        spatial->Game_Curr.Position.x <= player->Game_Curr.Position.x ? EFacing_Right : EFacing_Left;
}

void NSpawnComponent::TryTrapping(NEntity* entity, NHashedString const& name) {
  if (entity && TrapNames.find(name) >= 0) AcquireChild(entity);
}

void NSpawnComponent::OnSpawnDestroyed(NEntity* spawner, NEntity* child) {
  NSpawnComponent* component = Resolve<NSpawnComponent>(spawner);
  if (!component || !child) return;
  for (NUtilVector<NHandle>* list : {&component->SavedChildren, &component->UnsavedChildren}) {
    for (unsigned i = 0; i < list->size(); ++i) {
      if (static_cast<NRTTIBase*>((*list)[i]) != child) continue;
      list->erase(i);
      return;
    }
  }
}

int NSpawnComponent::SortSpawnLocations(NHandle const* a, NHandle const* b, void* /*unused*/) {
  const PlayerView view;
  const int scoreA = view.Score(*a), scoreB = view.Score(*b);
  return scoreA < scoreB ? 1 : (scoreA > scoreB ? -1 : 0);
}

int NSpawnComponent::ScoreSpawnLocation(NRTTIBase* location) { return PlayerView().Score(location); }

void NSpawnComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const SpawnNames& n = SpawnNameSet();
  if (const NString* v = node.Keys(n.rng)) RNGName = v->GetHashed();
  if (const NString* v = node.Keys(n.templateName)) Template = *v + ".ndd";
  if (const NString* v = node.Keys(n.inheritLocation)) bInheritLocation = v->GetBool();
  if (const NString* v = node.Keys(n.autonomous)) bAutonomous = v->GetBool();
  if (const NString* v = node.Keys(n.firstSpawn)) SpawnTimer = FirstSpawn = v->GetFloat();
  if (const NString* v = node.Keys(n.nextSpawn)) NextSpawn = v->GetFloat();
  if (const NString* v = node.Keys(n.maxSpawn)) MaxSpawn = v->GetInt();
  if (const NString* v = node.Keys(n.maxEver)) MaxEver = v->GetInt();
  for (const NDefFileNode& child : node.Children) {
    if (child.Name != n.trap) continue;
    if (const NString* name = child.Keys(n.name)) TrapNames.push(name->GetHashed());
  }
  if (const NString* v = node.Keys(n.tag)) Tag = v->GetHashed();
  DoEZLoadHandleList(node, n.numSpawned, "SpawnedHandles[%d]", SavedChildren);
  // A slot the save never filled names no child, so no death would ever
  // free it: it would hold the spawner full for good.
  for (unsigned i = SavedChildren.size(); i-- > 0;)
    if (SavedChildren[i] == NHandle()) SavedChildren.erase(i);
  DoEZLoad(node, n.numEver, NumEver);
}

void NSpawnComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  NDeleteComponent* deletion = Owner ? Owner->GetComponent<NDeleteComponent>() : nullptr;
  if (!deletion) return;
  deletion->OnFollowedDeleted.functions.clear();
  deletion->OnFollowedDeleted.add(&NSpawnComponent::OnSpawnDestroyed);
}

NHashedString NSpawnComponent::GetSerialDataTag() {
  static const NHashedString tag("Spawn");
  return tag;
}

void NSpawnComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSaveHandleList(section, SpawnNameSet().numSpawned, "SpawnedHandles[%d]", SavedChildren);
  DoEZSave(section, SpawnNameSet().numEver, NumEver);
}

void NSpawnComponent::Tick_CalcUpdate(float step, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  // Frozen while full, and for good once MaxEver children were made.
  if (LiveCount() >= MaxSpawn) return;
  if (MaxEver > 0 && NumEver >= MaxEver) return;
  SpawnTimer -= step;
  if (SpawnTimer <= 0.0f && bAutonomous) DoAutonomousSpawn();
}

void NSpawnComponent::Tick_CommitUpdate(float /*step*/, unsigned char /*mask*/) {}
