// The input recorder: recording control changes per game step, playing them
// back into the controls after the lead-in, its states, and ".nir" files.
#include "engine/input/NInputRecorder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NTickable.h"
#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

using input_test::InputTest;
using input_test::kJ;
using input_test::kK;
using input_test::N;
using trov_test::Bytes;

namespace {

constexpr float kStep = 1.0f / 60;

// "Gameplay" is channels 0 (Left) and 1 (Jump); the engine's "GameTimeSubs"
// adds three more; the engine's other groups are not recorded.
constexpr unsigned kChannels = 5;
constexpr int32_t kJumpChannel = 1;

// Jump pressed in the step of frame 3 and released in that of frame 13, at
// 60 steps a second.
const uint8_t kJumpRecording[40] = {
    '.',  'n',  'i',  'r',   // magic
    0x01, 0x00,              // major 1
    0x01, 0x00,              // minor 1
    0x89, 0x88, 0x88, 0x3C,  // fixed step 1/60 (0x3C888889)
    0x02, 0x00, 0x00, 0x00,  // two events
    0x01, 0x00, 0x00, 0x00,  // channel 1
    0x03, 0x00, 0x00, 0x00,  // frame 3
    0x00, 0x00, 0x80, 0x3F,  // 1.0
    0x01, 0x00, 0x00, 0x00,  // channel 1
    0x0D, 0x00, 0x00, 0x00,  // frame 13
    0x00, 0x00, 0x00, 0x00,  // 0.0
};

Bytes Image(const uint8_t* bytes, size_t size) { return Bytes(bytes, bytes + size); }

class InputRecorder : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    NInputRecorder::DestroyInstance();
    // The game registers its groups before the engine's.
    config->RegisterGroup(N("Gameplay"), true, true, false, false);
    config->RegisterControl(N("Gameplay"), N("Left"), false);
    config->RegisterControl(N("Gameplay"), N("Jump"), false);
    config->AddInputForControl(N("Gameplay"), N("Left"), NDefinedInput::Button(ButtonCode_Key, kK));
    config->AddInputForControl(N("Gameplay"), N("Jump"), NDefinedInput::Button(ButtonCode_Key, kJ));
    UseEngineControls();
    recorder = NInputRecorder::GetInstance();
    recorder->fixedStep = kStep;
  }
  void TearDown() override {
    NInputRecorder::DestroyInstance();
    InputTest::TearDown();
  }

  // One game step as the frame runs it: the controls' game-step tick, then
  // the game tickables, the recorder first among them.
  void Step(const std::vector<int>& held) {
    PollKeys({});
    for (int k : held) handler->currentState.keys[k] = 1;
    const float dt = recorder->state != RecorderState_Idle ? recorder->GetFixedDeltaTime() : kStep;
    time += dt;
    config->Tick(dt, time, 2);
    NTickableManager::GetInstance()->Tick(dt, 2);
  }

  // What the game sees of its controls in one step.
  struct Seen {
    bool jumpPressed, jumpHeld, jumpReleased, leftPressed;
    float left;
    bool operator==(const Seen&) const = default;
  };
  Seen Look() const {
    return {config->IsDownEdge(N("Gameplay"), N("Jump"), 0.5f), config->IsDown(N("Gameplay"), N("Jump"), 0.5f),
            config->IsUpEdge(N("Gameplay"), N("Jump"), 0.5f), config->IsDownEdge(N("Gameplay"), N("Left"), 0.5f),
            config->GetValue(N("Gameplay"), N("Left"))};
  }

  std::string Path(const char* name) const { return folder.root() + "/" + name; }

  trov_test::TempUserFolder folder;
  NInputRecorder* recorder = nullptr;
  float time = 0;
};

