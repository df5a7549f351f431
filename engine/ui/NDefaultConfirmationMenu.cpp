#include "engine/ui/NDefaultConfirmationMenu.h"

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "engine/renderer/NRenderable.h"

using menu_build::MenuText;
using menu_build::Place;

namespace {
constexpr int32_t kYes = 0, kNo = 1, kCancel = 2, kOK = 0;

const NVec2 kMargin(NGameMenu::kUnderlayMarginX, NGameMenu::kUnderlayMarginY);
// The widest question line whose panel, centred, stays inside the 1024-unit
// menu space.
constexpr float kQuestionWidth = 1024 - 2 * NGameMenu::kUnderlayMarginX;

// The panel again around every widget, the new text included; shown when
// the old one was (the menu is already on top).
void RefitPanel(NGameMenu& menu) {
  bool shown = false;
  for (NMenuUnderlay* u : menu.Underlays) shown = shown || (u && u->Instance && u->Instance->visible);
  menu.ClearUnderlays();
  NMenuUnderlay* panel = menu.AddEncompassingUnderlay(kMargin);
  if (shown && panel->Instance) panel->Instance->visible = true;
}
}  // namespace

NDefaultConfirmationMenu::NDefaultConfirmationMenu(bool withCancel) : WithCancel(withCancel) {
  // Answered only by a press made once the question shows.
  TakesHeldPresses = false;
  AddButton(Place(new NMenuButton(), MenuText("ConfirmationMenu", "Yes"), Pin_Center, withCancel ? 256 : 320,
                  440, 1));
  AddButton(Place(new NMenuButton(), MenuText("ConfirmationMenu", "No"), Pin_Center, withCancel ? 512 : 704,
                  440, 1));
  if (withCancel) AddButton(Place(new NMenuButton(), MenuText("ConfirmationMenu", "Cancel"), Pin_Center, 768, 440, 1));
  TextLabel = Place(new NMenuWrappedLabel(kQuestionWidth), NString(), Pin_Center, 512, 328, 0.75f);
  AddButton(TextLabel);
  AddEncompassingUnderlay(kMargin);
}

void NDefaultConfirmationMenu::SetConfirmationText(const NString& text) {
  if (TextLabel) TextLabel->SetText(text);
  RefitPanel(*this);
}

void NDefaultConfirmationMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  switch (message) {
    case MenuMsg_Opened:
      // The safe answer first, so a hasty accept confirms nothing.
      Select(WithCancel ? kCancel : kNo);
      break;
    case MenuMsg_Accept:
      if (SelectedIndex == kYes) {
        mgr->CloseMenu(MenuNav_Back);
        if (CallbackArg && AcceptCallback) AcceptCallback(CallbackArg);
      } else if (SelectedIndex == kNo) {
        mgr->CloseMenu(MenuNav_Back);
        if (CallbackArg && RejectCallback) RejectCallback(CallbackArg);
      } else if (SelectedIndex == kCancel && WithCancel) {
        mgr->CloseMenu(MenuNav_Back);
      }
      break;
    case MenuMsg_Cancel:
      // The base has queued the close; without a Cancel choice cancel means No.
      if (!WithCancel && CallbackArg && RejectCallback) RejectCallback(CallbackArg);
      break;
    default:
      break;
  }
}

NDefaultMessageBoxMenu::NDefaultMessageBoxMenu() {
  // Dismissed only by a press made once the message shows.
  TakesHeldPresses = false;
  AddButton(Place(new NMenuButton(), MenuText("ConfirmationMenu", "OK"), Pin_Center, 512, 496, 0.65f));
  TextLabel = Place(new NMenuWrappedLabel(kQuestionWidth), NString(), Pin_Center, 512, 328, 0.5f);
  AddButton(TextLabel);
  AddEncompassingUnderlay(kMargin);
}

void NDefaultMessageBoxMenu::SetConfirmationText(const NString& text) {
  if (TextLabel) TextLabel->SetText(text);
  RefitPanel(*this);
}

void NDefaultMessageBoxMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  switch (message) {
    case MenuMsg_Opened:
      Select(kOK);
      break;
    case MenuMsg_Accept:
      if (SelectedIndex != kOK) break;
      NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
      if (CallbackArg && ClosedCallback) ClosedCallback(CallbackArg);
      break;
    case MenuMsg_Cancel:
      if (CallbackArg && ClosedCallback) ClosedCallback(CallbackArg);
      break;
    default:
      break;
  }
}
