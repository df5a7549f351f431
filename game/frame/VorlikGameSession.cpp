// The session and world-loot entities: built with every campaign selection,
// kept in the persistent-entity map under fixed names, thrown away with the
// world. The session entity's seed component holds the fixed-time seed.
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "game/frame/SeedComponent.h"
#include "game/frame/VorlikGame.h"

namespace {

const NHashedString& SessionName() {
  static const NHashedString name("Session Entity");
  return name;
}

const NHashedString& WorldLootName() {
  static const NHashedString name("World Loot Entity");
  return name;
}

}  // namespace

NEntity* VorlikGame::GetSessionEntity() { return GetPersistentEntity(SessionName()); }

NEntity* VorlikGame::GetWorldLootEntity() { return GetPersistentEntity(WorldLootName()); }

namespace {

// The definition's own GUID claims the handle reserved for it, so handles
// saved to the previous entity reach the new one, and its saved components
// take their data from the live set.
NEntity* BuildNamed(VorlikGame& game, const char* definition, NHashedString name) {
  NEntity* built = NEntityFactory::BuildEntity<NEntity>(NHashedString(definition), NHandle(), NEntityFactory::kNoGUID);
  game.SetPersistentEntity(name, built);
  return built;
}

void DestroyNamed(VorlikGame& game, NHashedString name) {
  if (!game.persistentEntities.exists(name)) return;
  // Destroying saves it first.
  if (NEntity* entity = game.GetPersistentEntity(name)) NEntityFactory::DestroyEntity(entity);
  game.persistentEntities.remove(name);
}

}  // namespace

NEntity* VorlikGame::BuildSessionEntity() {
  DestroySessionEntity();
  return BuildNamed(*this, "Session.ndd", SessionName());
}

NEntity* VorlikGame::BuildWorldLootEntity() {
  DestroyWorldLootEntity();
  return BuildNamed(*this, "WorldLoot.ndd", WorldLootName());
}

void VorlikGame::DestroySessionEntity() { DestroyNamed(*this, SessionName()); }

void VorlikGame::DestroyWorldLootEntity() { DestroyNamed(*this, WorldLootName()); }

void VorlikGame::RebuildSessionEntities() {
  BuildSessionEntity();
  // A reroll asked for while the world was down lands on the seed just
  // restored from the save.
  if (RerollSeedPending) RerollFixedTimeSeed(RerollSeedArg);
  BuildWorldLootEntity();
}

void VorlikGame::RerollFixedTimeSeed(bool step) {
  NEntity* session = GetSessionEntity();
  if (SeedComponent* seed = session ? session->GetComponent<SeedComponent>() : nullptr) {
    seed->Reroll(step);
    RerollSeedPending = false;
    return;
  }
  RerollSeedPending = true;
  RerollSeedArg = step;
}

unsigned int VorlikGame::GetFixedTimeSeed() {
  NEntity* session = GetSessionEntity();
  SeedComponent* seed = session ? session->GetComponent<SeedComponent>() : nullptr;
  return seed ? seed->FixedTimeSeed : 0u;
}
