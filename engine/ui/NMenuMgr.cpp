#include "engine/ui/NMenuMgr.h"

#include <SDL2/SDL_keycode.h>

#include <cmath>
#include <iterator>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NConsoleBackdrop.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NGameMenu.h"

NMenuMgr* NMenuMgr::Instance = nullptr;

namespace {
// The game object if there is one; the manager never makes one.
NBaseGame* MenuMgrGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

}  // namespace

NMenuMgr* NMenuMgr::GetInstance() {
  if (!Instance) Instance = new NMenuMgr;
  return Instance;
}

void NMenuMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NMenuMgr::NMenuMgr() {
  UpdateOffset();
  Backdrop = new NMenuBackdrop();
  Backdrop->material = new NConsoleBackdropMaterial(true);
  Backdrop->visible = false;
  NBaseGame* game = MenuMgrGame();
  NRenderer::GetInstance()->AddRenderableToRenderGroup(
      Backdrop, game ? game->GetMenuBackdropGroupName() : NBaseGame::BaseMenuBackdropGroupName);
}

NMenuMgr::~NMenuMgr() {
  Queue.push({APIMsg_CloseAll, nullptr});
  RunMessages();
  if (Backdrop) {
    delete Backdrop->material;
    delete Backdrop;
    Backdrop = nullptr;
  }
}

// ---- Requests ----

void NMenuMgr::OpenMenu(NGameMenu* menu, MenuNavigation navigation) {
  // A null menu is still a request: it sets the direction and tells the
  // listeners, and is skipped only when the queue is applied.
  if (!AcceptingCalls) {
    // The caller handed the menu over, so it goes here.
    NLog("Attempted to call NMenuMgr::OpenMenu during Update().");
    delete menu;
    return;
  }
  Navigation = navigation;
  Queue.push({APIMsg_Open, menu});
  // What was held was meant for the menu that now gives way.
  HeldPresses.Clear();
  PreOpenMenuDelegate();
}

void NMenuMgr::CloseMenu(MenuNavigation navigation) {
  if (!AcceptingCalls) {
    NLog("Attempted to call NMenuMgr::CloseMenu() during Update().");
    return;
  }
  Queue.push({APIMsg_Close, nullptr});
  Navigation = navigation;
  HeldPresses.Clear();
}

void NMenuMgr::CloseAll(MenuNavigation navigation) {
  if (!AcceptingCalls) {
    NLog("Attempted to call NMenuMgr::CloseAll() during Update().");
    return;
  }
  Queue.push({APIMsg_CloseAll, nullptr});
  Navigation = navigation;
  HeldPresses.Clear();
}

// ---- Frame ----

void NMenuMgr::Update(float clock) {
  // The last frame drew the top menu as it is now.
  TopRest.Shown(State == MenuState_Ready && TopMenu() != nullptr, clock - Clock);
  Clock = clock;
  if (!KeptForScreen) LeftOverPresses.Clear();
  KeptForScreen = false;
  AcceptingCalls = false;
  bool timeFade = State == MenuState_FadingOut;
  if (!timeFade) {
    if (!Queue.empty()) {
      if (Stack.empty()) {
        RunMessages();
      } else if (!FadeOutTopMenu()) {
        // A top menu without a fade-out would hold the queue forever.
        MessageTopMenu(MenuMsg_FadeOutDone, nullptr);
        RunMessages();
      }
    }
    if (State == MenuState_Ready)
      UpdateColor();
    else
      timeFade = true;
  }
  if (timeFade) {
    if (NGameMenu* top = TopMenu()) {
      UpdateColor();
      const float d = State == MenuState_FadingIn ? top->FadeInTime : top->FadeOutTime;
      if (clock - FadeStart > d) {
        if (State == MenuState_FadingOut) {
          MessageTopMenu(MenuMsg_FadeOutDone, nullptr);
          RunMessages();
        } else if (State == MenuState_FadingIn) {
          MessageTopMenu(MenuMsg_FadeInDone, nullptr);
          Ready();
        }
      }
    } else {
      // Nothing left to fade.
      Ready();
    }
  }
  AcceptingCalls = true;
  if (Backdrop && Backdrop->visible) {
    NBaseGame* game = MenuMgrGame();
    Backdrop->SetHeight(float(game ? game->screenHeight : 0));
  }
  DrawMenu();
}