TEST_F(InputRecorder, ARecordingKeepsOnlyChangesAndSavesToTheExactImage) {
  recorder->ToggleRecording();
  EXPECT_EQ(recorder->channels.size(), kChannels);
  for (int f = 0; f < 20; ++f) Step(f >= 3 && f < 13 ? std::vector<int>{kJ} : std::vector<int>{});
  recorder->ToggleRecording();

  ASSERT_EQ(recorder->events.size(), 2u);
  EXPECT_EQ(recorder->events[0].channel, kJumpChannel);
  EXPECT_EQ(recorder->events[0].value, std::bit_cast<uint32_t>(1.0f));
  EXPECT_EQ(recorder->events[0].frame, 3);
  EXPECT_EQ(recorder->events[1].channel, kJumpChannel);
  EXPECT_EQ(recorder->events[1].value, std::bit_cast<uint32_t>(0.0f));
  EXPECT_EQ(recorder->events[1].frame, 13);

  const std::string path = Path("jump.nir");
  ASSERT_TRUE(recorder->SaveToDisk(path.c_str()));
  EXPECT_EQ(trov_test::ReadFileBytes(path), Image(kJumpRecording, sizeof kJumpRecording));
}

TEST_F(InputRecorder, PlaybackReproducesTheRecordedStepsAfterTheLeadIn) {
  // Jump tapped three times, Left held from frame 4 to the end.
  auto held = [](int f) {
    std::vector<int> keys;
    if ((f >= 2 && f < 5) || f == 8 || (f >= 20 && f < 30)) keys.push_back(kJ);
    if (f >= 4) keys.push_back(kK);
    return keys;
  };
  const int kFrames = 35;
  std::vector<Seen> recorded;
  recorder->ToggleRecording();
  for (int f = 0; f < kFrames; ++f) {
    Step(held(f));
    recorded.push_back(Look());
  }
  recorder->ToggleRecording();
  const std::string path = Path("taps.nir");
  ASSERT_TRUE(recorder->SaveToDisk(path.c_str()));

  recorder->Clear();
  ASSERT_TRUE(recorder->LoadFromDisk(path.c_str()));
  EXPECT_FLOAT_EQ(recorder->fixedStep, kStep);
  recorder->TogglePlayback();
  ASSERT_EQ(recorder->state, RecorderState_Playing);

  // The lead-in holds the game still: steps of 0, nothing played.
  for (int i = 0; i < NInputRecorder::kLeadInSteps; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder->GetFixedDeltaTime(), 0.0f);
    Step({});
    EXPECT_EQ(recorder->frame, 0);
  }
  EXPECT_EQ(recorder->GetFixedDeltaTime(), kStep);

  // Live keys are overruled: the recording drives the controls.
  for (int f = 0; f < kFrames; ++f) {
    SCOPED_TRACE(f);
    Step({kJ});
    EXPECT_EQ(Look(), recorded[size_t(f)]);
    // The last event (Jump released) lies at frame 30.
    EXPECT_EQ(recorder->playing, f < 30);
  }
  // Run out, the last values stay in force.
  for (int f = 0; f < 10; ++f) Step({});
  EXPECT_FLOAT_EQ(config->GetValue(N("Gameplay"), N("Left")), 1.0f);
  EXPECT_FALSE(config->IsDown(N("Gameplay"), N("Jump"), 0.5f));
  EXPECT_EQ(recorder->state, RecorderState_Playing);
}

TEST_F(InputRecorder, EveryPlaybackDrawsTheRandomNumbersItsRecordingDrew) {
  // A game step's draw from the C library's generator, after the recorder
  // ticked in it.
  auto draws = [&](int steps) {
    std::vector<int> out;
    for (int f = 0; f < steps; ++f) {
      Step({});
      out.push_back(std::rand());
    }
    return out;
  };
  std::srand(4242);
  recorder->ToggleRecording();
  const std::vector<int> recorded = draws(12);
  recorder->ToggleRecording();

  // Each playback runs after other draws, the second right from the first;
  // the lead-in's steps draw too.
  for (unsigned seed : {77u, 0u}) {
    SCOPED_TRACE(seed);
    if (seed) std::srand(seed);
    recorder->TogglePlayback();
    ASSERT_EQ(recorder->state, RecorderState_Playing);
    draws(NInputRecorder::kLeadInSteps);
    EXPECT_EQ(draws(12), recorded);
    recorder->TogglePlayback();
  }
  // Started from the recording itself, without a lead-in.
  recorder->ToggleRecording();
  draws(3);
  recorder->TogglePlayback();
  EXPECT_EQ(draws(12), recorded);
}

