// The title screen driven by messages: the press-start fade-in that holds
// input back, the idle countdown into the attract mode, the two faces and
// the transition between them, the main menu's buttons by DevMode and
// DemoMode, the exit that waits for the title to be on top again, and the
// shader parameters.
#include "game/menus/VorlikTitleScreenMenu.h"

#include <cmath>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NRenderer.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "game/menus/CharSelMenu.h"
#include "tests/game/GameChains.h"
#include "tests/game/menus/GameMenuTestSupport.h"
#include "tests/support/TestPaths.h"

using namespace game_menu_test;

namespace {

std::vector<std::string>& Attracts() {
  static std::vector<std::string> started;
  return started;
}
void RecordAttract(const NString& loop) { Attracts().push_back(std::string(loop.text, size_t(loop.length))); }

class TitleTest : public GameMenuTest {
 protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    Attracts().clear();
    VorlikTitleScreenMenu::StartAttractMode = &RecordAttract;
  }
  void TearDown() override {
    VorlikTitleScreenMenu::StartAttractMode = nullptr;
    NSubPalMgr::DestroyInstance();
    NCore::WantsToQuit = false;
    GameMenuTest::TearDown();
  }
  // One per-frame message of dt seconds, straight to the menu.
  void Step(VorlikTitleScreenMenu& menu, float dt) {
    vgame.engineDelta = dt;
    menu.Handle(MenuMsg_Frame, nullptr);
  }
  // Steps of 0.05 s until `seconds` have passed.
  void Run(VorlikTitleScreenMenu& menu, float seconds) {
    const int steps = int(std::lround(seconds / 0.05f));
    for (int i = 0; i < steps; ++i) Step(menu, 0.05f);
  }
  static float PaletteFade() { return NSubPalMgr::GetInstance()->GetFadePct(); }
  static std::vector<std::string> Names(const NGameMenu& menu) {
    std::vector<std::string> names;
    for (const NMenuButton* b : menu.Buttons) names.push_back(b->Name.getString() ? b->Name.getString() : "");
    return names;
  }
  static float S(float x) { return x * x * x * (x * (6 * x - 15) + 10); }
};

TEST_F(TitleTest, PressStartHoldsInputBackWhileThePaletteOpens) {
  VorlikTitleScreenMenu menu(false);
  EXPECT_TRUE(menu.PressStartMode);
  ASSERT_NE(menu.PressStartButton, nullptr);
  EXPECT_EQ(Names(menu), std::vector<std::string>{"PressStart"});
  menu.Select(0);
  Step(menu, 0.75f);
  // Half way: the palette fade follows the smooth ramp of the time left.
  EXPECT_NEAR(PaletteFade(), S(0.5f), 1e-5);
  EXPECT_FALSE(menu.CanAcceptInput());
  EXPECT_TRUE(menu.IsSettling());
  // Sent straight to it, a press does nothing yet, silently: the skip
  // raised here is used up by the base handler.
  sounds() = 0;
  menu.Handle(MenuMsg_Cancel, nullptr);
  menu.Handle(MenuMsg_Accept, nullptr);
  EXPECT_TRUE(menu.PressStartMode);
  EXPECT_EQ(sounds(), 0);
  EXPECT_EQ(menu.AcceptSoundSkips, 0);
  Step(menu, 0.7f);
  EXPECT_FALSE(menu.CanAcceptInput());
  Step(menu, 0.1f);
  EXPECT_FLOAT_EQ(PaletteFade(), 0);
  EXPECT_FLOAT_EQ(vgame.screenFade, 1);
  EXPECT_TRUE(menu.CanAcceptInput());
  EXPECT_FALSE(menu.IsSettling());
  EXPECT_TRUE(menu.PressStartMode);
}

