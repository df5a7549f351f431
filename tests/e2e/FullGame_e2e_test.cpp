// The whole game as a player meets it: ./run.sh under an X server of its
// own, keys typed as real X key events, the screen read back. The first
// launch starts a new game in slot 1 on the overworld, walks into the caves
// onto the game-over checkpoint, down the ladder and back, over a coin (in
// steps taken only while the Skulker walks out of reach) to the Skulker,
// which takes a heart's half, once, and back through the death checkpoint, and
// leaves through the pause menu and the title's Exit; the second continues
// slot 1 and finds the player at the death checkpoint. A second test plays
// the natural first route in a fresh folder: a new game east to the grotto,
// the sword, the Skulker struck down, deaths in the spikes until the game is
// over (heard through SDL's disk driver: the death's fanfare, then no room
// tune), and a continue; the next launch finds slot 1 showing that game and
// continues it in the grotto. The scripts beside this file say each step.
// What a run leaves (screens, logs, the program's output, the sound) stays
// when the test fails, in the output folder's folder of that test, one
// folder a launch; a test's set-up empties only its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/NM2Tune.h"
#include "engine/entity/NSerialResource.h"
#include "game/frame/VorlikGame.h"
#include "tests/e2e/GameSession.h"
#include "tests/e2e/KeyScript.h"
#include "tests/e2e/RunFolders.h"
#include "tests/e2e/ScreenProbes.h"
#include "tests/e2e/TuneSpectra.h"
#include "tests/engine/audio/SynthTestSupport.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using e2e::Shot;

NHashedString H(const char* text) { return NHashedString(text); }

constexpr unsigned int kPlayerGUID = 0x80000001u, kWorldGUID = 0x80000002u;
// Where the caves' death checkpoint stands in their first room.
constexpr float kDeathCheckpointX = 24.0f, kDeathCheckpointY = 168.0f;
// The flag in the grotto's hall, the last checkpoint the natural first
// route passes, where its game over restarts.
constexpr float kHallFlagX = 40.0f, kHallFlagY = 168.0f;
// What the device plays: 16-bit stereo at the mixer's rate (in the capture's
// own time: the listening launch's device takes it at half speed).
constexpr double kRate = 44100.0;
constexpr size_t kFrameBytes = 4;

// A value an entity's component saved in a data set ("" when the set, the
// entity, the component or the value is missing): an "EZNode" key, or the
// "Value" of the component's "Datum" of that name.
std::string SavedValue(NSerialResource& saves, const char* set, const char* component, const char* key,
                       unsigned int guid = kPlayerGUID) {
  const NSerialDataSet* data = saves.dataSets(H(set));
  const auto* entity = data ? data->packages.find(guid) : nullptr;
  if (!entity) return "";
  for (const NDefFileNode& saved : entity->value.node.Children) {
    if (saved.Name != H(component)) continue;
    for (const NDefFileNode& values : saved.Children) {
      if (values.Name == H("EZNode")) {
        const NString* text = values.Keys(H(key));
        if (text) return text->text ? text->text : "";
      }
      const NString* name = values.Keys(H("Name"));
      if (values.Name == H("Datum") && name && NHashedString(name->text) == H(key)) {
        const NString* value = values.Keys(H("Value"));
        return value && value->text ? value->text : "";
      }
    }
  }
  return "";
}

std::vector<e2e::ScriptStep> LoadScript(const std::string& name) {
  std::vector<e2e::ScriptStep> steps;
  std::string error;
  const std::string text = e2e::ReadText(trov_test::SourcePath(E2E_SCRIPT_DIR) + name);
  EXPECT_FALSE(text.empty()) << name << " is missing or empty";
  EXPECT_TRUE(e2e::ParseKeyScript(text, steps, error)) << name << ": " << error;
  return steps;
}