TEST_F(InputRecorder, TogglesMoveBetweenStatesAndKeepTheEvents) {
  enum Action { Record, Play, Stop };
  struct Case {
    const char* name;
    int32_t from;
    Action action;
    int32_t state;
    int32_t leadIn;
    bool playing;
  };
  const Case kCases[] = {
      {"record from idle", RecorderState_Idle, Record, RecorderState_Recording, 0, false},
      {"record again stops", RecorderState_Recording, Record, RecorderState_Idle, 0, false},
      {"record while playing", RecorderState_Playing, Record, RecorderState_Recording, 0, true},
      {"play from idle waits", RecorderState_Idle, Play, RecorderState_Playing, 40, true},
      {"play again stops", RecorderState_Playing, Play, RecorderState_Idle, 0, true},
      {"play while recording starts at once", RecorderState_Recording, Play, RecorderState_Playing, 0, true},
      {"stop a playback", RecorderState_Playing, Stop, RecorderState_Idle, 0, true},
      {"stop while idle", RecorderState_Idle, Stop, RecorderState_Idle, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    recorder->Clear();
    recorder->fixedStep = kStep;
    recorder->events.push(RecEvent{kJumpChannel, std::bit_cast<uint32_t>(1.0f), 3});
    recorder->playing = false;
    if (c.from == RecorderState_Recording) recorder->ToggleRecording();
    if (c.from == RecorderState_Playing) recorder->TogglePlayback();
    if (c.from != RecorderState_Idle) recorder->frame = 7;

    if (c.action == Record) recorder->ToggleRecording();
    if (c.action == Play) recorder->TogglePlayback();
    if (c.action == Stop) recorder->StopRecordingPlayback();

    EXPECT_EQ(recorder->state, c.state);
    EXPECT_EQ(recorder->leadIn, c.leadIn);
    EXPECT_EQ(recorder->playing, c.playing);
    EXPECT_EQ(recorder->channels.size(), c.state == RecorderState_Idle ? 0u : kChannels);
    if (c.state != c.from) {
      EXPECT_EQ(recorder->frame, 0);
    }
    EXPECT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->fixedStep, kStep);
  }
}

TEST_F(InputRecorder, ASecondRecordingAppendsWithFramesCountedAfresh) {
  for (int take = 0; take < 2; ++take) {
    recorder->ToggleRecording();
    Step({});
    Step({kK});
    Step({});
    recorder->ToggleRecording();
  }
  ASSERT_EQ(recorder->events.size(), 4u);
  const int32_t kFrames[] = {1, 2, 1, 2};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder->events[i].channel, 0);
    EXPECT_EQ(recorder->events[i].frame, kFrames[i]);
  }
}

TEST_F(InputRecorder, TheLeadInCountsDownEvenWhilePausedButNothingPlaysThen) {
  recorder->TogglePlayback();
  EXPECT_FALSE(recorder->CanAdvance(0, 2));
  game->paused = true;
  for (int i = 0; i < NInputRecorder::kLeadInSteps; ++i) Step({});
  EXPECT_EQ(recorder->leadIn, 0);
  EXPECT_EQ(recorder->GetFixedDeltaTime(), kStep);
  EXPECT_FALSE(recorder->CanAdvance(0, 2));

  Step({});
  EXPECT_EQ(recorder->frame, 0);
  game->paused = false;
  EXPECT_TRUE(recorder->CanAdvance(0, 2));
  Step({});
  EXPECT_EQ(recorder->frame, 1);

  // Render ticks do nothing.
  recorder->TogglePlayback();
  recorder->TogglePlayback();
  NTickableManager::GetInstance()->Tick(kStep, 4);
  EXPECT_EQ(recorder->leadIn, NInputRecorder::kLeadInSteps);
}

