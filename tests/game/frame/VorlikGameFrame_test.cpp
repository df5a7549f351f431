// The game's own per-frame work with the engine's pieces stood in for: the
// game step (deferred actions, the world, quick save and load), the engine
// frame (demo watermark and idle prompt, the music's level under a menu) and
// the life-cycle events between frames (ending the game, visibility).
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/logic/NLogicCore.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NMesh.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::Alive;
using frame_test::H;

// A synthesizer that only notes the volumes it is given.
class FakeSynth : public NAudioInterface {
 public:
  // Every call is kept, not just the last value, so a test can also tell that the volume was not
  // set again needlessly.
  void SetVolume(float volume) override { volumes.push_back(volume); }
  std::vector<float> volumes;
};

// The game with saving, the world's step, pausing and the visibility of the
// dynamic entities watched.
class FrameGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  bool GamePaused() override { return paused; }
  // The call is noted before the real step runs, so the list keeps the order in which the game
  // called. std::to_string gives six decimals, which is why a step of 0.025 reads "world
  // 0.025000".
  void UpdateWorld(float stepSeconds) override {
    calls.push_back("world " + std::to_string(stepSeconds));
    VorlikGame::UpdateWorld(stepSeconds);
  }
  // Saving and loading are replaced outright and do not reach the base class, so no save file is
  // touched by these tests.
  void DoQuickSave() override { calls.push_back("save"); }
  void DoQuickLoad() override { calls.push_back("load"); }
  // Unlike the save and load above, this one passes on to the base class, so the visibility really
  // changes as well as being noted.
  void ToggleDynamicEntityVisibility(bool visible) override {
    calls.push_back(visible ? "dynamic shown" : "dynamic hidden");
    VorlikGame::ToggleDynamicEntityVisibility(visible);
  }
  bool paused = false;
  std::vector<std::string> calls;
};

// A menu whose backdrop opacity the test sets.
class BackdropMenu : public NGameMenu {
 public:
  // Read through the pointer at each call, so a test can change the opacity while the menu is
  // open. The pointer must be set before the menu goes on the stack.
  void OverrideBackdropOpacity(float& value) override { value = *opacity; }
  const float* opacity = nullptr;
};

// The demo's idle prompt as its maker was asked for it.
struct PromptRequest {
  bool noResume;
  float countdown;
};
std::vector<PromptRequest> gPrompts;
// The requests are kept outside the fixture because a free function has no test object to write
// to; SetUp empties them.
NGameMenu* NewPrompt(bool noResume, float countdown) {
  gPrompts.push_back({noResume, countdown});
  return new NGameMenu;
}

class VorlikGameFrame : public RecordedRenderer {
 protected:
  // The test's game becomes the engine's current core, with the old one kept for TearDown. The
  // deferred actions are static, so entries left by an earlier test would otherwise run in this
  // one's first step.
  void SetUp() override {
    RecordedRenderer::SetUp();
    previous = NCore::Instance;
    NCore::Instance = &game;
    gPrompts.clear();
    NLogicCore::DeferredActions.clear();
  }
  // The assets are deleted while the game is still the current core, and the old core is put back
  // before the base class tears down. The static prompt maker, deferred actions and quit flag are
  // reset here because they outlive the fixture.
  void TearDown() override {
    game.DeleteAssets();
    game.SynthSound = nullptr;
    VorlikGameFactories::NewDemoIdleMenu = nullptr;
    // Instance is tested directly because a test may never have made the manager.
    if (NMenuMgr::Instance) NMenuMgr::Instance->PrepareForShutdown();
    NMenuMgr::DestroyInstance();
    NInputHandler::DestroyInstance();
    NControlConfig::DestroyInstance();
    NConfigFile::DestroyInstance();
    NLogicCore::DeferredActions.clear();
    NCore::WantsToQuit = false;
    NCore::Instance = previous;
    RecordedRenderer::TearDown();
  }

