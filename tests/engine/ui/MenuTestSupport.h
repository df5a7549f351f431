#pragma once
// What the menu tests share: a game object that counts its pauses, menus
// that write down every message they get, a font of known sizes, and a
// fixture with a renderer over the recording GL seam, the engine's controls
// and a sound counter in place of the audio.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NFont.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/KeyEvents.h"

namespace menu_test {

// The folder's hashed names and key scancodes.
using namespace ui_test;

class MenuGame : public NBaseGame {
 public:
  void PauseGame(bool pause) override {
    pauses.push_back(pause);
    NBaseGame::PauseGame(pause);
  }
  bool GameWantsMenuUnderlays() override { return wantsUnderlays; }
  // The test's own pause menu when set, else the engine's.
  NGameMenu* GetPauseMenu() override { return pauseMenu ? pauseMenu() : NBaseGame::GetPauseMenu(); }
  NGameMenu* GetTitleScreenMenu(bool flag) override {
    titleFlags.push_back(flag);
    return titleMenu ? titleMenu() : nullptr;
  }
  void ResetGame(bool flag) override {
    resets.push_back(flag);
    NBaseGame::ResetGame(flag);
  }
  std::vector<bool> pauses;
  bool wantsUnderlays = true;
  NGameMenu* (*pauseMenu)() = nullptr;
  NGameMenu* (*titleMenu)() = nullptr;
  std::vector<bool> titleFlags;
  std::vector<bool> resets;
};

// Every message a menu was sent, as "name:number", frames left out.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class RecordingMenu : public NGameMenu {
 public:
  explicit RecordingMenu(const char* n, float fadeIn = 0.25f, float fadeOut = 0.25f) : name(n) {
    FadeInTime = fadeIn;
    FadeOutTime = fadeOut;
  }
  ~RecordingMenu() override {
    if (deleted) *deleted = true;
  }
  void Handle(const EMenuMessage& message, void* parameter) override {
    if (message == MenuMsg_Frame)
      ++frames;
    else if (message != MenuMsg_InputBegin && message != MenuMsg_InputEnd)
      Log().push_back(name + ":" + std::to_string(int(message)));
    NGameMenu::Handle(message, parameter);
    if (onMessage) onMessage(*this, message);
  }
  bool IsTitleScreenMenu() override { return title; }
  bool CanFadeBackgroundIn() override { return fadesBackdrop; }
  bool CanFadeBackgroundOut() override { return fadesBackdrop; }

  std::string name;
  int frames = 0;
  bool title = false;
  bool fadesBackdrop = false;
  bool* deleted = nullptr;
  void (*onMessage)(RecordingMenu&, EMenuMessage) = nullptr;
};

// Line height 16; letters, digits and space all move the pen 8.
inline std::unique_ptr<NFont> MakeFont(int32_t lineHeight = 16) {
  auto font = std::make_unique<NFont>();
  std::memcpy(font->metrics, &lineHeight, 4);
  for (int c = 32; c < 127; ++c) font->glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(c));
  return font;
}

// A button of the test font at scale 1 (16 units a line, 8 a character).
inline NMenuButton* MakeButton(NFont* font, const char* text, float x, float y,
                               EPinLocation pin = Pin_Center) {
  NMenuButton* b = new NMenuButton();
  b->Font = font;
  b->SetText(NString(text));
  b->SetLocation(pin, x, y);
  return b;
}

class MenuTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    previous = NCore::Instance;
    NCore::Instance = &game;
    Log().clear();
    sounds() = 0;
    NAppServices::PlaySound = [](NHashedString) { ++sounds(); };
    NEngineControls::CreateControls(*NControlConfig::GetInstance());
    NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
    font = MakeFont();
  }
  void TearDown() override {
    NMenuMgr::DestroyInstance();
    font.reset();
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    if (sdlEvents) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    NAppServices::PlaySound = nullptr;
    NCore::Instance = previous;
    RecordedRenderer::TearDown();
  }

  static int& sounds() {
    static int n = 0;
    return n;
  }
  NMenuMgr* Mgr() { return NMenuMgr::GetInstance(); }

  // One frame of input: these keys (SDL scancodes) and the left mouse
  // button held now, whatever was held before.
  void Press(const std::vector<int>& keys, bool mouse = false) {
    NInputHandler* in = NInputHandler::GetInstance();
    in->previousState = in->currentState;
    std::memset(in->currentState.keys, 0, sizeof in->currentState.keys);
    for (int k : keys) in->currentState.keys[k] = 1;
    in->currentState.mouse.buttons = mouse ? 1u : 0u;
    inputClock += 1.0f / 60.0f;
    NControlConfig::GetInstance()->Tick(1.0f / 60.0f, inputClock, 1);
  }

  // One frame's input as the program reads it, dt after the last: SDL's
  // key events since then, the input handler's poll and the per-frame
  // controls' tick.
  void PollKeys(const std::vector<trov_test::KeyEvent>& events, float dt) {
    NInputHandler* in = NInputHandler::GetInstance();
    if (!sdlEvents) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
      sdlEvents = true;
      in->poll(0, HLD_KeyboardMouse);  // the handler starts watching
    }
    trov_test::PushKeyEvents(events, true);
    in->poll(dt, HLD_KeyboardMouse);
    inputClock += dt;
    NControlConfig::GetInstance()->Tick(dt, inputClock, 1);
  }
  // One frame of the menus as the program runs them: the input polled, the
  // manager's update, then the frame's menu input (the interface's hook when
  // it is installed, as the frame calls it; else the manager's own).
  void RunFrame(const std::vector<trov_test::KeyEvent>& events, float dt) {
    PollKeys(events, dt);
    clock += dt;
    Mgr()->Update(clock);
    if (NAppServices::UpdateMenuInput)
      NAppServices::UpdateMenuInput();
    else
      Mgr()->DoInput();
  }
  // Frames without a press for the seconds given.
  void RunFrames(float seconds, float dt) {
    for (float t = 0; t < seconds; t += dt) RunFrame({}, dt);
  }

  // Opens the menu and lets its fade-in run out.
  void OpenAndSettle(NGameMenu* menu) {
    Mgr()->OpenMenu(menu, MenuNav_Forward);
    Mgr()->Update(clock);
    clock += 1.0f;
    Mgr()->Update(clock);
  }

  MenuGame game;
  NCore* previous = nullptr;
  std::unique_ptr<NFont> font;
  float clock = 0;
  float inputClock = 0;
  bool sdlEvents = false;
};

}  // namespace menu_test
