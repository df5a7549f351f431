// The attract mode: the press-start line's blink and the fades, the skip
// press that counts only after the fade-in, the end of the recording that
// fades out once and opens a new title, an early finish that stops the
// playback, the loop files checked before the title is given up, and the
// idle title screen starting the shipped loop.
#include "game/sequences/AttractMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NInputRecorder.h"
#include "engine/present2d/NSubPalMgr.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/sequences/SequenceComponents.h"
#include "tests/engine/entity/ServiceFakes.h"
#include "tests/game/menus/GameMenuTestSupport.h"
#include "tests/support/TempUserFolder.h"

namespace {

using namespace game_menu_test;

TEST(AttractBlink, LineIsHiddenAroundEveryQuarterTurnOfFourTimesElapsed) {
  // cos(4 e) >= cos(pi / 4) hides the line: within pi / 16 s of k pi / 2 s.
  const struct Case {
    float elapsed;
    bool visible;
  } kCases[] = {
      {0.0f, false},              // cos 0 = 1
      {0.19f, false},             // cos 0.76 = 0.725
      {0.2f, true},               // cos 0.8 = 0.697
      {kPi / 4, true},            // cos pi = -1
      {kPi / 2 - 0.2f, true},     // the turn back: cos(2 pi - 0.8)
      {kPi / 2 - 0.19f, false},
      {kPi / 2, false},
      {kPi / 2 + 0.19f, false},
      {kPi / 2 + 0.2f, true},
      {100.0f, true},             // cos 400 = -0.516, far into the table's wrap
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_EQ(AttractMode::PressStartVisible(c.elapsed), c.visible);
  }
  // Read from the table, it is cos(4 e) within the table's interpolation error.
  for (int i = 0; i <= 400; ++i) {
    const float e = float(i) * 0.0125f;
    SCOPED_TRACE(e);
    EXPECT_NEAR(AttractMode::BlinkValue(e), std::cos(4.0 * double(e)), 2e-4);
  }
}

TEST(AttractFade, FadesInFirstAndOutOverTheLastStretchOnceEnded) {
  const struct Case {
    float elapsed, duration, fade;
  } kCases[] = {
      {0.0f, -1.0f, 1.0f},     {0.325f, -1.0f, 0.5f}, {0.65f, -1.0f, 0.0f},
      {30.0f, -1.0f, 0.0f},    {9.0f, 10.0f, 0.0f},   {9.675f, 10.0f, 0.5f},
      {10.0f, 10.0f, 1.0f},    {0.325f, 0.9f, 0.5f},  // the fade-in decides while it runs
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.elapsed << " of " << c.duration);
    EXPECT_NEAR(AttractMode::Fade(c.elapsed, c.duration), c.fade, 1e-5);
  }
}

