// The scrolling room transition and the door transition's fade, against a
// stand-in game: two cameras, a player with or without a box, the 2D
// camera's and the player's answers given by the test, and a record of
// loads, fades and the end-of-transition calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NPlainEntity.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/world/DoorTransition.h"
#include "game/world/RoomTransition.h"
#include "game/world/TransitionGameInterface.h"
#include "tests/game/actors/GameChainTestSupport.h"

using entity_test::Collision;
using entity_test::Node;
using entity_test::Spatial;

namespace {

// Overrides answer from plain public fields and ignore most of their arguments, so a test steers a
// transition by setting alt, cam, speed and player, and then reads back fade, loads and calls. One
// instance lasts a whole test, so tests that loop over cases must reset what they compare.
class FakeGame : public TransitionGameInterface {
 public:
  // The interface's current instance is saved before this object replaces it, and the destructor
  // puts it back. Fakes must therefore be destroyed in the reverse order of their creation.
  FakeGame() : previous_(Instance) { SetInstance(this); }
  ~FakeGame() override { SetInstance(previous_); }

  NEntity* GetPlayer() override { return player; }
  NVec3 GetAltCameraPosition(NEntity*, NVec3 const&, POINT) override { return alt; }
  NVec3 GetCameraPosition(NEntity*) override { return cam; }
  // Type 0 gets no alignment. Otherwise the delta leads to (128, 104), so a view at (128, 74) gets
  // (0, 30).
  NVec3 GetDeltaToNearestAxis(NEntity*, NVec3 const& position, bool, int32_t type) override {
    // The player's rule: toward the room's centre line.
    return type == 0 ? NVec3() : NVec3(128.0f - position.x, 104.0f - position.y, 0.0f);
  }
  NCamera* GetMainCamera() override { return &main; }
  NCamera* GetOutgoingCamera() override { return &outgoing; }
  float GetTransitionSpeed() override { return speed; }
  void PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags) override {
    // One string holds the whole request, for example "Upper 3,4 Hatch 257". A null map or
    // entrance text becomes empty, because a std::string must not be built from a null pointer.
    // The load also goes into calls, so its order against the end-of-transition calls can be
    // checked.
    loads.push_back(std::string(map.text ? map.text : "") + " " + std::to_string(room.x) + "," +
                    std::to_string(room.y) + " " + (entrance.getString() ? entrance.getString() : "") + " " +
                    std::to_string(flags));
    calls.push_back("load");
  }
  void SetFadePct(float fraction) override { fade = fraction; }
  void EndCycleMeshes() override { calls.push_back("end meshes"); }
  void CreatePendingEntities(bool deferSpawns) override {
    calls.push_back(deferSpawns ? "pending deferred" : "pending all");
  }

  NEntity* player = nullptr;
  NVec3 alt, cam;
  NCamera main{1.0f, 1.0f, 0.1f, 100.0f};
  NCamera outgoing{1.0f, 1.0f, 0.1f, 100.0f};
  float speed = 1.0f;
  // No fade fraction is negative, so a later 0 proves that SetFadePct was called.
  float fade = -1.0f;
  std::vector<std::string> loads;
  std::vector<std::string> calls;

 private:
  TransitionGameInterface* previous_;
};

class RoomTransitionTest : public actor_test::GameChainTest {
 protected:
  RoomTransitionTest() : GameChainTest(".") {}
  void TearDown() override {
    // Some tests end with a transition still running. The manager goes first, while the player and
    // the fake game that the transition reaches are still alive.
    NSubroutineMgr::DestroyInstance();
    owners_.clear();
    GameChainTest::TearDown();
  }
  // The returned pointer is borrowed: owners_ keeps the entity until TearDown. Building more
  // entities may move the unique_ptrs inside the vector but not the entities, so earlier pointers
  // stay valid.
  NEntity* Build(std::vector<NDefFileNode> nodes) {
    auto entity = std::make_unique<NPlainEntity>();
    NDefFileNode root;
    for (const NDefFileNode& node : nodes) root.AddChild(node);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    owners_.push_back(std::move(entity));
    return owners_.back().get();
  }
  // A player whose active primitive is an 8-wide box, or a point.
  NEntity* MakePlayer(float x, float y, bool box = true) {
    if (box) return Build({Spatial(x, y), Collision(8, 12)});
    // With no box there is no width to carry the player by, so the expected carry for this player
    // is 0.
    return Build({Spatial(x, y), Node("Collision", {}, {Node("Primitive", {{"Name", "Dot"}, {"Type", "Point"},
                                                                          {"Default", "true"}})})});
  }
  static NVec3 PlayerAt(NEntity* player) { return player->GetComponent<NSpatialComponent>()->Game_Curr.Position; }