TEST_F(InputRecorder, EventsOfUnknownChannelsAreNeverApplied) {
  Bytes b = {'.', 'n', 'i', 'r', 1, 0, 1, 0};
  trov_test::PutU32(b, std::bit_cast<uint32_t>(kStep));
  trov_test::PutU32(b, 4);
  const struct {
    int32_t channel, frame;
    float value;
  } kEvents[] = {{int32_t(kChannels), 0, 1.0f}, {-1, 0, 1.0f}, {0x7FFFFFFF, 1, 1.0f}, {kJumpChannel, 2, 1.0f}};
  for (const auto& e : kEvents) {
    trov_test::PutU32(b, uint32_t(e.channel));
    trov_test::PutU32(b, uint32_t(e.frame));
    trov_test::PutU32(b, std::bit_cast<uint32_t>(e.value));
  }
  ASSERT_TRUE(recorder->ReadRecording(b.data(), b.size(), "test"));
  recorder->TogglePlayback();
  recorder->leadIn = 0;
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    Step({});
    // Every control but Jump keeps 0; Jump comes in at frame 2.
    for (NControlGroup* g : config->groups)
      for (NNamedControl* c : g->controls)
        EXPECT_EQ(c->value, f >= 2 && c->name == N("Jump") && g->name == N("Gameplay") ? 1.0f : 0.0f)
            << g->name.getString() << "." << c->name.getString();
  }
}

TEST_F(InputRecorder, FakeAdvanceToEndEndsThePlaybackButNotItsEvents) {
  ASSERT_TRUE(recorder->ReadRecording(kJumpRecording, sizeof kJumpRecording, "test"));
  recorder->TogglePlayback();
  recorder->leadIn = 0;
  Step({});
  recorder->FakeAdvanceToEnd();
  EXPECT_FALSE(recorder->playing);
  for (int f = 1; f <= 3; ++f) Step({});
  EXPECT_TRUE(config->IsDownEdge(N("Gameplay"), N("Jump"), 0.5f));
  EXPECT_EQ(recorder->state, RecorderState_Playing);
}

TEST_F(InputRecorder, AVersionOneZeroFileHasNoFixedStep) {
  const uint8_t kOld[] = {
      '.',  'n',  'i',  'r',   // magic
      0x01, 0x00, 0x00, 0x00,  // version 1.0: the count follows at once
      0x01, 0x00, 0x00, 0x00,  // one event
      0x00, 0x00, 0x00, 0x00,  // channel 0
      0x05, 0x00, 0x00, 0x00,  // frame 5
      0x00, 0x00, 0x00, 0x3F,  // 0.5
  };
  const std::string path = Path("old.nir");
  ASSERT_TRUE(trov_test::WriteFileBytes(path, Image(kOld, sizeof kOld)));
  ASSERT_TRUE(recorder->LoadFromDisk(path.c_str()));
  EXPECT_EQ(recorder->fixedStep, 0.0f);
  EXPECT_EQ(recorder->GetFixedDeltaTime(), 0.0f);
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].frame, 5);
  EXPECT_EQ(recorder->events[0].value, std::bit_cast<uint32_t>(0.5f));
  EXPECT_EQ(recorder->state, RecorderState_Idle);
  EXPECT_EQ(recorder->channels.size(), kChannels);
}

TEST_F(InputRecorder, ACutFileKeepsOnlyItsWholeEvents) {
  for (size_t length = 0; length < sizeof kJumpRecording; ++length) {
    SCOPED_TRACE(length);
    recorder->Clear();
    EXPECT_FALSE(recorder->ReadRecording(kJumpRecording, length, "cut"));
    const size_t whole = length >= 16 ? (length - 16) / 12 : 0;
    ASSERT_EQ(recorder->events.size(), whole);
    for (unsigned i = 0; i < whole; ++i) EXPECT_EQ(recorder->events[i].frame, i == 0 ? 3 : 13);
  }
  EXPECT_TRUE(recorder->ReadRecording(kJumpRecording, sizeof kJumpRecording, "whole"));
  EXPECT_EQ(recorder->events.size(), 2u);
}

