// The game's use of the save store: the quick save and load, checkpoints,
// the world reset before a load, the checkpoint sets the slot menu asks
// about and the developer test-save commands; and the popups that tell the
// player how they went, or of an item picked up. Everything goes under the
// active profile, ProfileName.
#include <string>

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NDialogMarkup.h"
#include "engine/input/NControlConfig.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NPopupComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/player/PlayerBase.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"

namespace {

NHashedString SavesHash(const char* text) { return NHashedString(text); }

const NHashedString& QuickSaveName() {
  static const NHashedString name("quicksave");
  return name;
}

const NHashedString& TestSaveName() {
  static const NHashedString name("CC_Test_Save");
  return name;
}

// Writes every data set in memory to the profile's saved game of that name.
bool SaveAs(NHashedString profile, NHashedString name) {
  NSerialResource* saves = NSerialResource::GetInstance();
  const NSavedGame save = saves->GetSavedGame(profile, name);
  if (saves->Save(profile, save)) return true;
  const char* text = name.getString();
  NLog("VorlikGame: the saved game \"%s\" could not be written; the previous one stays", text ? text : "");
  return false;
}

// Control references of a popup's text become the names of the inputs bound
// to them; a popup has no variables.
class ControlNames : public NDialogVariableSource {
 public:
  bool CanEvaluate() override { return false; }
  void Evaluate(const NString&, GenericData&) override {}
  NString Localised(const NString&) override { return NString(); }
  NString TimePattern(const NHashedString&) override { return NString(); }
  NString ControlString(bool& isPad, const NHashedString& group, const NHashedString& control) override {
    NControlConfig* config = NControlConfig::Instance;
    return config ? config->GetStringForControl(isPad, group, control) : NString();
  }
};

bool LoadFrom(NHashedString profile, NHashedString name) {
  NSerialResource* saves = NSerialResource::GetInstance();
  const NSavedGame save = saves->GetSavedGame(profile, name);
  if (saves->Load(profile, save)) return true;
  const char* text = name.getString();
  NLog("VorlikGame: the saved game \"%s\" could not be read; memory is as it was", text ? text : "");
  return false;
}

// The world entity's saved components take their data from the loaded live
// set; its world component then commits the saved location. False when the
// save could not be used.
bool RebuildWorldFromSave(VorlikGame& game, NHashedString name) {
  if (!game.CanRebuildFrom(name)) {
    // Checked before the reset, so a missing save costs nothing of the game.
    NBaseGame::ConsoleLog("no quick save");
    return false;
  }
  game.ResetWorld();
  const bool loaded = LoadFrom(game.ProfileName, name);
  NEntityFactory::PostBuildEntity(game.StaticWorldEntity, NHashedString(), NHandle());
  return loaded;
}

}  // namespace

bool VorlikGame::GetBothSaves(const NPlayerProfile& profile, NHashedString& gameOver, NHashedString& death) {
  static const NHashedString kGameOver("checkpoint_gameover"), kDeath("checkpoint_death");
  NSerialResource* saves = NSerialResource::GetInstance();
  // Answered from the file on disk, so a slot shows what a restart would find.
  const NSavedGame save = saves->GetSavedGame(profile, NHashedString("defaultsave"));
  const bool hasGameOver = saves->HasDataSet(profile, save, kGameOver);
  const bool hasDeath = saves->HasDataSet(profile, save, kDeath);
  if (hasGameOver) gameOver = kGameOver;
  if (hasDeath) death = kDeath;
  return hasGameOver && hasDeath;
}

bool VorlikGame::ContinuesFromGameOver(bool found, const NSerialDataPackage& deathPlayer) {
  if (!found) return true;
  const NDefFileNode& lives = deathPlayer.node.GetChildByName(SavesHash("Lives")).GetChildByName(SavesHash("EZNode"));
  return !lives.Null && lives.GetKeyValue(SavesHash("Lives")).GetInt() < 0;
}

bool VorlikGame::PlayerHealthIsGone() {
  NHealthInterface::Status status;
  NHealthInterface* health = NHealthInterface::Instance;
  return PlayerEntity && health && health->GetStatus(PlayerEntity, status) && status.Health <= 0;
}

bool VorlikGame::DeathIsStaged() { return PlayerBase::IsStagingHappening() || PlayerHealthIsGone(); }

