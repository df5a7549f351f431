// The game's text actions, run as the logic core runs them: each text goes
// through the action chain with the game's callback on it, against entities
// with just the components the action reaches, a game object that knows the
// player and the synthesizer, and fakes in the slots of what is built
// elsewhere.

#include "game/frame/VorlikActionCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/items/EquipmentComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/player/LivesComponent.h"
#include "tests/engine/logic/LogicTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

// Counts the tunes started, by name, as the synthesizer takes them.
class CountingSynth : public NStreamingAudio_NMS {
 public:
  // A start is judged by the tune list growing across the base call, so a request the synthesizer
  // declines, such as a repeated "unique" sound, leaves started, lastUsage and lastRows as they
  // were.
  void PlayTune(const NM2Tune& tune, const NHashedString& name, const NMSTuneUsage& usage) override {
    const size_t before = Tunes.size();
    NStreamingAudio_NMS::PlayTune(tune, name, usage);
    if (Tunes.size() > before) {
      ++started;
      lastUsage = usage;
      lastRows = tune.Rows.size();
    }
  }
  int started = 0;
  NMSTuneUsage lastUsage = NMSTU_Music;
  // More than one row here shows that the tune's content came from its file and not from an empty
  // placeholder.
  size_t lastRows = 0;
};

// Hands out the address of its own member, so this object must outlive every use of
// game.SynthSound; TearDown clears that pointer.
class SynthSound : public NAudioInterface {
 public:
  NStreamingAudio* GetStreamingSound() override { return &synth; }
  CountingSynth synth;
};

// The game object with content found in a fixed list, not on disk.
class ActionGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  // An unknown name yields an empty NString, which the actions take as "no such content". The
  // lookup builds a std::string from name.text, so the text must not be null.
  NString ResolveSource(NString const& name) override {
    const auto found = files.find(name.text);
    return found == files.end() ? NString() : NString(found->second.c_str());
  }
  // Keyed by the full file name with its extension, although the action texts give only the bare
  // name: "playsound jump" asks for "jump.nm2".
  std::map<std::string, std::string> files;
};

// Runs its own action as it is built, over whatever word list is shared.
class EchoSpark : public NEntity {
 public:
  // killvel has no use for the words after Self. They put "random" in the third place, which is
  // where an outer "playfx EchoSpark" would look for its own option if it read the shared list
  // after the build.
  void PostBuildEntity() override { NLogicCore::Action(NString("killvel Self random random"), GetHandle(), GetHandle()); }
};

// Null for any other class name leaves that class to the rest of the creation chain.
NEntity* MakeEcho(NHashedString className) {
  static const NHashedString kName("EchoSpark");
  return className == kName ? new EchoSpark : nullptr;
}

// Its destructor writes to the log, so the order of "door gone" and "door ..." lines shows whether
// the old transition ended before the next was made. The log must outlive the door.
class Door : public NSubroutine {
 public:
  explicit Door(std::vector<std::string>* log) : log_(log) {}
  ~Door() override { log_->push_back("door gone"); }
  bool Update(float, float) override { return false; }

 private:
  std::vector<std::string>* log_;
};

// The slots hold plain function pointers, so the fakes reach the fixture's log through this
// global. SetUp points it at the current test's log before any slot is filled.
std::vector<std::string>* gLog = nullptr;
bool gHasTeleporter = true;

// Logs the request before deciding, so a refused teleport still leaves its "target" line. The
// three output parameters are written only on success.
bool FakeTeleportTarget(NHandle, NHashedString destination, NHashedString& map, POINT& room, NHashedString& entity) {
  gLog->push_back(std::string("target ") + (destination == gNullStr ? "(null)" : destination.getString()));
  if (!gHasTeleporter) return false;
  map = NHashedString("Cellar");
  room = POINT{2, 3};
  entity = NHashedString("Stairs");
  return true;
}

// Logs before the new door is built, so a "door gone" line ahead of this one means the previous
// door was already destroyed when the action asked for a new one.
NSubroutine* FakeDoor(NHashedString map, POINT room, NHashedString entity) {
  gLog->push_back(std::string("door ") + map.getString() + " " + std::to_string(room.x) + "," +
                  std::to_string(room.y) + " " + entity.getString());
  return new Door(gLog);
}

