// The shipped campaign's rooms through the picture chain of every mode a
// player can choose, each frame drawn twice from the same game state: once
// through the pictures the game chooses for the mode and once with every
// stage before the game frame at the screen's size (the world, the camera
// effects and the bloom's upsample in screen-sized pictures, each read by
// the next stage where it lies). The game frame, the faded frame and the
// window must match to the pixel: the caves' first room with the player's
// and the Skulker's drop shadows, and the grotto's loft, its busiest room.
// The tube's face reads the terms it keeps in its frames alike to working
// them out in place, and they are drawn again exactly when what they are
// drawn from changes. The player standing at a sign, the hermit or a chest
// is drawn over it.
// The game runs from its own start-up in this process, so this is an
// executable of its own.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "game/crt/CRTParams.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/frame/VorlikGame.h"
#include "game/player/PlayerBase.h"
#include "game/world/WorldComponent.h"
#include "tests/game/RunGame.h"
#include "tests/game/crt/ChainStage.h"
#include "tests/support/TargetPixels.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

class RoomGame : public game_test::DataBuildGame {
 public:
  void preinit() override {
    DataBuildGame::preinit();
    game_test::UsePlainWindow(kWidth, kHeight);
    // The window's picture stays in the back buffer after the frame, shown
    // when the next one starts.
    NConfigFile::GetInstance()->Access(NHashedString("Video"), NHashedString("DelayPresentation")) = true;
  }
};

// A mode a player can choose, and the picture the world is drawn into then.
struct Mode {
  const char* name;
  bool sim, highPerf;
  float bloom;
  int32_t fxaa;
  bool cameraEffects;
  float fade;
  bool shake;
  const char* scene;
};

const char* const kFrame = "Scene Frame";
const char* const kScreen = "__TROV_PreHUD_Pass_Texture";
const char* const kInFrame = "Clean Frame";

const Mode kModes[] = {
    {"CRT picture, its default bloom", true, false, 0.25f, 0, false, 1.0f, false, kFrame},
    {"CRT picture, bloom 0", true, false, 0.0f, 0, false, 1.0f, false, kFrame},
    {"CRT picture, bloom 4", true, false, 4.0f, 0, false, 1.0f, false, kFrame},
    {"CRT picture, the camera shaking", true, false, 0.25f, 0, false, 1.0f, true, kFrame},
    {"CRT picture, fading", true, false, 0.25f, 0, false, 0.4f, false, kFrame},
    {"CRT picture, camera effects", true, false, 0.25f, 0, true, 1.0f, false, kScreen},
    {"CRT picture, anti-aliasing", true, false, 0.25f, 2, false, 1.0f, false, kScreen},
    {"CRT picture, anti-aliasing and camera effects", true, false, 0.25f, 4, true, 1.0f, false, kScreen},
    {"flat picture", false, false, 0.25f, 0, false, 1.0f, false, kInFrame},
    {"flat picture, the camera shaking", false, false, 0.25f, 0, false, 1.0f, true, kInFrame},
    {"flat picture, fading", false, false, 0.25f, 0, false, 0.4f, false, kFrame},
    {"flat picture, anti-aliasing", false, false, 0.25f, 1, false, 1.0f, false, kScreen},
    {"HighPerfMode", true, true, 0.25f, 0, false, 1.0f, false, kInFrame},
};

struct Pictures {
  std::vector<uint8_t> frame, faded, window;
};

