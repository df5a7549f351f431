#pragma once
// The pattern the new-game lists share: a page of numbered entries "%d. %s"
// under a heading, Back in the lower left, previous and next page on either
// side of a "page / pages" label. With a single page the paging widgets are
// plain labels parked far below the screen, so navigation never stops on
// them. An empty list shows one label saying so and leaves Back selected.
//
// Widgets by index: 0 Back, 1 previous page, 2 next page, 3 page label,
// 4 heading, 5... the entries of the page.

#include "engine/core/NString.h"
#include "engine/ui/NGameMenu.h"

class PagedListMenu : public NGameMenu {
 public:
  static constexpr int kFixedWidgets = 5;
  // Where the paging widgets go when there is nothing to page through.
  static constexpr float kOffScreen = 10000;
  // Rows are this many menu-font heights apart in the campaign and map lists.
  static constexpr float kListRowPitch = 0.8f * 0.85f;
  static constexpr float kCharacterRowPitch = 0.8f;
  // Entry names wider than this (menu units) are scaled down to it.
  static constexpr float kMaxEntryWidth = 928;

  // The derived constructor fills its list, then calls SetUpButtons(true).
  PagedListMenu(const char* section, int perPage, float rowPitch);

  void Handle(const EMenuMessage& message, void* parameter) override;
  bool CanFadeBackgroundOut() override { return true; }

  // Rebuilds the current page; the selected index is kept.
  void SetUpButtons(bool initial);
  void UpdatePageNumberLabel();
  // Entries over the page size, rounded up; 0 for an empty list.
  int GetNumPages() const;
  void PrevPage();
  void NextPage();
  // The entry the selection stands on, or -1 when it is on a fixed widget or
  // past the end of the list.
  int SelectedEntry() const;
  // The text of key in this menu's section of "VorlikMenus".
  NString Line(const char* key) const;

  virtual int EntryCount() const = 0;
  // The display name of entry i (after its number).
  virtual NString EntryName(int i) = 0;
  // Entries without entry data are marked after their name.
  virtual bool EntryHasData(int /*i*/) { return true; }
  // The info line under the heading; empty draws nothing.
  virtual NString InfoLine(int /*i*/) { return NString(); }
  virtual void OnEntryChosen(int i) = 0;

  int Page = 0;
  const char* const Section;
  const int PerPage;
  const float RowPitch;

 protected:
  // Appends the button of entry i below those already on the page.
  void AddEntry(int i);
  void DrawInfoLine(const NString& text);
};
