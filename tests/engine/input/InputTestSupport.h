#pragma once
// What the input tests share: a game object that records what the controls
// tell it, fresh input singletons per test, and polls made by hand (the
// snapshots are written directly; SDL's keyboard cannot be driven headless).

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/input/NInputHandler.h"

namespace input_test {

class RecordingGame : public NBaseGame {
 public:
  bool GamePaused() override { return paused; }

  bool paused = false;
};

// A fresh input handler, with a recording game object.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NInputHandler::DestroyInstance();
    previous_ = NCore::Instance;
    game = new RecordingGame;
    // Logging follows the (unregistered, so off) setting, not start-up's default.
    game->configPending = false;
    NCore::Instance = game;
    handler = NInputHandler::GetInstance();
  }
  void TearDown() override {
    NInputHandler::DestroyInstance();
    delete game;
    NCore::Instance = previous_;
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

 private:
  NCore* previous_ = nullptr;
};

inline NHashedString N(const char* text) { return NHashedString(text); }

}  // namespace input_test
