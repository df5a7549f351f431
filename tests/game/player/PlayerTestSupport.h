/*
 * Building a MapWorld or FakeInteraction installs it as the global instance that game code calls
 * through, and its destructor puts the former one back. A test loads a map, compiles the room it
 * wants, builds a player through the fixture, and sets the start and end of one step with Stepped.
 * The player's calls then land either in the records of the fakes or in RecordingSubroutine
 * objects, which tests find again by the name they run under. Load must come before Compile or
 * Ladder, since both work on the opened map. The fakes' answers are plain public fields, which a
 * test sets before the call that reads them.
 */
#pragma once
// Shared by the player tests: a player made from inline definition nodes
// through the engine's and the game's creation chains, a map world loaded
// from the compiled fixture maps behind both world seams (rooms, edges,
// camera bounds, room commits, transition subroutines that run until told
// to stop), the gameplay's dialog and prompts as records, and the health
// stand-in of the combat tests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/input/NControllerComponent.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/actors/Cam2DComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/PlayerBase.h"
#include "game/player/PlayerComponents.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/world/VorlikWorld.h"
#include "tests/engine/present2d/AnimTestSupport.h"
#include "tests/game/actors/CombatTestSupport.h"
#include "tests/game/actors/GameChainTestSupport.h"
#include "tests/support/TestPaths.h"

namespace player_test {

using anim_test::H;
using anim_test::Vec;
using entity_test::Node;

// A side-view-like player: the hooks record what the base asks of them.
class TestPlayer : public PlayerBase {
  NRTTI_DECLARE(TestPlayer, PlayerBase)

 public:
  void Tick_CalcUpdate(float, unsigned char) override {}
  // The flag can add indisposition but not remove it: with indisposed false, the base's
  // IsTransitioning still decides.
  bool IsIndisposed() override { return indisposed || IsTransitioning(); }
  void ReactToSurfaceType(NHashedString const& surface, NCollisionResult const&) override {
    surfaces.push_back(surface);
  }
  void PostDefinition() override {}
  // Records the probe without moving the player, so a placed player stays exactly at its start
  // point. For the fixture's box of half height 12, room loading asks for lift 12 - 8 + 4 = 8 and
  // reach 12.
  void TryGround(float lift, float reach) override { grounds.push_back({lift, reach}); }
  void SetUpPhysComp() override {}
  void TryEnterRoomFromTeleport() override { calls.push_back("teleport"); }
  void UpdateAnims(float) override { calls.push_back("anims"); }
  void OnInitialLevelLoad(bool, float) override {}

  struct Ground {
    float lift, reach;
  };
  bool indisposed = false;
  std::vector<NHashedString> surfaces;
  std::vector<Ground> grounds;
  // Teleport and animation calls share one list, so a test can check their order as well as their
  // number.
  std::vector<std::string> calls;
};

// A scripted controller: analogue values by control name (the same in
// every context), held from 0.5 on; down edges and repeats as set for this
// tick. Every value asked is recorded as "context/control".
class FakeController : public NControllerComponent {
  NRTTI_DECLARE(FakeController, NControllerComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const&, NUtilVector<NString> const&, bool) override {}
  void CollateSerialData(NDefFileNode&, NUtilVector<NString>&) override {}
  // The context goes into the record but plays no part in the lookup. A control that was never set
  // reads 0, and find is used so that asking does not add an entry to values.
  float GetValue(NHashedString group, NHashedString control) override {
    asked.push_back(std::string(group.getString()) + "/" + control.getString());
    auto it = values.find(control.getString());
    return it == values.end() ? 0.0f : it->second;
  }
  // An edge is not used up by being read. It stays until the test erases it, so a test of several
  // ticks has to clear edges between them. Questions about edges and repeats are not added to
  // asked.
  bool IsDownEdge(NHashedString, NHashedString control) override { return edges.count(control.getString()) > 0; }
  bool IsUpEdge(NHashedString, NHashedString) override { return false; }
  // The limit is inclusive: 0.5 counts as down, 0.49 does not, and neither does a negative value
  // such as -1.
  bool IsDown(NHashedString, NHashedString control) override {
    auto it = values.find(control.getString());
    return it != values.end() && it->second >= 0.5f;
  }
  // The exact opposite of IsDown, so a control without a value is up.
  bool IsUp(NHashedString group, NHashedString control) override { return !IsDown(group, control); }
  bool IsRepeating(NHashedString, NHashedString control) override { return repeating.count(control.getString()) > 0; }

