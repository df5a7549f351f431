// The game object's own answers: the version text made from the build number,
// the defaults a fresh configuration gets, the asset getters before anything
// is made, and the menu and sequence factories with and without a maker.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/present2d/NCamera.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "engine/ui/NMenuButton.h"
#include "game/frame/VorlikGame.h"
#include "tests/game/QuietGame.h"
#include "game/frame/VorlikVersion.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::H;

using game_test::QuietGame;

// The game in the core slot for one test; the factory slots emptied after.
class VorlikGameAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = NCore::Instance;
    NCore::Instance = &game;
  }
  void TearDown() override {
    VorlikGameFactories::NewTitleScreenMenu = nullptr;
    VorlikGameFactories::NewOptionsMenu = nullptr;
    VorlikGameFactories::NewAudioMenu = nullptr;
    VorlikGameFactories::NewGameOptionsMenu = nullptr;
    VorlikGameFactories::NewSplashCinematic = nullptr;
    VorlikGameFactories::NewPreTitleSubroutine = nullptr;
    NConfigFile::DestroyInstance();
    NCore::Instance = previous;
  }
  void SetBuild(const char* text) { game.versionFile.CreateEntry(H("Version"), H("GameVersion"), NString(text)); }

  QuietGame game;
  NCore* previous = nullptr;
};

TEST_F(VorlikGameAnswers, TheVersionTextCarriesTheBuildInAtLeastFourDigits) {
  struct Case {
    const char* entry;  // null: no entry at all
    int build;
    const char* version;
  };
  const Case kCases[] = {
      {nullptr, 0, "0.02.0000"}, {"0", 0, "0.02.0000"},        {"57", 57, "0.02.0057"},
      {"917", 917, "0.02.0917"}, {"1234", 1234, "0.02.1234"}, {"12345", 12345, "0.02.12345"},
      {" +42x", 42, "0.02.0042"}, {" 12x", 12, "0.02.0012"},  {"build", 0, "0.02.0000"},
      {"abc", 0, "0.02.0000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.entry ? c.entry : "(missing)");
    game.versionFile.Clear();
    if (c.entry) SetBuild(c.entry);
    EXPECT_EQ(VorlikVersion::GetChangelistNumber(), c.build);
    EXPECT_EQ(game.GetProjectChangelist(), c.build);
    EXPECT_EQ(std::string(game.GetProjectVersion()), c.version);
  }
  // The engine's own number is a different entry of the same section.
  game.versionFile.Clear();
  game.versionFile.CreateEntry(H("Version"), H("EngineVersion"), NString("88"));
  EXPECT_EQ(game.GetProjectChangelist(), 0);
}

TEST_F(VorlikGameAnswers, AFreshConfigurationGetsTheGamesDefaults) {
  NConfigFile* c = NConfigFile::GetInstance();
  c->ToggleSuppressCallbacks(true);
  game.registerConfigVars();
  c->ToggleSuppressCallbacks(false);
  EXPECT_EQ(c->GetVariableValue_Float(gNullStr, H("FOV")), 15.0f);
  EXPECT_FLOAT_EQ(c->GetVariableValue_Float(H("Audio"), H("MasterVolume")), 0.7f);
  EXPECT_FLOAT_EQ(c->GetVariableValue_Float(H("Audio"), H("MusicVolume")), 0.4f);
  EXPECT_FLOAT_EQ(c->GetVariableValue_Float(H("Audio"), H("SoundVolume")), 0.7f);
  const NVec4 background = c->GetVariableValue_Vector(H("Video"), H("BackgroundColor"));
  EXPECT_EQ(background, NVec4(0.0625f, 0.0625f, 0.0625f, 1.0f));
}

TEST_F(VorlikGameAnswers, TheAssetGettersAnswerNoneUntilTheAssetsAreMade) {
  // An engine camera and font exist; the game still answers none of its own.
  NCamera engineCamera(1.0f, 1.0f, 1.0f, 100.0f);
  game.camera = &engineCamera;
  EXPECT_EQ(game.GetDefaultCameraForComponents(), nullptr);
  EXPECT_EQ(game.GetDefaultMenuFont(), nullptr);
  EXPECT_EQ(game.GetDefaultInGameFont(), nullptr);
  EXPECT_EQ(game.GetSpriteRenderableTemplate(), nullptr);
  EXPECT_EQ(game.GetSpriteRenderableMaterial(), nullptr);
  EXPECT_EQ(game.GetSpriteRenderableGroupName(), H("World Sprites Group"));

  game.CreateAssets();  // no renderer: only the cameras
  EXPECT_NE(game.GetDefaultCameraForComponents(), nullptr);
  game.DeleteAssets();
  EXPECT_EQ(game.GetDefaultCameraForComponents(), nullptr);
  game.camera = nullptr;
}

TEST_F(VorlikGameAnswers, EmptyFactorySlotsMakeNothing) {
  EXPECT_EQ(game.GetTitleScreenMenu(true), nullptr);
  EXPECT_EQ(game.GetOptionsMenu(), nullptr);
  EXPECT_EQ(game.GetAudioMenu(), nullptr);
  EXPECT_EQ(game.GetGameOptionsMenu(), nullptr);
  EXPECT_EQ(game.GetSplashCinematic(), nullptr);
  EXPECT_EQ(game.GetPreTitleSubroutine(), nullptr);
}

// Lists one sub-menu of its own; the list is only asked of a whole object.
class GameOptionsMenu : public NDefaultOptionsMenu {
 public:
  void AssembleSubMenuData(NUtilVector<NSubMenuDatum>& out) override {
    out.push(NSubMenuDatum{H("Cheats"), H("Menus"), H("OptionsMenu"), H("Cheats")});
  }
};

// The buttons' quads need a renderer; the recording one will do.
class VorlikGameMenus : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    previous = NCore::Instance;
    NCore::Instance = &game;
  }
  void TearDown() override {
    VorlikGameFactories::NewOptionsMenu = nullptr;
    VorlikGameFactories::NewTitleScreenMenu = nullptr;
    NCore::Instance = previous;
    RecordedRenderer::TearDown();
  }
  QuietGame game;
  NCore* previous = nullptr;
};

TEST_F(VorlikGameMenus, TheOptionsMenuIsSetUpOnceWholeSoItsOwnSubMenusShow) {
  VorlikGameFactories::NewOptionsMenu = []() -> NDefaultOptionsMenu* { return new GameOptionsMenu(); };
  NGameMenu* menu = game.GetOptionsMenu();
  ASSERT_NE(dynamic_cast<GameOptionsMenu*>(menu), nullptr);
  ASSERT_EQ(menu->Buttons.size(), 2u);
  EXPECT_EQ(menu->Buttons[0]->Name, H("Cheats"));
  EXPECT_EQ(menu->Buttons[1]->Name, H("Back"));
  delete menu;

  static bool flagSeen = false;
  VorlikGameFactories::NewTitleScreenMenu = [](bool flag) -> NGameMenu* {
    flagSeen = flag;
    return nullptr;
  };
  game.GetTitleScreenMenu(true);
  EXPECT_TRUE(flagSeen);
}

}  // namespace
