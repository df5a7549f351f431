#pragma once
// What the input tests share: a game object that records what the controls
// tell it (logging off unless a test turns it on), fresh input singletons per
// test, and polls made by hand (the snapshots are written directly; SDL's
// keyboard cannot be driven headless).

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NDefinedInput.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"

namespace input_test {

class RecordingGame : public NBaseGame {
 public:
  bool GamePaused() override { return paused; }
  bool DoLogging() override { return logging; }
  void OnPrimaryDeviceChanged(int32_t previous, int32_t current) override {
    deviceChanges.emplace_back(previous, current);
  }
  void SetUpDefaultControlBindings() override {
    ++defaultBindingCalls;
    NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
  }

  bool paused = false;
  bool logging = false;
  int defaultBindingCalls = 0;
  std::vector<std::pair<int32_t, int32_t>> deviceChanges;
};

// Fresh handler and control configuration, with a recording game object.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    previous_ = NCore::Instance;
    game = new RecordingGame;
    NCore::Instance = game;
    handler = NInputHandler::GetInstance();
    config = NControlConfig::GetInstance();
  }
  void TearDown() override {
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    NSubroutineMgr::DestroyInstance();
    delete game;
    NCore::Instance = previous_;
  }

  // The engine's groups and their default bindings.
  void UseEngineControls() {
    NEngineControls::CreateControls(*config);
    NEngineControls::SetUpDefaultControlBindings(*config);
  }

  // A poll by hand: the current snapshot becomes the previous one, then the
  // keys are held exactly as listed.
  void PollKeys(std::initializer_list<int> held, float delta = 1.0f / 60) {
    handler->invFrameDelta = delta > 0 ? 1.0f / delta : 0.0f;
    handler->previousState = handler->currentState;
    for (uint8_t& key : handler->currentState.keys) key = 0;
    for (int k : held) handler->currentState.keys[k] = 1;
  }

  RecordingGame* game = nullptr;
  NInputHandler* handler = nullptr;
  NControlConfig* config = nullptr;

 private:
  NCore* previous_ = nullptr;
};

inline NHashedString N(const char* text) { return NHashedString(text); }

// The keyboard's scancodes that the tests press and bind.
constexpr int kA = 4, kD = 7, kJ = 13, kK = 14, kQ = 20, kS = 22, kW = 26, kReturn = 40, kEscape = 41,
              kKeypadEnter = 88;

// A key by its scancode, as a binding holds it.
inline NDefinedInput Key(int scancode) { return NDefinedInput::Button(ButtonCode_Key, scancode); }

}  // namespace input_test