// The line of the log that starts with the text, without its time stamp.
std::string LogLine(const std::string& log, const char* text) {
  const size_t at = log.find(text);
  if (at == std::string::npos) return "(not logged)";
  const size_t end = log.find_first_of("\r\n", at);
  return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The game's own frame-time figures from a launch's log: the average while
// start-up throttling held, and the whole run's mean frame time.
void PrintFrameTimes(const char* launch, const std::string& log) {
  std::printf("[e2e] %s: %s; %s\n", launch, LogLine(log, "Average FPS:").c_str(), LogLine(log, "Frame times:").c_str());
}

// A tune of the data folder rendered offline as the game's synthesizer plays
// it, with the game's reverb, for the given seconds.
std::vector<int16_t> Render(const char* file, double seconds) {
  const trov_test::Bytes bytes = trov_test::ReadFileBytes(trov_test::RuntimePath(file));
  NM2Tune tune;
  if (bytes.empty() || !tune.ReadFromBytes(bytes.data(), bytes.size(), file)) return {};
  return synth_test::OnePass({tune}, size_t(seconds * kRate), synth_test::kDefaultReverb);
}

// The spectrum a mark of a listening launch stands at.
size_t SpectrumAt(long long byteMark) { return e2e::TuneSpectra::At(size_t(byteMark) / kFrameBytes); }

class FullGame : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xvfb-run", "xdotool", "xwd"})
      ASSERT_TRUE(trov_test::OnPath(tool)) << tool << " is missing; scripts/install-deps.sh installs it";
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    output = e2e::PrepareTestFolder(outputRoot, test->test_suite_name(), test->name());
    ASSERT_FALSE(output.empty()) << "no folder of this test's own under " << outputRoot;
    {
      VorlikGame probe;
      appFolder = user.prefPath("Hollowbrine", probe.GetLocalAppDataPathName());
    }
    fs::create_directories(appFolder + "Config");
    // Logging on, so the milestones the scripts wait for are written. The
    // world steps at most a twentieth of a second a frame: on a loaded
    // machine it then runs slower instead of in longer steps, so that the
    // Skulker moves a few pixels, not a whole beat, while a look at the
    // screen is taken and the keys it calls for go out.
    FILE* config = std::fopen((appFolder + "Config/Config.ini").c_str(), "wb");
    ASSERT_NE(config, nullptr);
    std::fputs("DoLogging: true\r\nMinGameFPS: 20\r\n", config);
    std::fclose(config);

    e2e::SessionSetup setup;
    setup.repository = trov_test::SourceDir();
    // TROV_E2E_PRESET=release plays the optimised build instead, for its frame times.
    const char* preset = std::getenv("TROV_E2E_PRESET");
    setup.preset = preset && *preset ? preset : E2E_RUN_PRESET;
    setup.userRoot = user.root();
    setup.logPath = appFolder + "Logs/Log.txt";
    setup.outputDir = output;
    setup.probes = e2e::ScreenProbes();
    game = std::make_unique<e2e::GameSession>(setup);
  }

  void TearDown() override {
    game.reset();
    std::error_code error;
    // TROV_E2E_KEEP_ALL_SCREENS keeps them after a pass too.
    if (output.empty()) return;
    if (!HasFailure() && !std::getenv("TROV_E2E_KEEP_ALL_SCREENS"))
      fs::remove_all(output, error);
    else
      std::printf("[e2e] screens, logs and the program's output are kept in %s\n", output.c_str());
  }

  // Plays a script; the launch's log is kept beside the screens.
  void Play(const char* script, const char* name) {
    const std::vector<e2e::ScriptStep> steps = LoadScript(script);
    ASSERT_FALSE(steps.empty());
    const bool played = game->Play(steps, name);
    log = game->Log();
    std::error_code ignored;
    fs::copy_file(appFolder + "Logs/Log.txt", game->LaunchFolder() + "/" + name + "-Log.txt",
                  fs::copy_options::overwrite_existing, ignored);
    ASSERT_TRUE(played) << game->Error() << "\n[e2e] its screens and logs: " << game->LaunchFolder();
    PrintFrameTimes(name, log);
  }

  // A new game in slot 1, into the caves to the game-over checkpoint, and out.
  void FirstLaunch() {
    ASSERT_NO_FATAL_FAILURE(Play("first_launch.keys", "first"));
    // The milestones of an ordered start and shut-down.
    for (const char* milestone : {"#### Load version info.", "#### Initialization took",
                                  "#### Startup throttling threshold reached.", "#### Closing the log"}) {
      SCOPED_TRACE(milestone);
      EXPECT_NE(log.find(milestone), std::string::npos);
    }
    // Slot 1's save holds both checkpoint sets, each with the player in it.
    const std::string savePath = SavePath();
    NSerialResource saves;
    ASSERT_TRUE(fs::exists(savePath)) << savePath;
    ASSERT_TRUE(saves.LoadFromDisk(savePath.c_str()));
    for (const char* set : {"checkpoint_gameover", "checkpoint_death"}) {
      SCOPED_TRACE(set);
      const NSerialDataSet* data = saves.dataSets(H(set));
      ASSERT_NE(data, nullptr);
      EXPECT_TRUE(data->packages.exists(kPlayerGUID));
    }
    // The coin on the way to the Skulker was picked up: the HUD's coin count
    // changed between the arrival and the walk back.
    const Shot* arrival = game->Kept("arrival");
    const Shot* moved = game->Kept("moved");
    ASSERT_TRUE(arrival && moved) << "the script keeps \"arrival\" and \"moved\"";
    const double coins = e2e::Difference(*arrival, *moved, 392, 112, 440, 136);
    std::printf("[e2e] the HUD's coin count changed by %.2f\n", coins);
    EXPECT_GT(coins, 2.0);

    // The death checkpoint holds the hero of the caves, with health, rather
    // than the overworld's avatar the new game started as.
    const std::string health = SavedValue(saves, "checkpoint_death", "Health", "Health");
    const std::string maximum = SavedValue(saves, "checkpoint_death", "Health", "MaxHealth");
    std::printf("[e2e] health at the death checkpoint: %s of %s\n", health.c_str(), maximum.c_str());
    ASSERT_FALSE(health.empty() || maximum.empty());
    // The Skulker's touch took a heart's half, once: the walk to the coin
    // kept out of its reach, and the walk back out of it again.
    EXPECT_EQ(std::atoi(health.c_str()), std::atoi(maximum.c_str()) - 1);
  }

  // The natural first route in slot 1: east to the grotto, the sword, the
  // Skulker struck down, the lives lost in the spikes, a continue from the
  // game over, and out.
  void GrottoFirstLaunch() {
    ASSERT_NO_FATAL_FAILURE(Play("grotto_first_launch.keys", "grotto-first"));
    ASSERT_NO_FATAL_FAILURE(CheckDeathMusic());
    NSerialResource saves;
    ASSERT_TRUE(saves.LoadFromDisk(SavePath().c_str())) << SavePath();
    for (const char* set : {"checkpoint_gameover", "checkpoint_death"}) {
      SCOPED_TRACE(set);
      const NSerialDataSet* data = saves.dataSets(H(set));
      ASSERT_NE(data, nullptr);
      EXPECT_TRUE(data->packages.exists(kPlayerGUID));
    }
    // The continue restarted from the game-over set, taken at the hall's
    // flag just past the grotto's arrival point, and the level intro after
    // it saved the death set there: the flag, full hearts, the bombs and
    // coins the player arrived with, the lives it had there (a new game's
    // three) less the one the continue took, and the play time of the whole
    // game so far (the deaths included), not the arrival's.
    struct Expected {
      const char* component;
      const char* key;
      const char* value;
    };
    const Expected kSaved[] = {
        {"Health", "Health", "6"}, {"Health", "MaxHealth", "6"}, {"Data", "Bombs", "3"},
        {"Data", "Coins", "0"},    {"Lives", "Lives", "2"},      {"Lives", "StartingLives", "3"},
    };
    for (const Expected& e : kSaved) {
      SCOPED_TRACE(e.key);
      EXPECT_EQ(SavedValue(saves, "checkpoint_death", e.component, e.key), e.value);
    }
    EXPECT_EQ(SavedValue(saves, "checkpoint_death", "World", "NextLoc.Map", kWorldGUID), "Grotto");
    ExpectSavedAt(saves, kHallFlagX, kHallFlagY);
    const double arrived =
        std::atof(SavedValue(saves, "checkpoint_gameover", "PlayTime", "PlayTime").c_str());
    playTime = std::atof(SavedValue(saves, "checkpoint_death", "PlayTime", "PlayTime").c_str());
    std::printf("[e2e] play time %.1f s on arriving in the grotto, %.1f s after the continue\n", arrived,
                playTime);
    EXPECT_GT(arrived, 5.0) << "the walk across the fields counts";
    EXPECT_GT(playTime, arrived + 10.0) << "the fight and the three deaths count";
  }

  // The sound of the first launch: the grotto's tune while the player walked
  // in (which shows that the capture holds it when it plays), the death's
  // fanfare at the last death, and no grotto tune from the fanfare on, over
  // the game-over card, the title and the slot screen.
  void CheckDeathMusic() {
    const long long hall = game->AudioMark("hall"), slain = game->AudioMark("slain");
    const long long alive = game->AudioMark("alive"), slots = game->AudioMark("slots");
    ASSERT_TRUE(hall >= 0 && slain > hall && alive > slain && slots > alive) << "the script's marks";
    const trov_test::Bytes raw = trov_test::ReadFileBytes(game->AudioCapture());
    const e2e::TuneSpectra heard(trov_test::Channel16(raw, 0, kFrameBytes));
    ASSERT_GE(heard.Count(), SpectrumAt(slots)) << "the capture is shorter than its marks";
    // The fanfare lasts 2 s; the grotto's tune loops every 12.8 s.
    const e2e::TuneSpectra fanfare(Render("sickle.nm2", 2.5)), grotto(Render("grotto.nm2", 15.5));
    ASSERT_GT(fanfare.Count(), 0u);
    ASSERT_GT(grotto.Count(), 0u);
    const size_t fanfareLength = e2e::TuneSpectra::At(size_t(2.0 * kRate));
    const size_t stretch = e2e::TuneSpectra::At(size_t(1.5 * kRate));
    const size_t eightSeconds = e2e::TuneSpectra::At(size_t(8.0 * kRate));
    const size_t any = e2e::TuneSpectra::kAnyStart;

    const size_t walk = std::min(SpectrumAt(slain), SpectrumAt(hall) + eightSeconds);
    const auto room = heard.Find(grotto, SpectrumAt(hall), walk, any, stretch);
    const auto death = heard.Find(fanfare, SpectrumAt(alive), SpectrumAt(slots), 0, fanfareLength);
    ASSERT_GT(SpectrumAt(slots), death.at + 2 * stretch) << "too little sound after the fanfare to listen to";
    const auto after = heard.Find(grotto, death.at, SpectrumAt(slots), any, stretch);
    auto seconds = [](size_t spectrum) { return double(spectrum * e2e::TuneSpectra::kHop) / kRate; };
    std::printf(
        "[e2e] the grotto's tune in the hall: %.3f at %.2f s; the fanfare: %.3f at %.2f s; the grotto's "
        "tune after it, until the slot screen at %.2f s: %.3f at %.2f s\n",
        room.likeness, seconds(room.at), death.likeness, seconds(death.at), seconds(SpectrumAt(slots)),
        after.likeness, seconds(after.at));
    // A tune comes out near 1 where it plays, another tune of the game at
    // most about 0.65.
    EXPECT_GT(room.likeness, 0.85) << "the grotto's tune is not heard in the hall";
    EXPECT_GT(death.likeness, 0.85) << "no death fanfare";
    EXPECT_LT(after.likeness, 0.75) << "the grotto's tune came back after the death";
  }

  // The player's saved position in the death set.
  void ExpectSavedAt(NSerialResource& saves, float atX, float atY) {
    float x = 0, y = 0;
    const std::string position = SavedValue(saves, "checkpoint_death", "Spatial", "Game_Curr.Position");
    ASSERT_EQ(std::sscanf(position.c_str(), "%f %f", &x, &y), 2) << "saved position \"" << position << "\"";
    std::printf("[e2e] saved at (%.1f, %.1f)\n", double(x), double(y));
    EXPECT_NEAR(x, atX, 8.0f);
    EXPECT_NEAR(y, atY, 8.0f);
  }

  std::string SavePath() const { return appFolder + "Saves/slot1/defaultsave/packages.nsd"; }

  // TROV_E2E_OUTPUT_DIR puts it elsewhere (a run that is ended from outside).
  const std::string outputRoot = std::getenv("TROV_E2E_OUTPUT_DIR") ? std::getenv("TROV_E2E_OUTPUT_DIR")
                                                                    : trov_test::BuildPath(E2E_OUTPUT_DIR);
  // This test's own folder in it, one folder a launch inside.
  std::string output;
  trov_test::TempUserFolder user;
  std::string appFolder;
  std::unique_ptr<e2e::GameSession> game;
  std::string log;
  double playTime = 0;  // the natural route's, as its first launch left it
};