// A radius of -1 means the slot has not been called, as no action text in these tests gives a
// negative radius.
float gRadius = -1.0f;
NVec2 gCentre;
bool gStrong = false;
void FakeDestroy(NVec2 const& centre, float radius, bool strong) {
  gCentre = centre;
  gRadius = radius;
  gStrong = strong;
}

// Counts calls apart from the value passed, because "eventlock false" and no call at all would
// both leave gLocked false.
int gLocks = 0;
bool gLocked = false;
void FakeLock(bool locked) {
  ++gLocks;
  gLocked = locked;
}

// "unset" tells a slot that was not called from one called with an empty tune name, which is a
// valid request.
std::string gOverride = "unset";
// Null text is stored as an empty string, since a std::string cannot be assigned from a null
// pointer.
void FakeOverride(NHandle, NString const& tune) { gOverride = tune.text ? tune.text : ""; }

class VorlikActions : public logic_test::LogicWorldTest {
 protected:
  void SetUp() override {
    LogicWorldTest::SetUp();
    previous_ = NCore::Instance;
    NCore::Instance = &game;
    NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
    // The static initialiser runs once per process, so the callback joins the factory's chain a
    // single time however many tests use this fixture.
    static const bool echo = [] {
      NEntityFactory::AddEntityCreationCallback(&MakeEcho);
      return true;
    }();
    (void)echo;
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(GAME_FRAME_FIXTURE_DIR).c_str());
    // The shipped sound-effect tunes, as the data build wrote them.
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    savedUp_ = NPhysicsGlobals::WorldUp;
    // Up is -y, so gravity pulls towards +y. "setgrav Self 300" gives minus up times 300, which is
    // (-0, 300, -0), and the motion table expects exactly that.
    NPhysicsGlobals::WorldUp = NVec3(0.0f, -1.0f, 0.0f);
    // The shake state is shared by all cameras and outlives the test, so it is kept here and put
    // back in TearDown.
    savedShake_ = NCameraComponent::Shake;
    gLog = &log;
    gHasTeleporter = true;
    gRadius = -1.0f;
    gLocks = 0;
    gOverride = "unset";
    VorlikActionSlots::TeleportTarget = &FakeTeleportTarget;
    VorlikActionSlots::NewDoorTransition = &FakeDoor;
    VorlikActionSlots::DestroyTerrain = &FakeDestroy;
    VorlikActionSlots::SetEventLock = &FakeLock;
    VorlikActionSlots::SetBGMusicOverride = &FakeOverride;
    game.SynthSound = &sound;
    // Anything not listed here resolves to nothing, which is what the "nothing" and "Missing"
    // cases rely on. Listed names resolve to themselves and are then found through the source
    // folders added above.
    game.files = {{"jump.nm2", "jump.nm2"}, {"Spark.ndd", "Spark.ndd"}, {"EchoSpark.ndd", "EchoSpark.ndd"}};
    self = Mover();
  }
  void TearDown() override {
    // Ends any door still running while the log it writes to exists, so none is carried over into
    // a later test.
    NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
    // The slots are static, so they are emptied to keep later tests from calling fakes that write
    // into this fixture's log.
    VorlikActionSlots::TeleportTarget = nullptr;
    VorlikActionSlots::NewDoorTransition = nullptr;
    VorlikActionSlots::DestroyTerrain = nullptr;
    VorlikActionSlots::SetEventLock = nullptr;
    VorlikActionSlots::SetBGMusicOverride = nullptr;
    game.ClearDynamicEntities(false);
    game.SynthSound = nullptr;
    game.PlayerEntity = nullptr;
    NCameraComponent::Shake = savedShake_;
    NPhysicsGlobals::WorldUp = savedUp_;
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::BuildPath(GAME_FRAME_FIXTURE_DIR).c_str());
    NCore::Instance = previous_;
    LogicWorldTest::TearDown();
  }

  // An entity that moves, with a variable "ax" of 7.
  NEntity* Mover() {
    NEntity* entity = Make({});
    entity->AddComponent<NSpatialComponent>();
    entity->AddComponent<NDataComponent>();
    // Needs the data component added just above. The variable lets a test tell an action that
    // looks words up from one that only parses numbers.
    NLogicCore::CreateSetDataFromHandle(entity->GetHandle(), NHashedString("ax"), GenericData::MakeFloat(7.0f));
    return entity;
  }

  // Passes one entity as both Self and Other. Tests that need two different entities call
  // NLogicCore::Action directly.
  void Run(const char* text, NEntity* as = nullptr) {
    const NHandle h = (as ? as : self)->GetHandle();
    NLogicCore::Action(NString(text), h, h);
  }

  static NSpatialComponent* Spatial(NEntity* e) { return e->GetComponent<NSpatialComponent>(); }

  // Declared before the sound and so destroyed after it, which is why TearDown must clear
  // game.SynthSound while both still exist.
  ActionGame game;
  SynthSound sound;
  NEntity* self = nullptr;
  std::vector<std::string> log;

 private:
  NCore* previous_ = nullptr;
  NVec3 savedUp_;
  NCameraComponent::ShakeState savedShake_;
};

