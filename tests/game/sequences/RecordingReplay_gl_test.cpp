// An input recording played twice from the same save in the running game:
// first the title's attract loop plays through the recorder, as it does
// when the title is left alone; then play starts in the caves' first room,
// the developer's "attract record"
// keeps that start as a save and records the controls of a short stretch of
// play (a bomb, a walk and a leap away from it, the Skulker met, back west
// past the flag beyond the ladder), "attract stop" writes the ".nir", and
// "attract play" plays it back from the kept start, twice. The recording
// holds the stretch's events alone, whatever the recorder held before, and
// plays back to where the stretch took the player. Both playbacks
// must write the same saves: the checkpoints they take and a save of
// everything once the recording has run out, byte for byte but for the save
// time in the header. The engine runs at a fixed
// 60 frames a second, one recorded step a frame, so nothing here follows
// the wall clock. Shut-down takes the process's engine state down, so this
// runs in an executable of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/player/PlayerBase.h"
#include "tests/game/RunGame.h"
#include "tests/support/SaveImageText.h"
#include "tests/support/TempUserFolder.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// The frame rate of each playback: one recorded step a frame; several
// frames a step, each drawing the game between two steps; one or two steps a
// frame.
const float kPlaybackFPS[] = {60.0f, 144.0f, 37.0f};
constexpr size_t kPlaybacks = std::size(kPlaybackFPS);
// Far more frames than the run needs: start, recording and the playbacks.
constexpr int kFrameLimit = 8000;

// The recorded stretch: steps of 1/60 s with the "Gameplay" controls held.
struct Stretch {
  int steps;
  std::vector<const char*> controls;
};
const Stretch kScript[] = {
    {4, {"Bomb"}},                // a bomb dropped on the start marker
    {50, {"MoveRight"}},          // away from it
    {30, {"MoveRight", "Jump"}},  // a leap onto the ledge
    {40, {}},                     // the bomb goes off
    {130, {"MoveLeft"}},          // back past the flag beyond the ladder
    {20, {}},
};

// One save as a playback left it.
struct Save {
  std::string kind;
  std::vector<uint8_t> bytes;
};

struct Playback {
  std::vector<Save> checkpoints;
  Save end;
  // Recorded steps played when the recording ran out.
  int steps = -1;
  NVec3 player;
};

struct Observed {
  std::string failure;
  // The events the recorder held when the title's attract loop had played.
  int attractEvents = -1;
  int recordedEvents = 0;
  NVec3 start;  // the player when the recording began
  // The player after each recorded step, by the recorder's step count.
  std::vector<NVec3> recorded;
  std::vector<Playback> playbacks;
  int frames = 0;
};
Observed gSeen;

// In every recorded step, after the controls took the devices' state and
// before the recorder reads them: the script's controls of this step are
// held, as keys would hold them.
class ScriptedControls : public NTickableGameFixed {
 public:
  ScriptedControls() { Priority = -20000; }
  void Tick_CalcUpdate(float, unsigned char mask) override {
    const NInputRecorder* recorder = NInputRecorder::Instance;
    if (!(mask & kTickMaskGame) || done || !recorder || recorder->state != RecorderState_Recording) return;
    while (stretch < std::size(kScript) && step >= kScript[stretch].steps) {
      step = 0;
      ++stretch;
    }
    if (stretch >= std::size(kScript)) {
      done = true;
      return;
    }
    for (const char* name : kScript[stretch].controls)
      if (NNamedControl* control = NControlConfig::GetInstance()->GetNamedControl(H("Gameplay"), H(name)))
        control->value = 1.0f;
    ++step;
  }
  void Tick_CommitUpdate(float, unsigned char) override {}
  bool done = false;

 private:
  size_t stretch = 0;
  int step = 0;
};

class ReplayGame : public game_test::DataBuildGame {
 public:
  void preinit() override {
    DataBuildGame::preinit();
    // One recorded step a frame; nothing is read off the screen.
    NConfigFile::GetInstance()->Access(gNullStr, H("FixedEngineFPS")) = 60.0f;
    game_test::UseSmallFlatWindow();
  }
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  // A checkpoint reached in a step is taken when the step ends.
  void TakeCheckpoint(NHandle entity, NString const& hint) override {
    VorlikGame::TakeCheckpoint(entity, hint);
    if (stage != Stage::Playing) return;
    // The checkpoint has written the slot's save before it returns.
    Save save{hint.length > 0 ? hint.text : "death", ReadSave("defaultsave")};
    gSeen.playbacks.back().checkpoints.push_back(save);
  }