  // The quick-save controls of "GameUtil", made once.
  NNamedControl* Control(const char* name) {
    NControlConfig* controls = NControlConfig::GetInstance();
    // Group and control are made on the first request and found again later, so a test can call
    // this once for each field it sets.
    if (!controls->GetGroup(H("GameUtil"))) controls->RegisterGroup(H("GameUtil"), false, true, false, false);
    if (!controls->GetNamedControl(H("GameUtil"), H(name))) controls->RegisterControl(H("GameUtil"), H(name), false);
    return controls->GetNamedControl(H("GameUtil"), H(name));
  }
  // Access hands back a reference, so the assignment writes the variable itself.
  void SetDemoMode(bool on) { NConfigFile::GetInstance()->Access(gNullStr, H("DemoMode")) = on; }
  // One poll: this frame's keys become current, the last frame's previous.
  void Keys(bool control, bool r) {
    NInputHandler* input = NInputHandler::GetInstance();
    // The copy must come before the new keys are written. A press is a key that is down now and
    // was up in the previous state; in the other order both states would agree and no press would
    // ever be seen.
    input->previousState = input->currentState;
    input->currentState.keys[SDL_SCANCODE_LCTRL] = control;
    input->currentState.keys[SDL_SCANCODE_R] = r;
  }
  // The menu manager's queue as letters: C a close-all, O an open.
  std::string Queue() {
    std::string out;
    if (!NMenuMgr::Instance) return out;
    for (const NMenuMgr::APIMessage& m : NMenuMgr::Instance->Queue)
      out += m.Type == NMenuMgr::APIMsg_CloseAll ? "C" : m.Type == NMenuMgr::APIMsg_Open ? "O" : "?";
    return out;
  }

  FrameGame game;
  NCore* previous = nullptr;
};

