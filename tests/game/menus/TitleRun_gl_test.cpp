// The title screen in the running game: the logo and the press-start line
// on screen once the palette has opened, a press bringing the main menu,
// the developer's way into play (Debug, the only campaign, the first
// character) ending in the campaign's entry room, and the pause menu's
// question whether to quit to the title. Each stage is read back
// from the window. Shut-down takes the process's engine state down, so this
// runs in an executable of its own. With TROV_CRT_SCREENSHOT_DIR set, the
// pictures are saved there.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuQuads.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CharSelMenu.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/world/WorldComponent.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using Shot = game_test::WindowShot;

NHashedString H(const char* text) { return NHashedString(text); }

std::map<std::string, Shot> gShots;
bool gMainMenuShown = false;
bool gCharactersShown = false;
NHashedString gMap;
POINT gRoom{-1, -1};
std::string gCharacter;
bool gPlayer = false;
// The pause menu's question as laid out in menu space: its label's box and
// the panel around it.
NMenuBounds gQuestion, gQuestionPanel;
int gQuestionLines = 0;

class TitleGame : public VorlikGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    VorlikGame::preinit();
    NConfigFile* config = NConfigFile::GetInstance();
    // The frame is shown when the next one starts, so the back buffer still
    // holds it after this one's drawing.
    config->Access(H("Video"), H("DelayPresentation")) = true;
    // The flat picture: game pixels land on the window without the tube's curve.
    config->Access(H("CRT"), H("Sim")) = false;
    config->Access(gNullStr, H("DevMode")) = true;
  }
  // Straight to the title, as the intro's end opens it.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    VorlikGame::update_engine();
    ++frame;
    NMenuMgr* menus = NMenuMgr::GetInstance();
    auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu());
    if (frame == 2) {
      PostIntro();
      menus->OpenMenu(GetTitleScreenMenu(false), MenuNav_Forward);
    }
    switch (stage) {
      case 0:  // press start, once the palette has opened
        if (title && title->PressStartMode && title->CanAcceptInput() && menus->AcceptingInput())
          Capture("press_start", 1);
        break;
      case 1:  // a press
        if (title) {
          menus->MessageTopMenu(MenuMsg_Accept, nullptr);
          gMainMenuShown = !title->PressStartMode && title->Buttons.size() == 4;
          stage = 2;
        }
        break;
      case 2:  // the main menu, once its transition has ended
        if (title && title->CanAcceptInput() && menus->AcceptingInput()) Capture("main_menu", 3);
        break;
      case 3:  // Debug: with no game in progress and one campaign, the characters
        if (title) {
          title->Select(1);
          menus->MessageTopMenu(MenuMsg_Accept, nullptr);
          stage = 4;
        }
        break;
      case 4:
        if (dynamic_cast<CharSelMenu*>(menus->TopMenu()) && menus->AcceptingInput()) {
          gCharactersShown = menus->TopMenu()->SelectedIndex == 5;
          menus->MessageTopMenu(MenuMsg_Accept, nullptr);
          stage = 5;
          playFrame = frame;
        }
        break;
      case 5:  // play, once the menus have gone and a few frames were drawn
        if (menus->Empty() && frame > playFrame + 30) {
          if (WorldComponent* world = GetWorldComponent()) {
            gMap = world->CurrentLoc.Map;
            gRoom = world->CurrentLoc.Room;
          }
          gCharacter = std::string(CharacterFile.text ? CharacterFile.text : "");
          gPlayer = PlayerEntity != nullptr;
          Capture("play", 8);
        }
        break;
      case 8:  // pause, as the Pause control does
        menus->OpenMenu(GetPauseMenu(), MenuNav_Forward);
        stage = 9;
        break;
      case 9:  // the pause menu's Title asks first
        if (auto* pause = dynamic_cast<NDefaultPauseMenu*>(menus->TopMenu());
            pause && menus->AcceptingInput()) {
          for (unsigned i = 0; i < pause->Buttons.size(); ++i)
            if (pause->Buttons[i]->Name == H("Title")) pause->Select(int32_t(i));
          menus->MessageTopMenu(MenuMsg_Accept, nullptr);
          stage = 10;
        }
        break;
      case 10:  // the question, once it has faded in
        if (auto* question = dynamic_cast<NDefaultConfirmationMenu*>(menus->TopMenu());
            question && menus->AcceptingInput()) {
          gQuestion = question->TextLabel->Bounds;
          if (auto* wrapped = dynamic_cast<NMenuWrappedLabel*>(question->TextLabel))
            gQuestionLines = int(wrapped->Lines.size());
          if (!question->Underlays.empty()) gQuestionPanel = question->Underlays[0]->Bounds;
          Capture("confirm_reset", 7);
        }
        break;
      default:
        break;
    }
    if (stage == 7 || frame > 4000) game_test::CloseGameWindow(*this);
  }

  void postrender() override {
    if (pending && frame == captureFrame) {
      gShots[pending] = Shot::Read(windowWidth, windowHeight);
      gShots[pending].Save("TROV_CRT_SCREENSHOT_DIR", "title_", pending);
      pending = nullptr;
      stage = nextStage;
    }
    VorlikGame::postrender();
  }

 private:
  // Read back two frames on, then go on to the next stage.
  void Capture(const char* name, int next) {
    if (pending) return;
    pending = name;
    captureFrame = frame + 2;
    nextStage = next;
    stage = 6;  // waiting for the read-back
  }

  int frame = 0;
  int stage = 0;
  int nextStage = 0;
  int captureFrame = 0;
  int playFrame = 0;
  const char* pending = nullptr;
};

