#include "engine/ui/NDefaultControlGroupsMenu.h"

#include <cstdio>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NHeldPresses.h"
#include "engine/input/NInputHandler.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"

using menu_build::MenuText;
using menu_build::Place;

namespace {

constexpr int kBack = 2, kReset = 3, kClear = 4;

NControlConfig* Controls() { return NControlConfig::GetInstance(); }

float ControlGroupsRowY(int row) {
  return float(row) * NDefaultControlGroupsMenu::kRowPitch + NDefaultControlGroupsMenu::kFirstRowY;
}

int PagesOf(int rows) {
  const int n = NDefaultControlGroupsMenu::kRowsPerPage;
  return rows > 0 ? (rows + n - 1) / n : 1;
}

// " (page/pages)" for a column of more than one page.
NString PageSuffix(int page, int pages) {
  if (pages <= 1) return NString();
  char text[32];
  std::snprintf(text, sizeof text, " (%d/%d)", page + 1, pages);
  return NString(text);
}

// Which bound inputs a control line shows: controller inputs while a game
// controller is in use, joystick inputs while only a raw joystick is open,
// keys and the mouse always.
bool Shown(const NDefinedInput& input) {
  const NInputHandler* handler = NInputHandler::GetInstance();
  const bool controllerInUse = handler->controllerSlot >= 0;
  const bool controllerInput = (input.kind == InputKind_Button && input.code == ButtonCode_Controller) ||
                               (input.kind == InputKind_Axis && input.code >= AxisCode_XboxLSX &&
                                input.code <= AxisCode_XboxRT);
  const bool joystickInput = (input.kind == InputKind_Button && input.code == ButtonCode_Joystick) ||
                             (input.kind == InputKind_Axis && input.code >= AxisCode_JoyFirst &&
                              input.code <= AxisCode_JoyPOVHatY);
  if (controllerInput) return controllerInUse;
  if (joystickInput) return !controllerInUse && NInputHandler::sJoystick != nullptr;
  return true;
}

bool DevMode() {
  static const NHashedString devMode("DevMode");
  return NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, devMode);
}

}  // namespace

NDefaultControlGroupsMenu::NDefaultControlGroupsMenu() {
  menu_build::RestartInput();
  ShownGroupIndex = 0;
  SetUpButtons(true);
}

NDefaultControlGroupsMenu::~NDefaultControlGroupsMenu() {
  GroupButtons.clear();
  ControlButtons.clear();
}

NString NDefaultControlGroupsMenu::ControlLine(NHashedString group, const NNamedControl& control) {
  static const NHashedString inputFile("Input");
  NString line = menu_build::ControlDisplayName(group, control.name) + ": ";
  bool anyPad = false, first = true;
  for (const NDefinedInput& input : control.inputs.inputs) {
    if (!Shown(input)) continue;
    NHashedString section, key;
    input.GetDisplayString(section, key, anyPad);
    if (!first) line += ", ";
    line += NLocMgr::GetInstance()->GetString(inputFile, section, key);
    first = false;
  }
  // Pad inputs are named by glyph markup, which becomes button pictures.
  return anyPad ? NString::ResolveMarkup(line) : line;
}

