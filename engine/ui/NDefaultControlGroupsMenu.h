#pragma once
// The engine's bindings screen. The left column lists the visible control
// groups, the right one the visible controls of the group shown, each with
// the names of its inputs. Choosing a group shows it; choosing a control of
// an editable group opens the binding-capture menu for it, and the list is
// built again when that menu closes. Reset and Clear ask first, then put
// back the default bindings or remove the editable ones.
//
// A column longer than a page is paged: the "Menus" "PageUp" and "PageDown"
// controls turn the page of the column holding the selection, and moving
// past the first or last row of a page turns to the page before or after.
// The column headers then end in "(page/pages)".

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/ui/NGameMenu.h"

struct NNamedControl;

class NDefaultControlGroupsMenu : public NGameMenu {
 public:
  // Rows of either column on one page: they end above Clear.
  static constexpr int kRowsPerPage = 13;
  // The fixed widgets come first: the two headers, Back, Reset, Clear.
  static constexpr int kFirstGroupIndex = 5;
  static constexpr float kRowPitch = 28 * 1.2f;
  static constexpr float kFirstRowY = 144;
  // The panel's distance from each edge of the menu space.
  static constexpr float kPanelBorder = 16;

  NDefaultControlGroupsMenu();
  ~NDefaultControlGroupsMenu() override;
  void Handle(const EMenuMessage& message, void* parameter) override;

  // Builds every widget again for the group and pages shown; the selected
  // index stays (within the rebuilt list). Rebuilds after the first show the
  // widgets' backgrounds at once.
  void SetUpButtons(bool initial);
  // The accept callbacks of the two questions; the argument is this menu.
  static void OnConfirmedResetControls(NGameMenu* menu);
  static void OnConfirmedClearControls(NGameMenu* menu);

  // The control's line: its name, ": ", then the names of the inputs shown
  // for the device in use, separated by ", ".
  static NString ControlLine(NHashedString group, const NNamedControl& control);

  int32_t ShownGroupIndex = 0;
  int32_t GroupPage = 0;
  int32_t ControlPage = 0;
  NUtilMap<int, NMenuButton*> GroupButtons;    // button -> group index
  NUtilMap<int, NMenuButton*> ControlButtons;  // button -> control index in the group
  // Of the last rebuild: rows on this page and pages in all, per column.
  int32_t GroupRows = 0, GroupPages = 1;
  int32_t ControlRows = 0, ControlPages = 1;
  int32_t FirstControlIndex = kFirstGroupIndex;
  bool Editable = false;

 private:
  enum PageLanding { Land_SameRow, Land_FirstRow, Land_LastRow };
  // Turns a column's page by step when there is such a page; true when it
  // did. A selection in that column lands on the row named.
  bool TurnPage(bool controls, int step, PageLanding landing);
  bool ControlRowSelected() const;
  bool GroupRowSelected() const;
};