TEST_F(VorlikGameFrame, AStepRunsDeferredActionsAndTheWorldThenQuickSaveBeforeLoadOnDownEdgesUnlessPaused) {
  struct Press {
    float value, previous;
  };
  struct Case {
    const char* name;
    bool paused;
    float step;
    Press save, load;
    std::vector<std::string> calls;
  };
  // A press is a value of at least 0.5 after one below it: 0.49 to 0.5 counts, 0 to 0.49 does not,
  // and 1 to 1 is only a held key. When both controls are pressed the save comes first, so the
  // load finds the state of this very step.
  const Case kCases[] = {
      {"save pressed", false, 0.025f, {1, 0}, {0, 0}, {"world 0.025000", "save"}},
      {"load pressed", false, 0.025f, {0, 0}, {1, 0}, {"world 0.025000", "load"}},
      {"both in one step: save first", false, 0.025f, {1, 0}, {1, 0}, {"world 0.025000", "save", "load"}},
      {"both held: no new press", false, 0.025f, {1, 1}, {1, 1}, {"world 0.025000"}},
      {"both released", false, 0.025f, {0, 1}, {0, 1}, {"world 0.025000"}},
      {"reaching the threshold exactly", false, 0.025f, {0.5f, 0.49f}, {0, 0}, {"world 0.025000", "save"}},
      {"below the threshold", false, 0.025f, {0.49f, 0}, {0.49f, 0}, {"world 0.025000"}},
      {"paused: the world gets 0, the presses are ignored", true, 0.0f, {1, 0}, {1, 0}, {"world 0.000000"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    game.calls.clear();
    game.paused = c.paused;
    // The paused row sets both the flag and a step of 0, so its "world 0.000000" does not tell
    // which of the two the game went by. What the row does show is that the world is still called.
    game.gameStepSize = c.step;
    Control("QuickSave")->value = c.save.value;
    Control("QuickSave")->previousValue = c.save.previous;
    Control("QuickLoad")->value = c.load.value;
    Control("QuickLoad")->previousValue = c.load.previous;
    // The name belongs to no action and both handles are null. It is there only to leave an entry
    // in the list, which the step has to empty.
    NLogicCore::DeferAction(NString("nosuchaction"), NHandle(), NHandle());

    game.update_game();
    EXPECT_EQ(game.calls, c.calls);
    EXPECT_TRUE(NLogicCore::DeferredActions.empty()) << "the deferred actions did not run";
  }
}

TEST_F(VorlikGameFrame, AStepWithoutControlsStillRunsTheWorld) {
  game.gameStepSize = 0.5f;
  game.update_game();
  EXPECT_EQ(game.calls, (std::vector<std::string>{"world 0.500000"}));
  // The step has to look for its controls without creating the control config, so Instance is
  // still null afterwards.
  EXPECT_EQ(NControlConfig::Instance, nullptr);
}

TEST_F(VorlikGameFrame, LeftControlAndANewPressOfROpenTheIdlePromptInDemoModeOnly) {
  struct KeyState {
    bool control, r;
  };
  struct Case {
    const char* name;
    bool demo;
    std::vector<KeyState> frames;
    size_t prompts;
    const char* queue;  // the menu manager's requests after the frames
  };
  // Only R's own edge counts. In the second row R goes down in frame one without control; when
  // control joins in frame two, R was already down, so nothing opens. In the queue the close-all
  // stands before the open, so it cannot close the new prompt.
  const Case kCases[] = {
      {"control held, R pressed", true, {{true, false}, {true, true}}, 1, "CO"},
      {"R pressed first, control after", true, {{false, true}, {true, true}, {true, true}}, 0, ""},
      {"R held opens once", true, {{true, true}, {true, true}, {true, true}}, 1, "CO"},
      {"each press of R opens a fresh one", true, {{true, true}, {true, false}, {true, true}}, 2, "COCO"},
      {"R alone", true, {{false, true}, {false, false}}, 0, ""},
      {"demo mode off", false, {{true, false}, {true, true}}, 0, ""},
  };
  VorlikGameFactories::NewDemoIdleMenu = &NewPrompt;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetDemoMode(c.demo);
    gPrompts.clear();
    for (const KeyState& k : c.frames) {
      // The keys are polled before the frame runs, one poll to a frame. A second poll in between
      // would make a new press look like a held key.
      Keys(k.control, k.r);
      game.update_engine();
    }
    EXPECT_EQ(gPrompts.size(), c.prompts);
    for (const PromptRequest& p : gPrompts) {
      EXPECT_TRUE(p.noResume);
      EXPECT_FLOAT_EQ(p.countdown, 5.99f);
    }
    EXPECT_EQ(Queue(), c.queue);
    // The queue is not worked off by these frames, so it is emptied by hand or the next row would
    // see this row's letters.
    if (NMenuMgr::Instance) NMenuMgr::Instance->PrepareForShutdown();
    // Two polls are needed: the first moves the old keys into the previous state, the second
    // replaces them there too. The next row then starts with both states released.
    Keys(false, false);
    Keys(false, false);
  }
}

TEST_F(VorlikGameFrame, WithoutAPromptMakerTheKeysOnlyCloseTheMenus) {
  SetDemoMode(true);
  Keys(true, false);
  game.update_engine();
  Keys(true, true);
  game.update_engine();
  // The close-all is queued even though there is no maker to ask, and no open follows it: the
  // player would be left with closed menus and no prompt.
  EXPECT_EQ(Queue(), "C");
}

TEST_F(VorlikGameFrame, TheWatermarkSitsTopRightInsideTheSafeInsetAtAScaleThatFollowsTheScreenHeight) {
  // Every character 8 texture pixels wide, so the text is 8 x 11 x scale wide.
  auto font = std::make_unique<NFont>();
  const char* text = VorlikGame::DemoHashtag;
  ASSERT_EQ(text[0], '@');
  for (const char* p = text; *p; ++p) {
    NFontMapping glyph;
    glyph.B = 8;
    // The cast by way of unsigned char keeps the code within 0 to 255. Where char is signed, a
    // byte above 127 would otherwise widen to a large 16-bit key. The glyph comes first, its key
    // second.
    font->glyphMap.insert(glyph, static_cast<unsigned short>(static_cast<unsigned char>(*p)));
  }
  // The font is about to be moved into the game, so a plain pointer is kept to read its queue; it
  // stays good as long as the game holds the font.
  NFont* watermark = font.get();
  game.DemoFont = std::move(font);

  // The inset: 4% of the screen's width from the right, of its height from
  // the top, in whole pixels rounded up.
  struct Case {
    int width, height;
    float scale;
    float right, top;
  };
  // The scale is 0.55 at a height of 720 and grows with it: 1080 / 720 x 0.55 = 0.825. For the
  // insets, 4% of 1920 is 76.8, rounded up to 77, and 4% of 1080 is 43.2, rounded up to 44.
  const Case kCases[] = {{1280, 720, 0.55f, 52, 29},
                         {1920, 1080, 0.825f, 77, 44},
                         {640, 480, 480.0f / 720.0f * 0.55f, 26, 20}};
  const float characters = float(std::strlen(text));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.height);
    game.screenWidth = c.width;
    game.screenHeight = c.height;
    // Nothing draws the queued text here, so the string of the previous row would still be
    // waiting.
    watermark->queue.clear();

    SetDemoMode(false);
    game.update_engine();
    EXPECT_TRUE(watermark->queue.empty());

    SetDemoMode(true);
    game.update_engine();
    ASSERT_EQ(watermark->queue.size(), 1u);
    const NFont::QueuedString& q = watermark->queue[0];
    EXPECT_EQ(std::string(q.text, size_t(q.length)), text);
    EXPECT_FLOAT_EQ(q.scaleX, c.scale);
    EXPECT_FLOAT_EQ(q.scaleY, c.scale);
    // At 1280 x 720 the eleven characters take 8 x 11 x 0.55 = 48.4 pixels, which puts the left
    // edge at 1280 - 48.4 - 52 = 1179.6. The fraction needs a tolerance; the top is a whole number
    // and is compared exactly.
    EXPECT_NEAR(q.x, float(c.width) - 8.0f * characters * c.scale - c.right, 1e-3f);
    EXPECT_EQ(q.y, c.top);
    EXPECT_EQ(q.wrapWidth, 0.0f);
    EXPECT_EQ(q.boxHeight, 0.0f);
    EXPECT_EQ(q.lineSpacing, 1.0f);
    // The top and bottom colours are the same, so the text has no gradient. An alpha of 96 out of
    // 255 leaves it about 38% opaque.
    for (const NColor8& colour : {q.colour, q.bottomColour}) {
      EXPECT_EQ(colour.r, 255);
      EXPECT_EQ(colour.g, 255);
      EXPECT_EQ(colour.b, 255);
      EXPECT_EQ(colour.a, 96);
    }
  }
}