// %g drops trailing zeros and keeps the sign of a negative zero, so expected texts read "(5, 5,
// 5)" but also "(-0, 300, -0)".
std::string V(NVec3 const& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
  return text;
}

TEST_F(VorlikActions, EveryNameIsHandledInAnyCaseAndOtherNamesAreLeftToTheChain) {
  const char* kNames[] = {"teleport", "groupset", "groupget", "playsound", "playfx", "shake", "setgrav",
                          "killvel", "setvel", "setacc", "fakedelete", "reprop", "checkach", "blowup",
                          "explode", "equip", "droploot", "setattackrate", "crawl", "zip", "eventlock",
                          "setnextthrow", "setnextatt", "setdeftarget", "setbgmusicoverride", "setbgmusic",
                          "oneup"};
  NUtilVector<NString> words;
  for (const char* name : kNames) {
    // The list is refilled for each name, so every action sees its own name as the single word and
    // must cope with having no arguments.
    words.clear();
    words.push(NString(name));
    // No words and an entity without components: still handled.
    EXPECT_TRUE(VorlikActionCallbacks::ExtendedAction(NHashedString(name), words, NHandle(), NHandle())) << name;
  }
  // Equals the number of names listed above, so an action added to the map without being added to
  // this test makes it fail.
  EXPECT_EQ(VorlikActionCallbacks::TagMap.size(), 27u);
  // The words still hold "oneup" from the loop's last pass, so the name argument alone selects the
  // action.
  EXPECT_TRUE(VorlikActionCallbacks::ExtendedAction(NHashedString("TELEPORT"), words, NHandle(), NHandle()));
  EXPECT_TRUE(VorlikActionCallbacks::ExtendedAction(NHashedString("Teleport"), words, NHandle(), NHandle()));
  EXPECT_FALSE(VorlikActionCallbacks::ExtendedAction(NHashedString("warp"), words, NHandle(), NHandle()));
}

TEST_F(VorlikActions, MotionWritesTakeTheirWordsAsEachActionReadsThem) {
  struct Case {
    const char* text;
    const char* velocity;
    const char* acceleration;
  };
  // Every mover starts at velocity and acceleration (5, 5, 5).
  const Case kCases[] = {
      {"setvel Self 10", "(5, 5, 5)", "(5, 5, 5)"},
      {"setvel Self 10 20 30", "(5, 5, 5)", "(5, 5, 5)"},
      {"setvel Self 10 20", "(10, 20, 0)", "(5, 5, 5)"},
      {"SetVel Self 0 ax", "(0, 7, 0)", "(5, 5, 5)"},
      {"setacc Self 0 ax", "(5, 5, 5)", "(0, 0, 0)"},
      {"setacc Self 3 -4", "(5, 5, 5)", "(3, -4, 0)"},
      {"setgrav Self 300", "(5, 5, 5)", "(-0, 300, -0)"},
      {"setgrav Self", "(5, 5, 5)", "(5, 5, 5)"},
      {"killvel Self", "(0, 0, 0)", "(5, 5, 5)"},
      {"setvel Nobody 1 2", "(5, 5, 5)", "(5, 5, 5)"},
  };
  // setvel and setacc want exactly two numbers after the target: one or three change nothing.
  // setvel looks "ax" up and gets 7, while setacc reads the word as plain text and gets 0. An
  // unknown target such as "Nobody" is ignored.
  for (const Case& c : kCases) {
    NEntity* mover = Mover();
    NSpatialComponent* s = Spatial(mover);
    s->Game_Curr.Velocity = s->Game_Curr.Acceleration = NVec3(5.0f, 5.0f, 5.0f);
    // The other copies start from a default state, so finding the new motion in them below shows
    // that the action wrote them as well.
    s->Game_Prev = s->Render_Prev = s->Render_Curr = SpatialState();
    Run(c.text, mover);
    EXPECT_EQ(V(s->Game_Curr.Velocity), c.velocity) << c.text;
    EXPECT_EQ(V(s->Game_Curr.Acceleration), c.acceleration) << c.text;
    // Rows that expect no change are skipped, because their other copies still hold the default
    // state and not (5, 5, 5).
    if (std::string(c.velocity) != "(5, 5, 5)" || std::string(c.acceleration) != "(5, 5, 5)") {
      // Not blended from the old motion: every copy holds the new one.
      EXPECT_EQ(V(s->Game_Prev.Velocity), c.velocity) << c.text;
      EXPECT_EQ(V(s->Render_Curr.Acceleration), c.acceleration) << c.text;
    }
  }
}

