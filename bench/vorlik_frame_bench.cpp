// The game object's own work in one frame, with the engine's pieces stood in
// for: one game step (deferred actions, the world's step, the quick-save
// controls, pressed every other second) and one engine frame (the demo
// watermark measured and queued on a font with a recording renderer, the
// idle-prompt keys, the camera wander, and the music's level under a menu
// backdrop that fades in and out every second, so the synthesizer's volume
// is set now and then). Its goal is 20 us a frame; "allocs_per_10000_frames"
// counts the heap allocations of 10,000 frames after a warm-up (the goal
// is 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/app/NConfigFile.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GLRecorder.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Synth : public NAudioInterface {
 public:
  void SetVolume(float) override { ++volumeChanges; }
  long volumeChanges = 0;
};

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  bool GamePaused() override { return false; }
  void DoQuickSave() override { ++saves; }
  long saves = 0;
};

// A menu whose backdrop fades over a second and back.
class FadingMenu : public NGameMenu {
 public:
  void OverrideBackdropOpacity(float& value) override { value = opacity; }
  float opacity = 0.0f;
};

void BM_VorlikGameFrame(benchmark::State& state) {
  trov_test::GLRecorder gl;
  NRenderer::GetInstance()->SetGLApi(&gl);
  QuietGame game;
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;

  NConfigFile::GetInstance()->Access(gNullStr, NHashedString("DemoMode")) = true;
  auto font = std::make_unique<NFont>();
  for (const char* p = VorlikGame::DemoHashtag; *p; ++p) {
    NFontMapping glyph;
    glyph.B = 8;
    font->glyphMap.insert(glyph, static_cast<unsigned short>(static_cast<unsigned char>(*p)));
  }
  NFont* watermark = font.get();
  game.DemoFont = std::move(font);
  game.screenWidth = 1280;
  game.screenHeight = 720;

  NControlConfig* controls = NControlConfig::GetInstance();
  const NHashedString util("GameUtil"), save("QuickSave");
  controls->RegisterGroup(util, false, true, false, false);
  NNamedControl* quickSave = controls->RegisterControl(util, save, false);
  NInputHandler::GetInstance();
  auto* menu = new FadingMenu;
  NMenuMgr::GetInstance()->Stack.push(menu);
  Synth synth;
  game.SynthSound = &synth;
  game.gameStepSize = kFrame;
  game.engineDelta = kFrame;

  long frame = 0;
  auto runFrame = [&] {
    menu->opacity = 0.5f + 0.5f * std::sin(float(frame) * kFrame * 6.2831853f);
    quickSave->previousValue = quickSave->value;
    quickSave->value = (frame / 60) % 2 ? 1.0f : 0.0f;
    game.update_game();
    game.update_engine();
    // The engine's tick empties the font's queue between frames.
    watermark->Tick_CommitUpdate(kFrame, 1);
    ++frame;
  };
  for (int i = 0; i < 120; ++i) runFrame();

  const std::size_t before = trov_test::ThreadAllocationCount();
  for (auto _ : state) runFrame();
  const std::size_t allocations = trov_test::ThreadAllocationCount() - before;
  state.counters["allocs_per_10000_frames"] = double(allocations) * 10000.0 / double(state.iterations());
  state.counters["volume_changes"] = double(synth.volumeChanges);
  state.counters["quick_saves"] = double(game.saves);

  game.SynthSound = nullptr;
  NMenuMgr::Instance->PrepareForShutdown();
  NMenuMgr::DestroyInstance();
  game.DeleteAssets();
  NInputHandler::DestroyInstance();
  NControlConfig::DestroyInstance();
  NConfigFile::DestroyInstance();
  NCore::Instance = previous;
  NRenderer::DestroyInstance();
}
BENCHMARK(BM_VorlikGameFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
