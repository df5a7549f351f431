#pragma once
// Shared by the picture-chain tests that need the game object: the recorded
// renderer under a quiet game whose picture width is applied, for one test.

#include <gtest/gtest.h>

#include <memory>

#include "game/frame/VorlikGame.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"

namespace crt_test {

class RecordedGameTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    scoped = std::make_unique<present_test::ScopedGame<QuietGame>>();
    game().OnSetScreenRes();
  }
  VorlikGame& game() { return scoped->game; }

  // Reset by the test's tear-down where the order of the releases matters.
  std::unique_ptr<present_test::ScopedGame<QuietGame>> scoped;
};

}  // namespace crt_test