TEST_F(VorlikActions, ZipAimsAtThePlayerAndNeedsBothBodies) {
  NEntity* player = Mover();
  Spatial(player)->Game_Curr.Position = NVec3(30.0f, 40.0f, 0.0f);
  Run("zip Self 50 0");
  EXPECT_EQ(V(Spatial(self)->Game_Curr.Velocity), "(0, 0, 0)") << "no player yet";
  game.PlayerEntity = player;
  Run("zip Self 50 0");
  // Lead 0: straight at the player's present place, at the given speed.
  EXPECT_EQ(V(Spatial(self)->Game_Curr.Velocity), "(30, 40, 0)");
  Run("zip Self 50");
  EXPECT_EQ(V(Spatial(self)->Game_Curr.Velocity), "(30, 40, 0)") << "two words do nothing";
}

TEST_F(VorlikActions, ShakeFormsSetTheSharedShake) {
  struct Case {
    const char* text;
    bool camera;
    float speed;  // self's x velocity
    bool changes;
    float magnitude, rate, xs, ys;
  };
  // The two scale factors count only as a pair: "x 2 0" gives 2 and 0, while "x 2" falls back to 1
  // and 1. With "impact", in any case of letters, a speed of 100 is too slow and 128 is enough. An
  // owner without a camera changes nothing.
  const Case kCases[] = {
      {"shake 8 3", true, 0, true, 8, 3, 1, 1},
      {"shake 8 3 x 2 0", true, 0, true, 8, 3, 2, 0},
      {"shake 8 3 x 2", true, 0, true, 8, 3, 1, 1},
      {"shake 8", true, 0, false, 0, 0, 0, 0},
      {"shake 8 3", false, 0, false, 0, 0, 0, 0},
      {"shake 8 3 impact", true, 100, false, 0, 0, 0, 0},
      {"shake 8 3 IMPACT", true, 128, true, 8, 3, 1, 1},
  };
  for (const Case& c : kCases) {
    NEntity* owner = Mover();
    if (c.camera) owner->AddComponent<NCameraComponent>();
    Spatial(owner)->Game_Curr.Velocity = NVec3(c.speed, 0.0f, 0.0f);
    NCameraComponent::Shake = NCameraComponent::ShakeState();
    // None of the texts sets a magnitude of -1, so this value surviving the run means the action
    // did not touch the shake.
    NCameraComponent::Shake.intensity = -1.0f;
    // A non-zero start proves that the action resets this factor to 0, and the 12 in lastStep
    // proves that the action leaves that field alone.
    NCameraComponent::Shake.zFactor = 9.0f;
    NCameraComponent::Shake.lastStep = 12.0f;
    Run(c.text, owner);
    const NCameraComponent::ShakeState& s = NCameraComponent::Shake;
    if (!c.changes) {
      EXPECT_EQ(s.intensity, -1.0f) << c.text;
      continue;
    }
    EXPECT_EQ(s.intensity, c.magnitude) << c.text;
    EXPECT_EQ(s.decayRate, c.rate) << c.text;
    EXPECT_EQ(s.xAmplitude, c.xs) << c.text;
    EXPECT_EQ(s.yAmplitude, c.ys) << c.text;
    EXPECT_EQ(s.zFactor, 0.0f) << c.text;
    EXPECT_FLOAT_EQ(s.interval, 1.0f / 24.0f) << c.text;
    EXPECT_EQ(s.lastStep, 12.0f) << c.text << ": the step clock is left alone";
  }
}

