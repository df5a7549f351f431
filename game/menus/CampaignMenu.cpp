#include "game/menus/CampaignMenu.h"

#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NSerialResource.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CharSelMenu.h"

namespace {

// What choosing any entry starts with: no trace of an earlier game.
VorlikGame* FreshGame() {
  NSerialResource::GetInstance()->ClearMemory();
  VorlikGame* game = VorlikGame::Running();
  if (game) game->OnNewGameStart();
  return game;
}

}  // namespace

CampaignMenu::CampaignMenu() : PagedListMenu("CampaignMenu", kPerPage, kListRowPitch) {
  CampaignEnumeration::EnumerateCampaigns(Entries);
  for (const EnumeratedCampaign& c : Entries) Names.push(CampaignName(c.FileName));
  SetUpButtons(true);
}

NString CampaignMenu::CampaignName(const NString& fileName) {
  // The enumeration has just read every campaign through the definition
  // manager, so this is a lookup rather than a second read of the file.
  const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(NHashedString(fileName.text));
  return root.GetChildByName(NHashedString("Campaign")).GetKeyValue(NHashedString("Name"));
}

void CampaignMenu::OnEntryChosen(int i) {
  const EnumeratedCampaign& chosen = Entries[unsigned(i)];
  if (VorlikGame* game = FreshGame()) game->CampaignFile = chosen.FileName;
  NMenuMgr::GetInstance()->OpenMenu(new MapSelectMenu(chosen.FileName), MenuNav_Forward);
}

MapSelectMenu::MapSelectMenu(const NString& campaignFile)
    : PagedListMenu("MapSelectMenu", kPerPage, kListRowPitch) {
  CampaignEnumeration::EnumerateMaps(campaignFile, Entries);
  for (const EnumeratedMap& m : Entries) Names.push(m.Name);
  SetUpButtons(true);
}

void MapSelectMenu::OnEntryChosen(int i) {
  if (VorlikGame* game = FreshGame()) game->EntryMapOverride = Entries[unsigned(i)].Name;
  NUtilVector<CharacterInfo> characters;
  CharSelMenu::EnumerateCharacters(characters);
  NMenuMgr::GetInstance()->OpenMenu(new CharSelMenu(characters), MenuNav_Forward);
}