void NMenuMgr::RunMessages() {
  TopRest.Reset();
  NGameMenu* lastOpened = nullptr;
  NGameMenu* uncovered = nullptr;
  for (unsigned i = 0; i < Queue.size(); ++i) {
    const APIMessage request = Queue[i];
    switch (request.Type) {
      case APIMsg_Open: {
        NGameMenu* menu = request.Menu;
        if (!menu) break;
        if (lastOpened) {
          MessageTopMenu(MenuMsg_FadeInDone, nullptr);
          MessageTopMenu(MenuMsg_FadeOutDone, nullptr);
        } else if (uncovered) {
          MessageTopMenu(MenuMsg_FadeOutDone, nullptr);
        }
        uncovered = nullptr;
        MessageTopMenu(MenuMsg_Covered, nullptr);
        PreviousTop = TopMenu();
        Stack.push(menu);
        MessageTopMenu(MenuMsg_Opened, nullptr);
        const bool skipFade = menu->FadeSkips > 0;
        if (skipFade) --menu->FadeSkips;
        if (menu->FadeInTime > 0 && !skipFade) {
          State = MenuState_FadingIn;
          FadeStart = Clock;
          UpdateColor();
        } else {
          // A menu without a fade-in shows at once; an earlier fade state
          // would otherwise stay and hold the input.
          Ready();
        }
        if (Stack.size() == 1) {
          if (Backdrop) Backdrop->visible = true;
          SetPaused(true);
        }
        lastOpened = menu;
        break;
      }
      case APIMsg_Close: {
        MessageTopMenu(MenuMsg_Closing, nullptr);
        PreviousTop = TopMenu();
        CloseTop();
        MessageTopMenu(MenuMsg_Uncovered, nullptr);
        uncovered = TopMenu();
        Ready();
        if (NGameMenu* top = TopMenu(); top && top->FadeInTime > 0) {
          State = MenuState_FadingIn;
          FadeStart = Clock;
          UpdateColor();
        }
        if (Stack.empty()) {
          if (Backdrop) Backdrop->visible = false;
          SetPaused(false);
        }
        break;
      }
      case APIMsg_CloseAll: {
        while (!Stack.empty()) {
          MessageTopMenu(MenuMsg_Closing, nullptr);
          PreviousTop = TopMenu();
          CloseTop();
        }
        Ready();
        if (Backdrop) Backdrop->visible = false;
        SetPaused(false);
        break;
      }
      default:
        break;
    }
  }
  Queue.clear();
  // Only null opens were queued: the menu that faded out for them stays on
  // top and comes back instead of staying faded out.
  if (State == MenuState_FadingOut && !FadeInTopMenu()) Ready();
  // What was pressed since the requests is for the menu now on top, if it
  // takes presses made before it showed; with none left, for what the game
  // shows next.
  if (!TopMenu()) LeftOverPresses = HeldPresses;
  if (!TopMenu() || !TopMenu()->TakesHeldPresses) HeldPresses.Clear();
  PostMenuMessagesDelegate();
}

void NMenuMgr::CloseTop() {
  if (Stack.empty()) return;
  NGameMenu* top = Stack[Stack.size() - 1];
  Stack.setSize(Stack.size() - 1);
  delete top;
}

void NMenuMgr::SetPaused(bool paused) {
  if (NBaseGame* game = MenuMgrGame()) game->PauseGame(paused);
}

NFramePresses NMenuMgr::ReadPresses() {
  static const NHashedString menus("Menus"), navUp("NavUp"), navDown("NavDown"), navLeft("NavLeft"),
      navRight("NavRight"), navNext("NavNext"), accept("Accept"), cancel("Cancel");
  // Alt+Enter switches the window mode, so it is no accept; Shift+Tab is no
  // next.
  const NPressTest kTests[] = {{MenuMsg_Right, menus, navRight, true},
                               {MenuMsg_Left, menus, navLeft, true},
                               {MenuMsg_Down, menus, navDown, true},
                               {MenuMsg_Up, menus, navUp, true},
                               {MenuMsg_Next, menus, navNext, true, KMOD_SHIFT},
                               {MenuMsg_Accept, menus, accept, false, KMOD_ALT},
                               {MenuMsg_Cancel, menus, cancel, false}};
  NFramePresses frame;
  NControlConfig::GetInstance()->ReadPresses(kTests, int(std::size(kTests)), frame);
  return frame;
}

void NMenuMgr::DoInput() {
  static const NHashedString menus("Menus"), click("Click");
  NBaseGame* game = MenuMgrGame();
  const NVec2 pos = game ? game->GetGameMousePos(false) : NVec2();
  const NFramePresses frame = ReadPresses();
  if (State == MenuState_Ready && Queue.empty()) {
    MessageTopMenu(MenuMsg_InputBegin, nullptr);
    SendHeldPresses();
    for (int i = 0; i < frame.Count(); ++i) SendOrHold(EMenuMessage(frame.Press(i)));
    NControlConfig* controls = NControlConfig::GetInstance();
    // A click is made where the top menu's widgets are; one on a menu that
    // is going would land on whatever comes in its place, and one on a
    // question not yet shown at rest was not meant for it.
    if (TakesInputNow() && controls->primaryDevice == HLD_KeyboardMouse) {
      const bool released = controls->IsUpEdge(menus, click, 0.5f);
      const bool clicked = controls->IsDownEdge(menus, click, 0.5f);
      const bool held = controls->IsDown(menus, click, 0.5f) && !clicked;
      ProcessMouseInput(pos, NVec2(pos.x - LastMousePos.x, pos.y - LastMousePos.y), clicked, held, released);
    }
    MessageTopMenu(MenuMsg_InputEnd, nullptr);
  } else {
    // A fade or a request under way: the presses wait for the menu they are
    // meant for.
    for (int i = 0; i < frame.Count(); ++i) Hold(EMenuMessage(frame.Press(i)));
  }
  LastMousePos = pos;
}

