/*
 * Turns a derived class's list into pages of buttons and maps the selected widget back to a list
 * entry. Each page change discards the widgets and builds them again from the current page number,
 * so widgets must not be held across one. Messages drive everything after construction: opening
 * picks a first selection, each frame draws the info line of the selected entry, and Accept pages,
 * closes or hands the entry to the derived class.
 */
#include "game/menus/PagedListMenu.h"

#include "engine/core/NText.h"
#include "engine/present2d/NFont.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "game/menus/VorlikMenus.h"

using menu_build::Place;

PagedListMenu::PagedListMenu(const char* section, int perPage, float rowPitch)
    : Section(section), PerPage(perPage), RowPitch(rowPitch) {}

NString PagedListMenu::Line(const char* key) const { return vorlik_menus::Text("VorlikMenus", Section, key); }

int PagedListMenu::GetNumPages() const {
  const int count = EntryCount();
  // Thirteen entries at six a page give 2 full pages plus 1 for the remainder, so 3.
  return count / PerPage + (count % PerPage != 0 ? 1 : 0);
}

void PagedListMenu::SetUpButtons(bool initial) {
  ClearButtons();
  const bool single = EntryCount() <= PerPage;
  const float o = single ? kOffScreen : 0;
  // The order of these five additions fixes the indices that the page label, the selection
  // arithmetic and Accept rely on.
  AddButton(Place(new NMenuButton(), Line("Back"), Pin_BottomLeft, 48, 720, 0.6f));
  NMenuButton* prev = single ? new NMenuLabel() : new NMenuButton();
  AddButton(Place(prev, Line("PrevPage"), Pin_MiddleLeft, 48, 640 + o, 0.6f));
  NMenuButton* next = single ? new NMenuLabel() : new NMenuButton();
  AddButton(Place(next, Line("NextPage"), Pin_MiddleRight, 976, 640 + o, 0.6f));
  AddButton(Place(new NMenuLabel(), NString("1 / 1"), Pin_Center, 512, 640 + o, 0.6f));
  AddButton(Place(new NMenuLabel(), Line("Select"), Pin_TopCenter, 512, 32, 1.2f));

  const int count = EntryCount();
  const int first = Page * PerPage;
  // The last page may be short: with 13 entries at six a page, page index 2 runs from 12 to 13 and
  // shows one entry.
  const int end = first + PerPage < count ? first + PerPage : count;
  for (int i = first; i < end; ++i) AddEntry(i);
  if (count == 0) {
    // Said plainly, where the entries would be; nothing to choose.
    AddButton(Place(new NMenuLabel(), Line("Empty"), Pin_MiddleLeft, 48, 128, 0.8f));
  }
  if (!initial) SetButtonBackgroundVisibility(true);
}

void PagedListMenu::AddEntry(int i) {
  // The row follows from the widgets already present: the first entry finds the five fixed ones
  // and gets row 0. The fixed widgets must therefore all be added before any entry.
  const float row = float(int(Buttons.size()) - kFixedWidgets);
  const NString name = EntryName(i);
  NString text(Text("%d. %s", i + 1, name.text ? name.text : ""));
  if (!EntryHasData(i)) text += " [MISSING MAP ENTRY DATA]";
  NMenuButton* b = Place(new NMenuButton(), text, Pin_MiddleLeft, 48,
                         128 + row * NMenuButton::kNormalFontHeight * RowPitch, 0.8f);
  // Measured with the marker on, so that the whole line keeps to the width.
  if (b->Bounds.width > kMaxEntryWidth) b->SetScale(0.8f * kMaxEntryWidth / b->Bounds.width);
  AddButton(b);
  // The label is refreshed only as entries are added, so an empty list keeps its initial "1 / 1"
  // instead of showing "1 / 0".
  UpdatePageNumberLabel();
}

void PagedListMenu::UpdatePageNumberLabel() {
  if (Buttons.size() <= 3) return;
  Buttons[3]->SetText(NString(Text("%d / %d", Page + 1, GetNumPages())));
}

void PagedListMenu::PrevPage() {
  const int pages = GetNumPages();
  // Wraps from the first page to the last; an empty list has no pages and stays on page 0 rather
  // than going to -1.
  Page = Page - 1 < 0 ? (pages > 0 ? pages - 1 : 0) : Page - 1;
  SetUpButtons(false);
}

void PagedListMenu::NextPage() {
  const int pages = GetNumPages();
  // Wraps to the first page after the last, which also covers an empty list, where the page count
  // is 0.
  Page = Page + 1 >= pages ? 0 : Page + 1;
  SetUpButtons(false);
}

int PagedListMenu::SelectedEntry() const {
  if (SelectedIndex < kFixedWidgets) return -1;
  // On page index 2 with six a page, widget 7 is entry 12 + 7 - 5 = 14. The bound check also
  // rejects the label of an empty list, which sits at index 5.
  const int entry = Page * PerPage + SelectedIndex - kFixedWidgets;
  return entry < EntryCount() ? entry : -1;
}

void PagedListMenu::DrawInfoLine(const NString& text) {
  NFont* font = menu_build::MenuFont();
  const int32_t lineHeight = font ? font->GetLineHeight() : 0;
  if (!font || lineHeight <= 0 || text.length <= 0) return;
  // Dividing by the font's own line height makes the line half the normal menu text height
  // whichever font is loaded; the early return above keeps the divisor positive.
  const float scale = 0.5f * NMenuButton::kNormalFontHeight / float(lineHeight);
  float width = 0, height = 0;
  font->MeasureText_Legacy(text.text, text.length, width, height, scale, scale, 768, 768, 1, false);
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  const NColor8 colour = mgr->Color;
  font->DrawShadowedText_Legacy(text.text, text.length, 512 - width * 0.5f + mgr->Offset, 368, scale, scale, colour,
                                colour, false, 768, 768, 1, 1, 1);
}

void PagedListMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  switch (message) {
    case MenuMsg_Opened:
      if (EntryCount() == 0) {
        Select(0);
        break;
      }
      // The first entry is the fallback if the loop finds no enabled one.
      Select(kFixedWidgets);
      for (int i = kFixedWidgets; i < int(Buttons.size()); ++i)
        if (Buttons[unsigned(i)]->Enabled) {
          Select(i);
          break;
        }
      break;
    case MenuMsg_Uncovered:
      // Asks the derived class for names and data marks again when the menu above goes away; the
      // page number is kept.
      SetUpButtons(false);
      break;
    case MenuMsg_Frame: {
      const int entry = SelectedEntry();
      if (entry >= 0) DrawInfoLine(InfoLine(entry));
      break;
    }
    case MenuMsg_Accept:
      switch (SelectedIndex) {
        case 0:
          NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
          break;
        case 1:
          PrevPage();
          break;
        case 2:
          NextPage();
          break;
        default: {
          // The page label and heading also reach this branch; they yield -1 and do nothing.
          const int entry = SelectedEntry();
          if (entry >= 0) OnEntryChosen(entry);
          break;
        }
      }
      break;
    default:
      break;
  }
}
