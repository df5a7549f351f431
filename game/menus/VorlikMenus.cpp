/*
 * Gives the settings menus their common helpers for texts, switches and spinner buttons, and
 * connects the menus to the game. Register stores plain function pointers in VorlikGameFactories,
 * through which the game can create menus without naming their classes. Unregister clears the same
 * pointers. The helpers keep no state of their own; they go to the localisation manager, the
 * configuration or the running game on each call.
 */
#include "game/menus/VorlikMenus.h"

#include "engine/app/NConfigFile.h"
#include "engine/core/NLogger.h"
#include "engine/renderer/NMesh.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CharSelMenu.h"
#include "game/menus/DemoIdleMenu.h"
#include "game/menus/IdleComponent.h"
#include "game/menus/VorlikAudioMenu.h"
#include "game/menus/VorlikGameOptionsMenu.h"
#include "game/menus/VorlikOptionsMenu.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/world/WorldComponent.h"

namespace vorlik_menus {

// The result can be null, so callers must test it.
VorlikGame* Game() { return VorlikGame::Running(); }

NString Text(const char* file, const char* section, const char* key) {
  return NLocMgr::GetInstance()->GetString(NHashedString(file), NHashedString(section), NHashedString(key));
}

bool ReadSwitch(NHashedString section, NHashedString key) {
  return NConfigFile::GetInstance()->GetVariableValue_Bool(section, key);
}

void WriteSwitch(NHashedString section, NHashedString key, bool value) {
  NConfigFile* config = NConfigFile::GetInstance();
  // The test comes before Access, so an unregistered key never reaches the assignment.
  if (!config->HasVariable(section, key)) {
    const char* s = section.getString();
    // A section's string can be null, and %s must not be given a null pointer.
    NLog("Menu: the switch [%s] %s is not registered; left alone", s ? s : "", key.getString());
    return;
  }
  // The variable's own assignment stores and calls back only on a change.
  config->Access(section, key) = value;
}

void ShowTunerPictures(bool visible) {
  VorlikGame* game = Game();
  // The CRT menu's destructor calls this too, possibly with no game running. Each mesh is tested
  // by itself because one may exist without the other.
  if (!game) return;
  if (game->TunerBackMesh) game->TunerBackMesh->visible = visible;
  if (game->TunerBallMesh) game->TunerBallMesh->visible = visible;
}

NMenuButton* NewSpinner(const char* name, const NString& text, float x, float y) {
  NMenuButton* b = menu_build::Place(new NMenuButton(), text, Pin_Center, x, y, 1);
  b->ClickMode = ClickMode_HorizontalSpinner;
  // The menus compare this name with the selected button's before they spin, so it must be the
  // same literal they hash.
  b->Name = NHashedString(name);
  return b;
}

NString CommitCampaignEntry(VorlikGame& game, WorldComponent& world, const char* reason) {
  // CampaignFile must be set before this call: it supplies both the campaign and the entry map.
  // Campaign, map and room are filled in before CommitPending acts on them.
  world.NextLoc.Campaign = game.CampaignFile.GetHashed(false);
  NString map;
  // GetEntryMap fills map and room by reference; room starts at 0, 0 in case it is left unset.
  POINT room{0, 0};
  game.GetEntryMap(game.CampaignFile, map, room);
  world.NextLoc.Map = map.GetHashed(false);
  world.NextLoc.Room = room;
  world.CommitPending(NString(reason), LoadFlags(0));
  return map;
}

namespace {
// Each factory returns a new object as a raw pointer and keeps no hold on it. The return types
// must match the pointers that Register assigns.
NDefaultOptionsMenu* NewOptions() { return new VorlikOptionsMenu(); }
NGameMenu* NewAudio() { return new VorlikAudioMenu(); }
NGameMenu* NewGameOptions() { return new VorlikGameOptionsMenu(); }
NGameMenu* NewTitle(bool skipPressStart) { return new VorlikTitleScreenMenu(skipPressStart); }
NGameMenu* NewDemoIdle(bool noResume, float countdown) { return new DemoIdleMenu(noResume, countdown); }

// The quick start plays as the first character the character list offers.
bool FirstCharacter(NString& definition, NString& overworldDefinition) {
  NUtilVector<CharacterInfo> characters;
  CharSelMenu::EnumerateCharacters(characters);
  // With no characters the two outputs stay untouched, so the caller has to check the result.
  if (characters.size() == 0) return false;
  definition = characters[0].Definition;
  overworldDefinition = characters[0].MapDef;
  return true;
}
}  // namespace

void Register() {
  VorlikGameFactories::NewOptionsMenu = &NewOptions;
  VorlikGameFactories::NewAudioMenu = &NewAudio;
  VorlikGameFactories::NewGameOptionsMenu = &NewGameOptions;
  VorlikGameFactories::NewTitleScreenMenu = &NewTitle;
  VorlikGameFactories::FirstPlayableCharacter = &FirstCharacter;
  // The demo's idle timer and its prompt.
  VorlikGameFactories::NewDemoIdleMenu = &NewDemoIdle;
  IdleComponent::Register();
}

// A factory added to Register needs its line here as well, or its pointer would outlive the
// shut-down.
void Unregister() {
  VorlikGameFactories::NewOptionsMenu = nullptr;
  VorlikGameFactories::NewAudioMenu = nullptr;
  VorlikGameFactories::NewGameOptionsMenu = nullptr;
  VorlikGameFactories::NewTitleScreenMenu = nullptr;
  VorlikGameFactories::FirstPlayableCharacter = nullptr;
  VorlikGameFactories::NewDemoIdleMenu = nullptr;
  IdleComponent::Withdraw();
}

}  // namespace vorlik_menus