// Through the menu manager, one frame every 0.1 s from the title's opening:
// what is pressed while the palette opens on the press-start face or while
// a face slides in waits for the title to come to rest and then acts, in
// the order pressed, before any later press; a press during the attract
// mode's fade passes and does nothing.
TEST_F(TitleTest, PressesWhileTheTitleSettlesActOnceItHas) {
  using trov_test::Taps;
  constexpr float kFrame = 0.1f;
  struct Case {
    const char* what;
    int wait;  // frames without a press first
    std::vector<std::vector<trov_test::KeyEvent>> frames;
    bool pressStart;
    int selected;
    int attracts;
  };
  const Case kCases[] = {
      {"Return while the palette opens", 3, {Taps({kReturn})}, false, 0, 0},
      {"Return, then Down, while the palette opens", 3, {Taps({kReturn}), Taps({kDown})}, false, 1, 0},
      {"Down, then Return, while the palette opens", 3, {Taps({kDown}), Taps({kReturn})}, false, 0, 0},
      {"Return once it is open, then Down and Escape as the main menu slides in",
       20,
       {Taps({kReturn}), Taps({kDown, kEscape})},
       true,
       0,
       0},
      {"Return once it is open, then Down as it slides in, then Down at rest",
       20,
       {Taps({kReturn}), Taps({kDown}), {}, {}, {}, {}, {}, Taps({kDown})},
       false,
       2,
       0},
      {"Return during the attract mode's fade", 205, {Taps({kReturn})}, true, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NMenuMgr::DestroyInstance();
    Attracts().clear();
    auto* title = new VorlikTitleScreenMenu(false);
    Mgr()->OpenMenu(title, MenuNav_Forward);
    vgame.engineDelta = kFrame;
    RunFrames(kFrame * float(c.wait), kFrame);
    ASSERT_EQ(Mgr()->TopMenu(), title);
    sounds() = 0;
    for (const auto& events : c.frames) RunFrame(events, kFrame);
    RunFrames(2.0f, kFrame);
    ASSERT_EQ(Mgr()->TopMenu(), title);
    EXPECT_EQ(title->PressStartMode, c.pressStart);
    EXPECT_EQ(title->SelectedIndex, c.selected);
    EXPECT_EQ(int(Attracts().size()), c.attracts);
  }
}

TEST_F(TitleTest, AttractModeStartsOnTheFirstFramePastTheIdleTime) {
  VorlikTitleScreenMenu menu(false);
  ASSERT_EQ(VorlikTitleScreenMenu::AttractModeLoops.size(), 1u);
  // Sixteenths of a second add up exactly: 320 frames are 20 s.
  const float kFrame = 1.0f / 16;
  for (int i = 0; i < 160; ++i) Step(menu, kFrame);
  // Navigation does not count as a press.
  menu.Handle(MenuMsg_Down, nullptr);
  menu.Handle(MenuMsg_Up, nullptr);
  for (int i = 0; i < 160; ++i) Step(menu, kFrame);
  EXPECT_TRUE(menu.CanAcceptInput());
  EXPECT_FLOAT_EQ(PaletteFade(), 0);
  for (int i = 0; i < 6; ++i) Step(menu, kFrame);  // 20.375 s: into the fade-out
  EXPECT_FALSE(menu.CanAcceptInput());
  EXPECT_NEAR(PaletteFade(), (20.375f - 20.1f) / 0.65f, 1e-4);
  for (int i = 0; i < 6; ++i) Step(menu, kFrame);  // 20.75 s, not past it yet
  EXPECT_TRUE(Attracts().empty());
  EXPECT_NEAR(PaletteFade(), 1, 1e-4);
  Step(menu, kFrame);
  EXPECT_EQ(Attracts(), std::vector<std::string>{"SHIP_attr_vs1"});
  EXPECT_LT(menu.IdleTime, -9000);
  // One recording: the same plays every time, and a second title keeps the list.
  EXPECT_EQ(VorlikTitleScreenMenu::AttractModeLoopIndex, 0);
  VorlikTitleScreenMenu again(false);
  EXPECT_EQ(VorlikTitleScreenMenu::AttractModeLoops.size(), 1u);
}

// The frame a title shows in follows one that ran up to it (a game over's
// save and reset, the attract loop's end): however long that took, the idle
// wait and the palette's opening count from the title's first frame.
TEST_F(TitleTest, TheIdleWaitCountsFromTheFrameTheTitleShows) {
  for (EMenuMessage shown : {MenuMsg_Opened, MenuMsg_Uncovered}) {
    SCOPED_TRACE(int(shown));
    Attracts().clear();
    VorlikTitleScreenMenu menu(false);
    if (shown == MenuMsg_Uncovered) {
      menu.Handle(MenuMsg_Opened, nullptr);
      Run(menu, 5);
      menu.Handle(MenuMsg_Covered, nullptr);
    }
    const float idleBefore = menu.IdleTime;
    const float fadeBefore = menu.PressStartFade;
    menu.Handle(shown, nullptr);
    Step(menu, 17.25f);  // the long frame before it showed
    EXPECT_FLOAT_EQ(menu.IdleTime, idleBefore);
    EXPECT_FLOAT_EQ(menu.PressStartFade, fadeBefore);
    Run(menu, 20.5f - idleBefore);
    EXPECT_TRUE(Attracts().empty());
    Run(menu, 0.5f);
    EXPECT_EQ(Attracts().size(), 1u);
  }
}

TEST_F(TitleTest, AcceptAndCancelRestartTheIdleTime) {
  for (EMenuMessage message : {MenuMsg_Accept, MenuMsg_Cancel}) {
    SCOPED_TRACE(int(message));
    VorlikTitleScreenMenu menu(false);
    menu.Select(0);
    Run(menu, 15);
    menu.Handle(message, nullptr);  // to the main menu
    EXPECT_FLOAT_EQ(menu.IdleTime, 0);
    Run(menu, 0.5f);
    menu.Handle(MenuMsg_Cancel, nullptr);  // back to press start
    Run(menu, 20.5f);
    EXPECT_TRUE(Attracts().empty());
    Run(menu, 0.5f);
    EXPECT_EQ(Attracts().size(), 1u);
    Attracts().clear();
  }
}

TEST_F(TitleTest, CancelMovesBetweenTheFacesWithATransition) {
  VorlikTitleScreenMenu menu(true);
  EXPECT_FALSE(menu.PressStartMode);
  EXPECT_FLOAT_EQ(menu.TransitionValue, 0);
  float backdrop = 0.7f, offset = 0.3f;
  menu.OverrideBackdropOpacity(backdrop);
  menu.OverrideYOffset(offset);
  EXPECT_FLOAT_EQ(backdrop, 0.7f);  // left to the manager
  EXPECT_FLOAT_EQ(offset, 0.3f);

  menu.Handle(MenuMsg_Cancel, nullptr);
  EXPECT_TRUE(menu.PressStartMode);
  EXPECT_FLOAT_EQ(menu.TransitionValue, -0.5f);
  ASSERT_NE(menu.PressStartButton, nullptr);
  EXPECT_EQ(menu.SelectedIndex, 0);
  EXPECT_TRUE(menu.Underlays.empty());
  struct Sample {
    float elapsed;  // since the Cancel
    float backdrop;
    float offset;
  };
  // Out: the backdrop fades 1 -> 0, the offset eases 1 -> 0.
  const Sample kOut[] = {{0.1f, 0.8f, S(0.8f)}, {0.25f, 0.5f, S(0.5f)}, {0.4f, 0.2f, S(0.2f)}};
  float at = 0;
  for (const Sample& s : kOut) {
    SCOPED_TRACE(s.elapsed);
    Step(menu, s.elapsed - at);
    at = s.elapsed;
    backdrop = offset = -1;
    menu.OverrideBackdropOpacity(backdrop);
    menu.OverrideYOffset(offset);
    EXPECT_NEAR(backdrop, s.backdrop, 1e-4);
    EXPECT_NEAR(offset, s.offset, 1e-4);
  }
  Step(menu, 0.2f);
  backdrop = 0.9f;
  menu.OverrideBackdropOpacity(backdrop);
  EXPECT_FLOAT_EQ(backdrop, 0);  // press start shows no backdrop
  EXPECT_TRUE(menu.CanAcceptInput());

  menu.Handle(MenuMsg_Cancel, nullptr);
  EXPECT_FALSE(menu.PressStartMode);
  EXPECT_FLOAT_EQ(menu.TransitionValue, 0.5f);
  EXPECT_EQ(menu.Underlays.size(), 1u);
  // In: the backdrop rises 0 -> 1.
  const Sample kIn[] = {{0.1f, 0.2f, S(0.8f)}, {0.25f, 0.5f, S(0.5f)}};
  at = 0;
  for (const Sample& s : kIn) {
    SCOPED_TRACE(s.elapsed);
    Step(menu, s.elapsed - at);
    at = s.elapsed;
    backdrop = offset = -1;
    menu.OverrideBackdropOpacity(backdrop);
    menu.OverrideYOffset(offset);
    EXPECT_NEAR(backdrop, s.backdrop, 1e-4);
    EXPECT_NEAR(offset, s.offset, 1e-4);
  }
  // Input waits for the transition to end.
  EXPECT_FALSE(menu.CanAcceptInput());
}

TEST_F(TitleTest, MainMenuButtonsByDevModeAndDemoMode) {
  struct Case {
    bool dev, demo;
    std::vector<std::string> names;
    std::vector<float> ys;
  };
  const Case kCases[] = {
      {false, false, {"PlayGame", "Options", "Exit"}, {528, 572.8f, 617.6f}},
      {true, false, {"PlayGame", "Debug", "Options", "Exit"}, {505.6f, 550.4f, 595.2f, 640}},
      {false, true, {"PlayGame"}, {528}},
      {true, true, {"PlayGame", "Debug"}, {505.6f, 550.4f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.dev) + std::to_string(c.demo));
    Preset(nullptr, "DevMode", c.dev);
    Preset(nullptr, "DemoMode", c.demo);
    VorlikTitleScreenMenu menu(true);
    ASSERT_EQ(Names(menu), c.names);
    for (unsigned i = 0; i < c.ys.size(); ++i) {
      EXPECT_NEAR(menu.Buttons[i]->Location.y, c.ys[i], 1e-3);
      EXPECT_FLOAT_EQ(menu.Buttons[i]->Location.x, 512);
      EXPECT_EQ(Text(menu.Buttons[i]), GameString("VorlikTitleMenu", c.names[i].c_str()));
    }
    ASSERT_EQ(menu.Underlays.size(), 1u);
    for (NMenuButton* b : menu.Buttons) EXPECT_TRUE(Inside(menu.Underlays[0], b));
  }
}

TEST_F(TitleTest, ExitQuitsOnlyOnceTheTitleIsOnTopAgain) {
  Preset(nullptr, "DevMode", false);
  Preset(nullptr, "DemoMode", false);
  Open(new VorlikTitleScreenMenu(true));
  auto* title = Top<VorlikTitleScreenMenu>();
  ASSERT_NE(title, nullptr);
  title->Select(2);
  Send(MenuMsg_Accept);
  auto* question = Top<NDefaultConfirmationMenu>();
  ASSERT_NE(question, nullptr);
  // "No" leaves everything as it was.
  Send(MenuMsg_Accept);
  EXPECT_EQ(Top<VorlikTitleScreenMenu>(), title);
  EXPECT_FALSE(NCore::WantsToQuit);
  Send(MenuMsg_Accept);
  question = Top<NDefaultConfirmationMenu>();
  ASSERT_NE(question, nullptr);
  question->Select(0);
  // The answer only marks the quit; closing all brings the title back first.
  Mgr()->MessageTopMenu(MenuMsg_Accept, nullptr);
  EXPECT_TRUE(title->QuitPending);
  EXPECT_FALSE(NCore::WantsToQuit);
  title->Handle(MenuMsg_Uncovered, nullptr);
  EXPECT_TRUE(NCore::WantsToQuit);
  EXPECT_FALSE(title->QuitPending);
}

TEST_F(TitleTest, ShaderParametersFollowTheFace) {
  class Recorder : public NShaderParamMapping {
   public:
    explicit Recorder(const char* n) : NShaderParamMapping(n, nullptr, ShaderParam_None, 1) {}
    void SetFloatValue(float v) override { f = v; }
    void SetVectorValue(const NVec4& v) override { vec = v; }
    void SetMatrixValue(const NMat4& m) override { mat = m; }
    float f = -1;
    NVec4 vec;
    NMat4 mat;
  };
  VorlikTitleScreenMenu menu(false);
  Step(menu, 0.2f);
  Recorder scale("ExtraScaleMat"), trans("ExtraTransMat"), colour("BackdropColor"), timeIn("TimeIn"),
      other("Unrelated");
  for (Recorder* r : {&scale, &trans, &colour, &timeIn}) EXPECT_TRUE(menu.SetParam(r, gNullStr, nullptr));
  EXPECT_FALSE(menu.SetParam(&other, gNullStr, nullptr));
  EXPECT_NEAR(scale.mat.GetScale().x, 1.35f, 1e-5);  // press start
  EXPECT_EQ(trans.mat.GetTranslation(), NVec3(0, 0, 0));
  EXPECT_EQ(std::vector<float>({colour.vec.x, colour.vec.y, colour.vec.z, colour.vec.w}),
            std::vector<float>({1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(timeIn.f, 0.2f);

  VorlikTitleScreenMenu main(true);
  main.SetParam(&scale, gNullStr, nullptr);
  EXPECT_NEAR(scale.mat.GetScale().x, 1.15f, 1e-5);
  // A quarter of the way into the main menu: S(2 x 0.375) of the way back.
  main.TransitionValue = 0.375f;
  main.SetParam(&scale, gNullStr, nullptr);
  EXPECT_NEAR(scale.mat.GetScale().x, 1.15f + 0.2f * S(0.75f), 1e-5);
  main.TransitionValue = -0.125f;
  main.SetParam(&scale, gNullStr, nullptr);
  EXPECT_NEAR(scale.mat.GetScale().x, 1.15f + 0.2f * (1 - S(0.25f)), 1e-5);
}

TEST_F(TitleTest, TheLogoShowsOnlyWhileTheTitleIsOnTop) {
  game_test::InstallCreationChains();
  NDefaultCreationCallbacks::RegisterComponentClass<NRenderableComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NSpriteComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NAnimComponent>();
  NRenderer::GetInstance()->CreateRenderGroup(vgame.GetSpriteRenderableGroupName());
  VorlikTitleScreenMenu menu(true);
  ASSERT_NE(menu.Logo, nullptr);
  NRenderableComponent* renderable = menu.Logo->GetComponent<NRenderableComponent>();
  ASSERT_NE(renderable, nullptr);
  EXPECT_FALSE(renderable->visibility);
  const struct {
    EMenuMessage message;
    bool visible;
  } kSteps[] = {{MenuMsg_Opened, true}, {MenuMsg_Covered, false}, {MenuMsg_Uncovered, true}, {MenuMsg_Closing, false}};
  for (const auto& step : kSteps) {
    SCOPED_TRACE(int(step.message));
    menu.Handle(step.message, nullptr);
    EXPECT_EQ(renderable->visibility, step.visible);
  }
}

TEST_F(TitleTest, PressStartLineNamesTheBoundInput) {
  VorlikTitleScreenMenu menu(false);
  const std::string line = Text(menu.PressStartText);
  const std::string format = GameString("VorlikTitleMenu", "PressStart");
  ASSERT_NE(format.find("%s"), std::string::npos);
  EXPECT_EQ(line.find("%s"), std::string::npos);
  EXPECT_EQ(line.substr(0, format.find("%s")), format.substr(0, format.find("%s")));
  EXPECT_GT(line.size(), format.size() - 2);
}

TEST_F(TitleTest, DebugWithOneCampaignGoesStraightToTheCharacters) {
  Preset(nullptr, "DevMode", true);
  Preset(nullptr, "DemoMode", false);
  Open(new VorlikTitleScreenMenu(true));
  Top<VorlikTitleScreenMenu>()->Select(1);
  // No player: no question first.
  Send(MenuMsg_Accept);
  ASSERT_NE(Top<CharSelMenu>(), nullptr);
  EXPECT_EQ(Text(vgame.CampaignFile), "ZT_Vorlik Sidra.xdd");
  EXPECT_EQ(Top<CharSelMenu>()->Characters.size(), 2u);
}

TEST_F(TitleTest, DebugWithNoCampaignStaysOnTheTitle) {
  NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  vgame.CampaignFile = NString("before.xdd");
  Open(new VorlikTitleScreenMenu(true));
  auto* title = Top<VorlikTitleScreenMenu>();
  VorlikTitleScreenMenu::OnConfirmedNewGame(title);
  Settle();
  EXPECT_EQ(Top<VorlikTitleScreenMenu>(), title);
  EXPECT_EQ(Text(vgame.CampaignFile), "before.xdd");
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
}

}  // namespace