TEST_F(VorlikActions, SoundEffectsPlayOnTheSynthesizerAndKeyedOnesDoNotOverlap) {
  CountingSynth& synth = sound.synth;
  Run("playsound jump");
  Run("playsound jump");
  EXPECT_EQ(synth.started, 2) << "unkeyed sounds always start";
  EXPECT_EQ(synth.lastUsage, NMSTU_Sound);
  EXPECT_GT(synth.lastRows, 1u) << "the tune was read from its file";
  // The first keyed request starts even though two unkeyed jumps are already listed. The second
  // finds its keyed twin still there and is dropped, so the count goes from 2 to 3 and not to 4.
  Run("playsound jump 0 unique");
  Run("playsound jump 0 unique");
  EXPECT_EQ(synth.started, 3);

  // Empties the list so that sounds left from the steps above cannot affect the impact cases.
  synth.ClearTunes();
  synth.started = 0;  // the idle tune that clearing restarts is not counted
  Spatial(self)->Game_Curr.Velocity = NVec3(100.0f, 0.0f, 0.0f);
  Run("playsound jump 0 impact");
  EXPECT_EQ(synth.started, 0) << "too slow for an impact";
  Spatial(self)->Game_Curr.Velocity = NVec3(128.0f, 0.0f, 0.0f);
  Run("playsound jump 0 impact");
  EXPECT_EQ(synth.started, 1);
  // Built with Make and not Mover, so it has no spatial component and therefore no speed to
  // measure.
  NEntity* still = Make({});
  synth.ClearTunes();
  // Overwrites whatever the clearing added to the count, so the 2 expected below means exactly one
  // new start.
  synth.started = 1;
  Run("playsound jump 0 impact", still);
  EXPECT_EQ(synth.started, 2) << "an owner that cannot move always counts as fast";

  // No tune of that name anywhere, or no name at all: nothing is read or played.
  Run("playsound nothing");
  Run("playsound");
  EXPECT_EQ(synth.started, 2);
  game.SynthSound = nullptr;
  Run("playsound jump");
  EXPECT_EQ(synth.started, 2);
}

TEST_F(VorlikActions, EffectsAppearAtTheOwnerAndJoinTheRoomsEntities) {
  Spatial(self)->Game_Curr.Position = NVec3(40.0f, 60.0f, 9.0f);
  Run("playfx Spark");
  ASSERT_EQ(game.dynamicEntities.size(), 1u);
  NEntity* spark = NLogicCore::GetEntityFromHandle(game.dynamicEntities[0]);
  ASSERT_NE(spark, nullptr);
  // The owner's depth is 9, so a 3 here can only have come from the effect itself.
  EXPECT_EQ(V(Spatial(spark)->Game_Curr.Position), "(40, 60, 3)") << "x and y from the owner, depth its own";
  // The render copy must match as well, or the effect would first be drawn somewhere else and
  // slide into place.
  EXPECT_EQ(V(Spatial(spark)->Render_Curr.Position), "(40, 60, 3)");

  // Random: somewhere inside the owner's box, never outside it.
  NCollisionComponent* collision = self->AddComponent<NCollisionComponent>();
  // The box reaches 4 and 6 units to each side of the owner at (40, 60), giving x from 36 to 44
  // and y from 54 to 66, the limits checked below. It has to be activated before it counts as the
  // owner's box.
  collision->AddPrimitive(new NCollisionBox(NVec3(4.0f, 6.0f, 0.0f)), NHashedString("Body"));
  collision->ActivatePrimitive(NHashedString("Body"));
  ASSERT_NE(collision->GetActivePrimitive(), nullptr);
  for (int i = 0; i < 20; ++i) Run("playfx Spark random");
  ASSERT_EQ(game.dynamicEntities.size(), 21u);
  bool moved = false;
  // Starts at 1 because entry 0 is the earlier effect, placed without "random".
  for (unsigned i = 1; i < game.dynamicEntities.size(); ++i) {
    const NVec3 p = Spatial(NLogicCore::GetEntityFromHandle(game.dynamicEntities[i]))->Game_Curr.Position;
    EXPECT_TRUE(p.x >= 36.0f && p.x < 44.0f && p.y >= 54.0f && p.y < 66.0f) << V(p);
    // Without this, an action that ignored "random" and put every effect on the centre would still
    // pass the range check.
    moved = moved || p.x != 40.0f || p.y != 60.0f;
  }
  EXPECT_TRUE(moved);

  Run("playfx Missing");
  Run("playfx");
  EXPECT_EQ(game.dynamicEntities.size(), 21u);
}