TEST_F(VorlikGameFrame, TheMusicIsLoweredUnderAMenuBackdropAndSetOnlyWhenItChanges) {
  FakeSynth synth;
  game.SynthSound = &synth;
  float opacity = 0.0f;
  auto* menu = new BackdropMenu;
  menu->opacity = &opacity;
  // The menu is put on the stack directly, because a queued open would not be worked off in this
  // test.
  NMenuMgr::GetInstance()->Stack.push(menu);
  // At this step 30 frames are half a second, 6 frames a tenth and 12 frames a fifth.
  game.engineDelta = 1.0f / 60.0f;

  // The first frame sets it at once; a constant backdrop sets nothing more.
  for (int frame = 0; frame < 30; ++frame) game.update_engine();
  EXPECT_EQ(synth.volumes, (std::vector<float>{1.0f}));

  // A fully opaque backdrop is heard within a tenth of a second.
  opacity = 1.0f;
  for (int frame = 0; frame < 6; ++frame) game.update_engine();
  // Exactly one more call is expected, so the level goes from 1 to 0.35 in one move and not
  // through values in between.
  ASSERT_EQ(synth.volumes.size(), 2u);
  EXPECT_FLOAT_EQ(synth.volumes[1], 0.35f);

  // Without the synthesizer the step only keeps its time.
  game.SynthSound = nullptr;
  opacity = 0.0f;
  // The backdrop is clear again, so a change of volume would be due within these frames. With no
  // synthesizer set, the game must get through them without calling one.
  for (int frame = 0; frame < 12; ++frame) game.update_engine();
  EXPECT_EQ(synth.volumes.size(), 2u);
}

TEST_F(VorlikGameFrame, EndingTheGameDestroysThePlayerOnlyWhenAskedAndAlwaysClearsTheDynamicEntities) {
  for (bool destroyPlayer : {false, true}) {
    SCOPED_TRACE(destroyPlayer);
    NEntity* player = new NEntity;
    // Handles are kept because the entities may be destroyed: a handle can still be asked whether
    // its entity lives, a pointer to a destroyed entity may not be used.
    const NHandle playerHandle = player->GetHandle();
    game.PlayerEntity = player;
    NEntity* dynamic = new NEntity;
    const NHandle dynamicHandle = dynamic->GetHandle();
    game.AddDynamicEntity(dynamic);

    game.EndGame(destroyPlayer);
    EXPECT_FALSE(Alive(dynamicHandle));
    EXPECT_EQ(Alive(playerHandle), !destroyPlayer);
    EXPECT_EQ(game.GetPlayerHandle(), destroyPlayer ? NHandle() : playerHandle);
    // Where the player was spared, the test destroys it itself; in the other row it is already
    // gone and must not be destroyed twice. The pointer is then cleared so that neither the next
    // row nor TearDown meets a dead entity.
    if (!destroyPlayer) NEntityFactory::DestroyEntity(player);
    game.PlayerEntity = nullptr;
  }
}

TEST_F(VorlikGameFrame, VisibilityReachesThePlayersSpriteAndTheDynamicEntitiesWhateverExists) {
  // At this point the game has no player, so the call must pass over the missing sprite and still
  // reach the dynamic entities.
  game.ToggleGameAssetVisibility(false);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"dynamic hidden"}));

  NEntity* player = new NEntity;
  NMesh* sprite = new NMesh;
  player->AddComponent<NRenderableComponent>()->AddRenderable(sprite, gEmptyStr);
  game.PlayerEntity = player;
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible);
    game.calls.clear();
    game.ToggleGameAssetVisibility(visible);
    // The mesh is read directly, which shows that the change went through the player's component
    // down to the renderable itself.
    EXPECT_EQ(sprite->visible, visible);
    EXPECT_EQ(game.calls, (std::vector<std::string>{visible ? "dynamic shown" : "dynamic hidden"}));
  }
}

}  // namespace