void NMenuMgr::HoldPressesAfter(int pressOrder) {
  if (pressOrder <= 0) return;
  const NFramePresses frame = ReadPresses();
  for (int i = 0; i < frame.Count(); ++i)
    if (frame.Order(i) > pressOrder) Hold(EMenuMessage(frame.Press(i)));
}

bool NMenuMgr::TakesInputNow() const {
  if (!Queue.empty()) return false;
  NGameMenu* top = TopMenu();
  if (!top) return true;
  if (top->IsSettling()) return false;
  // A press read in the frame a question comes to rest was made before it
  // showed so.
  return top->TakesHeldPresses || TopRest.TakesPresses(0.0f);
}

void NMenuMgr::HoldForScreen(int32_t press) {
  LeftOverPresses.Hold(press);
  KeptForScreen = true;
}

bool NMenuMgr::TakeLeftOverPress(int32_t& press) { return LeftOverPresses.Take(press); }

void NMenuMgr::SendOrHold(EMenuMessage message) {
  if (TakesInputNow())
    MessageTopMenu(message, nullptr);
  else
    Hold(message);
}

void NMenuMgr::Hold(EMenuMessage message) {
  if (Queue.empty()) {
    // Meant for the top menu, which shows already.
    const NGameMenu* top = TopMenu();
    if (!top || !top->TakesHeldPresses) return;
  }
  HeldPresses.Hold(message);
}

void NMenuMgr::SendHeldPresses() {
  // A press sent may ask for a change, which drops what is held then; those
  // after it are held again for the menu it asks for.
  NHeldPresses held = HeldPresses;
  HeldPresses.Clear();
  int32_t press = 0;
  while (held.Take(press)) SendOrHold(EMenuMessage(press));
}

void NMenuMgr::ProcessInput(float x, float y, bool accept, bool cancel, bool next) {
  if (std::fabs(x) >= 0.5f) MessageTopMenu(x > 0 ? MenuMsg_Right : MenuMsg_Left, nullptr);
  if (std::fabs(y) >= 0.5f) MessageTopMenu(y > 0 ? MenuMsg_Down : MenuMsg_Up, nullptr);
  if (next) MessageTopMenu(MenuMsg_Next, nullptr);
  if (accept) MessageTopMenu(MenuMsg_Accept, nullptr);
  if (cancel) MessageTopMenu(MenuMsg_Cancel, nullptr);
}

void NMenuMgr::ProcessMouseInput(NVec2 position, NVec2 delta, bool clicked, bool held, bool released) {
  MenuMouseInput input;
  input.Position = position;
  input.Delta = NVec3(delta.x, delta.y, 0);
  input.Clicked = clicked;
  input.Held = held;
  input.Released = released;
  if (clicked || released || delta.x * delta.x + delta.y * delta.y > 0.000001f)
    MessageTopMenu(MenuMsg_Mouse, &input);
}

void NMenuMgr::PrepareForShutdown() {
  for (NGameMenu* menu : Stack) delete menu;
  Stack.clear();
  for (const APIMessage& request : Queue)
    if (request.Type == APIMsg_Open) delete request.Menu;
  Queue.clear();
  PreviousTop = nullptr;
  HeldPresses.Clear();
  LeftOverPresses.Clear();
  KeptForScreen = false;
}

// ---- Messages and questions ----

void NMenuMgr::MessageTopMenu(const EMenuMessage& message, void* parameter) {
  NGameMenu* top = TopMenu();
  if (!top) return;
  if (NMenuInputHandler* handler = top->GetCurrentInputHandler()) handler->Handle(message, parameter);
}

NGameMenu* NMenuMgr::TopMenu() const { return Stack.empty() ? nullptr : Stack[Stack.size() - 1]; }

bool NMenuMgr::Empty() const { return Stack.empty() && !IsAnyMenuOpening(); }

bool NMenuMgr::IsTitleScreenOpen() const {
  for (NGameMenu* menu : Stack)
    if (menu->IsTitleScreenMenu()) return true;
  return false;
}

bool NMenuMgr::IsClosingAll() const {
  for (const APIMessage& request : Queue)
    if (request.Type == APIMsg_CloseAll) return true;
  return false;
}