TEST_F(VorlikActions, AnEffectWhoseBuildRunsActionsKeepsTheOuterWords) {
  // Gives random placement a box to scatter in. If "random" leaked from the inner action into the
  // outer one, the effects would land away from (40, 60) and the comparison below would fail.
  NCollisionComponent* collision = self->AddComponent<NCollisionComponent>();
  collision->AddPrimitive(new NCollisionBox(NVec3(4.0f, 6.0f, 0.0f)), NHashedString("Body"));
  collision->ActivatePrimitive(NHashedString("Body"));
  ASSERT_NE(collision->GetActivePrimitive(), nullptr);
  Spatial(self)->Game_Curr.Position = NVec3(40.0f, 60.0f, 0.0f);
  // The build's own action says "random" where the outer action said nothing.
  for (int i = 0; i < 5; ++i) Run("playfx EchoSpark");
  ASSERT_EQ(game.dynamicEntities.size(), 5u);
  for (unsigned i = 0; i < game.dynamicEntities.size(); ++i)
    EXPECT_EQ(V(Spatial(NLogicCore::GetEntityFromHandle(game.dynamicEntities[i]))->Game_Curr.Position),
              "(40, 60, 0)");
}

TEST_F(VorlikActions, TeleportClearsTheRoomHidesThePlayerAndStartsOneDoor) {
  NEntity* player = Mover();
  NRenderableComponent* look = player->AddComponent<NRenderableComponent>();
  game.PlayerEntity = player;
  NEntity* roomThing = new NEntity;
  game.AddDynamicEntity(roomThing);

  // "NULL" and "null" both arrive at the slot as the null string, as the two "(null)" lines of the
  // log show.
  Run("teleport Self NULL");
  EXPECT_EQ(game.dynamicEntities.size(), 0u);
  EXPECT_FALSE(look->visibility);
  Run("Teleport Self null");
  Run("TELEPORT Self Attic");
  const std::vector<std::string> expected = {
      "target (null)",  "door Cellar 2,3 Stairs", "target (null)", "door gone", "door Cellar 2,3 Stairs",
      "target Attic",   "door gone",              "door Cellar 2,3 Stairs"};
  // The target is looked up first, then the old door is destroyed, then the new one is made. The
  // first teleport has no "door gone" line because nothing was running yet.
  EXPECT_EQ(log, expected) << "a running door is finished before the next starts";

  log.clear();
  gHasTeleporter = false;
  // The teleports above hid the player, so it is shown again to make a wrongful hide visible.
  look->SetVisibility(true);
  Run("teleport Self Attic");
  EXPECT_TRUE(look->visibility) << "no teleporter: nothing happens";
  // With no "door gone" line, the door still running from the last successful teleport was left
  // alone too.
  EXPECT_EQ(log, std::vector<std::string>{"target Attic"});
}

TEST_F(VorlikActions, WorldSlotsAndCountsFollowTheirWords) {
  Spatial(self)->Game_Curr.Position = NVec3(16.0f, 24.0f, 0.0f);
  // With no radius word the blast takes 40. "explode" reaches the same slot, and its second word
  // replaces that radius.
  Run("blowup Self");
  EXPECT_EQ(gRadius, 40.0f);
  EXPECT_EQ(gCentre.x, 16.0f);
  EXPECT_EQ(gCentre.y, 24.0f);
  EXPECT_TRUE(gStrong);
  Run("explode Self 16");
  EXPECT_EQ(gRadius, 16.0f);
  // Back to the marker value, so the two calls below can be seen to reach no slot: one names no
  // target, the other names one that does not exist.
  gRadius = -1.0f;
  Run("blowup");
  Run("blowup Nobody");
  EXPECT_EQ(gRadius, -1.0f);

  Run("eventlock");
  EXPECT_EQ(gLocks, 0) << "no word: nothing";
  Run("eventlock true");
  EXPECT_TRUE(gLocked);
  Run("eventlock false");
  EXPECT_FALSE(gLocked);

  Run("setbgmusic boss");
  EXPECT_EQ(gOverride, "unset") << "no player: nothing";
  game.PlayerEntity = Mover();
  Run("setbgmusic boss");
  EXPECT_EQ(gOverride, "boss");
  Run("setbgmusicoverride");
  // A missing word passes on an empty tune name; "unset" here would mean the slot was skipped.
  EXPECT_EQ(gOverride, "");
  Run("setbgmusicoverride cave");
  EXPECT_EQ(gOverride, "cave");
}

