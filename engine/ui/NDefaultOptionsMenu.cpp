/*
 * Turns a list of entries into a column of buttons, and an accepted button's name into the
 * sub-menu to open. SetUpButtons collects the entries through one virtual method and Handle passes
 * the chosen name to another, so an entry added to the list also needs a branch that knows its
 * name.
 */
#include "engine/ui/NDefaultOptionsMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

namespace {
// One word serves as both button name and text key, so renaming an entry also changes which string
// is looked up.
NSubMenuDatum Entry(const char* word) {
  static const NHashedString menus("Menus"), section("OptionsMenu");
  const NHashedString name(word);
  return NSubMenuDatum{name, menus, section, name};
}
}  // namespace

void NDefaultOptionsMenu::AssembleSubMenuData(NUtilVector<NSubMenuDatum>& out) {
  for (const char* word : {"Game", "Video", "Audio", "Controls", "Language", "About"}) out.push(Entry(word));
}

void NDefaultOptionsMenu::SetUpButtons() {
  NUtilVector<NSubMenuDatum> entries;
  AssembleSubMenuData(entries);
  // Added after the virtual call, so Back stays last whatever an override appends.
  entries.push(Entry("Back"));
  const int n = int(entries.size());
  NLocMgr* loc = NLocMgr::GetInstance();
  for (int i = 0; i < n; ++i) {
    const NSubMenuDatum& d = entries[unsigned(i)];
    // With the six entries above and Back, n is 7 and the rows run from 384 - 3 * 56 = 216 to 552;
    // an even count puts y 384 midway between two rows.
    const float y = 384.0f + 56.0f * (float(i) - float(n - 1) / 2.0f);
    NMenuButton* b = menu_build::Place(new NMenuButton(), loc->GetString(d.LocFile, d.LocSection, d.LocKey),
                                       Pin_Center, 512, y, 1);
    b->Name = d.Name;
    AddButton(b);
  }
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

void NDefaultOptionsMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  if (message != MenuMsg_Accept) return;
  NMenuButton* chosen = Selected();
  HandleSubMenu(chosen ? chosen->Name : gEmptyStr);
}

bool NDefaultOptionsMenu::HandleSubMenu(NHashedString name) {
  // Accessibility is recognised here although the default list leaves it out, so a derived list
  // can include it without handling it.
  static const NHashedString game("Game"), video("Video"), audio("Audio"), controls("Controls"),
      accessibility("Accessibility"), about("About"), language("Language"), back("Back");
  NBaseGame* g = menu_build::Game();
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  if (name == back) {
    mgr->CloseMenu(MenuNav_Back);
    return true;
  }
  NGameMenu* (NBaseGame::*factory)() = nullptr;
  if (name == game)
    factory = &NBaseGame::GetGameOptionsMenu;
  else if (name == video)
    factory = &NBaseGame::GetVideoMenu;
  else if (name == audio)
    factory = &NBaseGame::GetAudioMenu;
  else if (name == controls)
    factory = &NBaseGame::GetTopLevelControlsMenu;
  else if (name == accessibility)
    factory = &NBaseGame::GetAccessibilityMenu;
  else if (name == about)
    factory = &NBaseGame::GetAboutMenu;
  else if (name == language)
    factory = &NBaseGame::GetLanguageMenu;
  else
    return false;
  // Without a game object nothing opens, but the name still counts as known.
  if (g) mgr->OpenMenu((g->*factory)(), MenuNav_Forward);
  return true;
}
