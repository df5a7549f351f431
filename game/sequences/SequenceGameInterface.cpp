/*
 * Answers the sequences' requests by forwarding them to the running game object. Calls that the
 * engine's base class offers go through SequenceGame(), the others mostly through
 * VorlikGame::Running(); with no such object a query returns an empty value or null and a command
 * does nothing. Callers start at Get(), which picks a registered implementation over these
 * defaults.
 */
#include "game/sequences/SequenceGameInterface.h"

#include "engine/app/NBaseGame.h"
#include "game/frame/VorlikGame.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldSmallComponents.h"

SequenceGameInterface* SequenceGameInterface::Instance = nullptr;

namespace {

// The cast gives null both when there is no core object and when it is not a game, so callers need
// a single test.
NBaseGame* SequenceGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

}  // namespace

NHandle SequenceGameInterface::GetPlayerHandle() {
  NBaseGame* game = SequenceGame();
  return game ? game->GetPlayerHandle() : NHandle();
}

NFont* SequenceGameInterface::GetInGameFont() {
  NBaseGame* game = SequenceGame();
  return game ? game->GetDefaultInGameFont() : nullptr;
}

NGameMenu* SequenceGameInterface::NewTitleScreenMenu() {
  NBaseGame* game = SequenceGame();
  return game ? game->GetTitleScreenMenu(false) : nullptr;
}

void SequenceGameInterface::ClearDynamicEntities() {
  if (NBaseGame* game = SequenceGame()) game->ClearDynamicEntities(false);
}

void SequenceGameInterface::ResetGame(bool destroyPlayer) {
  if (NBaseGame* game = SequenceGame()) game->ResetGame(destroyPlayer);
}

NPlayerProfile SequenceGameInterface::GetCurrentProfile() {
  VorlikGame* game = VorlikGame::Running();
  return game ? NPlayerProfile(game->ProfileName) : NPlayerProfile();
}

void SequenceGameInterface::SetQuickSaveAside() {
  if (VorlikGame* game = VorlikGame::Running()) game->SetQuickSaveAside();
}

// The title card passes true when it restores the death checkpoint and false when a new run starts
// from the game-over set.
void SequenceGameInterface::RerollFixedTimeSeed(bool step) {
  if (NBaseGame* game = SequenceGame()) game->RerollFixedTimeSeed(step);
}

void SequenceGameInterface::DestroySessionEntity() {
  if (VorlikGame* game = VorlikGame::Running()) game->DestroySessionEntity();
}

void SequenceGameInterface::DestroyWorldLootEntity() {
  if (VorlikGame* game = VorlikGame::Running()) game->DestroyWorldLootEntity();
}

// Only drops the pointer and destroys nothing: the title card calls it right after destroying the
// player entity, so that the game does not keep a pointer to it.
void SequenceGameInterface::ForgetPlayer() {
  if (VorlikGame* game = VorlikGame::Running()) game->PlayerEntity = nullptr;
}

NEntity* SequenceGameInterface::GetWorldEntity() {
  VorlikGame* game = VorlikGame::Running();
  return game ? game->StaticWorldEntity : nullptr;
}

void SequenceGameInterface::ClearDynEntRecords() {
  if (VorlikGame* game = VorlikGame::Running())
    if (DynEntRecComponent* records = game->GetDynEntRecComponent()) records->ClearRecords();
}

void SequenceGameInterface::ClearMapData() {
  if (VorlikGame* game = VorlikGame::Running()) game->World.ClearMapData();
}

void SequenceGameInterface::ClearWorld() {
  if (VorlikGame* game = VorlikGame::Running())
    if (WorldComponent* location = game->GetWorldComponent()) location->Clear();
}

// An unknown key gives an empty string, for which the title card draws no line.
NString SequenceGameInterface::GetMapText(NHashedString key) {
  VorlikGame* game = VorlikGame::Running();
  if (!game) return NString();
  // Asked four times a frame while the title card shows: hashed once.
  static const NHashedString nameHeader("NameHeader"), name("Name"), descHeader("DescHeader"), desc("Desc");
  if (key == nameHeader) return game->World.NameHeader;
  if (key == name) return game->World.Name;
  if (key == descHeader) return game->World.DescHeader;
  if (key == desc) return game->World.Desc;
  return NString();
}

// Works on the player's own component and needs no game object. The title card switches it off in
// Init and on again from 2.15 s.
void SequenceGameInterface::SetRoomMusicAutoPlay(NEntity* player, bool on) {
  if (!player) return;
  if (BGMusicComponent* music = player->GetComponent<BGMusicComponent>()) music->SetAutoPlay(on);
}

void SequenceGameInterface::CreatePendingEntities(bool onlySome) {
  if (VorlikGame* game = VorlikGame::Running()) game->CreatePendingEntities(onlySome);
}

void SequenceGameInterface::PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance,
                                            uint32_t flags) {
  if (VorlikGame* game = VorlikGame::Running()) game->PrimaryRoomLoad(map, room, entrance, flags);
}

// InstantTransition calls this straight after its room load.
void SequenceGameInterface::EndCycleMeshes() {
  if (VorlikGame* game = VorlikGame::Running()) game->EndCycleMeshes();
}

// Static, so a registered implementation cannot override it; the answer comes from VorlikGame even
// when no game is running.
bool SequenceGameInterface::GetBothSaves(const NPlayerProfile& profile, NHashedString& gameOver,
                                         NHashedString& death) {
  return VorlikGame::GetBothSaves(profile, gameOver, death);
}

// Instance is read on every call, so a registration or its removal takes effect at the next Get().
// The fallback object is built on first use and lives until the program exits, which keeps the
// returned reference valid.
SequenceGameInterface& SequenceGameInterface::Get() {
  static SequenceGameInterface neutral;
  return Instance ? *Instance : neutral;
}