// One test for both launches: the second needs the first's save.
// Continuing slot 1 comes back, after the level title card, to the screen
// the new game showed at the checkpoint play resumes at.
TEST_F(FullGame, ANewGameSavesAtTheCheckpointAndASecondLaunchContinuesThere) {
  ASSERT_NO_FATAL_FAILURE(FirstLaunch());
  ASSERT_NO_FATAL_FAILURE(Play("second_launch.keys", "second"));

  // Continuing came back to the caves (the script waited for them) with the
  // player at the checkpoint a death returns to: the level intro that
  // followed saved the player standing there.
  NSerialResource saves;
  ASSERT_TRUE(saves.LoadFromDisk(SavePath().c_str()));
  float x = 0, y = 0;
  const std::string position = SavedValue(saves, "checkpoint_death", "Spatial", "Game_Curr.Position");
  ASSERT_EQ(std::sscanf(position.c_str(), "%f %f", &x, &y), 2) << "saved position \"" << position << "\"";
  std::printf("[e2e] continued at (%.1f, %.1f)\n", double(x), double(y));
  EXPECT_NEAR(x, kDeathCheckpointX, 8.0f);
  EXPECT_NEAR(y, kDeathCheckpointY, 8.0f);
}

// The natural first route, in a folder of its own: a new game in slot 1
// goes east to the grotto first, takes the sword, strikes the Skulker down
// and loses every life in the spikes beyond it; the game over leads to the
// title, where slot 1 continues from the hall's flag, and the game is
// quit. A second launch shows slot 1 as it was left and continues
// there.
TEST_F(FullGame, TheNaturalFirstRouteEndsInAGameOverAndContinuesInTheGrotto) {
  ASSERT_NO_FATAL_FAILURE(GrottoFirstLaunch());
  ASSERT_NO_FATAL_FAILURE(Play("grotto_second_launch.keys", "grotto-second"));
  // The script saw the summary and the player at the hall's flag; the
  // level intro that followed saved the player standing there, with the
  // play time the first launch left.
  NSerialResource saves;
  ASSERT_TRUE(saves.LoadFromDisk(SavePath().c_str()));
  EXPECT_EQ(SavedValue(saves, "checkpoint_death", "World", "NextLoc.Map", kWorldGUID), "Grotto");
  ExpectSavedAt(saves, kHallFlagX, kHallFlagY);
  EXPECT_GE(std::atof(SavedValue(saves, "checkpoint_death", "PlayTime", "PlayTime").c_str()), playTime);
}

}  // namespace
