#include "game/menus/CharSelMenu.h"

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NSerialResource.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikMenus.h"
#include "game/player/PlayerBase.h"
#include "game/world/WorldComponent.h"

CharSelMenu::CharSelMenu(const NUtilVector<CharacterInfo>& characters)
    : PagedListMenu("CharSelMenu", kPerPage, kCharacterRowPitch), Characters(characters) {
  SetUpButtons(true);
}

void CharSelMenu::EnumerateCharacters(NUtilVector<CharacterInfo>& out) {
  out.clear();
  static const NHashedString kFile("_Tuning_Characters.ndd"), kCharacters("Characters"), kCharacter("Character"),
      kName("Name"), kDefinition("Definition"), kMapDef("MapDef");
  // A copy: the list outlives any reload of the tuning file.
  const NDefFileNode found = NDefMgr::GetInstance()->GetDefMapRef(kFile).GetChildByName(kCharacters);
  const NDefFileNode& characters = found.Null ? NDefFileNode::GetEmptyNode() : found;
  for (NDefFileNodeIterator it = characters.IterBegin(kCharacter); it(); it.Advance()) {
    const NDefFileNode& node = it.Get();
    if (!node.Keys(kName) || !node.Keys(kDefinition)) continue;
    out.push(CharacterInfo{node.GetKeyValue(kName), node.GetKeyValue(kDefinition), node.GetKeyValue(kMapDef)});
  }
}

NString CharSelMenu::EntryName(int i) {
  return NLocMgr::GetString(Characters[unsigned(i)].Name);
}

bool CharSelMenu::CanStartOnEntryMap(const CharacterInfo& character) {
  if (character.MapDef.length > 0) return true;
  VorlikGame* game = VorlikGame::Running();
  if (!game) return true;
  NString map;
  POINT room(0, 0);
  game->GetEntryMap(game->CampaignFile, map, room);
  return !game->IsOverworldMap(game->CampaignFile, map);
}

NString CharSelMenu::InfoLine(int i) {
  return CanStartOnEntryMap(Characters[unsigned(i)]) ? NString() : Line("NoOverworldPlayer");
}

void CharSelMenu::OnEntryChosen(int i) {
  const CharacterInfo& character = Characters[unsigned(i)];
  if (!CanStartOnEntryMap(character)) {
    NLog("CharSelMenu: \"%s\" has no overworld player and play starts on the overworld; not started",
         character.Name.text);
    return;
  }
  StartPlay(character);
}

void CharSelMenu::StartPlay(const CharacterInfo& character) {
  VorlikGame* game = VorlikGame::Running();
  if (!game) {
    NLog("CharSelMenu: no game object to start play in");
    return;
  }
  NMenuMgr::GetInstance()->CloseAll(MenuNav_Forward);
  game->ResetGame(false);
  NSerialResource::GetInstance()->ClearMemory();
  game->OnNewGameStart();
  // A new game, as a slot's: a quick load must not bring back the game before.
  game->SetQuickSaveAside();
  game->CharacterFile = character.Definition;
  game->OverworldCharacterFile = character.MapDef;
  WorldComponent* world = game->GetWorldComponent();
  if (!world) {
    NLog("CharSelMenu: the game has no world component; \"%s\" not loaded",
         PrintablePath(game->CampaignFile.text).c_str());
    return;
  }
  const NString map = vorlik_menus::CommitCampaignEntry(*game, *world, "CharSelMenu");
  // Loading the map builds the player when there was none.
  PlayerBase* player = Cast<PlayerBase>(game->PlayerEntity);
  if (!player) {
    NLog("CharSelMenu: no player after loading \"%s\"", PrintablePath(map.text).c_str());
    return;
  }
  player->OnRoomLoad(game->DebugStartHandles, NHashedString());
  // The lives count the spare ones: the life played now is taken here, as a
  // slot's new game has it taken by its level title card, so both starts
  // give the same lives.
  player->OnInitialLevelLoad(true, -1.0f);
}