class RoomPictures : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    NEngineServices::InstallAll();
    game = new RoomGame();
    NCore::Instance = game;
    static const std::string start = QuickStart("Sample", 0, 0);
    game->commandLineText = start.c_str();
    game->preinit();
    if (!NStartup::Succeeded) return;
    game->init();
    game->postinit();
    started = true;
    // The stages' screen-sized pictures, as the data declares the others.
    screenUpsample = std::make_unique<NRenderTarget>(NHashedString(kScreenUpsample), kWidth, kHeight,
                                                     NTextureFormat_RGBA, false, false);
  }

  static void TearDownTestSuite() {
    screenUpsample.reset();
    if (!game) return;
    if (started) {
      game->QuitGame();
      game->deinit();
    }
    delete game;
    game = nullptr;
    NCore::Instance = nullptr;
  }

  static std::string QuickStart(const char* map, int x, int y) {
    return std::string("QuickStart \"ZT_Vorlik Sidra.xdd\" ") + map + " " + std::to_string(x) + " " +
           std::to_string(y);
  }

  static void Frames(int n) {
    for (int i = 0; i < n && game->isRunning(); ++i) game->runFrame();
  }

  // Play stands in the room: the map is loaded and the player has come to
  // rest inside its 208 rows.
  static bool InRoom(const char* map, int x, int y) {
    WorldComponent* world = game->GetWorldComponent();
    if (!world || world->CurrentLoc.Map != NHashedString(map) || world->CurrentLoc.Room != POINT(x, y))
      return false;
    NEntity* player = game->PlayerEntity;
    NSpatialComponent* spatial = player ? player->GetComponent<NSpatialComponent>() : nullptr;
    if (!spatial) return false;
    const float before = spatial->Game_Curr.Position.y;
    Frames(10);
    const float after = spatial->Game_Curr.Position.y;
    return before == after && after >= 0.0f && after <= 208.0f;
  }

  // Into the room the way the "QuickStart" switch goes there, then play
  // until the player stands.
  static bool GoTo(const char* map, int x, int y) {
    std::vector<std::string> words = {"QuickStart", "ZT_Vorlik Sidra.xdd", map, std::to_string(x),
                                      std::to_string(y)};
    NUtilVector<char*> args;
    for (std::string& w : words) args.push(w.data());
    game->runCommandLine(args, true);
    for (int tries = 0; tries < 60; ++tries) {
      if (InRoom(map, x, y)) return true;
      Frames(5);
    }
    return false;
  }

  // An empty section is the file's top level.
  static void Set(const char* section, const char* key, const char* value) {
    NConfigFile::GetInstance()->SetVariableValue(*section ? NHashedString(section) : gNullStr,
                                                 NHashedString(key), value);
  }

  // The mode's settings through their change callbacks, as the console and
  // the menus set them; the anti-aliasing level through the video options'
  // new pre-HUD material.
  static void Choose(const Mode& m) {
    Set("", "HighPerfMode", m.highPerf ? "true" : "false");
    Set("CRT", "Sim", m.sim ? "true" : "false");
    Set("CRT", "Bloom", std::to_string(m.bloom).c_str());
    Set("CRT", "ForceCameraEffects", m.cameraEffects ? "true" : "false");
    NConfigFile::GetInstance()->Access(NHashedString("Video"), NHashedString("FXAA")) = m.fxaa;
    if (NVideoServices::SetPreHUDPassMaterial)
      NVideoServices::SetPreHUDPassMaterial(game->GetNewPreHUDPassMaterial());
    game->screenFade = m.fade;
    NCameraComponent::ShakeState& shake = NCameraComponent::Shake;
    shake.intensity = m.shake ? 2.0f : 0.0f;
    // About half a game pixel past whole ones each way, where a game pixel's
    // middle and the screen pixels that stand for it fall on either side of
    // an edge.
    shake.offset = NVec3(0.725f, 0.74f, 0.0f);
  }

  static ScreenMaterial* Screen() {
    return game->ScreenMesh ? dynamic_cast<ScreenMaterial*>(game->ScreenMesh->GetMaterial()) : nullptr;
  }

  static NRenderPassInterface* TermsPass() {
    return NRenderer::Instance->GetRenderPass<NRenderPassInterface>(crt::N().tubeTermsPass);
  }

  // One frame of the game's state as it stands, from a black composite
  // history and the same film grain, through the pictures the game chooses
  // or through screen-sized ones; the tube's face reading its terms frames
  // as the game chooses, or working every term out in place.
  static Pictures Draw(bool screenSized, bool faceInPlace) {
    game->ChooseScenePicture();
    if (screenSized) {
      const crt::Names& n = crt::N();
      game->UseChainPictures(n.preHUDTexture, n.cameraEffectsBuffer, NHashedString(kScreenUpsample));
    }
    if (faceInPlace && Screen()) Screen()->ReadsTubeTerms = false;
    for (const char* history : {"Composite Frame 1", "Composite Frame 2"}) target_pixels::ClearTarget(history);
    game->CompFrameToggle = false;
    game->SwapCompositeFrames();
    std::srand(117);
    game->render();
    Pictures p;
    int w = 0, h = 0;
    p.frame = target_pixels::ReadTarget("Clean Frame", w, h);
    p.faded = target_pixels::ReadTarget("Fade Frame", w, h);
    p.window.resize(size_t(kWidth) * kHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.window.data());
    return p;
  }

  // The tube's face reading its terms frames against the face working them
  // out in place: the same formulas, but the mask tile's coordinate is
  // rounded apart by the shader compiler at a few hundred of the window's
  // pixels, where the tile's filtering moves a step of 255 or two. A terms
  // frame read at the wrong pixel or left from other inputs moves whole
  // rows and corners.
  static void ExpectTheFaceWorkedOutInPlaceAlike(const std::vector<uint8_t>& terms,
                                                 const std::vector<uint8_t>& inPlace) {
    ASSERT_EQ(terms.size(), inPlace.size());
    int largest = 0;
    const int differing = target_pixels::DifferingPixels(terms, inPlace, largest);
    EXPECT_LE(differing, kWidth * kHeight / 400) << "largest difference " << largest;
    EXPECT_LE(largest, 2) << differing << " pixels differ";
  }

  // Every mode's frame through its chosen pictures against the screen-sized
  // ones.
  static void ExpectEveryModeMatchesTheScreenSizedChain() {
    for (const Mode& m : kModes) {
      SCOPED_TRACE(m.name);
      Choose(m);
      // A mode may move the camera (the camera effects' field of view): the
      // frame after, the tube has drawn its terms again.
      Draw(false, false);
      const Pictures chosen = Draw(false, false);
      EXPECT_STREQ(crt::ScenePicture().getString(), m.scene);
      ASSERT_NE(Screen(), nullptr);
      const bool tube = m.sim && !m.highPerf;
      EXPECT_EQ(Screen()->ReadsTubeTerms, tube);
      const Pictures reference = Draw(true, false);
      ASSERT_FALSE(chosen.frame.empty());
      struct Compared {
        const char* what;
        const std::vector<uint8_t>& a;
        const std::vector<uint8_t>& b;
      };
      for (const Compared& c : {Compared{"game frame", chosen.frame, reference.frame},
                                Compared{"faded frame", chosen.faded, reference.faded},
                                Compared{"window", chosen.window, reference.window}}) {
        ASSERT_EQ(c.a.size(), c.b.size()) << c.what;
        int largest = 0;
        EXPECT_EQ(target_pixels::DifferingPixels(c.a, c.b, largest), 0)
            << c.what << ", largest difference " << largest;
      }
      if (tube) ExpectTheFaceWorkedOutInPlaceAlike(chosen.window, Draw(false, true).window);
    }
    Choose(kModes[0]);
  }

  static constexpr const char* kScreenUpsample = "Screen-Sized Upsampled Buffer";
  static inline RoomGame* game = nullptr;
  static inline bool started = false;
  static inline std::unique_ptr<NRenderTarget> screenUpsample;
};