TEST_F(VorlikActions, ExtraLivesAddAnyCountAndStopAtTheIntegerLimits) {
  LivesComponent* lives = self->AddComponent<LivesComponent>();
  lives->Lives = 3;
  // Without a count one life is added: 3 becomes 4, and -6 then takes it to -2.
  Run("oneup Self");
  EXPECT_EQ(lives->Lives, 4);
  Run("oneup Self -6");
  EXPECT_EQ(lives->Lives, -2) << "below zero is allowed";
  Run("oneup");
  EXPECT_EQ(lives->Lives, -2);
  // Adding 100 would give 2147483700, beyond the largest 32-bit value of 2147483647, so the count
  // must stop there and not wrap to a negative number.
  lives->Lives = 2147483600;
  Run("oneup Self 100");
  EXPECT_EQ(lives->Lives, 2147483647);
  lives->Lives = -2147483600;
  Run("oneup Self -100");
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot be
  // written as one negated int literal.
  EXPECT_EQ(lives->Lives, -2147483647 - 1);
}

TEST_F(VorlikActions, HidingKeepsTheEntityButTakesItsLookCollisionAndRiders) {
  NEntity* box = Mover();
  NRenderableComponent* look = box->AddComponent<NRenderableComponent>();
  NCollisionComponent* collision = box->AddComponent<NCollisionComponent>();
  collision->AddPrimitive(new NCollisionBox(NVec3(4.0f, 4.0f, 0.0f)), NHashedString("Body"));
  collision->ActivatePrimitive(NHashedString("Body"));
  // Collision is switched on and checked first, so that finding it off later is the action's doing
  // and not the starting state.
  collision->SetCollision(true);
  ASSERT_TRUE(collision->GetActivePrimitive()->GetCollision());
  NBasingComponent* basing = box->AddComponent<NBasingComponent>();
  basing->CanBeParent = basing->CanBeChild = true;
  NEntity* rider = Mover();
  NBasingComponent* riderBasing = rider->AddComponent<NBasingComponent>();
  riderBasing->CanBeChild = true;
  riderBasing->TryBaseOn(box->GetHandle());
  // A hard attachment is the stronger tie, so the test covers riders that might otherwise be kept
  // when the box stops being a parent.
  riderBasing->HardAttach();
  ASSERT_EQ(basing->Children.size(), 1u);

  // Calls the core directly because Run would make Self and Other the same entity, and here only
  // the box may be hidden.
  NLogicCore::Action(NString("fakedelete Other"), self->GetHandle(), box->GetHandle());
  EXPECT_FALSE(look->visibility);
  EXPECT_FALSE(collision->GetActivePrimitive()->GetCollision());
  EXPECT_FALSE(basing->CanBeParent);
  EXPECT_FALSE(basing->CanBeChild);
  EXPECT_EQ(basing->Children.size(), 0u) << "hard-attached riders too";
  EXPECT_EQ(riderBasing->Parent, nullptr);
  // The handle still resolves to the same entity, which is what sets this action apart from a real
  // deletion.
  EXPECT_EQ(NLogicCore::GetEntityFromHandle(box->GetHandle()), box) << "still alive";
}