  // A press: held and with a down edge.
  void Press(const char* control) {
    // 1.0 lies above the 0.5 limit of IsDown. To go on holding without a new press, erase the
    // control from edges and leave its value.
    values[control] = 1.0f;
    edges.insert(control);
  }

  std::map<std::string, float> values;
  std::set<std::string> edges;
  std::set<std::string> repeating;
  // Filled by GetValue alone, in the order of the calls, and repeated questions are kept.
  std::vector<std::string> asked;
};

// A subroutine that runs until it is finished from outside, remembering
// what it was made with.
class RecordingSubroutine : public NSubroutine {
 public:
  // One constructor serves all transition kinds: a room scroll leaves map and entrance empty,
  // while door and instant transitions pass type 0 and a zero shift.
  RecordingSubroutine(std::string kind, int32_t type, POINT room, NVec3 shift, NHashedString map,
                      NHashedString entrance)
      : kind(std::move(kind)), type(type), room(room), shift(shift), map(map), entrance(entrance) {}
  std::string kind;
  int32_t type;
  // For a room scroll this is the residual, such as (1, 0) for one room to the right; for door and
  // instant transitions it is the room led to.
  POINT room;
  NVec3 shift;
  NHashedString map, entrance;
};

// Takes edges counted in rooms relative to the current one and returns units, at 256 by 208 per
// room. The aggregate is filled by position as top, bottom, left, right, which is not the
// parameter order. RoomsBounds(-1, 0, 1, 1) gives top 0, bottom 208, left -256, right 256.
inline ActorCameraBounds RoomsBounds(int left, int top, int right, int bottom) {
  return ActorCameraBounds{top * 208.0f, bottom * 208.0f, left * 256.0f, right * 256.0f};
}

// The compiled fixture map behind both world seams. Room compiles take the
// scroll region that holds the room (the last one listed), or the room
// alone, for the camera bounds. Sheet column 4 of palette 0 is water.
class MapWorld : public ActorWorldInterface, public PlayerWorldInterface {
 public:
  static constexpr int kWaterColumn = 4;
  static constexpr int kLadderColumn = 5;

  // The former instances are read in the initialiser list, before the body replaces them;
  // afterwards they could no longer be found.
  MapWorld() : previousActor_(ActorWorldInterface::Instance), previousPlayer_(PlayerWorldInterface::Instance) {
    ActorWorldInterface::SetInstance(this);
    PlayerWorldInterface::SetInstance(this);
  }
  // Worlds that overlap in time must end in the reverse order of their making, or a former
  // instance is put back over one still in use.
  ~MapWorld() override {
    ActorWorldInterface::SetInstance(previousActor_);
    PlayerWorldInterface::SetInstance(previousPlayer_);
  }
  // A copy would also restore the former instances when destroyed, cutting off the original while
  // it is still alive.
  MapWorld(const MapWorld&) = delete;
  MapWorld& operator=(const MapWorld&) = delete;

  // Loads "Maps\<name>.map" and compiles room.
  void Load(const char* name, POINT start) {
    PerPaletteDatum palette;
    palette.CollisionStride = 16;
    palette.CollisionColumns = 16;
    // The trailing parentheses zero the table, so cells not set below have type 0. The index is
    // column * 16 + row: the water cell is entry 64 and the ladder cell entry 80, both in row 0.
    palette.CollisionTypes.reset(new uint8_t[16 * 16]());
    palette.CollisionTypes[kWaterColumn * 16] = 4;
    palette.CollisionTypes[kLadderColumn * 16] = 9;
    world.Palettes.push(palette);
    // A failed assertion leaves Load at once, before any room is compiled. When Load is called
    // from SetUp, the test body is then skipped.
    ASSERT_TRUE(world.OpenMapFile((std::string("Maps\\") + name + ".map").c_str())) << name;
    Compile(start);
    // Compile has just moved the bounds from before the load into before. Overwriting them makes
    // the previous and current bounds agree until the next Compile.
    before = current;
  }
  // Makes cells of the current room ladder cells on the main layer.
  void Ladder(int xFirst, int xLast, int yFirst, int yLast) {
    // Both ranges include their last cell, so Ladder(3, 3, 0, 4) changes five cells. The room must
    // exist in the map. The tiles are written into the loaded world, so they remain after the
    // player leaves the room.
    VorlikRoom* r = world.FindRoomForWrite(room.x, room.y);
    for (int x = xFirst; x <= xLast; ++x)
      for (int y = yFirst; y <= yLast; ++y) r->Tiles[1][x][y] = VorlikTile{kLadderColumn, 0, TK_Static, 0, 0};
  }
  // Moves to a room without adding to commits, so a test can choose its starting room and still
  // expect commits to be empty. The room is not checked against the map.
  void Compile(POINT r) {
    room = r;
    // Must run before current is replaced, since these become the bounds of the room being left.
    before = current;
    current = RoomsBounds(0, 0, 1, 1);
    // A region's right and bottom are exclusive, and there is no break, so a later match replaces
    // an earlier one. With a region from (0, 0) to (2, 1) and r = (1, 0), the bounds run from -256
    // to 256 across and 0 to 208 down.
    for (const ScrollRegion& region : world.ScrollRegions)
      if (r.x >= region.Rect.left && r.x < region.Rect.right && r.y >= region.Rect.top &&
          r.y < region.Rect.bottom)
        current = RoomsBounds(region.Rect.left - r.x, region.Rect.top - r.y, region.Rect.right - r.x,
                              region.Rect.bottom - r.y);
  }