void NDefaultControlGroupsMenu::SetUpButtons(bool initial) {
  ClearButtons();
  ClearUnderlays();
  GroupButtons.clear();
  ControlButtons.clear();
  NControlConfig* controls = Controls();

  AddButton(Place(new NMenuLabel(), MenuText("ControlGroupsMenu", "Groups"), Pin_TopLeft, 48, 48, 1));
  NMenuLabel* title = Place(new NMenuLabel(), NString(), Pin_TopLeft, 256, 48, 1);
  AddButton(title);
  AddButton(Place(new NMenuButton(), MenuText("ControlGroupsMenu", "Back"), Pin_BottomLeft, 48, 720, 1));
  AddButton(Place(new NMenuButton(), MenuText("ControlGroupsMenu", "Reset"), Pin_BottomLeft, 256, 720, 1));
  AddButton(Place(new NMenuButton(), MenuText("ControlGroupsMenu", "Clear"), Pin_BottomLeft, 256, 656, 1));

  const NHashedString groupName = controls->GetGroupName(ShownGroupIndex);
  const NControlGroup* group = controls->GetGroup(groupName);
  const int allGroups = controls->GetNumVisibleGroups();
  const int allControls = controls->GetNumVisibleControls(groupName);
  // Without the shown group (a configuration without groups) nothing is editable.
  Editable = group && (group->clearable || DevMode());
  // Control rows start two rows down when the "CannotBind" note takes the top.
  const int firstControlRow = Editable ? 0 : 2;
  const int controlRowsPerPage = kRowsPerPage - firstControlRow;
  GroupPages = PagesOf(allGroups);
  GroupPage = Clamp(GroupPage, 0, GroupPages - 1);
  ControlPages = allControls > 0 ? (allControls + controlRowsPerPage - 1) / controlRowsPerPage : 1;
  ControlPage = Clamp(ControlPage, 0, ControlPages - 1);
  GroupRows = Clamp(allGroups - GroupPage * kRowsPerPage, 0, kRowsPerPage);
  ControlRows = Clamp(allControls - ControlPage * controlRowsPerPage, 0, controlRowsPerPage);

  // "%1: %2" as the Controls text and the group's name, plus the page.
  NString header = MenuText("ControlGroupsMenu", "ControlsHeader");
  header = header.Replace(NString("%1"), MenuText("ControlGroupsMenu", "Controls"));
  header = header.Replace(NString("%2"), menu_build::GroupDisplayName(groupName));
  title->SetText(header + PageSuffix(ControlPage, ControlPages));
  Buttons[0]->SetText(MenuText("ControlGroupsMenu", "Groups") + PageSuffix(GroupPage, GroupPages));

  const int base = kFirstGroupIndex;
  const int G = GroupRows, C = Editable ? ControlRows : 0;
  FirstControlIndex = base + G;
  const int lastGroup = G > 0 ? base + G - 1 : kBack;
  const int firstGroup = G > 0 ? base : kBack;
  auto link = [](NMenuButton* b, int up, int down, int left, int right) {
    b->UpIndex = up;
    b->DownIndex = down;
    b->LeftIndex = left;
    b->RightIndex = right;
  };
  link(Buttons[kBack], lastGroup, firstGroup, kReset, kReset);
  link(Buttons[kReset], kClear, firstGroup, kBack, kBack);
  link(Buttons[kClear], lastGroup, kReset, kBack, kBack);

  // Groups of this page; a group keeps its index in the configuration,
  // hidden groups included.
  int visible = 0;
  NControlGroup* g = nullptr;
  for (int index = 0; controls->GetNextGroup(g, index); ++index) {
    if (g->hidden) continue;
    const int row = visible++ - GroupPage * kRowsPerPage;
    if (row < 0 || row >= G) continue;
    NMenuButton* b = Place(new NMenuButton(), menu_build::GroupDisplayName(g->name), Pin_TopLeft, 64,
                           ControlGroupsRowY(row), 0.5f);
    const int sideways = Editable && C > 0 ? base + G : -1;
    link(b, row == 0 ? kBack : base + row - 1, row == G - 1 ? kBack : base + row + 1, sideways, sideways);
    AddButton(b);
    GroupButtons.insert(index, b);
  }

  if (!Editable)
    AddButton(Place(new NMenuLabel(), MenuText("ControlGroupsMenu", "CannotBind"), Pin_TopLeft, 272, 144, 0.5f));

  visible = 0;
  NNamedControl* c = nullptr;
  for (int index = 0; controls->GetNextControl(groupName, c, index); ++index) {
    if (c->hidden) continue;
    const int row = visible++ - ControlPage * controlRowsPerPage;
    if (row < 0 || row >= ControlRows) continue;
    NMenuButton* b = Editable ? new NMenuButton() : new NMenuLabel();
    Place(b, ControlLine(groupName, *c), Pin_TopLeft, 272, ControlGroupsRowY(row + firstControlRow), 0.5f);
    if (Editable)
      link(b, row == 0 ? kBack : base + G + row - 1, row == C - 1 ? kBack : base + G + row + 1, firstGroup,
           firstGroup);
    AddButton(b);
    ControlButtons.insert(index, b);
  }

  // The columns start 48 units from the menu space's top and left and end
  // 48 from its foot, nearer than the menus' margin: the panel takes the
  // whole menu space but a border, so that it stays on the screen and
  // reaches across it whatever the lines' lengths.
  AddMenuSpaceUnderlay(kPanelBorder);
  // A selection the shorter list no longer holds, or that fell on a label,
  // goes to Back.
  if (SelectedIndex >= 0 && (!ValidIndex(SelectedIndex) || !Buttons[unsigned(SelectedIndex)]->Selectable()))
    Select(kBack);
  if (!initial) SetButtonBackgroundVisibility(true);
}

bool NDefaultControlGroupsMenu::GroupRowSelected() const {
  const NMenuButton* b = Selected();
  return b && GroupButtons.exists(const_cast<NMenuButton*>(b));
}

bool NDefaultControlGroupsMenu::ControlRowSelected() const {
  const NMenuButton* b = Selected();
  return b && ControlButtons.exists(const_cast<NMenuButton*>(b));
}

