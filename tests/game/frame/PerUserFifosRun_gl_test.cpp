// The program started with a fifo at each per-user file it reads at start
// and writes at shut-down: it reaches the title and quits cleanly, naming
// each fifo in its log, and leaves them fifos. The run happens in a forked
// child, so a read that waits on a fifo fails the test instead of holding
// it; shut-down takes the engine's singletons down with the child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "tests/game/RunGame.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

bool gTitleReached = false;

class FifoGame : public game_test::DataBuildGame {
 public:
  // Logged from the first line on, the settings' refusal included: those
  // could only turn logging on, and they are a fifo.
  bool DoLogging() override { return true; }
  void preinit() override {
    game_test::DataBuildGame::preinit();
    game_test::UseSmallFlatWindow();
  }
  // Straight to the title, as the intro's end opens it.
  NSubroutine* GetSplashCinematic() override { return nullptr; }
  void update_engine() override {
    game_test::DataBuildGame::update_engine();
    NMenuMgr* menus = NMenuMgr::GetInstance();
    if (++frame == 2) {
      PostIntro();
      menus->OpenMenu(GetTitleScreenMenu(false), MenuNav_Forward);
    }
    NGameMenu* top = menus->TopMenu();
    if (top && top->IsTitleScreenMenu() && menus->AcceptingInput()) gTitleReached = true;
    if (gTitleReached || frame > 600) game_test::CloseGameWindow(*this);
  }

 private:
  int frame = 0;
};

// Play on the first slot, whose save's name holds a fifo that a reader
// keeps open and never reads: the level title card ends and play goes on,
// the save refused instead of waiting on the fifo.
std::string gSavePath;
bool gCardSeen = false;
bool gPlayReached = false;

class SlotFifoGame : public FifoGame {
 public:
  void update_engine() override {
    game_test::DataBuildGame::update_engine();
    NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
    if (++frame == 2) {
      PostIntro();
      NSerialResource* saves = NSerialResource::GetInstance();
      const NPlayerProfile slot = ThreeSlot::SlotProfile(0);
      gSavePath = saves->GetNSDFilename(slot, saves->GetSavedGame(slot, NHashedString("defaultsave")), false).text;
      if (trov_test::MakeFifo(gSavePath)) reader = ::open(gSavePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ThreeSlot::Open();
    }
    auto* screen = dynamic_cast<ThreeSlot*>(subroutines->GetSubroutine(NHashedString("Three Slot")));
    // Chosen as a press past the fade-in chooses it: the screen fades out and ends.
    if (screen && !chosen && screen->Elapsed > 1.0f) {
      screen->Selection = 0;
      screen->Chosen = true;
      screen->FadeOutStart = screen->Elapsed + 0.1f;
      screen->FadeOutEnd = screen->FadeOutStart + 0.1f;
      screen->Duration = screen->FadeOutEnd;
      chosen = true;
    }
    const bool card = subroutines->GetSubroutine(NHashedString("Level Title Card")) != nullptr;
    gCardSeen = gCardSeen || card;
    if (gCardSeen && !card && !subroutines->GetSubroutine(NHashedString("Level Intro")) && PlayerEntity)
      gPlayReached = true;
    if (gPlayReached || frame > 6000) game_test::CloseGameWindow(*this);
  }

 private:
  int frame = 0;
  int reader = -1;  // held open to the end, never read
  bool chosen = false;
};

TEST(PerUserFifosRun, PlayOnASlotWhoseSaveIsAFifoWithAReaderGoesOnPastTheTitleCard) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    const int status = game_test::RunGameProgram(new SlotFifoGame);
    if (status != 0) wrong += "exit status " + std::to_string(status) + "\n";
    if (gSavePath.empty() || !trov_test::IsFifo(gSavePath)) wrong += "no fifo at the save's name " + gSavePath + "\n";
    if (!gCardSeen) wrong += "the level title card was not seen\n";
    if (!gPlayReached) wrong += "play was not reached\n";
    return wrong;
  });
  EXPECT_EQ(report, "");
}

TEST(PerUserFifosRun, TheGameReachesTheTitleAndQuitsCleanlyWithFifosAtItsFiles) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::string user = folder.prefPath("Hollowbrine", "Cindervale");
  ASSERT_NO_THROW(std::filesystem::create_directories(user + "Config/"));
  struct Case {
    const char* file;
    const char* what;  // how the log names it
  };
  const Case kCases[] = {
      {"Config.ini", "Config file"},
      {"ControlBindings.bnd", "Bindings file"},
      {"ConsoleMemory.txt", "INI file"},
  };
  for (const Case& c : kCases) ASSERT_TRUE(trov_test::MakeFifo(user + "Config/" + c.file)) << c.file;

  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    const int status = game_test::RunGameProgram(new FifoGame);
    if (status != 0) wrong += "exit status " + std::to_string(status) + "\n";
    if (!gTitleReached) wrong += "the title was not reached\n";
    const trov_test::Bytes bytes = trov_test::ReadFileBytes(user + "Logs/Log.txt");
    const std::string log(bytes.begin(), bytes.end());
    for (const Case& c : kCases) {
      const std::string line =
          std::string(c.what) + " " + user + "Config/" + c.file + ": not read (it is a fifo, not a plain file)";
      if (log.find(line) == std::string::npos) wrong += "not logged: " + line + "\n";
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
  for (const Case& c : kCases) EXPECT_TRUE(trov_test::IsFifo(user + "Config/" + c.file)) << c.file;
}

}  // namespace