  // --- ActorWorldInterface ---
  POINT GetCurrentRoom() override { return room; }
  // The record holds the cell without its room; the answer comes from the map for whichever room
  // was asked.
  int GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) override {
    cellAsks.push_back({cellX, cellY});
    return world.GetCellType(roomX, roomY, cellX, cellY);
  }
  // Each set of bounds is relative to its own room, so the previous ones are in the coordinates of
  // the room that was left.
  ActorCameraBounds GetCameraBounds(bool previous) override { return previous ? before : current; }
  void Destroy(NVec2 const&, NVec2 const&, bool) override {}
  NCamera* GetTransitionCamera() override { return secondCamera; }

  // --- PlayerWorldInterface ---
  bool HasRoom(POINT r) override { return world.HasRoom(r); }
  // Returns false and leaves out untouched when the map lacks the room. The edge number is used as
  // an index unchecked.
  bool GetEdge(POINT r, int32_t edge, EdgeTransition& out) override {
    const VorlikRoom* found = world.FindRoom(r.x, r.y);
    if (!found) return false;
    out = found->Edges[edge];
    return true;
  }
  bool IsEventLocked() override { return locked; }
  void BeginCycleMeshes() override { ++meshCycles; }
  // Compiles at once, so when this returns GetCurrentRoom gives the entered room and the previous
  // bounds are those of the room left.
  void CommitRoom(POINT r) override {
    commits.push_back(r);
    Compile(r);
  }
  // The world keeps no pointer to what it makes; a test gets it back through Running once it has
  // been started.
  NSubroutine* NewRoomTransition(int32_t type, POINT residual, NVec3 const& shift) override {
    return new RecordingSubroutine("room", type, residual, shift, NHashedString(), NHashedString());
  }
  NSubroutine* NewDoorTransition(NHashedString map, POINT r, NHashedString entrance) override {
    return new RecordingSubroutine("door", 0, r, NVec3(), map, entrance);
  }
  NSubroutine* NewInstantTransition(NHashedString map, POINT r, NHashedString entrance) override {
    return new RecordingSubroutine("instant", 0, r, NVec3(), map, entrance);
  }
  // There is one slot for all entities, so a later store replaces an earlier one whoever made it.
  void StoreTransitionPosition(NEntity*, NVec3 const& position) override {
    stored = position;
    hasStored = true;
  }
  bool GetTransitionPosition(NEntity*, NVec3& out) override {
    if (hasStored) out = stored;
    return hasStored;
  }
  int CompareDebugStarts(NHandle const& a, NHandle const& b) override {
    // Lower creation order first, so the test can tell sorting happened.
    NEntity* ea = Cast<NEntity>(static_cast<NRTTIBase*>(a));
    NEntity* eb = Cast<NEntity>(static_cast<NRTTIBase*>(b));
    // A handle that does not lead to an entity compares equal to everything, leaving the order to
    // the caller's sort.
    if (!ea || !eb) return 0;
    return ea->CreationOrder < eb->CreationOrder ? -1 : (ea->CreationOrder > eb->CreationOrder ? 1 : 0);
  }
  void RenderDoorPrompt(NEntity*) override { ++doorPrompts; }
  void UpdateDoor(NEntity*) override { ++doorUpdates; }
  bool FrobDoor(NEntity*) override { return doorHere; }
  // Without a walk-in, busy and move keep whatever the caller put there.
  void TeleportUpkeep(NEntity*, float, bool& busy, float& move) override {
    if (!walkIn) return;
    busy = true;
    move = walkInMove;
  }
  bool TeleportRunning(NEntity*) override { return walkIn; }
  // Records the direction but does not set walkIn, so TeleportRunning changes only when the test
  // sets that flag itself.
  void StartTeleportWalkIn(NEntity*, NVec2 const& direction) override { walkIns.push_back(direction); }
  void SetUpDoorProbe(NEntity*, NHashedString primitive, uint32_t filter) override {
    doorProbe = primitive;
    doorFilter = filter;
  }
  void Crumble(NVec2 const& centre, NVec2 const& halfSize) override { crumbles.push_back({centre, halfSize}); }
  NEntity* GetWorldEntity() override { return worldEntity; }
  void StopRoomMusic(NEntity*) override { ++musicStops; }