bool NDefaultControlGroupsMenu::TurnPage(bool controls, int step, PageLanding landing) {
  int32_t& page = controls ? ControlPage : GroupPage;
  const int pages = controls ? ControlPages : GroupPages;
  if (page + step < 0 || page + step >= pages) return false;
  const bool selectionInColumn = controls ? ControlRowSelected() : GroupRowSelected();
  page += step;
  SetUpButtons(false);
  // A selection in the turned column moves onto the new page.
  const int first = controls ? FirstControlIndex : kFirstGroupIndex;
  const int rows = controls ? ControlRows : GroupRows;
  if (selectionInColumn && rows > 0) {
    if (landing == Land_FirstRow)
      Select(first);
    else if (landing == Land_LastRow)
      Select(first + rows - 1);
    else
      Select(Clamp(SelectedIndex, first, first + rows - 1));
  }
  return true;
}

void NDefaultControlGroupsMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString menus("Menus"), pageUp("PageUp"), pageDown("PageDown");
  // Moving past the edge of a page turns it instead of leaving the column.
  if (message == MenuMsg_Down || message == MenuMsg_Up) {
    const bool down = message == MenuMsg_Down;
    const bool controls = ControlRowSelected();
    if (controls || GroupRowSelected()) {
      const int first = controls ? FirstControlIndex : kFirstGroupIndex;
      const int rows = controls ? ControlRows : GroupRows;
      const bool atEdge = down ? SelectedIndex == first + rows - 1 : SelectedIndex == first;
      if (atEdge && TurnPage(controls, down ? 1 : -1, down ? Land_FirstRow : Land_LastRow)) return;
    }
  }

  NGameMenu::Handle(message, parameter);
  NBaseGame* game = menu_build::Game();
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  NControlConfig* controls = Controls();
  switch (message) {
    case MenuMsg_Opened:
      Select(kBack);
      break;
    case MenuMsg_Uncovered:
      // New bindings show once the capture menu or a question has closed.
      SetUpButtons(false);
      break;
    case MenuMsg_InputBegin: {
      // Each press turns a page, a key pressed twice in a frame two.
      const NPressTest kPages[] = {{1, menus, pageDown}, {-1, menus, pageUp}};
      NFramePresses pages;
      controls->ReadPresses(kPages, 2, pages);
      for (int i = 0; i < pages.Count(); ++i) {
        // The column holding the selection (the controls when neither
        // does), or the other one when that has a single page.
        bool pageControls = !GroupRowSelected();
        if ((pageControls ? ControlPages : GroupPages) <= 1) pageControls = !pageControls;
        TurnPage(pageControls, pages.Press(i), Land_SameRow);
      }
      break;
    }
    case MenuMsg_Accept: {
      NMenuButton* chosen = Selected();
      if (!chosen) break;
      if (const int* groupIndex = GroupButtons(chosen)) {
        if (*groupIndex != ShownGroupIndex) ControlPage = 0;
        ShownGroupIndex = *groupIndex;
        SetUpButtons(false);
      } else if (const int* controlIndex = ControlButtons(chosen)) {
        const NHashedString group = controls->GetGroupName(ShownGroupIndex);
        const NHashedString control = controls->GetControlName(group, *controlIndex);
        if (NGameMenu* capture = game ? game->GetControlBindingsMenu(group, control) : nullptr)
          mgr->OpenMenu(capture, MenuNav_Forward);
      } else if (SelectedIndex == kBack) {
        mgr->CloseMenu(MenuNav_Back);
      } else if (SelectedIndex == kReset) {
        menu_build::AskConfirmation(false, MenuText("ControlGroupsMenu", "ConfirmResetControls"), this,
                                    &OnConfirmedResetControls, nullptr);
      } else if (SelectedIndex == kClear) {
        menu_build::AskConfirmation(false, MenuText("ControlGroupsMenu", "ConfirmClearControls"), this,
                                    &OnConfirmedClearControls, nullptr);
      }
      break;
    }
    default:
      break;
  }
}

void NDefaultControlGroupsMenu::OnConfirmedResetControls(NGameMenu* menu) {
  Controls()->ResetToDefaults();
  if (auto* groups = dynamic_cast<NDefaultControlGroupsMenu*>(menu)) groups->SetUpButtons(true);
}

void NDefaultControlGroupsMenu::OnConfirmedClearControls(NGameMenu* menu) {
  Controls()->ClearAll();
  if (auto* groups = dynamic_cast<NDefaultControlGroupsMenu*>(menu)) groups->SetUpButtons(true);
}
