// The game's cameras and filmic presentation: the filmic scalar from the
// menus, the sequences and the settings; the field of view it blends and the
// engine camera's distance for it; the wander's turns and zoom; the switch of
// the camera-effects pass; and the set-up of the three cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"
#include "engine/entity/NWander.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "game/crt/FilmicCamera.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/game/crt/RecordedGameTest.h"
#include "tests/support/TestCore.h"

namespace {

using crt_test::H;

// A menu whose opacities the test decides; negative leaves the manager's.
class StageMenu : public NGameMenu {
 public:
  bool IsTitleScreenMenu() override { return title; }
  void OverrideMenuOpacity(float& o) override {
    if (opacity >= 0.0f) o = opacity;
  }
  void OverrideBackdropOpacity(float& o) override {
    if (backdrop >= 0.0f) o = backdrop;
  }
  float HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame() override { return openingFrame; }
  bool title = false;
  float opacity = -1.0f;
  float backdrop = -1.0f;
  float openingFrame = 1.0f;
};

// A running "Game Over Card" that puts its own value in place.
class FakeGameOverCard : public NSubroutine, public FilmicScalarOverride {
 public:
  explicit FakeGameOverCard(float v) : value(v) {}
  void OverrideFilmicScalar(float& scalar) override { scalar = value; }
  float value;
};

// The wander of a generator held at one vector: every control point the same.
void Hold(NWander& wander, NVec2 vector) {
  for (NVec2& p : wander.Points) p = vector;
}

class Filmic : public crt_test::RecordedGameTest {
 protected:
  void TearDown() override {
    game().DeleteCameraAssets();
    NMenuMgr::DestroyInstance();
    NSubroutineMgr::DestroyInstance();
    scoped.reset();
    NTickableManager::DestroyInstance();
    NTexMgr::DestroyInstance();
    RecordedGameTest::TearDown();
  }
  NMenuMgr* Menus() { return NMenuMgr::GetInstance(); }
  StageMenu* Push(float opacity = -1.0f, float backdrop = -1.0f) {
    StageMenu* menu = new StageMenu;
    menu->opacity = opacity;
    menu->backdrop = backdrop;
    Menus()->Stack.push(menu);
    return menu;
  }
  void Run(NSubroutine* s, const char* name) { NSubroutineMgr::GetInstance()->RunSubroutine(s, H(name), 0); }
  // The engine camera as the engine makes it, for the game to set up.
  NCamera* GiveEngineCamera() {
    engineCamera = std::make_unique<NCamera>(0.2617994f, 1.3333334f, 0.01f, 1000.0f);
    game().camera = engineCamera.get();
    return engineCamera.get();
  }

  trov_test::ScopedCore core{"FilmicTest", false};
  crt_test::PictureSettings settings;
  std::unique_ptr<NCamera> engineCamera;
};

}  // namespace

