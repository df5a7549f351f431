// Releasing the game's assets: the player and the entities before the
// sprite quad and the cameras, everything none after, and a second run or a
// run with nothing made doing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/entity/NWander.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NMenuMgr.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::Alive;

// Notes, as each entity list is cleared, what is still there.
class WatchedGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  void ClearDynamicEntities(bool deferred) override {
    // Noted before the base class clears anything, so the entry shows what was alive on arrival.
    // "dynamic camera" means the player was already gone and the camera was not.
    steps.push_back(std::string("dynamic") + (Alive(player) ? " player" : "") +
                    (GetDefaultCameraForComponents() ? " camera" : ""));
    VorlikGame::ClearDynamicEntities(deferred);
  }
  void ClearPersistentEntities(bool deferred) override {
    // A "dynamic" in this entry would mean the dynamic entities had outlived their own clearing.
    steps.push_back(std::string("persistent") + (Alive(dynamic) ? " dynamic" : "") +
                    (GetDefaultCameraForComponents() ? " camera" : ""));
    VorlikGame::ClearPersistentEntities(deferred);
  }
  std::vector<std::string> steps;
  // Handles rather than pointers, because they are asked about after the entities may have been
  // deleted.
  NHandle player;
  NHandle dynamic;
};

class VorlikGameAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = NCore::Instance;
    NCore::Instance = &game;
  }
  // Runs before the fixture's members are destroyed, so the core slot is not left pointing at a
  // dead game.
  void TearDown() override { NCore::Instance = previous; }

  // Used after a real release and after one with nothing made, since both must leave the game in
  // the same empty state.
  void ExpectNothingHeld() {
    EXPECT_EQ(game.PlayerEntity, nullptr);
    EXPECT_TRUE(game.GetPlayerHandle().IsNull());
    EXPECT_EQ(game.GetDefaultCameraForComponents(), nullptr);
    EXPECT_EQ(game.DefaultGameCamera, nullptr);
    EXPECT_EQ(game.SecondGameCamera, nullptr);
    for (const auto& wander : game.Wanderers) EXPECT_EQ(wander, nullptr);
    EXPECT_EQ(game.GetSpriteRenderableTemplate(), nullptr);
    EXPECT_EQ(game.GetSpriteRenderableMaterial(), nullptr);
    EXPECT_EQ(game.GetDefaultMenuFont(), nullptr);
    EXPECT_EQ(game.GetDefaultInGameFont(), nullptr);
    EXPECT_EQ(game.NTSCLUTTexture, nullptr);
  }

  WatchedGame game;
  NCore* previous = nullptr;
};

TEST_F(VorlikGameAssets, ThePlayerGoesFirstThenTheEntitiesThenTheCamerasAndASecondRunChangesNothing) {
  game.CreateAssets();
  ASSERT_NE(game.GetDefaultCameraForComponents(), nullptr);
  game.PlayerEntity = new NEntity;
  // Taken while the entity exists. After the release the pointer dangles, and only the handle can
  // tell that the player is gone.
  game.player = game.PlayerEntity->GetHandle();
  EXPECT_EQ(game.GetPlayerHandle(), game.player);
  NEntity* dynamic = new NEntity;
  game.dynamic = dynamic->GetHandle();
  // From here on the game owns the entity, as it does the persistent one below: the test deletes
  // neither and expects DeleteAssets to do so.
  game.AddDynamicEntity(dynamic);
  NEntity* persistent = new NEntity;
  const NHandle persistentHandle = persistent->GetHandle();
  game.SetPersistentEntity(NHashedString("Watched Backdrop"), persistent);

  game.DeleteAssets();
  // The player is gone before the dynamic entities, and every entity before
  // the cameras (and the sprite quad the entities' sprites share).
  EXPECT_EQ(game.steps, (std::vector<std::string>{"dynamic camera", "persistent camera"}));
  EXPECT_FALSE(Alive(game.player));
  EXPECT_FALSE(Alive(game.dynamic));
  EXPECT_FALSE(Alive(persistentHandle));
  ExpectNothingHeld();

  game.steps.clear();
  game.DeleteAssets();
  // Both lists are still cleared on a second run, but the missing suffixes show that neither the
  // entities nor the camera were left.
  EXPECT_EQ(game.steps, (std::vector<std::string>{"dynamic", "persistent"}));
  ExpectNothingHeld();
}

TEST_F(VorlikGameAssets, ReleasingWhenNothingWasMadeDoesNothingAndStartsNoSubsystem) {
  // Whatever is there beforehand, null or not, must be unchanged afterwards: release may not
  // create a manager just to tell it to let go of something.
  NRenderer* renderer = NRenderer::Instance;
  NMenuMgr* menus = NMenuMgr::Instance;
  game.DeleteAssets();
  game.DeleteAssets();
  EXPECT_EQ(NRenderer::Instance, renderer);
  EXPECT_EQ(NMenuMgr::Instance, menus);
  ExpectNothingHeld();
}

// On the recording renderer, started or not.
class VorlikGameDialogBackdrop : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    previous = NCore::Instance;
    NCore::Instance = &game;
    // Made up front so that the test can look for the quad in this group by name.
    r->CreateRenderGroup(kGroup);
  }
  void TearDown() override {
    // Assets go while the game is still in the core slot and the renderer still exists. The base
    // class's TearDown therefore comes last.
    game.DeleteAssets();
    NCore::Instance = previous;
    RecordedRenderer::TearDown();
  }
  // Looks the entity up afresh each time and gives null when there is none, so no stale pointer is
  // carried between the steps.
  NDialogBackdrop* Backdrop() {
    return Cast<NDialogBackdrop>(game.GetPersistentEntity(NHashedString("Dialog Backdrop")));
  }

  const NHashedString kGroup{"HUD Backdrop Group"};
  WatchedGame game;
  NCore* previous = nullptr;
};

TEST_F(VorlikGameDialogBackdrop, TheRunningGameKeepsOneDialogBackdropDrawnWithTheHUDBackdropsUntilRelease) {
  // Nothing to draw it with before the renderer runs.
  game.CreateAssets();
  EXPECT_EQ(Backdrop(), nullptr);
  game.DeleteAssets();
  // Setting the flag is enough for the game to treat the recording renderer as running.
  r->initialised = true;

  game.CreateAssets();
  NDialogBackdrop* backdrop = Backdrop();
  ASSERT_NE(backdrop, nullptr);
  // Kept for the check after release, when the backdrop pointer may no longer be followed.
  const NHandle handle = backdrop->GetHandle();
  NRenderableComponent* component = backdrop->GetComponent<NRenderableComponent>();
  ASSERT_NE(component, nullptr);
  NRenderableInterface* quad = component->GetRenderableByName(gEmptyStr);
  ASSERT_NE(dynamic_cast<DialogBackdropQuad*>(quad), nullptr);
  // find gives a position, so 0 already counts as found and a negative number means absent.
  EXPECT_GE(r->GetRenderGroup(kGroup)->renderables.find(quad), 0);

  // Made once: a second start-up keeps the same one.
  game.CreateAssets();
  EXPECT_EQ(Backdrop(), backdrop);

  game.DeleteAssets();
  EXPECT_EQ(Backdrop(), nullptr);
  EXPECT_FALSE(Alive(handle));
  // The quad pointer serves only as a search key here. A hit would mean the group still lists a
  // quad whose entity has been released.
  EXPECT_LT(r->GetRenderGroup(kGroup)->renderables.find(quad), 0);
}

}  // namespace
