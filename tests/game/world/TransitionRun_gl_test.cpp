// The real player moving through the data build's maps on a real GL
// context, with the game's own cameras, world entities and subroutines.
//
// A door: the player stands in the sample doorway, finds it, uses it, and
// the door's "teleport" clears the room (the door with it) and starts the
// door transition. The picture
// drawn through the fade pass is read back at 0.325 s and 1.225 s (both half
// faded: two rows of the palette darker), the annex is compiled once in the
// dark, and the player stands at the annex's doorway, shown again, when it
// ends. A door into the room the player is in compiles it again.
//
// An open edge: walking out of the annex's first room to the right scrolls
// into the second, both game cameras moving exactly one room in phase 2,
// the player carried over the edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "game/actors/ActorComponents.h"
#include "game/crt/FrameMaterials.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/PlayerComponents.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/player/PlayerBase.h"
#include "game/world/DoorComponent.h"
#include "game/world/DoorTransition.h"
#include "game/world/RoomTransition.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"
#include "game/crt/VorResolutionSensitive.h"
#include "tests/game/GameChains.h"
#include "tests/game/crt/CRTGLStage.h"
#include "tests/game/world/CampaignRunStage.h"

using namespace crt_gl;

namespace {

using namespace campaign_run;

class TransitionRun : public CampaignRun {};

TEST_F(TransitionRun, AFrobbedDoorFadesAndLoadsTheTargetRoomOnce) {
  NEntity* player = Enter("Sample", POINT(1, 0), "SampleDoor");
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(location->CurrentLoc.Room, POINT(1, 0));
  EXPECT_NEAR(PositionOf(player).x, 200.0f, 0.5f) << "placed at the sample doorway";

  // What the player does in a step with Enter pressed.
  PlayerWorldInterface* world = PlayerWorldInterface::Instance;
  ASSERT_NE(world, nullptr);
  world->UpdateDoor(player);
  EXPECT_FALSE(world->FrobDoor(player)) << "the door went with the room it was in";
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


  // A door into the room the player is in: the room is compiled again.
  steps.compiles.clear();
  subroutines->RunSubroutine(new DoorTransition(H("Annex"), POINT(0, 0), H("AnnexDoor")), kDoor, 0);
  subroutines->FinishSubroutine(kDoor);
  EXPECT_EQ(steps.compiles, std::vector<std::string>{"Annex 0,0 deferred"});
}

TEST_F(TransitionRun, WalkingThroughAnOpenEdgeScrollsIntoTheNextRoom) {
  NEntity* player = Enter("Annex", POINT(0, 0), "AnnexDoor");
  ASSERT_NE(player, nullptr);
  PlayerBase* walker = Cast<PlayerBase>(player);
  ASSERT_NE(walker, nullptr);
  NCamera* main = game.DefaultGameCamera.get();
  NCamera* outgoing = game.SecondGameCamera.get();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(outgoing, nullptr);

  // One step that took the player from just inside the right edge to just
  // past it, on the floor.
  NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
  const float y = PositionOf(player).y;
  spatial->Game_Curr.Position = NVec3(254.0f, y, 0.0f);
  spatial->Init();
  spatial->Game_Prev.Position = NVec3(254.0f, y, 0.0f);
  spatial->Game_Curr.Position = NVec3(258.0f, y, 0.0f);
  steps.compiles.clear();
  walker->CheckTransitionRooms();

  EXPECT_EQ(steps.compiles, std::vector<std::string>{"Annex 1,0 deferred"});
  EXPECT_EQ(location->CurrentLoc.Room, POINT(1, 0));
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  const NHashedString kRoom("Room Transition");
  auto* scroll = static_cast<Transition*>(subroutines->GetSubroutine(kRoom));
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(PlayerBase::IsTransitioning());
  EXPECT_NEAR(scroll->Duration - scroll->Phase1, 0.512f, 1e-5f) << "one room across at the default speed";

  // The game steps leave it alone; the render updates run it.
  subroutines->Update(0.0f, 0.1f, 2);
  EXPECT_EQ(scroll->Elapsed, 0.0f);
  subroutines->Update(0.0f, scroll->Phase1, 4);
  const NVec3 mainFrom = main->position, outgoingFrom = outgoing->position;
  const float x0 = PositionOf(player).x;
  subroutines->Update(0.0f, 0.256f, 4);
  EXPECT_NEAR(main->position.x - mainFrom.x, 128.0f, 1e-3f);
  subroutines->Update(0.0f, 0.3f, 4);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(kRoom));
  EXPECT_FALSE(PlayerBase::IsTransitioning());
  EXPECT_NEAR(main->position.x - mainFrom.x, 256.0f, 1e-3f);
  EXPECT_NEAR(outgoing->position.x - outgoingFrom.x, 256.0f, 1e-3f);
  EXPECT_NEAR(main->position.y, mainFrom.y, 1e-3f);

  // Carried over the edge by the box's half width and the skin.
  NCollisionComponent* collision = player->GetComponent<NCollisionComponent>();
  NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(PositionOf(player).x - x0, box->Extents.x + NCollisionSpace::GetSkin(), 1e-3f);
  EXPECT_TRUE(game.PendingEntityInstances.empty()) << "the rest of the room is built at the end";
}

}  // namespace
