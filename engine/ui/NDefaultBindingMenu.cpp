#include "engine/ui/NDefaultBindingMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;
using menu_build::Place;

namespace {
constexpr int kBindingEscape = 41, kBindingBackspace = 42;
// The widest prompt line whose panel, centred, stays inside the 1024-unit
// menu space: a long control name wraps instead of running off the screen.
constexpr float kPromptWidth = 1024 - 2 * NGameMenu::kUnderlayMarginX;

void SetCaptureFlag(bool on) {
  if (NBaseGame* game = menu_build::Game()) game->bindingCapture = on;
}
}  // namespace

NDefaultBindingMenu::NDefaultBindingMenu(NHashedString group, NHashedString control)
    : GroupName(group), ControlName(control) {
  SetCaptureFlag(true);
  // What is held now (the input that chose the control, for one) must not be
  // taken as newly pressed by the fresh handler's first poll: it starts from
  // the old handler's last reading instead of from nothing.
  CompleteInputState held;
  const bool reading = NInputHandler::Instance != nullptr;
  if (reading) {
    held = NInputHandler::Instance->currentState;
    // Motion is per poll: the last one's is no new move.
    held.mouse.x = 0;
    held.mouse.y = 0;
  }
  menu_build::RestartInput();
  if (reading) {
    NInputHandler* handler = NInputHandler::GetInstance();
    handler->currentState = held;
    handler->previousState = held;
  }
  KeepOpenOnCancel = true;

  // The prompt is a format with one %s, and may hold escapes such as "\n".
  const NString prompt = MenuText("BindingsMenu", "HowTo");
  const NString name = menu_build::ControlDisplayName(group, control);
  const NString text = prompt.Replace(NString("%s"), name);
  AddButton(Place(new NMenuWrappedLabel(kPromptWidth), NString::ResolveEscapeChars(text), Pin_TopCenter, 512,
                  128, 1));
  Done = false;
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

NDefaultBindingMenu::~NDefaultBindingMenu() { SetCaptureFlag(false); }

void NDefaultBindingMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  if (message == MenuMsg_Opened) Select(0);
  if (message == MenuMsg_Frame && !Done && NMenuMgr::GetInstance()->TopMenu() == this) Capture();
}

void NDefaultBindingMenu::Capture() {
  // The handler of this frame: the one made at construction may have been
  // replaced by another menu's restart since.
  const NInputHandler* handler = NInputHandler::GetInstance();
  const uint8_t* now = handler->currentState.keys;
  const uint8_t* before = handler->previousState.keys;
  NControlConfig* controls = NControlConfig::GetInstance();
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  if (now[kBindingEscape] && !before[kBindingEscape]) {
    Done = true;
    mgr->CloseMenu(MenuNav_Back);
    return;
  }
  if (now[kBindingBackspace] && !before[kBindingBackspace]) {
    Done = true;
    controls->RemoveAllInputsFromControlInGroup(GroupName, ControlName);
    mgr->CloseMenu(MenuNav_Back);
    return;
  }
  NDefinedInput input;
  if (handler->GetAnyChangedInput(input)) {
    Done = true;
    controls->AddInputForControl(GroupName, ControlName, input);
    mgr->CloseMenu(MenuNav_Back);
  }
}