  // The running subroutine of that name, as made here.
  static RecordingSubroutine* Running(const char* name) {
    // The name is the one the subroutine runs under, such as "Room Transition", not its kind,
    // "room". The cast is unchecked, so the name must belong to a RecordingSubroutine. The result
    // is null when none is running, which includes one that is still deferred.
    return static_cast<RecordingSubroutine*>(NSubroutineMgr::GetInstance()->GetSubroutine(NHashedString(name)));
  }

  VorlikWorld world;
  POINT room;
  ActorCameraBounds current;
  ActorCameraBounds before;
  NCamera* secondCamera = nullptr;
  bool locked = false;
  int meshCycles = 0;
  int doorPrompts = 0;
  int doorUpdates = 0;
  bool doorHere = false;
  bool walkIn = false;
  float walkInMove = 0.0f;
  std::vector<NVec2> walkIns;
  NHashedString doorProbe;
  uint32_t doorFilter = 0;
  struct Box {
    NVec2 centre, halfSize;
  };
  std::vector<Box> crumbles;
  NEntity* worldEntity = nullptr;
  int musicStops = 0;
  std::vector<POINT> commits;
  std::vector<POINT> cellAsks;
  NVec3 stored;
  bool hasStored = false;

 private:
  ActorWorldInterface* previousActor_;
  PlayerWorldInterface* previousPlayer_;
};

// The gameplay's dialog consumer and frob component as records.
class FakeInteraction : public NInteractionInterface {
 public:
  FakeInteraction() : previous_(Instance) { SetInstance(this); }
  ~FakeInteraction() override { SetInstance(previous_); }
  FakeInteraction(const FakeInteraction&) = delete;
  FakeInteraction& operator=(const FakeInteraction&) = delete;

  // Gives three cases: no consumer returns false and leaves both outputs alone; a consumer with
  // showing false returns true with no line; with showing true there is a line as well.
  bool GetDialogState(NRTTIBase*, NEntity*& providerOwner, bool& lineShowing) override {
    if (!hasConsumer) return false;
    providerOwner = provider;
    lineShowing = showing;
    return true;
  }
  void TickDialog(NRTTIBase*, int32_t anchor) override { anchors.push_back(anchor); }
  void RenderFrobPrompt(NRTTIBase*) override { ++frobPrompts; }
  void UpdateFrob(NRTTIBase*) override { ++frobUpdates; }
  // Counts successful frobs; an attempt with nothing there returns false and leaves no trace.
  bool Frob(NRTTIBase*) override {
    if (frobHere) ++frobs;
    return frobHere;
  }
  // The step is recorded even when selectionMoves is false, so refused moves can be checked too.
  bool MoveDialogSelection(NRTTIBase*, int32_t step) override {
    steps.push_back(step);
    return selectionMoves;
  }
  bool CanCloseDialog(NRTTIBase*) override { return closable; }
  // Ends the line but keeps the consumer and provider, so GetDialogState still returns true
  // afterwards, with lineShowing false.
  void CloseDialog(NRTTIBase*) override {
    ++closes;
    showing = false;
  }
  bool CanAdvanceDialog(NRTTIBase*) override { return advanceReady; }
  // Does not touch showing: even when advanceGoesOn is false the line stays up until CloseDialog
  // or the test ends it.
  bool AdvanceDialog(NRTTIBase*) override {
    ++advances;
    return advanceGoesOn;
  }
  void PlayDialogAudio(int32_t cue) override { cues.push_back(cue); }
  void SetUpFrob(NRTTIBase*, float reach, NHashedString primitive, uint32_t filter) override {
    frobReach = reach;
    frobProbe = primitive;
    frobFilter = filter;
  }
  bool CanHoldOwnDialog(NRTTIBase*) override { return ownDialogs; }
  void OpenOwnDialog(NRTTIBase*, NDefFileNode const& dialog, bool statusScreen) override {
    opened.push_back({dialog, statusScreen});
  }