// A recording of one control pressed at step 3: ".nir", version 1.1, a
// 1/60 s step, one event (channel 0, frame 3, value 1.0).
std::vector<uint8_t> OneEventRecording() {
  std::vector<uint8_t> bytes = {'.', 'n', 'i', 'r', 1, 0, 1, 0};
  auto put = [&bytes](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  const float step = 1.0f / 60;
  const int32_t count = 1, channel = 0, frame = 3;
  const float value = 1.0f;
  put(&step, 4);
  put(&count, 4);
  put(&channel, 4);
  put(&frame, 4);
  put(&value, 4);
  return bytes;
}

class AttractTest : public GameMenuTest {
 protected:
  static constexpr unsigned kMarker = 0x80000007u;

  void SetUp() override {
    GameMenuTest::SetUp();
    streams()->AddSourceFolder(folder.root().c_str());
    SequenceComponents::Register();
    NInputRecorder::GetInstance()->Clear();
    // The loop's saved state: one package that says where it came from.
    NSerialResource* saves = NSerialResource::GetInstance();
    saves->ClearMemory();
    NSerialDataPackage marker;
    marker.node.SetKeyValue(H("From"), "loop");
    saves->SetSerialData(kMarker, marker);
    ASSERT_TRUE(saves->SaveToDisk((folder.root() + "/loop.nsd").c_str()));
    saves->ClearMemory();
    std::ifstream in(folder.root() + "/loop.nsd", std::ios::binary);
    state.assign(std::istreambuf_iterator<char>(in), {});
    Write("loop.nir", OneEventRecording());
  }
  void TearDown() override {
    NSubroutineMgr::DestroyInstance();
    NInputRecorder::DestroyInstance();
    NSerialResource::DestroyInstance();
    NSubPalMgr::DestroyInstance();
    SequenceComponents::Withdraw();
    streams()->RemoveSourceFolder((folder.root() + "/").c_str());
    GameMenuTest::TearDown();
  }

  static NStreamMgr* streams() { return NStreamMgr::GetInstance(); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder.root() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static NSubroutineMgr* Subs() { return NSubroutineMgr::GetInstance(); }
  static NInputRecorder* Recorder() { return NInputRecorder::GetInstance(); }
  static AttractMode* Running() {
    return dynamic_cast<AttractMode*>(Subs()->GetSubroutine(H("The Attract Mode")));
  }
  // One render phase of dt seconds.
  void Render(float dt) {
    renderClock += dt;
    Subs()->Update(renderClock, dt, 4);
  }
  int QueuedTitles() {
    int n = 0;
    for (const NMenuMgr::APIMessage& m : Mgr()->Queue) n += dynamic_cast<VorlikTitleScreenMenu*>(m.Menu) != nullptr;
    return n;
  }
  static float Fade() { return NSubPalMgr::GetInstance()->GetFadePct(); }

  trov_test::TempUserFolder folder;
  std::vector<uint8_t> state;
  float renderClock = 0;
};

TEST_F(AttractTest, StartLoadsTheLoopAndPlaysItBehindTheLeadIn) {
  Open(new VorlikTitleScreenMenu(false));
  AttractMode::Start(NString("loop"));
  AttractMode* mode = Running();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->TickFlags, 4);
  EXPECT_EQ(mode->Priority, 0);
  EXPECT_FLOAT_EQ(mode->SkipDelay, 0.65f);
  EXPECT_LT(mode->Duration, 0);
  // The recording plays after its lead-in, at its own step.
  EXPECT_EQ(Recorder()->state, RecorderState_Playing);
  EXPECT_TRUE(Recorder()->playing);
  EXPECT_EQ(Recorder()->leadIn, NInputRecorder::kLeadInSteps);
  ASSERT_EQ(Recorder()->events.size(), 1u);
  EXPECT_EQ(Recorder()->events[0].frame, 3);
  EXPECT_FLOAT_EQ(Recorder()->fixedStep, 1.0f / 60);
  // The save store holds the loop's state.
  bool found = false;
  const NSerialDataPackage& marker = NSerialResource::GetInstance()->GetSerialData(kMarker, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(Text(marker.node.GetKeyValue(H("From"))), "loop");
  // The title goes; the demo holds the pause menu back while it runs.
  Settle();
  EXPECT_EQ(Depth(), 0);
  vgame.suppressPauseMenu = false;
  Render(0.1f);
  EXPECT_TRUE(vgame.suppressPauseMenu);
  EXPECT_NEAR(Fade(), 1.0f - 0.1f / 0.65f, 1e-5);
}

TEST_F(AttractTest, AcceptBeforeTheFadeInIsIgnoredAndAfterItEndsTheDemo) {
  entity_test::FakeControls controls;
  AttractMode::Start(NString("loop"));
  ASSERT_NE(Running(), nullptr);
  Settle();
  // Elapsed 0.5 s: still fading in.
  for (int i = 0; i < 5; ++i) Render(0.1f);
  controls.Press("Menus", "Accept");
  Render(0.1f);
  controls.Release();
  ASSERT_NE(Running(), nullptr);
  EXPECT_EQ(QueuedTitles(), 0);
  Render(0.1f);  // 0.7 s
  controls.Press("Menus", "Accept");
  Render(0.1f);
  // Ended at once, without a fade-out: playback stopped, a new title asked for.
  EXPECT_EQ(Running(), nullptr);
  EXPECT_EQ(Recorder()->state, RecorderState_Idle);
  EXPECT_EQ(QueuedTitles(), 1);
  Settle();
  ASSERT_EQ(Depth(), 1);
  auto* title = Top<VorlikTitleScreenMenu>();
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->PressStartMode);
}

TEST_F(AttractTest, TheRecordingsEndFadesOutOnceAndOpensANewTitle) {
  AttractMode::Start(NString("loop"));
  AttractMode* mode = Running();
  ASSERT_NE(mode, nullptr);
  for (int i = 0; i < 16; ++i) Render(0.125f);  // 2 s of play
  EXPECT_LT(mode->Duration, 0);
  EXPECT_FLOAT_EQ(Fade(), 0);
  // The player died, or the events ran out.
  Recorder()->FakeAdvanceToEnd();
  Render(0.125f);
  EXPECT_FLOAT_EQ(mode->Duration, 2.125f + 0.65f);
  Render(0.125f);
  EXPECT_FLOAT_EQ(mode->Duration, 2.775f);
  // Fading out: 0.65 - (2.775 - 2.25) = 0.125 of 0.65 gone.
  EXPECT_NEAR(Fade(), 0.125f / 0.65f, 1e-5);
  EXPECT_EQ(QueuedTitles(), 0);
  for (int i = 0; i < 4; ++i) Render(0.125f);  // to 2.75 s
  ASSERT_NE(Running(), nullptr);
  Render(0.125f);  // 2.875 s: past the end
  EXPECT_EQ(Running(), nullptr);
  EXPECT_EQ(Recorder()->state, RecorderState_Idle);
  EXPECT_EQ(QueuedTitles(), 1);
}

TEST_F(AttractTest, FinishedEarlyItStopsThePlaybackAndOpensNothing) {
  AttractMode::Start(NString("loop"));
  ASSERT_NE(Running(), nullptr);
  Settle();
  Render(0.1f);
  Subs()->FinishSubroutine(H("The Attract Mode"));
  EXPECT_EQ(Running(), nullptr);
  // A recorder left playing would drive the controls of whatever comes next.
  EXPECT_EQ(Recorder()->state, RecorderState_Idle);
  EXPECT_EQ(QueuedTitles(), 0);
}

TEST_F(AttractTest, ABadLoopLeavesTheTitleScreenRunning) {
  const std::vector<uint8_t> recording = OneEventRecording();
  std::vector<uint8_t> badMagic = recording;
  badMagic[1] = 'x';
  const std::vector<uint8_t> cutEvent(recording.begin(), recording.end() - 5);
  const std::vector<uint8_t> cutState(state.begin(), state.begin() + long(state.size() / 2));
  const std::vector<uint8_t> noState = {};
  const struct Case {
    const char* name;
    const std::vector<uint8_t>* nir;  // null: no file
    const std::vector<uint8_t>* nsd;
    bool plays;
  } kCases[] = {
      {"whole", &recording, &state, true},
      {"no recording", nullptr, &state, false},
      {"not a recording", &badMagic, &state, false},
      {"recording cut inside an event", &cutEvent, &state, false},
      {"no saved state", &recording, nullptr, false},
      {"saved state cut in half", &recording, &cutState, false},
      {"empty saved state", &recording, &noState, false},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string name = "case" + std::to_string(n++);
    if (c.nir) Write(name + ".nir", *c.nir);
    if (c.nsd) Write(name + ".nsd", *c.nsd);
    Mgr()->PrepareForShutdown();
    Open(new VorlikTitleScreenMenu(false));
    // What the recorder held is not thrown away for a loop that cannot play.
    Recorder()->Clear();
    Recorder()->events.push(RecEvent{0, 0, 7});
    EXPECT_EQ(AttractMode::CanPlay(NString(name.c_str())), c.plays);
    AttractMode::Start(NString(name.c_str()));
    EXPECT_EQ(Running() != nullptr, c.plays);
    Settle();
    if (c.plays) {
      EXPECT_EQ(Depth(), 0);
      Subs()->FinishSubroutine(H("The Attract Mode"));
    } else {
      EXPECT_NE(Top<VorlikTitleScreenMenu>(), nullptr);
      ASSERT_EQ(Recorder()->events.size(), 1u);
      EXPECT_EQ(Recorder()->events[0].frame, 7);
      EXPECT_EQ(Recorder()->state, RecorderState_Idle);
    }
  }
  Mgr()->PrepareForShutdown();
}

// The title screen left alone starts the shipped loop from the data build.
TEST_F(AttractTest, IdleTitleScreenStartsTheShippedLoopPast2075Seconds) {
  Open(new VorlikTitleScreenMenu(false));
  auto* title = Top<VorlikTitleScreenMenu>();
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(VorlikTitleScreenMenu::AttractModeLoops.size(), 1u);
  const float kFrame = 1.0f / 16;
  // 20.75 s: the fade-out is over but not yet passed.
  for (int i = 0; i < 332; ++i) {
    vgame.engineDelta = kFrame;
    title->Handle(MenuMsg_Frame, nullptr);
  }
  EXPECT_EQ(Running(), nullptr);
  vgame.engineDelta = kFrame;
  title->Handle(MenuMsg_Frame, nullptr);
  AttractMode* mode = Running();
  ASSERT_NE(mode, nullptr) << "the shipped loop SHIP_attr_vs1 did not start";
  EXPECT_EQ(Text(mode->LoopName), "SHIP_attr_vs1");
  EXPECT_EQ(Recorder()->state, RecorderState_Playing);
  EXPECT_GT(Recorder()->events.size(), 0u);
  EXPECT_GT(Recorder()->fixedStep, 0);
  Subs()->FinishSubroutine(H("The Attract Mode"));
  Mgr()->PrepareForShutdown();
}

}  // namespace