  FakeGame game;
  std::vector<std::unique_ptr<NEntity>> owners_;
};

// Depth is not compared; only x and y matter to these scrolls.
void ExpectVec(NVec3 const& v, float x, float y) {
  EXPECT_NEAR(v.x, x, 1e-3f);
  EXPECT_NEAR(v.y, y, 1e-3f);
}

TEST_F(RoomTransitionTest, ScrollsTakeTheirTimeAndMoveOneRoomInPhaseTwo) {
  struct Case {
    const char* name;
    POINT direction;
    float duration;
    float stepX, stepY;
  };
  // At speed 1 a pixel takes 0.002 s: 256 px across take 0.512 s and 208 px down take 0.416 s.
  const Case kCases[] = {
      {"right", POINT(1, 0), 0.512f, 256, 0},
      {"left", POINT(-1, 0), 0.512f, -256, 0},
      {"down", POINT(0, 1), 0.416f, 0, 208},
      {"up", POINT(0, -1), 0.416f, 0, -208},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both views already on the room's centre line: nothing to align.
    game.alt = NVec3(128, 104, -17);
    game.cam = NVec3(128, 104, -17);
    // The constructor already works out the phases and the camera path from the game's answers, so
    // alt, cam and speed must be set before it runs. No player is set in this test, so the scroll
    // also has to work with a null one.
    Transition scroll(1, c.direction, NVec3());
    EXPECT_EQ(scroll.TickFlags, 4);
    EXPECT_EQ(scroll.Phase1, 0.0f);
    EXPECT_NEAR(scroll.Duration, c.duration, 1e-5f);
    scroll.Init();
    // Phase 1 is empty here, so this puts both cameras at the start of the scroll and gives the
    // baseline for the differences below.
    scroll.UpdateCameras(scroll.Phase1);
    const NVec3 mainFrom = game.main.position, outFrom = game.outgoing.position;
    // Half the duration is half the scroll only because Phase1 is 0. Going right, the main view
    // has then moved 128 of its 256 px.
    scroll.UpdateCameras(scroll.Duration * 0.5f);
    ExpectVec(game.main.position - mainFrom, c.stepX * 0.5f, c.stepY * 0.5f);
    scroll.UpdateCameras(scroll.Duration);
    ExpectVec(game.main.position - mainFrom, c.stepX, c.stepY);
    ExpectVec(game.outgoing.position - outFrom, c.stepX, c.stepY);
    ExpectVec(game.main.position, 128, 104);
  }
}

TEST_F(RoomTransitionTest, AMisalignedViewAlignsFirstThenScrolls) {
  // Going right with the outgoing view 30 px above the centre line and the
  // followed view on it: phase 1 moves both views down 30 px at 0.002 s per
  // pixel.
  game.alt = NVec3(128, 74, -17);
  game.cam = NVec3(128, 104, -17);
  game.speed = 1.0f;
  Transition scroll(1, POINT(1, 0), NVec3());
  // 30 px at 0.002 s each make 0.06 s, which is added in front of the 0.512 s scroll.
  EXPECT_NEAR(scroll.Phase1, 0.06f, 1e-6f);
  EXPECT_NEAR(scroll.Duration, 0.06f + 0.512f, 1e-6f);
  ExpectVec(scroll.OutgoingStart, 128, 74);
  ExpectVec(scroll.OutgoingMiddle, 128, 104);
  // One room to the right of the aligned view: 128 + 256 = 384.
  ExpectVec(scroll.OutgoingEnd, 384, 104);
  ExpectVec(scroll.MainEnd, 128, 104);
  ExpectVec(scroll.MainMiddle, -128, 104);
  // The main view's path is worked out back from its end: one room left gives x = 128 - 256 =
  // -128, and the 30 px offset gives y = 104 - 30 = 74. Both views thus stay exactly one room
  // apart in both phases.
  ExpectVec(scroll.MainStart, -128, 74);
  NEntity* player = MakePlayer(250, 60);
  game.player = player;
  // Half of phase 1, so both views have come down 15 of the 30 px, from 74 to 89. The player must
  // not move yet, as the carry belongs to phase 2.
  scroll.UpdateCameras(0.03f);
  ExpectVec(game.outgoing.position, 128, 89);
  ExpectVec(game.main.position, -128, 89);
  ExpectVec(PlayerAt(player), 250, 60);
}

