// Doors: the searching side's overlap test and its two permission lists,
// the door's use and event, and the prompt over the door.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NPlainEntity.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/world/DoorComponent.h"
#include "game/world/WorldTransitions.h"
#include "tests/game/actors/GameChainTestSupport.h"

using entity_test::Collision;
using entity_test::Node;
using entity_test::Spatial;

namespace {

// A searcher's probe: a point with the player's name for it.
NDefFileNode Searcher() {
  // The default flag sits on the body box, not on the point, so the searching side has to pick its
  // probe by name; MakeSearcher sets that name.
  return Node("Collision", {},
              {Node("Primitive", {{"Name", "FrobSweep"}, {"Type", "Point"}}),
               Node("Primitive", {{"Name", "Body"}, {"Type", "Box"}, {"Default", "true"}},
                    {entity_test::Vec("Extents", 4, 4)})});
}

// A 16 x 32 door at (x, y) whose primitive has the filter bits given (hex).
std::vector<NDefFileNode> DoorNodes(float x, float y, const char* filter, bool door = true) {
  // The extents are half sizes: 8 and 16 give the 16 x 32 box, so a door at (100, 100) spans x 92
  // to 108 and y 84 to 116.
  std::vector<NDefFileNode> nodes = {Spatial(x, y), Collision(8, 16, {}, {{"Filter", filter}})};
  // Without this node the entity keeps the same shape and filter bits but has no DoorComponent,
  // which lets a test put a non-door in the probe's way.
  if (door) nodes.push_back(Node("Door"));
  return nodes;
}

// Owns the entities a test builds and keeps the world transitions registered while they live.
// Tests hold raw pointers from Build, valid until Destroy or TearDown.
class DoorTest : public actor_test::GameChainTest {
 protected:
  DoorTest() : GameChainTest(".") {}
  void SetUp() override {
    GameChainTest::SetUp();
    WorldTransitions::Register();
  }
  void TearDown() override {
    // The entities go first, while the registrations and the base stage they were built on still
    // stand.
    owners_.clear();
    WorldTransitions::Withdraw();
    GameChainTest::TearDown();
  }
  // The order of calls matters: the tests with two overlapping entities expect the one built first
  // to be met first.
  NEntity* Build(std::vector<NDefFileNode> nodes) {
    auto entity = std::make_unique<NPlainEntity>();
    NDefFileNode root;
    for (const NDefFileNode& node : nodes) root.AddChild(node);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    owners_.push_back(std::move(entity));
    return owners_.back().get();
  }
  // The player-like searcher at (x, y) with the player's probe and mask.
  DoorComponent* MakeSearcher(float x, float y, uint32_t mask = 0x80000u) {
    // The searcher carries a Door node too: the same component type serves both sides, searching
    // on the player and being used on the door. The camera is there for the prompt.
    NEntity* player = Build({Spatial(x, y), Node("Camera"), Node("Facing"), Searcher(), Node("Door")});
    player_ = player;
    DoorComponent* door = player->GetComponent<DoorComponent>();
    door->SweepPrimitiveName = NHashedString("FrobSweep");
    door->SearchMask = mask;
    return door;
  }
  // Empties the slot but leaves it in the vector, so the other entities stay where they are. It
  // can run from inside a door's own callback, as the Frob tests do.
  void Destroy(NEntity* entity) {
    for (auto& owned : owners_)
      if (owned.get() == entity) owned.reset();
  }
  // Not owned; it points into owners_ at the searcher made last.
  NEntity* player_ = nullptr;
  std::vector<std::unique_ptr<NEntity>> owners_;
};

// Shared by every use of Allow and not reset by the fixture, so a test sets both before relying on
// them.
bool gAllow = true;
int gAsked = 0;
bool Allow(NEntity*, NHandle) {
  ++gAsked;
  return gAllow;
}
bool Refuse(NEntity*, NHandle) { return false; }
bool Accept(NEntity*, NHandle) { return true; }

// Each non-null entry overwrites the answer, so the last one decides: Refuse then Accept gives
// true, Accept then Refuse then null gives false. With entries but none callable the answer is no,
// while a list with no entries at all says yes.
TEST(DoorLists, AnEmptyListAllowsAndOnlyNullEntriesForbid) {
  struct Case {
    const char* name;
    std::vector<DoorComponent::AskDelegate::UFuncType> entries;
    bool expected;
  };
  const std::vector<Case> kCases = {
      {"empty", {}, true},
      {"only null", {nullptr, nullptr}, false},
      {"refusing", {&Refuse}, false},
      {"last answer counts", {&Refuse, &Accept}, true},
      {"null entries skipped", {&Accept, nullptr}, true},
      {"refusal last", {&Accept, &Refuse, nullptr}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorComponent::AskDelegate list;
    for (auto entry : c.entries) list.add(entry);
    EXPECT_EQ(DoorComponent::Ask(list, nullptr, NHandle()), c.expected);
  }
}

TEST_F(DoorTest, FindsTheDoorTheProbeStandsInWhenBothSidesAllow) {
  NEntity* door = Build(DoorNodes(100, 100, "80000"));
  DoorComponent* search = MakeSearcher(300, 100);
  EXPECT_EQ(search->FindBestFrobbable(), NHandle()) << "overlapping no door";

  // 4 across and 10 up from the door's centre, inside its half sizes of 8 and 16.
  player_->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(104, 90, 0);
  search->Update();
  EXPECT_EQ(search->FrobTarget, door->GetHandle());

  // The searching side refuses, then the door's side refuses.
  gAsked = 0;
  gAllow = false;
  search->CanFrobDelegate.add(&Allow);
  EXPECT_EQ(search->FindBestFrobbable(), NHandle());
  // The searching side's list must be empty again, or its refusal would hide whether the door's
  // own list is asked.
  search->CanFrobDelegate.functions.clear();
  door->GetComponent<DoorComponent>()->CanBeFrobbedByDelegate.add(&Allow);
  EXPECT_EQ(search->FindBestFrobbable(), NHandle());
  gAllow = true;
  EXPECT_EQ(search->FindBestFrobbable(), door->GetHandle());
  // One question from the searching side's list, then two from the door's, refused and allowed.
  EXPECT_EQ(gAsked, 3);
}

TEST_F(DoorTest, OnlyTheFirstOverlapCounts) {
  // Listed first, passes the mask, is no door: it hides the door behind it.
  Build(DoorNodes(100, 100, "80000", false));
  Build(DoorNodes(100, 100, "80000"));
  DoorComponent* search = MakeSearcher(100, 100);
  EXPECT_EQ(search->FindBestFrobbable(), NHandle());
}

// The searcher at x 102 is 2 units from both centres, so distance cannot decide; build order does.
TEST_F(DoorTest, TheFirstOfTwoDoorsIsChosenAndARefusingOneHidesTheOther) {
  NEntity* first = Build(DoorNodes(100, 100, "80000"));
  NEntity* second = Build(DoorNodes(104, 100, "80000"));
  DoorComponent* search = MakeSearcher(102, 100);
  EXPECT_EQ(search->FindBestFrobbable(), first->GetHandle());
  // A list holding only a null entry refuses, so this closes the first door without a callback.
  first->GetComponent<DoorComponent>()->CanBeFrobbedByDelegate.add(nullptr);
  EXPECT_EQ(search->FindBestFrobbable(), NHandle()) << "no other door is tried";
  (void)second;
}

TEST_F(DoorTest, TheDefaultMaskNeverMeetsTheTileCollision) {
  // A door-like entity in the tile collision's filter type (2).
  NEntity* tiles = Build(DoorNodes(100, 100, "2"));
  // The default mask 0xFFFFF7ED has bits 0x2, 0x10 and 0x800 clear, so filter 2 shares no bit with
  // it, while the doors' 0x80000 does.
  DoorComponent* search = MakeSearcher(100, 100, DoorComponent::kDefaultSearchMask);
  EXPECT_EQ(DoorComponent::kDefaultSearchMask, 0xFFFFF7EDu);
  EXPECT_EQ(search->FindBestFrobbable(), NHandle());
  search->SearchMask = 2;
  EXPECT_EQ(search->FindBestFrobbable(), tiles->GetHandle()) << "the mask alone kept it out";
}

int gTold = 0;
// Runs inside the door's notification, which lets a test destroy the door in the middle of Frob.
std::function<void()> gOnTold;
void Told(NEntity*, NHandle) {
  ++gTold;
  if (gOnTold) gOnTold();
}

TEST_F(DoorTest, FrobTellsTheDoorRunsItsEventAndSaysWhetherTheDoorSurvived) {
  entity_test::RecordingLogic logic;
  std::vector<NDefFileNode> nodes = DoorNodes(100, 100, "80000");
  nodes.push_back(Node("Door", {}, {Node("Event", {{"Name", "OnFrobbed"}}, {entity_test::Action("teleport Self")})}));
  NEntity* door = Build(nodes);
  DoorComponent* doorSide = door->GetComponent<DoorComponent>();
  // A null entry ahead of the real one must be passed over, not end the round.
  doorSide->FrobbedByDelegate.add(nullptr);
  doorSide->FrobbedByDelegate.add(&Told);
  DoorComponent* search = MakeSearcher(100, 100);

  // The target is set by Update, not by Frob, so overlapping the door is not enough yet.
  EXPECT_FALSE(search->Frob()) << "no target yet";
  EXPECT_EQ(gTold, 0);
  search->Update();
  gTold = 0;
  EXPECT_TRUE(search->Frob());
  EXPECT_EQ(gTold, 1);
  ASSERT_EQ(logic.calls, std::vector<std::string>{"action:teleport Self"});
  // The action's self is the door's component, not its entity; the other handle is the player
  // entity.
  EXPECT_EQ(logic.handles[0].first, doorSide->GetHandle());
  EXPECT_EQ(logic.handles[0].second, player_->GetHandle());

  // Using the door destroys it: Frob says so, and the dead door runs no event.
  gOnTold = [&] { Destroy(door); };
  // No Update in between: the target found earlier is still held. The door is told before it dies,
  // so gTold reaches 2 while the event count stays at 1.
  EXPECT_FALSE(search->Frob());
  // The hook is global and captures this test's locals by reference, so it must not outlive them.
  gOnTold = nullptr;
  EXPECT_EQ(gTold, 2);
  EXPECT_EQ(logic.calls.size(), 1u);
  EXPECT_FALSE(search->Frob()) << "nothing is left to use";
}

// Destroys the door on its first action, as "teleport" does when it clears
// the room at once.
class DestroyingLogic : public entity_test::RecordingLogic {
 public:
  void Action(NString const& text, NHandle self, NHandle other) override {
    // Recorded before the door is destroyed, so the fatal action still shows in calls.
    RecordingLogic::Action(text, self, other);
    if (destroy) destroy();
  }
  std::function<void()> destroy;
};

TEST_F(DoorTest, AnEventThatDestroysTheDoorEndsThereAndFrobSaysSo) {
  DestroyingLogic logic;
  std::vector<NDefFileNode> nodes = DoorNodes(100, 100, "80000");
  nodes.push_back(Node("Door", {}, {Node("Event", {{"Name", "OnFrobbed"}},
                                         {entity_test::Action("teleport Self"), entity_test::Action("after")})}));
  NEntity* door = Build(nodes);
  DoorComponent* search = MakeSearcher(100, 100);
  search->Update();
  logic.destroy = [&] { Destroy(door); };
  EXPECT_FALSE(search->Frob());
  EXPECT_EQ(logic.calls, std::vector<std::string>{"action:teleport Self"}) << "the dead door runs nothing more";
}

// Records where the prompt is drawn.
class PromptRecorder : public NPresentationInterface {
 public:
  // The previous instance is saved in the initializer list, before the body replaces it, so the
  // destructor can put it back.
  PromptRecorder() : previous_(Instance) { SetInstance(this); }
  ~PromptRecorder() override { SetInstance(previous_); }
  void MeasureText_Legacy(NFont*, char const*, int, float& width, float& height, float, float, float, float, float,
                          bool) override {
    // A fixed size makes the centring exact: half of it is 5 across and 4 down.
    width = 10;
    height = 8;
  }
  void DrawShadowedText_Legacy(NFont*, char const*, int, float x, float y, float, float, NColor8 colour,
                               NColor8 shadow, bool, float, float, float, float, float) override {
    draws.push_back({x, y, colour.r, shadow.r});
  }
  struct Draw {
    float x, y;
    int colour, shadow;
  };
  std::vector<Draw> draws;

 private:
  NPresentationInterface* previous_;
};

TEST_F(DoorTest, ThePromptStandsOverTheDoorsDrawnPositionInTheView) {
  PromptRecorder recorder;
  NEntity* door = Build(DoorNodes(100, 100, "80000"));
  DoorComponent* search = MakeSearcher(100, 100);
  NCameraComponent* cameraComponent = player_->GetComponent<NCameraComponent>();
  ASSERT_NE(cameraComponent, nullptr);
  cameraComponent->camera = &camera;
  camera.setPos(NVec3(90, 80, -17));

  search->Render();
  EXPECT_TRUE(recorder.draws.empty()) << "no target, no prompt";

  search->Update();
  // Drawn where the door is drawn, not where the player or the game state is.
  door->GetComponent<NSpatialComponent>()->Render_Curr.Position = NVec3(110.4f, 120.6f, 0);
  // The three positions give different anchors: the game position (100, 100) would put x at 138
  // and the player's at 38, against 148 for the drawn door.
  player_->GetComponent<NSpatialComponent>()->Render_Curr.Position = NVec3(0, 0, 0);
  search->Render();
  ASSERT_EQ(recorder.draws.size(), 1u);
  // Anchor: x = floor(110.4 - 90 + 128 + 0.5) = 148, y = floor(120.6 - 80 + 104 - 24 + 0.5) = 121;
  // centred on a 10 x 8 text and moved down by the 32-pixel top band.
  EXPECT_EQ(recorder.draws[0].x, 143.0f);
  EXPECT_EQ(recorder.draws[0].y, 117.0f + 32.0f);
  EXPECT_EQ(recorder.draws[0].colour, 252);
  EXPECT_EQ(recorder.draws[0].shadow, 252);
}

}  // namespace