  void update_game() override {
    VorlikGame::update_game();
    const NInputRecorder* recorder = Recorder();
    // In the step itself, so a frame's further steps do not count.
    if (stage == Stage::Playing && recorder->state == RecorderState_Playing && recorder->leadIn == 0 &&
        !recorder->playing)
      return EndPlayback();
    if (stage != Stage::Recording || recorder->state != RecorderState_Recording) return;
    if (gSeen.recorded.size() < size_t(recorder->frame) + 1) gSeen.recorded.resize(size_t(recorder->frame) + 1);
    gSeen.recorded[size_t(recorder->frame)] = PlayerPosition();
  }

  void update_engine() override {
    VorlikGame::update_engine();
    if (++frame > kFrameLimit && stage != Stage::Done) Fail("ran out of frames in stage " + std::to_string(int(stage)));
    switch (stage) {
      case Stage::Starting:
        if (throttlingReleased) StartAttract();
        break;
      case Stage::Attract:
        WatchAttract();
        break;
      case Stage::Settling:
        if (Free() && ++settled > 60) StartRecording();
        break;
      case Stage::Recording:
        if (script && script->done) StopRecording();
        break;
      case Stage::Playing:
      case Stage::Done:
        break;
    }
  }

 private:
  enum class Stage { Starting, Attract, Settling, Recording, Playing, Done };

  static NInputRecorder* Recorder() { return NInputRecorder::GetInstance(); }

  bool Free() {
    PlayerBase* player = Cast<PlayerBase>(PlayerEntity);
    return player && !player->IsIndisposed() && NMenuMgr::GetInstance()->Empty() &&
           !NSubroutineMgr::GetInstance()->IsBlockingInput();
  }

  NVec3 PlayerPosition() {
    NSpatialComponent* spatial = PlayerEntity ? PlayerEntity->GetComponent<NSpatialComponent>() : nullptr;
    return spatial ? spatial->Game_Curr.Position : NVec3(-1, -1, -1);
  }

  std::vector<uint8_t> ReadSave(const char* name) {
    NSerialResource* saves = NSerialResource::GetInstance();
    const NPlayerProfile profile(ProfileName);
    const NString path = saves->GetNSDFilename(profile, saves->GetSavedGame(profile, H(name)), false);
    std::vector<uint8_t> bytes;
    if (path.length == 0 || !NSaveFile::ReadWholeFile(path.text, bytes)) Fail(std::string("no save ") + name);
    return bytes;
  }

  static bool AttractRunning() {
    return NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("The Attract Mode"));
  }

  // The title's loop, started once the title takes input, as the title
  // starts it when left alone.
  void StartAttract() {
    stage = Stage::Attract;
    PostIntro();
    NMenuMgr::GetInstance()->OpenMenu(GetTitleScreenMenu(false), MenuNav_Forward);
  }

  void WatchAttract() {
    const NInputRecorder* recorder = Recorder();
    if (!attractStarted) {
      if (!NMenuMgr::GetInstance()->AcceptingInput()) return;
      attractStarted = true;
      VorlikTitleScreenMenu::PopulateAttractModeLoops();
      if (!VorlikTitleScreenMenu::StartAttractMode || VorlikTitleScreenMenu::AttractModeLoops.empty())
        return Fail("the title has no attract loop to start");
      VorlikTitleScreenMenu::StartAttractMode(VorlikTitleScreenMenu::AttractModeLoops[0]);
      if (!AttractRunning()) Fail("the attract loop did not start");
      return;
    }
    if (AttractRunning()) {
      if (recorder->state == RecorderState_Playing && recorder->leadIn == 0 && !recorder->playing &&
          gSeen.attractEvents < 0)
        gSeen.attractEvents = int(recorder->events.size());
      return;
    }
    // Its end opens a new title; play starts from there.
    NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
    StartPlay();
  }

  void StartPlay() {
    stage = Stage::Settling;
    std::vector<std::string> words = {"QuickStart", "ZT_Vorlik Sidra.xdd", "Sample", "0", "0"};
    NUtilVector<char*> args;
    for (std::string& word : words) args.push(word.data());
    runCommandLine(args, true);
    if (!PlayerEntity) return Fail("the quick start made no player");
    // Saves go to slot 1, as when the slot menu starts play there.
    ProfileName = ThreeSlot::SlotProfile(0).name;
  }

  void StartRecording() {
    stage = Stage::Recording;
    gSeen.start = PlayerPosition();
    script = std::make_unique<ScriptedControls>();
    consoleCommand("attract record replay");
    if (Recorder()->state != RecorderState_Recording) Fail("\"attract record\" did not record");
  }

  void StopRecording() {
    script.reset();
    consoleCommand("attract stop replay");
    gSeen.recordedEvents = int(Recorder()->events.size());
    StartPlayback();
  }

  void StartPlayback() {
    stage = Stage::Playing;
    gSeen.playbacks.emplace_back();
    const std::string fps = std::to_string(kPlaybackFPS[gSeen.playbacks.size() - 1]);
    NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("FixedEngineFPS"), fps.c_str());
    // Read from the file the recording was written to, over the kept start.
    consoleCommand("attract play replay");
    if (Recorder()->state != RecorderState_Playing) Fail("\"attract play\" did not play");
  }

  void EndPlayback() {
    Playback& playback = gSeen.playbacks.back();
    playback.steps = Recorder()->frame;
    playback.player = PlayerPosition();
    // The developer's save of everything, "CC_Test_Save".
    consoleCommand("forcesave");
    playback.end = Save{"end", ReadSave("CC_Test_Save")};
    consoleCommand("attract stop replay");
    if (gSeen.playbacks.size() < kPlaybacks)
      StartPlayback();
    else
      Finish();
  }

  void Fail(const std::string& why) {
    if (gSeen.failure.empty()) gSeen.failure = why;
    Finish();
  }

  void Finish() {
    if (stage == Stage::Done) return;
    stage = Stage::Done;
    gSeen.frames = frame;
    game_test::CloseGameWindow(*this);
  }

  Stage stage = Stage::Starting;
  std::unique_ptr<ScriptedControls> script;
  int frame = 0;
  int settled = 0;
  bool attractStarted = false;
};