TEST_F(InputRecorder, ForgedHeadersFailCleanly) {
  struct Case {
    const char* name;
    size_t offset;  // where the forged word goes
    uint32_t word;
    bool ok;
    unsigned events;
  };
  const uint32_t kNaN = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
  const uint32_t kInf = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity());
  const Case kCases[] = {
      {"another magic", 0, 0x73696E2Eu /* ".nis" */, false, 0},
      {"count far past the end", 12, 0x7FFFFFFFu, false, 2},
      {"count one past the end", 12, 3, false, 2},
      {"negative count", 12, 0xFFFFFFFFu, false, 0},
      {"zero count", 12, 0, true, 0},
      {"step not a number", 8, kNaN, false, 0},
      {"infinite step", 8, kInf, false, 0},
      {"negative step", 8, std::bit_cast<uint32_t>(-kStep), false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes b = Image(kJumpRecording, sizeof kJumpRecording);
    for (int i = 0; i < 4; ++i) b[c.offset + size_t(i)] = uint8_t(c.word >> (8 * i));
    recorder->Clear();
    EXPECT_EQ(recorder->ReadRecording(b.data(), b.size(), "forged"), c.ok);
    EXPECT_EQ(recorder->events.size(), c.events);
    EXPECT_TRUE(std::isfinite(recorder->fixedStep));
  }
}

TEST_F(InputRecorder, LoadingFindsRecordingsInTheDataSources) {
  const std::string loose = folder.root() + "/data";
  ASSERT_EQ(::mkdir(loose.c_str(), 0777), 0);
  ASSERT_TRUE(trov_test::WriteFileBytes(loose + "/loose.nir", Image(kJumpRecording, sizeof kJumpRecording)));
  const std::string pack = folder.root() + "/attract.npk";
  ASSERT_TRUE(trov_test::WriteFileBytes(
      pack, trov_test::PackImage({{"packed.nir", std::string(kJumpRecording, kJumpRecording + 40)}})));
  NStreamMgr* streams = NStreamMgr::GetInstance();
  streams->AddSourceFolder(loose.c_str());
  streams->AddSourcePack(pack.c_str());

  for (const char* name : {"loose.nir", "packed.nir"}) {
    SCOPED_TRACE(name);
    recorder->Clear();
    EXPECT_TRUE(recorder->LoadFromPackage(NString(name)));
    EXPECT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->fixedStep, kStep);
  }

  // A missing recording leaves the recorder cleared, with fresh channels.
  recorder->ToggleRecording();
  EXPECT_FALSE(recorder->LoadFromPackage(NString("missing.nir")));
  EXPECT_EQ(recorder->state, RecorderState_Idle);
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_EQ(recorder->fixedStep, 0.0f);
  EXPECT_EQ(recorder->channels.size(), kChannels);

  streams->RemoveSourcePack(pack.c_str());
  streams->RemoveSourceFolder((loose + "/").c_str());
  EXPECT_FALSE(streams->FileExistsS("loose.nir"));
}

// A recording is written only as a plain file: a fifo, device or socket at
// its name is left in place and never written into, and the failure is
// logged as the recording's.
TEST_F(InputRecorder, ARecordingIsWrittenOnlyAsAPlainFile) {
  ASSERT_TRUE(recorder->ReadRecording(kJumpRecording, sizeof kJumpRecording, "test"));
  EXPECT_EQ(trov_test::SaveLeavesWhatIsNoPlainFile(Path("attr.nir"), "Input recording",
                                                   [&](const std::string& at) { return recorder->SaveToDisk(at.c_str()); }),
            "");
}

