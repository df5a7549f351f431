/*
 * Supplies the entries of the top options menu and opens the two pages that the engine's menu does
 * not handle. The names listed by AssembleSubMenuData come back through HandleSubMenu when chosen,
 * so both must agree.
 */
#include "game/menus/VorlikOptionsMenu.h"

#include "engine/ui/NMenuMgr.h"
#include "game/menus/CreditsMenu.h"
#include "game/menus/VorlikCRTMenu.h"

void VorlikOptionsMenu::AssembleSubMenuData(NUtilVector<NSubMenuDatum>& out) {
  static const NHashedString game("VorlikMenus"), engine("Menus"), section("OptionsMenu");
  struct Entry {
    const char* name;
    const NHashedString& file;
  };
  const Entry kEntries[] = {{"CRT", game},      {"Video", engine},    {"Audio", engine},
                            {"Controls", engine}, {"Language", engine}, {"Credits", game}};
  for (const Entry& e : kEntries) {
    // The same name identifies the entry and serves as its text key; the file says whose texts
    // hold it.
    const NHashedString name(e.name);
    out.push(NSubMenuDatum{name, e.file, section, name});
  }
}

bool VorlikOptionsMenu::HandleSubMenu(NHashedString name) {
  if (NDefaultOptionsMenu::HandleSubMenu(name)) return true;
  static const NHashedString crt("CRT"), credits("Credits");
  NGameMenu* menu = nullptr;
  if (name == crt)
    menu = new VorlikCRTMenu();
  else if (name == credits)
    menu = new CreditsMenu();
  else
    return false;
  NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward);
  return true;
}