// Keys of the saves that follow the frames rather than the game steps, and
// so differ between playbacks at different frame rates.
const std::set<trov_test::SaveKey> kFrameTimeKeys = {
    // The player's time in control: the frame delta of every frame, lead-in
    // and startup included, by design.
    {"PlayTime", "PlayTime"},
};

void ExpectSameSave(const Save& first, const Save& other) {
  SCOPED_TRACE(first.kind);
  EXPECT_EQ(other.kind, first.kind);
  std::vector<std::string> a, b;
  std::string why;
  ASSERT_TRUE(trov_test::SaveImageLines(first.bytes, kFrameTimeKeys, a, why)) << why;
  ASSERT_TRUE(trov_test::SaveImageLines(other.bytes, kFrameTimeKeys, b, why)) << why;
  EXPECT_TRUE(a == b) << trov_test::SaveLinesDiffer(a, b);
}

TEST(RecordingReplay, PlaybacksFromTheSameSaveAtAnyFrameRateWriteTheSameSaves) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  ASSERT_EQ(game_test::RunGameProgram(new ReplayGame), 0);
  ASSERT_EQ(gSeen.failure, "") << "after " << gSeen.frames << " frames";
  ASSERT_EQ(gSeen.playbacks.size(), kPlaybacks);

  // The title's loop played its events through the recorder before.
  EXPECT_GT(gSeen.attractEvents, 0);
  // Each control of the script pressed and let go, and nothing else.
  EXPECT_EQ(gSeen.recordedEvents, 8);
  // The last change, the walk's end, and so the playback's, is in the step
  // the empty last stretch begins with.
  int lastChange = 0;
  for (size_t i = 0; i + 1 < std::size(kScript); ++i) lastChange += kScript[i].steps;
  const Playback& first = gSeen.playbacks[0];
  EXPECT_EQ(first.steps, lastChange + 1);
  // The recording moved the player, and the way back took the flag's
  // checkpoint.
  EXPECT_GT(std::abs(first.player.x - gSeen.start.x) + std::abs(first.player.y - gSeen.start.y), 4.0f);
  bool death = false;
  for (const Save& save : first.checkpoints) death = death || save.kind == "death";
  EXPECT_TRUE(death);
  // The playback ends where the recorded stretch was after as many steps.
  ASSERT_LT(size_t(first.steps), gSeen.recorded.size());
  EXPECT_EQ(first.player.x, gSeen.recorded[size_t(first.steps)].x);
  EXPECT_EQ(first.player.y, gSeen.recorded[size_t(first.steps)].y);

  for (size_t p = 1; p < kPlaybacks; ++p) {
    SCOPED_TRACE("the playback at " + std::to_string(kPlaybackFPS[p]) + " frames a second");
    const Playback& other = gSeen.playbacks[p];
    EXPECT_EQ(other.steps, first.steps);
    EXPECT_EQ(other.player.x, first.player.x);
    EXPECT_EQ(other.player.y, first.player.y);
    ASSERT_EQ(other.checkpoints.size(), first.checkpoints.size());
    for (size_t i = 0; i < first.checkpoints.size(); ++i) ExpectSameSave(first.checkpoints[i], other.checkpoints[i]);
    ExpectSameSave(first.end, other.end);
  }
}

}  // namespace