void VorlikGame::SetQuickSaveAside() {
  if (!NSerialResource::GetInstance()->SetAside(ProfileName, NSavedGame(QuickSaveName())))
    NLog("VorlikGame: the old quick save of \"%s\" stays; a quick load may bring it back",
         ProfileName.getString() ? ProfileName.getString() : "");
}

void VorlikGame::DoQuickSave() {
  if (DeathIsStaged()) return;
  NEntityFactory::ForceSaveAllEntities();
  TellPlayer("Saves", SaveAs(ProfileName, QuickSaveName()) ? "QuickSaved" : "QuickSaveFailed");
}

void VorlikGame::DoQuickLoad() {
  if (DeathIsStaged()) return;
  // A file that is there tells an unusable quick save from a missing one.
  const bool saved = StaticWorldEntity && NSerialResource::GetInstance()->HasSavedGame(ProfileName, QuickSaveName());
  if (!RebuildWorldFromSave(*this, QuickSaveName())) TellPlayer("Saves", saved ? "QuickLoadFailed" : "NoQuickSave");
}

void VorlikGame::GameDamagedSaveKept(const char*, const char* kept) {
  if (!kept || !*kept) return;
  const std::string path(kept);
  const size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Shown under the per-user folder, where a person looking finds the saves.
  const NString root = GetLocalAppDataPath(GetLocalAppDataPathName(), nullptr, false);
  if (root.length > 0 && folder.compare(0, size_t(root.length), root.text) == 0) folder.erase(0, size_t(root.length));
  KeptDamagedFolder = NString(folder.c_str());
  KeptDamagedName = NString(name.c_str());
  TellOfKeptDamagedSave();
}

void VorlikGame::TellOfKeptDamagedSave() {
  if (KeptDamagedName.length == 0 || PlayerBase::IsStagingHappening()) return;
  if (!TellPlayer("Saves", "DamagedSaveKept", KeptDamagedFolder, KeptDamagedName)) return;
  KeptDamagedFolder = NString();
  KeptDamagedName = NString();
}

bool VorlikGame::TellPlayer(const char* section, NHashedString key, const NString& first, const NString& second) {
  NPopupComponent* popup = PlayerEntity ? PlayerEntity->GetComponent<NPopupComponent>() : nullptr;
  NLocMgr* loc = NLocMgr::GetInstance();
  const NHashedString file("VorlikGame"), where(section);
  bool localised = false;
  if (!popup || !loc->HasString(file, where, key, localised)) return false;
  NString text = loc->GetString(file, where, key);
  if (first.length) text = text.Replace(NString("%1"), first);
  if (second.length) text = text.Replace(NString("%2"), second);
  ControlNames controls;
  NDialogMarkup::ParseControls(text, controls);
  popup->QueueMessage(text);
  return true;
}

bool VorlikGame::CanRebuildFrom(NHashedString saveName) {
  if (!StaticWorldEntity) return false;
  NSerialResource* saves = NSerialResource::GetInstance();
  if (!saves->HasSavedGame(ProfileName, saveName)) return false;
  const unsigned int guid = NGUIDComponent::GetGUIDOf(StaticWorldEntity);
  if (guid == NSerialResource::kNoGUID) return false;
  // Reads the whole file: a damaged one answers false as a missing one does.
  NSerialDataPackage world;
  return saves->SnoopAtDisk(world, guid, ProfileName, NSavedGame(saveName), NHashedString());
}

void VorlikGame::ResetWorld() {
  // A checkpoint of the world thrown away has nothing left to save.
  CheckpointsReached.clear();
  ClearDynamicEntities(false);
  if (DynEntRecComponent* records = StaticWorldEntity ? StaticWorldEntity->GetComponent<DynEntRecComponent>() : nullptr)
    records->ClearRecords();
  World.ClearMapData();
  if (PlayerEntity) {
    NEntityFactory::DestroyEntity(PlayerEntity);
    PlayerEntity = nullptr;
  }
  DestroySessionEntity();
  DestroyWorldLootEntity();
  if (WorldComponent* location = StaticWorldEntity ? StaticWorldEntity->GetComponent<WorldComponent>() : nullptr)
    location->Clear();
}