TEST_F(Filmic, TheFilmicScalarFollowsTheMenusTheSequencesAndTheSettings) {
  struct Case {
    const char* name;
    bool sim = true, highPerf = false, force = false, devMode = false;
    float effects = 1.0f;
    int menus = 0;            // on the stack, the last on top
    float opacity = -1.0f;    // the top menu's, negative: the manager's 1
    float backdrop = -1.0f;   // the top menu's, negative: the manager's
    bool title = false;       // a single title-screen menu
    float openingFrame = -1;  // a menu open queued, with its first frame's value
    bool closingAll = false;
    const char* sequence = nullptr;
    float expected;
  };
  const Case kCases[] = {
      {.name = "CRT off, even forced", .sim = false, .force = true, .menus = 1, .expected = 0.0f},
      {.name = "high-performance mode", .highPerf = true, .menus = 1, .expected = 0.0f},
      {.name = "nothing shown", .expected = 0.0f},
      {.name = "nothing shown, forced", .force = true, .expected = 1.0f},
      {.name = "forced takes the strength as it is",
       .force = true,
       .effects = 0.0f,
       .menus = 1,
       .expected = 0.0f},
      {.name = "one menu", .menus = 1, .expected = 1.0f},
      {.name = "one menu, effects 0", .effects = 0.0f, .menus = 1, .expected = 0.0001f},
      {.name = "one menu half faded",
       .effects = 0.8f,
       .menus = 1,
       .opacity = 0.5f,
       .backdrop = 0.2f,
       .expected = 0.4f},
      {.name = "two menus: the backdrop alone",
       .effects = 0.5f,
       .menus = 2,
       .opacity = 0.9f,
       .backdrop = 0.3f,
       .expected = 0.15f},
      {.name = "two menus in developer mode",
       .devMode = true,
       .menus = 2,
       .opacity = 0.5f,
       .backdrop = 0.3f,
       .expected = 0.5f},
      {.name = "three menus in developer mode",
       .devMode = true,
       .menus = 3,
       .opacity = 0.5f,
       .backdrop = 0.3f,
       .expected = 1.0f},
      {.name = "three menus", .menus = 3, .opacity = 0.5f, .backdrop = 0.3f, .expected = 0.3f},
      {.name = "the title screen alone",
       .menus = 1,
       .opacity = 0.4f,
       .backdrop = 0.2f,
       .title = true,
       .expected = 1.0f},
      {.name = "first frame of a menu opening", .openingFrame = 0.25f, .expected = 0.25f},
      {.name = "closing all from two menus",
       .menus = 2,
       .opacity = 0.6f,
       .backdrop = 0.1f,
       .closingAll = true,
       .expected = 0.6f},
      {.name = "logo splash", .sequence = "Intro Splash Cinematic", .expected = 1.0f},
      {.name = "test build splash",
       .effects = 0.5f,
       .sequence = "Intro Splash Cinematic (PUBLIC_TEST_BUILD)",
       .expected = 0.5f},
      {.name = "intro", .sequence = "Vorlik Intro Sequence", .expected = 1.0f},
      {.name = "attract mode", .effects = 0.7f, .sequence = "The Attract Mode", .expected = 0.7f},
      {.name = "another sequence", .sequence = "Level Title Card", .expected = 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    settings.Set("CRT", "Sim", c.sim);
    settings.Set(nullptr, "HighPerfMode", c.highPerf);
    settings.Set("CRT", "ForceCameraEffects", c.force);
    settings.Set(nullptr, "DevMode", c.devMode);
    settings.Set("CRT", "CameraEffects", c.effects);
    for (int i = 0; i < c.menus; ++i)
      Push(i + 1 == c.menus ? c.opacity : -1.0f, i + 1 == c.menus ? c.backdrop : -1.0f);
    if (c.title) static_cast<StageMenu*>(Menus()->TopMenu())->title = true;
    if (c.openingFrame >= 0.0f) {
      StageMenu* opening = new StageMenu;
      opening->openingFrame = c.openingFrame;
      Menus()->Queue.push({NMenuMgr::APIMsg_Open, opening});
    }
    if (c.closingAll) Menus()->Queue.push({NMenuMgr::APIMsg_CloseAll, nullptr});
    if (c.sequence) Run(new NSubroutine, c.sequence);

    EXPECT_NEAR(game().GetModifiedFilmicScalar(), c.expected, 1e-6f);

    NMenuMgr::DestroyInstance();
    NSubroutineMgr::DestroyInstance();
  }
}

TEST_F(Filmic, TheGameOverCardHasTheLastWordButTheForceFlag) {
  Run(new FakeGameOverCard(0.7f), "Game Over Card");
  EXPECT_FLOAT_EQ(game().GetModifiedFilmicScalar(), 0.7f);
  // Without the CRT it is never asked.
  settings.Set("CRT", "Sim", false);
  EXPECT_EQ(game().GetModifiedFilmicScalar(), 0.0f);
  settings.Set("CRT", "Sim", true);
  settings.Set("CRT", "ForceCameraEffects", true);
  settings.Set("CRT", "CameraEffects", 0.2f);
  EXPECT_FLOAT_EQ(game().GetModifiedFilmicScalar(), 0.2f);
  // A card that is only a subroutine leaves the scalar alone.
  NSubroutineMgr::DestroyInstance();
  settings.Set("CRT", "ForceCameraEffects", false);
  Run(new NSubroutine, "Game Over Card");
  EXPECT_EQ(game().GetModifiedFilmicScalar(), 0.0f);
}

TEST_F(Filmic, TheFieldOfViewBlendsInTheTangentOfTheHalfAngle) {
  struct Case {
    float fov, filmic, effects;
    bool force;
    float expected;
  };
  const Case kCases[] = {
      {15, 24, 1, false, 15.0f},
      {15, 24, 1, true, 24.0f},
      {15, 24, 0.5f, true, 19.530396f},
      {60, 24, 1, false, 60.0f},
      {15, 60, 1, true, 60.0f},
      // Typed at the console past the slider: held to 0.05..179.
      {0, 24, 1, false, 0.05f},
      {-30, 24, 1, false, 0.05f},
      {400, 24, 1, false, 179.0f},
      {15, 0, 1, true, 0.05f},
      {std::nanf(""), 24, 1, false, 0.05f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "FOV " << c.fov << ", filmic " << c.filmic << ", strength "
                                    << (c.force ? c.effects : 0.0f));
    settings.Set(nullptr, "FOV", c.fov);
    settings.Set("CRT", "FilmicFOV", c.filmic);
    settings.Set("CRT", "CameraEffects", c.effects);
    settings.Set("CRT", "ForceCameraEffects", c.force);
    EXPECT_NEAR(game().GetEffectiveCameraFOV(), c.expected, 1e-4f);
  }
}

TEST_F(Filmic, TheEngineCameraStandsWhereItsViewSpansTheScreenModel) {
  game().OnSetFOV();  // no camera: nothing to place
  NCamera* camera = GiveEngineCamera();
  struct Case {
    float fov, x, nearClip, farClip;
  };
  const Case kCases[] = {
      {15, -7.595754f, 1, 17.595754f},
      {60, -1.7320508f, 1, 11.732051f},
      // Close enough that the near plane must come in to 0.99 of the distance.
      {170, -0.0874887f, 0.0866138f, 10.087489f},
      // Typed 0: the slider's 0.05, not a camera at infinity.
      {0, -2291.831f, 1, 2301.831f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "FOV " << c.fov);
    settings.Set(nullptr, "FOV", c.fov);
    game().OnSetFOV();
    EXPECT_NEAR(camera->position.x, c.x, std::fabs(c.x) * 1e-5f);
    EXPECT_EQ(camera->position.y, 0.0f);
    EXPECT_EQ(camera->position.z, 0.0f);
    EXPECT_NEAR(camera->nearClip, c.nearClip, 1e-5f);
    EXPECT_NEAR(camera->farClip, c.farClip, c.farClip * 1e-6f);
    EXPECT_TRUE(std::isfinite(camera->getViewProjMatrix().m[0]));
  }
}

TEST_F(Filmic, CreatingTheCameraAssetsSetsUpAllThreeCameras) {
  NCamera* engine = GiveEngineCamera();
  game().CreateCameraAssets();
  // The engine camera: looking along +x at the tube from 15 degrees' distance.
  EXPECT_FALSE(engine->useWorldUp);
  EXPECT_EQ(engine->forward.x, 1.0f);
  EXPECT_EQ(engine->up.z, 1.0f);
  EXPECT_FLOAT_EQ(engine->targetAspectRatio, 1.3333330f);
  EXPECT_NEAR(engine->position.x, -7.595754f, 1e-5f);
  EXPECT_NEAR(engine->farClip, 17.595754f, 1e-5f);
  EXPECT_EQ(engine->nearClip, 1.0f);

  ASSERT_NE(game().DefaultGameCamera, nullptr);
  ASSERT_NE(game().SecondGameCamera, nullptr);
  EXPECT_EQ(game().GetDefaultCameraForComponents(), game().DefaultGameCamera.get());
  for (VorResSensCamera* camera : {game().DefaultGameCamera.get(), game().SecondGameCamera.get()}) {
    EXPECT_TRUE(camera->orthographic);
    EXPECT_TRUE(camera->quantized);
    EXPECT_FALSE(camera->useWorldUp);
    EXPECT_EQ(camera->fovOrHeight, 208.0f);
    EXPECT_FLOAT_EQ(camera->aspectRatio, 256.0f / 208.0f);
    EXPECT_EQ(camera->up.y, -1.0f);
    EXPECT_EQ(camera->forward.z, 1.0f);
    EXPECT_EQ(camera->nearClip, 1.0f);
    EXPECT_EQ(camera->farClip, 33.0f);
    // A room of 256 x 208 game pixels, y growing downwards.
    const NOrthoBounds view = camera->GetOrthoBounds();
    EXPECT_FLOAT_EQ(view.minX, 0.0f);
    EXPECT_FLOAT_EQ(view.maxX, 256.0f);
    EXPECT_FLOAT_EQ(view.minY, 0.0f);
    EXPECT_FLOAT_EQ(view.maxY, 208.0f);
    camera->setPos(NVec3(900, 300, 5));
  }
  game().ResetGameCameras();
  for (VorResSensCamera* camera : {game().DefaultGameCamera.get(), game().SecondGameCamera.get()}) {
    EXPECT_EQ(camera->position.x, 128.0f);
    EXPECT_EQ(camera->position.y, 104.0f);
    EXPECT_EQ(camera->position.z, -17.0f);
  }
  for (const auto& wander : game().Wanderers) EXPECT_NE(wander, nullptr);

  game().DeleteCameraAssets();
  EXPECT_EQ(game().DefaultGameCamera, nullptr);
  EXPECT_EQ(game().GetDefaultCameraForComponents(), nullptr);
  game().ResetGameCameras();  // none left: nothing to move
}

TEST_F(Filmic, TheWanderTurnsZoomsAndRollsByItsVectorsAndNeverAddsUp) {
  NCamera* camera = GiveEngineCamera();
  game().CreateCameraAssets();
  settings.Set("CRT", "ForceCameraEffects", true);
  // Generator 1 turns (x) and tilts (y), generator 2 rolls (x), generator 3
  // zooms (x); each is scaled by (length x strength) ^ power. At strength 1
  // the effective field of view is 24 degrees, k = tan 12 / tan 7.5.
  struct Case {
    const char* name;
    int generator;
    NVec2 vector;
    float strength;
    float yaw, pitch, roll, fov;
  };
  const Case kCases[] = {
      {"turn", 0, {1, 0}, 1.0f, 0.0025360937f, 0, 0, 24.0f},
      {"tilt", 0, {0, 1}, 1.0f, 0, 0.0025360937f, 0, 24.0f},
      {"half strength", 0, {1, 0}, 0.5f, 0.00051336125f, 0, 0, 19.530396f},
      {"a short vector keeps its direction", 0, {0.5f, 0}, 1.0f, 0.0025360937f / 4, 0, 0, 24.0f},
      {"roll, not scaled by the field of view", 1, {1, 0}, 1.0f, 0, 0, 0.0039269908f, 24.0f},
      {"the roll generator's y does nothing", 1, {0, 1}, 1.0f, 0, 0, 0, 24.0f},
      {"zoom", 2, {1, 0}, 1.0f, 0, 0, 0, 24.072816f},
      {"all still", 0, {0, 0}, 1.0f, 0, 0, 0, 24.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    settings.Set("CRT", "CameraEffects", c.strength);
    for (int i = 0; i < 3; ++i) Hold(*game().Wanderers[i], i == c.generator ? c.vector : NVec2(0, 0));
    for (int call = 0; call < 2; ++call) {
      SCOPED_TRACE(testing::Message() << "call " << call);
      game().UpdateWandering(false);
      EXPECT_NEAR(std::asin(std::fabs(camera->forward.y)), c.yaw, 2e-6f);
      EXPECT_NEAR(std::asin(std::fabs(camera->forward.z)), c.pitch, 2e-6f);
      EXPECT_NEAR(std::asin(std::fabs(camera->up.y)), c.roll, 2e-6f);
      EXPECT_NEAR(camera->fovOrHeight * kRadiansToDegrees, c.fov, 1e-3f);
      // Placed for the effective field of view, not the zoomed one.
      EXPECT_NEAR(camera->position.x,
                  -1.0f / std::tan(game().GetEffectiveCameraFOV() * 0.5f * kDegreesToRadians), 1e-4f);
    }
  }
  for (const auto& wander : game().Wanderers) EXPECT_FLOAT_EQ(wander->Speed, 0.75f);
}

TEST_F(Filmic, WithoutStrengthOrForceTheCameraOnlyReturnsToRest) {
  NCamera* camera = GiveEngineCamera();
  game().UpdateWandering(true);  // no generators yet: the rest pose only
  EXPECT_EQ(camera->forward.x, 1.0f);
  game().CreateCameraAssets();
  for (int i = 0; i < 3; ++i) Hold(*game().Wanderers[i], NVec2(1, 1));
  camera->setForward(NVec3(0, 1, 0));
  camera->setFOV(40.0f);
  game().UpdateWandering(false);
  EXPECT_EQ(camera->forward.x, 1.0f);
  EXPECT_EQ(camera->forward.y, 0.0f);
  EXPECT_NEAR(camera->fovOrHeight * kRadiansToDegrees, 40.0f, 1e-4f);
  // Forced with the CRT off (a menu opening or closing): every magnitude is
  // 0, so the camera takes the configured field of view at rest.
  settings.Set("CRT", "Sim", false);
  game().UpdateWandering(true);
  EXPECT_EQ(camera->forward.x, 1.0f);
  EXPECT_EQ(camera->up.z, 1.0f);
  EXPECT_NEAR(camera->fovOrHeight * kRadiansToDegrees, 15.0f, 1e-4f);
  // Still generators with a power typed below the slider's range: still
  // the rest pose and the effective field of view, nothing infinite.
  settings.Set("CRT", "Sim", true);
  settings.Set("CRT", "ForceCameraEffects", true);
  settings.Set("CRT", "ShakyCamPower", -1.0f);
  for (int i = 0; i < 3; ++i) Hold(*game().Wanderers[i], NVec2(0, 0));
  game().UpdateWandering(false);
  EXPECT_EQ(camera->forward.x, 1.0f);
  EXPECT_EQ(camera->up.z, 1.0f);
  EXPECT_NEAR(camera->fovOrHeight * kRadiansToDegrees, 24.0f, 1e-4f);
  settings.Set("CRT", "ShakyCamPower", 2.0f);
  for (int i = 0; i < 3; ++i) Hold(*game().Wanderers[i], NVec2(1, 1));
  // No shake settings: the rest pose whatever the vectors.
  settings.Set("CRT", "Sim", true);
  settings.Set("CRT", "ForceCameraEffects", true);
  for (const char* key : {"ShakyCam", "ShakyCamRoll", "ShakyCamFOV"}) settings.Set("CRT", key, 0.0f);
  game().UpdateWandering(false);
  EXPECT_EQ(camera->forward.x, 1.0f);
  EXPECT_EQ(camera->up.z, 1.0f);
  EXPECT_NEAR(camera->fovOrHeight * kRadiansToDegrees, 24.0f, 1e-4f);
}

TEST_F(Filmic, TheCameraEffectsPassShowsWhileTheScalarIsAboveZeroAndMenusSwitchIt) {
  NCamera* camera = GiveEngineCamera();
  VorlikGame::ConfigCallback_CameraEffects();  // no pass: nothing to switch
  NRenderPass_Subpasses* pass = r->CreateRenderPass<NRenderPass_Subpasses>(H("Camera Effects Pass"));
  VorlikGame::ConfigCallback_CameraEffects();
  EXPECT_FALSE(pass->visible);
  settings.Set("CRT", "ForceCameraEffects", true);
  VorlikGame::ConfigCallback_CameraEffects();
  EXPECT_TRUE(pass->visible);
  settings.Set("CRT", "ForceCameraEffects", false);

  // The game's listeners react on the very frame a menu is asked for, and
  // again once the manager has run its messages.
  Menus();
  game().CreateCameraAssets();
  for (int i = 0; i < 3; ++i) Hold(*game().Wanderers[i], NVec2(1, 0));
  Menus()->OpenMenu(new StageMenu, MenuNav_Forward);
  EXPECT_TRUE(pass->visible);
  EXPECT_GT(std::fabs(camera->forward.y), 0.0f);  // the forced wander ran
  Menus()->CloseAll(MenuNav_Back);
  Menus()->RunMessages();
  EXPECT_FALSE(pass->visible);
  EXPECT_EQ(camera->forward.y, 0.0f);

  // Once the assets are gone the listeners are too.
  game().DeleteCameraAssets();
  pass->visible = true;
  Menus()->OpenMenu(new StageMenu, MenuNav_Forward);
  Menus()->CloseAll(MenuNav_Back);
  Menus()->RunMessages();
  EXPECT_TRUE(pass->visible);
}