TEST_F(RoomTransitionTest, SpeedsOfZeroOrLessAndCutsAreInstant) {
  struct Case {
    const char* name;
    int32_t type;
    float speed;
  };
  const Case kCases[] = {{"speed 0", 1, 0.0f}, {"negative speed", 1, -2.0f}, {"cut", 0, 1.0f}, {"unknown kind", 5, 1.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    game.calls.clear();
    game.speed = c.speed;
    game.alt = NVec3(128, 74, -17);
    game.cam = NVec3(128, 74, -17);
    // Each case needs a fresh player, because the carry leaves the last one past the edge.
    NEntity* player = MakePlayer(252, 100);
    game.player = player;
    NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
    // The call reports success although the transition has already ended inside it, so the new
    // object must not be used afterwards.
    EXPECT_TRUE(subroutines->RunSubroutine(new Transition(c.type, POINT(1, 0), NVec3()),
                                           NHashedString("Room Transition"), 0));
    EXPECT_FALSE(subroutines->IsSubroutineRunning(NHashedString("Room Transition"))) << "begun and ended at once";
    const float carried = 8.0f + NCollisionSpace::GetSkin();
    ExpectVec(PlayerAt(player), 252 + carried, 100);
    // Comparing the whole list also proves that each end call came once and in this order.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"end meshes", "pending all"}));
    if (c.type != 1) {
      SCOPED_TRACE("a cut makes no alignment");
      // An aligned view would end at y = 104; staying at 74 shows that the delta was not applied.
      ExpectVec(game.main.position, 128, 74);
    }
  }
}

TEST_F(RoomTransitionTest, TheBoxCarriesThePlayerOverTheEdgeAndOtherMoversStay) {
  for (bool box : {true, false}) {
    SCOPED_TRACE(box ? "box" : "point");
    game.alt = game.cam = NVec3(128, 104, -17);
    NEntity* player = MakePlayer(100, 0, box);
    game.player = player;
    Transition scroll(1, POINT(0, 1), NVec3());
    scroll.Init();
    scroll.UpdateCameras(scroll.Duration * 0.25f);
    // The carry for this downward scroll is the same 8 plus skin as for a sideways one; the box's
    // 12 plays no part.
    const float m = box ? 8.0f + NCollisionSpace::GetSkin() : 0.0f;
    ExpectVec(PlayerAt(player), 100, m * 0.25f);
    // The position is worked out from where the player started, not added up per update: a quarter
    // step followed by the full one gives m, not 1.25 m.
    scroll.UpdateCameras(scroll.Duration);
    ExpectVec(PlayerAt(player), 100, m);
  }
}

TEST_F(RoomTransitionTest, TheScrollRunsInTheRenderUpdateAndEndsWithTheMeshesAndEntities) {
  game.alt = game.cam = NVec3(128, 104, -17);
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  const NHashedString name("Room Transition");
  subroutines->RunSubroutine(new Transition(1, POINT(1, 0), NVec3()), name, 0);
  auto* scroll = static_cast<Transition*>(subroutines->GetSubroutine(name));
  ASSERT_NE(scroll, nullptr);
  // Update's last argument is a mask matched against TickFlags. The scroll has 4, so an update
  // with 2 passes it by.
  subroutines->Update(0, 0.3f, 2);
  EXPECT_EQ(scroll->Elapsed, 0.0f) << "game steps do not move it";
  // 0.256 s is half of 0.512 s, and the main view runs from -128 to 128, so it stands at 0.
  subroutines->Update(0, 0.256f, 4);
  EXPECT_NEAR(game.main.position.x, 0, 1e-3f) << "half way: the main view scrolls in from the left";
  EXPECT_TRUE(game.calls.empty());
  // The total of 0.556 s overshoots the end, yet the view must stop at 128. The scroll pointer is
  // not used after this, since the transition has ended.
  subroutines->Update(0, 0.3f, 4);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(name));
  EXPECT_NEAR(game.main.position.x, 128, 1e-3f);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"end meshes", "pending all"}));
}

// ---- Door transitions ---------------------------------------------------------

