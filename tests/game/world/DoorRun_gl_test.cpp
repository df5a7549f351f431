// A door of the sample map used by the real player, on a real GL context:
// the player stands in the sample doorway, finds it, uses it, and the door's
// deferred "teleport" starts the door transition. The picture drawn through
// the fade pass is read back at 0.325 s and 1.225 s (both half faded: two
// rows of the palette darker), the annex is compiled once in the dark, and
// the player stands at the annex's doorway, shown again, when it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "game/actors/ActorComponents.h"
#include "game/crt/FrameMaterials.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/PlayerComponents.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/world/DoorComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/crt/CRTGLStage.h"

using namespace crt_gl;

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// The game's own steps, with every room compile written down.
class CountingSteps : public WorldCommitSteps {
 public:
  CountingSteps() { SetInstance(this); }
  ~CountingSteps() override { SetInstance(nullptr); }
  void CompileRoom(POINT room, bool deferSpawns) override {
    WorldComponent* location = VorlikGame::Running() ? VorlikGame::Running()->GetWorldComponent() : nullptr;
    compiles.push_back(std::string(location ? location->CurrentLoc.Map.getString() : "?") + " " +
                       std::to_string(room.x) + "," + std::to_string(room.y) + (deferSpawns ? " deferred" : ""));
    WorldCommitSteps::CompileRoom(room, deferSpawns);
  }
  std::vector<std::string> compiles;
};

NVec3 PositionOf(NEntity* entity) { return entity->GetComponent<NSpatialComponent>()->Game_Curr.Position; }

TEST(DoorRun, AFrobbedDoorFadesAndLoadsTheTargetRoomOnce) {
  Stage s(kFrameW, kFrameH);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kDrawToWindow);
  NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
  NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
  NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
  NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
  NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
  NEngineServices::InstallAll();
  ActorComponents::Register();
  PlayerComponents::Register();
  WorldEntity::RegisterClasses();
  WorldComponents::Register();
  WorldSmallComponents::Register();
  CountingSteps steps;

  VorlikGame& game = s.game.game;
  game.PreSelectZeroContent();
  game.CreateWorldAssets();
  WorldComponent* location = game.GetWorldComponent();
  ASSERT_NE(location, nullptr);
  game.SelectCampaign(game.CampaignFile);
  ASSERT_TRUE(game.LoadMap(NString("Sample")));
  location->CurrentLoc.Campaign = location->NextLoc.Campaign = H(game.CampaignFile.text);
  location->CurrentLoc.Map = location->NextLoc.Map = H("Sample");
  game.PrimaryRoomLoad(NString("Sample"), POINT(1, 0), H("SampleDoor"), 256);
  NEntity* player = game.PlayerEntity;
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(location->CurrentLoc.Room, POINT(1, 0));
  EXPECT_NEAR(PositionOf(player).x, 200.0f, 0.5f) << "placed at the sample doorway";

  // What the player does in a step with Enter pressed.
  PlayerWorldInterface* world = PlayerWorldInterface::Instance;
  ASSERT_NE(world, nullptr);
  world->UpdateDoor(player);
  ASSERT_TRUE(world->FrobDoor(player));
  NLogicCore::RunDeferredActions();
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  const NHashedString kDoor("Door Transition");
  ASSERT_TRUE(subroutines->IsSubroutineRunning(kDoor));
  EXPECT_FALSE(player->GetComponent<NRenderableComponent>()->visibility) << "hidden while it runs";
  steps.compiles.clear();

  // A lit palette colour fills the frame the fade pass reads.
  NSubPalMgr* palette = NSubPalMgr::GetInstance();
  const NColor8 lit = palette->byteColors[3 * NSubPalMgr::kColumns + 1];
  s.Flat("Clean Frame", lit);
  FadeMaterial fade;
  s.Quad(&fade, "Test Group");
  const NColor8 halfFaded = palette->GetShiftedColor(lit, 2);
  ASSERT_FALSE(halfFaded.r == lit.r && halfFaded.g == lit.g && halfFaded.b == lit.b);

  struct Step {
    float dt;
    bool shot;
    size_t compiles;
  };
  // To 0.325 (shot), 0.65, 0.775 (the load), 1.225 (shot), then past the end.
  const Step kSteps[] = {{0.325f, true, 0}, {0.325f, false, 0}, {0.125f, false, 1}, {0.45f, true, 1}};
  float t = 0.0f;
  for (const Step& step : kSteps) {
    t += step.dt;
    SCOPED_TRACE(t);
    subroutines->Update(t, step.dt, 2);
    EXPECT_EQ(steps.compiles.size(), step.compiles);
    if (!step.shot) continue;
    EXPECT_EQ(palette->GetFadeShift(), 2);
    s.Draw();
    s.Screenshot(t < 1.0f ? "door_fade_out" : "door_fade_in");
    ExpectRGB(At(s.ctx, kFrameW / 2, kFrameH / 2), halfFaded.r, halfFaded.g, halfFaded.b, 1);
  }
  subroutines->Update(t + 0.4f, 0.4f, 2);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(kDoor));
  EXPECT_EQ(steps.compiles, std::vector<std::string>{"Annex 0,0 deferred"});
  EXPECT_EQ(location->CurrentLoc.Map, H("Annex"));
  EXPECT_EQ(palette->GetFadeShift(), 0);
  s.Draw();
  ExpectRGB(At(s.ctx, kFrameW / 2, kFrameH / 2), lit.r, lit.g, lit.b, 5);
  ASSERT_EQ(game.PlayerEntity, player) << "the annex is a side-view map too";
  EXPECT_NEAR(PositionOf(player).x, 40.0f, 0.5f) << "at the annex doorway";
  EXPECT_TRUE(player->GetComponent<NRenderableComponent>()->visibility);

  game.DeleteAssets();
  WorldSmallComponents::Withdraw();
  WorldComponents::Withdraw();
  WorldEntity::WithdrawClasses();
  PlayerComponents::Withdraw();
  ActorComponents::Withdraw();
  NLogicServices::Release();
}

}  // namespace