// Lit pixels (any channel above 60) in a rectangle of game pixels, the
// 256 x 240 game picture stretched over the window.
int Lit(const Shot& s, int left, int top, int right, int bottom) {
  int lit = 0;
  for (int y = top * s.height / 240; y < bottom * s.height / 240; ++y)
    for (int x = left * s.width / 256; x < right * s.width / 256; ++x)
      lit += std::max({s.R(x, y), s.G(x, y), s.B(x, y)}) > 60;
  return lit;
}

// Bright pixels (any channel above 150: menu text, not the dimmed room
// behind the menus) in a box of the 1024 x 768 menu space, which covers the
// game picture.
int Bright(const Shot& s, float left, float top, float right, float bottom) {
  int bright = 0;
  for (int y = int(top * float(s.height) / 768); y < int(bottom * float(s.height) / 768); ++y)
    for (int x = int(left * float(s.width) / 1024); x < int(right * float(s.width) / 1024); ++x)
      bright += std::max({s.R(x, y), s.G(x, y), s.B(x, y)}) > 150;
  return bright;
}

int Area(const Shot& s, int left, int top, int right, int bottom) {
  return ((right - left) * s.width / 256) * ((bottom - top) * s.height / 240);
}

TEST(TitleRun, TitleMainMenuTheDevelopersWayIntoPlayAndThePauseMenusQuestion) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  ASSERT_EQ(game_test::RunGameProgram(new TitleGame), 0);
  ASSERT_EQ(gShots.count("press_start"), 1u);
  ASSERT_EQ(gShots.count("main_menu"), 1u);
  ASSERT_EQ(gShots.count("play"), 1u);

  const Shot& press = gShots["press_start"];
  // The logo on the frame's rows 88 to 120, centred: lit letters across the
  // middle of its box.
  const int logo = Lit(press, 64, 88, 192, 120);
  EXPECT_GT(logo, Area(press, 64, 88, 192, 120) / 8);
  EXPECT_LT(logo, Area(press, 64, 88, 192, 120));
  // The press-start line at y 168, centred; nothing lit well below it (the
  // version notice stands at the bottom left, beside this probe).
  EXPECT_GT(Lit(press, 88, 166, 168, 178), 20);
  EXPECT_EQ(Lit(press, 96, 200, 160, 215), 0);

  EXPECT_TRUE(gMainMenuShown);
  const Shot& menu = gShots["main_menu"];
  // The four buttons lie at menu y 505.6 to 640 of 768: game rows 158 to 200.
  EXPECT_GT(Lit(menu, 96, 150, 160, 210), Lit(press, 96, 150, 160, 210));
  EXPECT_GT(Lit(menu, 96, 195, 160, 206), 20);

  EXPECT_TRUE(gCharactersShown);
  // The campaign starts on its overworld.
  EXPECT_EQ(gMap, H("Overworld"));
  EXPECT_EQ(gRoom, POINT(0, 0));
  EXPECT_EQ(gCharacter, "VK_Arlo.ndd");
  EXPECT_TRUE(gPlayer);
  // The room is drawn where the title was: the logo has gone with the menus.
  const Shot& play = gShots["play"];
  int differing = 0;
  for (int y = 0; y < play.height; ++y)
    for (int x = 0; x < play.width; ++x) differing += play.Luma(x, y) != press.Luma(x, y);
  EXPECT_GT(differing, play.width * play.height / 10);

  // The pause menu's question, whole: its three lines lit inside its panel,
  // which lies inside the picture, and nothing of it beside the panel.
  ASSERT_EQ(gShots.count("confirm_reset"), 1u);
  const Shot& question = gShots["confirm_reset"];
  const NMenuBounds& q = gQuestion;
  const NMenuBounds& panel = gQuestionPanel;
  EXPECT_GE(panel.left, 0);
  EXPECT_LE(panel.left + panel.width, 1024);
  ASSERT_EQ(gQuestionLines, 3);
  const float lineHeight = q.height / 3;
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    const float top = q.top + lineHeight * float(line);
    // Even the short last line lights well over a twentieth of its band.
    const float band = q.width * float(question.width) / 1024 * lineHeight * float(question.height) / 768;
    EXPECT_GT(float(Bright(question, q.left, top, q.left + q.width, top + lineHeight)), band / 20);
  }
  // A margin for the panel's frame.
  EXPECT_EQ(Bright(question, 0, q.top, panel.left - 8, q.top + q.height), 0);
  EXPECT_EQ(Bright(question, panel.left + panel.width + 8, q.top, 1024, q.top + q.height), 0);
}

}  // namespace