#define REQUIRE_GAME()                                                      \
  if (!started) GTEST_SKIP() << "the game did not start (needs a display)"; \
  ASSERT_TRUE(game->isRunning())

// The player's and the Skulker's shadows lie in the compared frames: each
// alone changes the game frame when it is left out.
TEST_F(RoomPictures, TheCavesFirstRoomWithItsShadowsIsTheSameThroughEveryModesPictures) {
  REQUIRE_GAME();
  ASSERT_TRUE(GoTo("Sample", 0, 0));
  Choose(kModes[0]);
  const Pictures whole = Draw(false, false);
  NRenderGroup* shadows = NRenderer::Instance->GetRenderGroup(NHashedString("World Shadows Group"));
  ASSERT_NE(shadows, nullptr);
  int showing = 0;
  for (NRenderableInterface* shadow : shadows->renderables) {
    const bool visible = shadow->visible;
    shadow->visible = false;
    int largest = 0;
    showing += target_pixels::DifferingPixels(whole.frame, Draw(false, false).frame, largest) > 0;
    shadow->visible = visible;
  }
  EXPECT_GE(showing, 2);
  ExpectEveryModeMatchesTheScreenSizedChain();
}

// A change of what the terms are drawn from shows at once, the face
// working the terms out itself; once it holds still for a frame the terms
// are drawn, and the face reading them gives the same picture. A frame with
// nothing changed draws none, nor does a change of what the face weighs
// them by; while the camera moves every frame, none is drawn.
TEST_F(RoomPictures, TheTubesTermsAreDrawnOnceWhatTheyShowHoldsStill) {
  REQUIRE_GAME();
  ASSERT_TRUE(GoTo("Sample", 0, 0));
  Choose(kModes[0]);
  ASSERT_NE(TermsPass(), nullptr);
  struct Change {
    const char* what;
    const char *section, *key, *value;  // a setting, or
    void (*make)();                     // something else
    bool redraws, shows;
  };
  const Change changes[] = {
      {"the barrel", "CRT", "Barrel", "0.31", nullptr, true, true},
      {"the overscan", "CRT", "Overscan", "1.1", nullptr, true, true},
      {"the pixels' aspect", "CRT", "PixelAspectRatio", "1.0", nullptr, true, true},
      {"the lamp", "Lighting", "LightPosX", "0.7", nullptr, true, true},
      {"the highlight", "Lighting", "SpecularPower", "12", nullptr, true, true},
      {"the scanlines' gap", "CRT", "ScanBright", "0.2", nullptr, false, true},
      {"the camera", nullptr, nullptr, nullptr,
       [] {
         NCamera* c = NEntityGameHooks::Get().GetCamera();
         ASSERT_NE(c, nullptr);
         c->move(NVec3(0.03f, -0.02f, 0.05f));
         c->update();
       },
       true, true},
      {"the frame made again", nullptr, nullptr, nullptr,
       [] {
         NTexture* frame = NTexMgr::GetInstance()->get(crt::N().tubeTermsLightFrame);
         ASSERT_TRUE(frame && frame->renderTarget);
         // As a reset remakes every target.
         NRenderTarget* target = frame->renderTarget;
         target->free(true);
         target->initTarget(gNullStr, true);
       },
       true, false},
  };
  NConfigFile* config = NConfigFile::GetInstance();
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // Settled: the change before shown, then its terms drawn.
    Draw(false, false);
    Draw(false, false);
    const Pictures before = Draw(false, false);
    EXPECT_FALSE(TermsPass()->visible) << "nothing changed, yet the terms were drawn";
    std::string old;
    if (c.section) {
      old = std::to_string(config->GetVariableValue_Float(NHashedString(c.section), NHashedString(c.key)));
      Set(c.section, c.key, c.value);
    } else {
      c.make();
    }
    const Pictures moved = Draw(false, false);
    EXPECT_FALSE(TermsPass()->visible);
    EXPECT_EQ(Screen()->ReadsTubeTerms, !c.redraws);
    const Pictures after = Draw(false, false);
    EXPECT_EQ(TermsPass()->visible, c.redraws);
    EXPECT_TRUE(Screen()->ReadsTubeTerms);
    int largest = 0;
    EXPECT_EQ(target_pixels::DifferingPixels(before.window, after.window, largest) > 0, c.shows);
    ExpectTheFaceWorkedOutInPlaceAlike(after.window, moved.window);
    EXPECT_EQ(target_pixels::DifferingPixels(after.window, Draw(false, false).window, largest), 0);
    EXPECT_FALSE(TermsPass()->visible);
    EXPECT_TRUE(Screen()->ReadsTubeTerms);
    if (c.section) Set(c.section, c.key, old.c_str());
  }
  // The camera moving every frame.
  for (int frame = 0; frame < 3; ++frame) {
    NCamera* c = NEntityGameHooks::Get().GetCamera();
    c->move(NVec3(0.0f, 0.01f, 0.0f));
    c->update();
    Draw(false, false);
    EXPECT_FALSE(TermsPass()->visible);
    EXPECT_FALSE(Screen()->ReadsTubeTerms);
  }
}