bool NMenuMgr::IsAnyMenuOpening() const {
  for (const APIMessage& request : Queue)
    if (request.Type == APIMsg_Open) return true;
  return false;
}

float NMenuMgr::GetOpacity() const {
  float o = Opacity;
  if (NGameMenu* top = TopMenu()) top->OverrideMenuOpacity(o);
  return o;
}

float NMenuMgr::GetOpacityForBackdrop() const {
  float v = Stack.empty() ? 0.0f : 1.0f;
  int n = int(Stack.size());
  for (const APIMessage& request : Queue) {
    if (request.Type == APIMsg_Open) ++n;
    if (request.Type == APIMsg_CloseAll) n = 1;
  }
  NGameMenu* top = TopMenu();
  if (top && n == 1) {
    if (State == MenuState_FadingIn && top->CanFadeBackgroundIn() && !PreviousTop) v = Opacity;
    if (State == MenuState_FadingOut && top->CanFadeBackgroundOut()) v = Opacity;
  }
  if (top) top->OverrideBackdropOpacity(v);
  return v;
}

void NMenuMgr::OverrideXOffset(float& offset) const {
  if (NGameMenu* top = TopMenu()) top->OverrideXOffset(offset);
}
void NMenuMgr::OverrideYOffset(float& offset) const {
  if (NGameMenu* top = TopMenu()) top->OverrideYOffset(offset);
}
void NMenuMgr::OverrideTitleYOffset(float& offset) const {
  if (NGameMenu* top = TopMenu()) top->OverrideTitleYOffset(offset);
}

float NMenuMgr::HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame() const {
  float value = 1.0f;
  for (const APIMessage& request : Queue)
    if (request.Type == APIMsg_Open && request.Menu)
      value = request.Menu->HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame();
  return value;
}

void NMenuMgr::FakeContinuity(bool keepBackdrop, bool keepPosition) {
  for (const APIMessage& request : Queue) {
    if (request.Type != APIMsg_Open || !request.Menu) continue;
    request.Menu->KeepBackdrop = keepBackdrop;
    request.Menu->KeepPosition = keepPosition;
    // A menu that was there all along does not fade in either.
    if (keepPosition) ++request.Menu->FadeSkips;
  }
}

void NMenuMgr::PlayAcceptSound() const {
  if (NAppServices::PlaySound) NAppServices::PlaySound(AcceptSound);
}

// ---- Fades ----

void NMenuMgr::UpdateColor() {
  NGameMenu* top = TopMenu();
  float o = 1.0f;
  if (top && State == MenuState_FadingIn)
    o = top->FadeInTime > 0 ? (Clock - FadeStart) / top->FadeInTime : 1.0f;
  else if (top && State == MenuState_FadingOut)
    o = top->FadeOutTime > 0 ? 1.0f - (Clock - FadeStart) / top->FadeOutTime : 0.0f;
  if (!(o > 0.0f)) o = 0.0f;
  if (o > 1.0f) o = 1.0f;
  Opacity = o;
  if (top) top->OverrideMenuOpacity(o);
  if (!(o > 0.0f)) o = 0.0f;
  if (o > 1.0f) o = 1.0f;
  Color = NColor8(255, 255, 255, uint8_t(o * 255.0f));
  UpdateOffset();
}

void NMenuMgr::UpdateOffset() {
  NGameMenu* top = TopMenu();
  if (top && top->FilterScroll(Navigation, State)) {
    Offset = 0;
    return;
  }
  const float rest = 1.0f - Opacity;
  const float b = rest * rest * rest * rest;
  const bool fadingIn = State == MenuState_FadingIn;
  if (Navigation == MenuNav_Forward)
    Offset = fadingIn ? b : -b;
  else if (Navigation == MenuNav_Back)
    Offset = fadingIn ? -b : b;
  else
    Offset = 0;
}

bool NMenuMgr::FadeOutTopMenu() {
  NGameMenu* top = TopMenu();
  if (!top || !(top->FadeOutTime > 0)) return false;
  State = MenuState_FadingOut;
  FadeStart = Clock;
  UpdateColor();
  return true;
}

bool NMenuMgr::FadeInTopMenu() {
  NGameMenu* top = TopMenu();
  if (!top || !(top->FadeInTime > 0)) return false;
  State = MenuState_FadingIn;
  FadeStart = Clock;
  UpdateColor();
  return true;
}

void NMenuMgr::Ready() {
  State = MenuState_Ready;
  FadeStart = 0;
  Opacity = 1;
  Color = NColor8(255, 255, 255, 255);
  UpdateOffset();
}

void NMenuMgr::DrawMenu() {
  UpdateColor();
  MessageTopMenu(MenuMsg_Frame, nullptr);
}