void VorlikGame::GameDoCheckpoint(NHandle checkpoint, NHandle other, NString const& hint) {
  NBaseGame::GameDoCheckpoint(checkpoint, other, hint);
  NEntity* entity = Resolve<NEntity>(static_cast<NRTTIBase*>(checkpoint));
  // The entity's handle: should the entity be gone by the step's end, the
  // handle still names its GUID in the save.
  const NHandle at = entity ? entity->GetHandle() : NHandle();
  if (!InGameStep) {
    NEntityFactory::ForceSaveAllEntities();
    TakeCheckpoint(at, hint);
    return;
  }
  ReachedCheckpoint reached;
  reached.Entity = at;
  reached.Hint = hint;
  if (const WorldComponent* location = GetWorldComponent()) {
    reached.Campaign = location->CurrentLoc.Campaign;
    reached.Map = location->CurrentLoc.Map;
    reached.Room = location->CurrentLoc.Room;
  }
  CheckpointsReached.push(reached);
}

void VorlikGame::TakeCheckpointsOfStep() {
  if (CheckpointsReached.empty()) return;
  NUtilVector<ReachedCheckpoint> reached = CheckpointsReached;
  CheckpointsReached.clear();
  if (PlayerHealthIsGone()) {
    NLog("VorlikGame: the player died in the step that reached %u checkpoint(s); none is taken", reached.size());
    return;
  }
  const WorldComponent* location = GetWorldComponent();
  unsigned kept = 0;
  for (const ReachedCheckpoint& r : reached) {
    if (location && !(r.Campaign == location->CurrentLoc.Campaign && r.Map == location->CurrentLoc.Map &&
                      r.Room == location->CurrentLoc.Room)) {
      NLog("VorlikGame: the checkpoint \"%s\" was reached in a room the step left; it is not taken",
           r.Hint.length > 0 ? r.Hint.text : "death");
      continue;
    }
    reached[kept++] = r;
  }
  if (kept == 0) return;
  // Nothing ticks between the step's checkpoints: everything is saved once,
  // and each takes its set from that.
  NEntityFactory::ForceSaveAllEntities();
  for (unsigned i = 0; i < kept; ++i) TakeCheckpoint(reached[i].Entity, reached[i].Hint);
}

void VorlikGame::TakeCheckpoint(NHandle entity, NString const& hint) {
  WorldComponent* location = StaticWorldEntity ? StaticWorldEntity->GetComponent<WorldComponent>() : nullptr;
  // Only for the save: the world's data names where the player re-enters.
  if (location) {
    location->NextLoc.Checkpoint = entity;
    NEntityGameHooks& hooks = NEntityGameHooks::Get();
    hooks.GamePreDestroyEntity(StaticWorldEntity, true);
    NEntityFactory::SaveEntity(StaticWorldEntity);
    hooks.GamePostBuildEntity(StaticWorldEntity);
  }
  const NString set = NString("checkpoint_") + (hint.length > 0 ? hint : NString("death")).GetLower();
  NSerialResource::GetInstance()->CopyLiveDataSet(NHashedString(), NHashedString(set.text));
  SaveAs(ProfileName, SavesHash("defaultsave"));
  if (location) location->NextLoc.Checkpoint = NHandle();
}

NString VorlikGame::GetAdditionalDataForReset() {
  NLocMgr* loc = NLocMgr::GetInstance();
  const NHashedString file("VorlikMenus"), section("PauseMenu");
  const NString where = loc->GetString(file, section, SavesHash("AtCheckpoint"));
  return loc->GetString(file, section, SavesHash("LastSave"))
      .Replace(NString("%1"), NString("some time ago"))
      .Replace(NString("%2"), where);
}

void VorlikGame::CC_ForceSave(NUtilVector<char*>&, void*) {
  VorlikGame* game = Running();
  if (!game) return;
  NEntityFactory::ForceSaveAllEntities();
  SaveAs(game->ProfileName, TestSaveName());
}

void VorlikGame::CC_ForceLoad(NUtilVector<char*>&, void*) {
  // Memory only: the data takes effect when entities are next built.
  if (VorlikGame* game = Running()) LoadFrom(game->ProfileName, TestSaveName());
}

void VorlikGame::CC_NukeSave(NUtilVector<char*>&, void*) {
  VorlikGame* game = Running();
  if (!game) return;
  NSerialResource* saves = NSerialResource::GetInstance();
  saves->Delete(game->ProfileName, saves->GetSavedGame(game->ProfileName, TestSaveName()));
}

void VorlikGame::CC_ForceRebuild(NUtilVector<char*>&, void*) {
  if (VorlikGame* game = Running()) RebuildWorldFromSave(*game, TestSaveName());
}