TEST_F(VorlikActions, TargetsAndThrowsReachTheirComponents) {
  CombatComponent* combat = self->AddComponent<CombatComponent>();
  NEntity* enemy = Mover();
  NLogicCore::Action(NString("setdeftarget Self Other"), self->GetHandle(), enemy->GetHandle());
  EXPECT_EQ(combat->DefaultTargetEnemy, enemy->GetHandle());
  NLogicCore::Action(NString("setdeftarget Self"), self->GetHandle(), self->GetHandle());
  // The earlier target must survive, since clearing it would also count as a change.
  EXPECT_EQ(combat->DefaultTargetEnemy, enemy->GetHandle()) << "one word: nothing";
  NLogicCore::Action(NString("setdeftarget Self Nobody"), self->GetHandle(), self->GetHandle());
  EXPECT_EQ(combat->DefaultTargetEnemy, enemy->GetHandle()) << "no target: nothing";
}

TEST_F(VorlikActions, AttackRatesTakeOnlyAFloatValue) {
  NAnimComponent* anim = self->AddComponent<NAnimComponent>();
  // "Idle" is the control: it is not an attack sequence and must stay at 1.0 throughout.
  const char* kNames[] = {"AttackHighWindup", "AttackHigh",     "AttackHighCooldown",    "AttackLow",
                          "AIR_AttackHighWindup", "AIR_AttackHigh", "AIR_AttackHighCooldown", "Idle"};
  for (const char* name : kNames) {
    NAnimSequence* sequence = new NAnimSequence(anim);
    sequence->Name = NHashedString(name);
    anim->sequences.push(sequence);
  }
  auto rates = [&] {
    std::string out;
    // std::to_string gives "2.000000", and the first three characters make "2.0". That is enough
    // for the rates used here, which have one digit before the point and one after.
    for (const char* name : kNames) out += std::to_string(anim->GetSeqByName(NHashedString(name))->Rate).substr(0, 3) + " ";
    return out;
  };
  Run("setattackrate 2.0");
  EXPECT_EQ(rates(), "2.0 2.0 2.0 2.0 2.0 2.0 2.0 1.0 ");
  // The literal is stored as an integer, so the float the action reads from it is 0 and all seven
  // attack rates drop to 0. Rates in action texts therefore need a decimal point.
  Run("setattackrate 2");
  EXPECT_EQ(rates(), "0.0 0.0 0.0 0.0 0.0 0.0 0.0 1.0 ") << "an integer literal carries no rate";
  // A variable works as well as a literal, provided it holds a float.
  NLogicCore::CreateSetDataFromHandle(self->GetHandle(), NHashedString("speedy"), GenericData::MakeFloat(1.5f));
  Run("setattackrate speedy");
  EXPECT_EQ(rates(), "1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.0 ");
  Run("setattackrate");
  EXPECT_EQ(rates(), "1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.0 ") << "no word: nothing";
}

TEST_F(VorlikActions, EquipmentAndThrowsNeedAllTheirWords) {
  EquipmentComponent* equipment = self->AddComponent<EquipmentComponent>();
  AttachmentInformantComponent* informant = self->AddComponent<AttachmentInformantComponent>();
  Run("equip Self Hand");
  Run("equip");
  EXPECT_EQ(equipment->Locations.size(), 0u) << "missing words: nothing";
  Run("setnextthrow Self");
  // The field starts out empty, so this shows that the call with a missing word wrote nothing.
  EXPECT_EQ(std::string(informant->NextEntity.text), "");
  // "setnextatt" and "setnextthrow" write the same field, so the later call replaces "Rock" with
  // "Bomb".
  Run("setnextatt Self Rock");
  EXPECT_EQ(std::string(informant->NextEntity.text), "Rock");
  Run("setnextthrow Self Bomb");
  EXPECT_EQ(std::string(informant->NextEntity.text), "Bomb");
}

TEST_F(VorlikActions, HooksWithoutEffectStillReportHandled) {
  NUtilVector<NString> words;
  words.push(NString("checkach"));
  words.push(NString("x"));
  EXPECT_TRUE(VorlikActionCallbacks::ExtendedAction(NHashedString("checkach"), words, self->GetHandle(), NHandle()));
  // reprop runs with a player present, so the unchanged velocity below comes from the action doing
  // nothing and not from a missing target.
  game.PlayerEntity = Mover();
  words.clear();
  words.push(NString("reprop"));
  EXPECT_TRUE(VorlikActionCallbacks::ExtendedAction(NHashedString("reprop"), words, self->GetHandle(), NHandle()));
  EXPECT_EQ(V(Spatial(game.PlayerEntity)->Game_Curr.Velocity), "(0, 0, 0)");
}

}  // namespace