TEST_F(RoomPictures, TheGrottosLoftIsTheSameThroughEveryModesPictures) {
  REQUIRE_GAME();
  ASSERT_TRUE(GoTo("Grotto", 1, 0));
  ExpectEveryModeMatchesTheScreenSizedChain();
}

// Where a sprite falls in the frame's drawing: the place, in the order the
// passes draw them, of the first visible group that holds it; -1 when none
// does.
int DrawnAt(NRenderableInterface* sprite) {
  const std::vector<chain_test::Drawn> frame = chain_test::Frame(NRenderer::Instance);
  for (size_t i = 0; i < frame.size(); ++i) {
    NRenderGroup* group = NRenderer::Instance->GetRenderGroup(NHashedString(frame[i].group.c_str()));
    if (group && group->renderables.find(sprite) >= 0) return int(i);
  }
  return -1;
}

// The player standing at a prop of the room is drawn over it: whole groups
// apart, the prop's first, so the order holds wherever the renderer keeps
// the two sprites; and where both are drawn, the scene shows the player's
// pixels.
TEST_F(RoomPictures, ThePlayerStandingAtARoomsPropIsDrawnOverIt) {
  REQUIRE_GAME();
  struct Case {
    const char* prop;
    const char* map;
    int x, y;
    unsigned guid;
  };
  const Case kCases[] = {
      {"the caves' sign", "Sample", 0, 0, 0x126},
      {"the grotto's hermit", "Grotto", 0, 1, 0x104},
      {"the loft's chest", "Grotto", 1, 0, 0x115},
  };
  Choose(kModes[0]);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.prop);
    ASSERT_TRUE(GoTo(c.map, c.x, c.y));
    NEntity* prop = nullptr;
    for (auto& entry : NEntityFactory::AllEntities)
      if (entry.key && NGUIDComponent::GetGUIDOf(entry.key) == c.guid) prop = entry.key;
    ASSERT_NE(prop, nullptr) << "not in its room";
    auto* player = dynamic_cast<PlayerBase*>(game->PlayerEntity);
    ASSERT_NE(player, nullptr);
    // On the floor at the prop's place, drawn where it stands.
    NSpatialComponent* body = player->GetComponent<NSpatialComponent>();
    const NVec3 at = prop->GetComponent<NSpatialComponent>()->Game_Curr.Position;
    body->Game_Curr.Position = NVec3(at.x, at.y, body->Game_Curr.Position.z);
    body->Game_Curr.Velocity = NVec3();
    body->Init();
    player->TryGround(4.0f, 40.0f);
    body->Init();

    NSprite* propSprite = prop->GetComponent<NSpriteComponent>()->GetSprite();
    NSprite* playerSprite = player->GetComponent<NSpriteComponent>()->GetSprite();
    ASSERT_NE(propSprite, nullptr);
    ASSERT_NE(playerSprite, nullptr);
    const int propAt = DrawnAt(propSprite), playerAt = DrawnAt(playerSprite);
    ASSERT_GE(propAt, 0) << "the prop is not drawn";
    EXPECT_LT(propAt, playerAt) << "not drawn in groups apart, the prop's first";

    // The scene with both, without the prop, without the player, without
    // either.
    auto scene = [&](bool withProp, bool withPlayer) {
      propSprite->visible = withProp;
      playerSprite->visible = withPlayer;
      Draw(false, false);
      int w = 0, h = 0;
      std::vector<uint8_t> texels = target_pixels::ReadTarget(kFrame, w, h);
      propSprite->visible = playerSprite->visible = true;
      return texels;
    };
    const std::vector<uint8_t> both = scene(true, true), playerOnly = scene(false, true),
                               propOnly = scene(true, false), neither = scene(false, false);
    ASSERT_FALSE(both.empty());
    int overlap = 0, propShows = 0;
    for (size_t i = 0; i < both.size() / 4; ++i) {
      const bool playerDraws = std::memcmp(&playerOnly[i * 4], &neither[i * 4], 3) != 0;
      const bool propDraws = std::memcmp(&propOnly[i * 4], &neither[i * 4], 3) != 0;
      if (!playerDraws || !propDraws) continue;
      ++overlap;
      if (std::memcmp(&both[i * 4], &playerOnly[i * 4], 3) != 0) ++propShows;
    }
    EXPECT_GE(overlap, 20) << "the two hardly overlap";
    EXPECT_EQ(propShows, 0) << "of " << overlap << " pixels both draw, the prop shows at these";
  }
}

}  // namespace