TEST_F(InputRecorder, ASaveThatCannotBeWrittenSaysSoAndKeepsTheOldFile) {
  ASSERT_TRUE(recorder->ReadRecording(kJumpRecording, sizeof kJumpRecording, "test"));
  EXPECT_FALSE(recorder->SaveToDisk(Path("no-such-folder/attr.nir").c_str()));
  EXPECT_FALSE(recorder->SaveToDisk(""));
  EXPECT_FALSE(recorder->SaveToDisk(nullptr));

  // A folder in the way of the file: the rename fails, the folder stays.
  const std::string blocked = Path("blocked.nir");
  ASSERT_EQ(::mkdir(blocked.c_str(), 0777), 0);
  EXPECT_FALSE(recorder->SaveToDisk(blocked.c_str()));
  EXPECT_TRUE(trov_test::IsFolder(blocked));

  // Replacing a good file: the new one lands whole.
  const std::string path = Path("attr.nir");
  ASSERT_TRUE(recorder->SaveToDisk(path.c_str()));
  recorder->events.clear();
  ASSERT_TRUE(recorder->SaveToDisk(path.c_str()));
  EXPECT_EQ(trov_test::ReadFileBytes(path).size(), 16u);
}

// A fifo where a recording should be is refused at once with one line
// naming it, the recorder left empty, and stays a fifo: the save after fails
// at once instead of waiting for a reader.
TEST_F(InputRecorder, AFifoAtARecordingsNameIsRefusedAndLeftInPlace) {
  const std::string path = Path("attr.nir");
  ASSERT_TRUE(trov_test::MakeFifo(path));
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    trov_test::LoggedOutput log;
    if (recorder->LoadFromDisk(path.c_str())) wrong += "loaded\n";
    if (!recorder->events.empty()) wrong += "events read\n";
    const std::string line = "Input recording " + path + ": not read (it is a fifo, not a plain file)";
    if (log.Lines(line.c_str()) != 1 || log.Lines("no recording") != 0) wrong += "logged:\n" + log.Text();
    if (!recorder->ReadRecording(kJumpRecording, sizeof kJumpRecording, "test")) wrong += "no recording\n";
    if (recorder->SaveToDisk(path.c_str())) wrong += "saved into a fifo with no reader\n";
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(trov_test::IsFifo(path));
}

// A damaged recording and a name refused as a recording's are logged with
// their control bytes escaped: a name may be any bytes.
TEST_F(InputRecorder, NamesInTheLogAreEscaped) {
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    trov_test::LoggedOutput log;
    const uint8_t kNotARecording[16] = {'.', 'n', 'i', 's'};
    if (recorder->ReadRecording(kNotARecording, sizeof kNotARecording, "bad\x1b[2J.nir")) wrong += "read\n";
    if (NInputRecorder::AttractRecordingPath("vs\x1b[2J").length != 0) wrong += "a path\n";
    const char* kLines[] = {"NInputRecorder: bad\\x1B[2J.nir is not an input recording (bad magic)",
                            "NInputRecorder: \"vs\\x1B[2J\" is no recording name"};
    for (const char* line : kLines)
      if (log.Lines(line) != 1) wrong += std::string("not logged: ") + line + "\n";
    if (log.Text().find('\x1b') != std::string::npos) wrong += "logged raw:\n" + log.Text();
    return wrong;
  });
  EXPECT_EQ(report, "");
}

TEST_F(InputRecorder, AttractRecordingNamesStayInsideTheirFolder) {
  const std::string pref = folder.prefPath("Hollowbrine", "TROV Base Game");
  struct Case {
    const char* name;
    const char* file;  // under the per-user folder; null: refused
  };
  const Case kCases[] = {
      {"vs1", "TEMP_Attract/attr_vs1.nir"},
      {"Level-2_b", "TEMP_Attract/attr_Level-2_b.nir"},
      {"../../escape", nullptr},
      {"..", nullptr},
      {"a/b", nullptr},
      {"a\\b", nullptr},
      {"/etc/passwd", nullptr},
      {"a.b", nullptr},
      {"two words", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    const NString path = NInputRecorder::AttractRecordingPath(c.name);
    EXPECT_EQ(std::string(path.text ? path.text : ""), c.file ? pref + c.file : std::string());
  }
  // The folder is there for the recording to be saved into.
  const NString path = NInputRecorder::AttractRecordingPath("vs1");
  EXPECT_TRUE(recorder->SaveToDisk(path.text));
  EXPECT_TRUE(trov_test::Exists(pref + "TEMP_Attract/attr_vs1.nir"));
}

}  // namespace