  bool hasConsumer = false;
  NEntity* provider = nullptr;
  bool showing = false;
  std::vector<int32_t> anchors;
  int frobPrompts = 0;
  int frobUpdates = 0;
  bool frobHere = false;
  int frobs = 0;
  bool selectionMoves = true;
  std::vector<int32_t> steps;
  bool closable = true;
  int closes = 0;
  bool advanceReady = true;
  bool advanceGoesOn = true;
  int advances = 0;
  std::vector<int32_t> cues;
  float frobReach = 0;
  NHashedString frobProbe;
  uint32_t frobFilter = 0;
  bool ownDialogs = true;
  struct Opened {
    // Held by value, so the record outlives the node the caller passed.
    NDefFileNode dialog;
    bool statusScreen;
  };
  std::vector<Opened> opened;

 private:
  NInteractionInterface* previous_;
};

// Builds entities through the definition chain and keeps them in owners_, so the pointers handed
// to tests are borrowed. Players it makes share the fixture's one camera.
class PlayerTest : public actor_test::GameChainTest {
 protected:
  PlayerTest() : GameChainTest(trov_test::BuildPath(GAME_PLAYER_BUILT_DIR)) {}
  void TearDown() override {
    // Recording subroutines do not end by themselves, so one left in the manager would still count
    // as running in the next test.
    NSubroutineMgr::DestroyInstance();
    GameChainTest::TearDown();
  }

  // The nodes every player carries, then the extra ones.
  static std::vector<NDefFileNode> PlayerNodes(float x, float y, std::vector<NDefFileNode> extra = {}) {
    // The child role lets the player be based on an entity whose role is parent. The box has half
    // width 8 and half height 12, which the expected positions rely on: a player held at the right
    // wall stands at 256 - skin - 8.
    std::vector<NDefFileNode> nodes = {anim_test::Spatial(x, y), Node("Basing", {{"Role", "child"}}),
                                       Node("Camera"), Node("Cam2D"), anim_test::Collision(8, 12)};
    nodes.insert(nodes.end(), extra.begin(), extra.end());
    return nodes;
  }
  // An entity of class T of the fixture's, its components made from nodes.
  template <typename T>
  T* BuildAs(std::vector<NDefFileNode> nodes) {
    auto entity = std::make_unique<T>();
    NDefFileNode root;
    for (const NDefFileNode& node : nodes) root.AddChild(node);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    // Taken before the move, which leaves entity empty.
    T* made = entity.get();
    owners_.push_back(std::move(entity));
    return made;
  }
  TestPlayer* MakePlayer(float x, float y, std::vector<NDefFileNode> extra = {}) {
    TestPlayer* player = BuildAs<TestPlayer>(PlayerNodes(x, y, extra));
    if (NCameraComponent* cameraComponent = player->GetComponent<NCameraComponent>())
      cameraComponent->camera = &camera;
    return player;
  }
  // One game step that took the entity from (x0, y0) to (x, y).
  static void Stepped(NEntity* entity, float x0, float y0, float x, float y) {
    // Init runs first so that the positions written after it stand. Nothing is ticked and
    // velocities are not set here, so a test sets those afterwards. A step from (255.5, 100) to
    // (256.5, 110) crosses x = 256 at its half, where y is 105.
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    spatial->Init();
    spatial->Game_Prev.Position = NVec3(x0, y0, 0.0f);
    spatial->Game_Curr.Position = NVec3(x, y, 0.0f);
  }
  static bool Running(const char* name) {
    return NSubroutineMgr::GetInstance()->IsSubroutineRunning(NHashedString(name));
  }
  // Starts a subroutine that runs until finished from outside.
  static void Start(const char* name) {
    // Lets a test have a transition running without crossing an edge. The name serves as both kind
    // and running name, so both Running functions find it.
    NSubroutineMgr::GetInstance()->RunSubroutine(
        new RecordingSubroutine(name, 0, POINT(), NVec3(), NHashedString(), NHashedString()), NHashedString(name),
        0);
  }
};

// Stands in for the tile world's collision, known by its class name.
class CollisionDynamic : public NCollisionPoint {
  NRTTI_DECLARE(CollisionDynamic, NCollisionPoint)
};

}  // namespace player_test
