/*
 * Builds a static page of localised text once, in the constructor, and leaves only closing it to
 * the message handler. A single running y passes by reference through the line helpers, so the
 * order of the calls is the layout.
 */
#include "game/menus/CreditsMenu.h"

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "game/menus/VorlikMenus.h"

namespace {
NString Line(const char* key) { return vorlik_menus::Text("VorlikMenus", "CreditsMenu", key); }
}  // namespace

CreditsMenu::CreditsMenu() {
  NMenuButton* back = menu_build::Place(new NMenuButton(), Line("Back"), Pin_MiddleLeft, 256, 672, 0.8f);
  AddButton(back);
  // With a step of 33.6 the first group lands at 96 and 129.6; the extra advance leaves one blank
  // line, so the second group starts at 196.8.
  float y = 96;
  AddLine(Line("Line1A"), 0, y);
  AddLine(Line("Line1B"), 32, y);
  AdvanceLine(y);
  AddLine(Line("Line2A"), 0, y);
  AddLine(Line("Line2B"), 32, y);
  AddLine(Line("Line2C"), 32, y);

  const NVec2 margin(kUnderlayMarginX, kUnderlayMarginY);
  NUtilVector<NMenuButton*> lines;
  // Starts at 1 because Back was added first and gets an underlay of its own below.
  for (unsigned i = 1; i < Buttons.size(); ++i) lines.push(Buttons[i]);
  AddEncompassingUnderlay(lines, margin);
  NUtilVector<NMenuButton*> backOnly;
  backOnly.push(back);
  AddEncompassingUnderlay(backOnly, margin);
}

void CreditsMenu::AddLine(const NString& text, float indent, float& y) {
  AddButton(menu_build::Place(new NMenuLabel(), text, Pin_MiddleLeft, 256 + indent, y, 0.6f));
  y += kLineHeight;
}

void CreditsMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  if (message == MenuMsg_Accept) NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}