TEST(DoorFade, FollowsTheTimeline) {
  struct Case {
    float t, fraction;
  };
  // The fade rises over 0.65 s, stays full until 0.9 s and falls over another 0.65 s to 1.55 s. At
  // 1.225 s that is 1 - 0.325 / 0.65 = 0.5, and later times stay at 0.
  const Case kCases[] = {{0.0f, 0.0f}, {0.325f, 0.5f}, {0.65f, 1.0f}, {0.775f, 1.0f},
                         {0.9f, 1.0f}, {1.225f, 0.5f}, {1.55f, 0.0f}, {2.0f, 0.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(DoorTransition::FadeAt(c.t), c.fraction, 1e-5f);
  }
}

class DoorTransitionTest : public RoomTransitionTest {
 protected:
  DoorTransition* Start(const char* map = "Upper", POINT room = POINT(3, 4), const char* entrance = "Hatch") {
    NSubroutineMgr::GetInstance()->RunSubroutine(new DoorTransition(NHashedString(map), room, NHashedString(entrance)),
                                                 kName, 0);
    // The pointer is good only while the transition runs; tests that finish it ask Running()
    // instead.
    return static_cast<DoorTransition*>(NSubroutineMgr::GetInstance()->GetSubroutine(kName));
  }
  static void Step(float dt, unsigned char mask = 2) { NSubroutineMgr::GetInstance()->Update(0, dt, mask); }
  bool Running() const { return NSubroutineMgr::GetInstance()->IsSubroutineRunning(kName); }
  const NHashedString kName{"Door Transition"};
};

TEST_F(DoorTransitionTest, FadesOutLoadsOnceInTheDarkAndFadesIn) {
  NEntity* player = Build({Spatial(10, 10), Node("Renderable")});
  ASSERT_NE(player->GetComponent<NRenderableComponent>(), nullptr);
  // Hidden beforehand, so that finding the player visible at the end proves the transition showed
  // it.
  player->GetComponent<NRenderableComponent>()->SetVisibility(false);
  game.player = player;
  DoorTransition* door = Start();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->TickFlags, 2);
  EXPECT_EQ(game.fade, 0.0f);
  // The steps add up in door->Elapsed. The load must come after 0.75 s and by 0.9 s, while the
  // fade is full. The last row, at 1.45 s, is 0.55 s into the fade in, which leaves about 0.154.
  const struct {
    float dt, fade;
    size_t loads;
  } kSteps[] = {// to 0.325, 0.65, 0.75, 0.9 (the load), 1.225 and 1.45 s
                {0.325f, 0.5f, 0}, {0.325f, 1.0f, 0},   {0.1f, 1.0f, 0},
                {0.15f, 1.0f, 1},  {0.325f, 0.5f, 1},   {0.225f, 1.0f - 0.55f / 0.65f, 1}};
  for (const auto& s : kSteps) {
    Step(s.dt);
    SCOPED_TRACE(door->Elapsed);
    EXPECT_NEAR(game.fade, s.fade, 1e-3f);
    EXPECT_EQ(game.loads.size(), s.loads);
  }
  EXPECT_TRUE(Running());
  EXPECT_TRUE(game.calls == std::vector<std::string>{"load"});
  // This brings the total to 1.65 s, past the end at 1.55 s.
  Step(0.2f);
  EXPECT_FALSE(Running());
  EXPECT_EQ(game.fade, 0.0f);
  ASSERT_EQ(game.loads.size(), 1u);
  // 257: reload even the current room, and build only named entities yet.
  EXPECT_EQ(game.loads[0], "Upper 3,4 Hatch 257");
  EXPECT_EQ(game.calls, (std::vector<std::string>{"load", "end meshes", "pending all"}));
  EXPECT_TRUE(player->GetComponent<NRenderableComponent>()->visibility);
}

TEST_F(DoorTransitionTest, OneLongStepLoadsOnceAndEnds) {
  Start();
  Step(0.5f);
  // This single step goes from 0.5 s to 2.5 s, over both the load and the end, so the load must
  // not depend on an update falling inside the dark part.
  Step(2.0f);
  EXPECT_FALSE(Running());
  EXPECT_EQ(game.loads.size(), 1u);
  EXPECT_EQ(game.fade, 0.0f);
}

TEST_F(DoorTransitionTest, FinishingEarlyLoadsAtOnceAndANewOneFadesFromZero) {
  Start("Upper", POINT(3, 4), "Hatch");
  Step(0.5f);
  EXPECT_TRUE(game.loads.empty());
  // Only 0.5 s have passed, so the load is still due. Finishing must make it up, or the player
  // would never reach the target room, and must also clear the half-done fade.
  NSubroutineMgr::GetInstance()->FinishSubroutine(kName);
  EXPECT_EQ(game.loads, std::vector<std::string>{"Upper 3,4 Hatch 257"});
  EXPECT_EQ(game.fade, 0.0f);
  DoorTransition* second = Start("Lower", POINT(0, 0), "Mat");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Elapsed, 0.0f);
  Step(0.13f);
  // 0.13 / 0.65 = 0.2, so nothing of the first door's 0.5 s is left over.
  EXPECT_NEAR(game.fade, 0.2f, 1e-5f);
}

TEST_F(DoorTransitionTest, StandsStillOutsideTheGameSteps) {
  DoorTransition* door = Start();
  // Neither mask 4 nor mask 1 shares a bit with the door's TickFlags of 2, so only the last step
  // counts.
  Step(0.3f, 4);
  Step(0.3f, 1);
  EXPECT_EQ(door->Elapsed, 0.0f);
  EXPECT_EQ(game.fade, 0.0f);
  Step(0.3f, 2);
  EXPECT_NEAR(door->Elapsed, 0.3f, 1e-6f);
}

}  // namespace
