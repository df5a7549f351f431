// Flyers and sine-wave movers in the fixture world, whose camera bounds are
// the room at the origin (x 0..256, y 0..208), with a player whose position
// the tests set. Sine-wave movers are spawned by the gameplay's spawner.

#include "game/actors/FlyingComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/gameplay/NSpawnComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace {

using anim_test::H;
using actor_test::kStep;
using entity_test::Node;

// Fixture for two kinds of mover that steer themselves. A test places the player, builds a mover
// from its definition, and then either runs whole steps with GameStep or splits a step into Steer
// and Move. The split lets it read the velocity that the steering has set before the integration
// uses it. Position, velocity and acceleration are read and written in the spatial component's
// Game_Curr state, and the clock is the fixture's gameTime, which the tests advance or set by
// hand.
class FlyingTest : public actor_test::ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    NGameplayServices::Install();
    player = Spawn("Rider.ndd");
    scoped.game.Player = player->GetHandle();
    scoped.game.gameTime = 0;
  }
  void TearDown() override {
    // The handle goes first, so the game state no longer refers to the player while the base takes
    // the world down. The services, installed after the base was set up, are released after it is
    // gone.
    scoped.game.Player = NHandle();
    ActorTest::TearDown();
    NGameplayServices::Release();
  }

  NEntity* Build(const char* file, NHandle parent = NHandle()) {
    NEntity* entity = NEntityFactory::BuildEntity(H(file), H("VorlikEntity"), parent);
    EXPECT_NE(entity, nullptr) << file;
    return entity;
  }
  void PlayerAt(float x, float y) { Place(player, x, y); }
  // One game step: the steering, then the integration.
  void GameStep() {
    // The clock moves before the tick, so the first step of a fresh test runs at kStep. Move
    // advances it after the integration instead, so the first Steer sees time 0.
    scoped.game.gameTime += kStep;
    NTickableManager::GetInstance()->Tick(kStep, 2);
  }
  // The steering of a game step alone, as it leaves the velocity for the
  // integration; then the integration.
  template <typename Mover>
  void Steer(NEntity* e) {
    // Calls the one component directly and not through the tick manager, so nothing else on the
    // entity runs between the steering and the checks. The 2 is the same phase that GameStep
    // passes.
    e->GetComponent<Mover>()->Tick_CalcUpdate(kStep, 2);
  }
  void Move(NEntity* e) {
    SpatialOf(e)->Integrate(kStep);
    scoped.game.gameTime += kStep;
  }
  static SpatialState& State(NEntity* e) { return SpatialOf(e)->Game_Curr; }
  static EFacing FacingOf(NEntity* e) { return e->GetComponent<NFacingComponent>()->Facing; }

  // The child the spawner entity's spawner builds from the definition.
  NEntity* SpawnedBy(NEntity* source, std::string const& definition) {
    NSpawnComponent* spawn = source->GetComponent<NSpawnComponent>();
    EXPECT_NE(spawn, nullptr);
    if (!spawn) return nullptr;
    spawn->Template = NString(definition.c_str());
    // The count before the spawn is also the index at which the new child must appear. The count
    // is checked again afterwards, so a failed spawn returns null and never reads past the end of
    // the list.
    const unsigned before = scoped.game.dynamicEntities.count;
    spawn->DoAutonomousSpawn();
    EXPECT_EQ(scoped.game.dynamicEntities.count, before + 1);
    if (scoped.game.dynamicEntities.count != before + 1) return nullptr;
    return Cast<NEntity>(static_cast<NRTTIBase*>(scoped.game.dynamicEntities[before]));
  }

  NEntity* player = nullptr;
};

// ---- Flyers ----

TEST_F(FlyingTest, AFlyerSwoopsPastThePlayerAndTurnsOnly48UnitsBeyond) {
  PlayerAt(100, 80);
  NEntity* flyer = Build("Flyer.ndd");
  float turnedAt = 0;
  bool reachedCap = false;
  // Six seconds of steps at most. turnedAt doubles as the stop flag: it stays 0 until the
  // acceleration changes sign, so a flyer that never turns ends the loop and fails the checks
  // below.
  for (int i = 0; i < 60 * 6 && turnedAt == 0; ++i) {
    const float before = State(flyer).Acceleration.x;
    Steer<FlyingComponent>(flyer);
    const SpatialState& s = State(flyer);
    const float dx = 100 - s.Position.x;
    ASSERT_LE(std::fabs(s.Velocity.x), 128) << i;
    // Exact equality is meant here: a speed held at the cap is 128 itself, while one merely
    // approaching it would not match.
    reachedCap = reachedCap || std::fabs(s.Velocity.x) == 128;
    // The first step is left out, since there the acceleration goes from its initial value to the
    // first steering. -dx is how far the flyer is to the right of the player. It is taken before
    // Move, so it is the distance the steering itself decided on.
    if (i > 0 && s.Acceleration.x != before) turnedAt = -dx;
    if (i == 0) {
      EXPECT_EQ(s.Acceleration.x, 128);
    }
    EXPECT_EQ(FacingOf(flyer), s.Velocity.x > 0 ? EFacing_Right : EFacing_Left);
    Move(flyer);
  }
  EXPECT_TRUE(reachedCap);
  // The acceleration turns in the step that finds it more than 48 beyond,
  // and the step moves it at most 128 / 60 further.
  EXPECT_GT(turnedAt, 48);
  // One step at full speed covers 128 / 60, about 2.13 units, so the turn must be seen before 48 +
  // 2.13 + 0.01 = 50.14.
  EXPECT_LT(turnedAt, 48 + 128 * kStep + 0.01f);
  EXPECT_EQ(State(flyer).Acceleration.x, -128);
}

TEST_F(FlyingTest, AFlyerCapsItsSpeedFacesItsWayAndBobsWithTheGameTime) {
  PlayerAt(100, 80);
  NEntity* flyer = Build("Flyer.ndd");
  // The cases share one flyer, and each overwrites the horizontal speed and the game time. A speed
  // of zero faces left. NAN fails every ordered comparison, so a pair of plain limit tests would
  // let it through; the expected result is 0.
  const struct Case {
    const char* name;
    float vx, gameTime;
    float expectedVx;
    EFacing facing;
  } kCases[] = {
      {"too fast right", 500, 0, 128, EFacing_Right},   {"too fast left", -129, 0.5f, -128, EFacing_Left},
      {"still faces left", 0, 1, 0, EFacing_Left},      {"not a number", NAN, 2, 0, EFacing_Left},
      {"within the cap", 50, 0.25f, 50, EFacing_Right},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    State(flyer).Velocity.x = c.vx;
    scoped.game.gameTime = c.gameTime;
    flyer->GetComponent<FlyingComponent>()->Tick_CalcUpdate(kStep, 2);
    const SpatialState& s = State(flyer);
    EXPECT_EQ(s.Velocity.x, c.expectedVx);
    EXPECT_EQ(FacingOf(flyer), c.facing);
    // 12 units high at 3 radians a second: 36 down at time 0.
    EXPECT_NEAR(s.Velocity.y, 36 * std::cos(3 * c.gameTime), 1e-4);
    // The acceleration is the derivative of the velocity checked above: 36 * 3 = 108. At time 0.5
    // the angle is 1.5 radians, which gives a velocity near 2.5 and an acceleration near -107.7.
    EXPECT_NEAR(s.Acceleration.y, -108 * std::sin(3 * c.gameTime), 1e-4);
  }
  // Render frames steer nothing; without a player nothing is touched.
  State(flyer).Velocity = NVec3(300, 1, 0);
  // The speed of 300 is above the cap and the vertical speed of 1 does not fit the bobbing, so
  // steering in either call would change the vector. One comparison at the end therefore covers
  // both the other phase and the missing player.
  flyer->GetComponent<FlyingComponent>()->Tick_CalcUpdate(kStep, 4);
  scoped.game.Player = NHandle();
  flyer->GetComponent<FlyingComponent>()->Tick_CalcUpdate(kStep, 2);
  EXPECT_EQ(State(flyer).Velocity, NVec3(300, 1, 0));
}

// ---- Sine-wave movers ----

TEST_F(FlyingTest, AMoverOnItsOwnKeepsItsPlaceAndWavesFromTimeZero) {
  NEntity* mover = Build("SineMover.ndd");
  SineWaveComponent* wave = mover->GetComponent<SineWaveComponent>();
  EXPECT_EQ(State(mover).Position, NVec3(128, 100, 0));
  EXPECT_EQ(wave->GetAmplitude(), 40);
  // The wave is defined by its length along the path: at 64 units a second, 96 units take 1.5 s,
  // so the angular frequency is 2 pi * 64 / 96. The plain 4.19 below checks the same value without
  // relying on the constant.
  EXPECT_NEAR(wave->GetAngularFrequency(), kTwoPi * 64 / 96, 1e-5);
  EXPECT_NEAR(wave->GetAngularFrequency(), 4.19, 0.005);

  // One wave in 1.5 s, swinging between about +-167.6 units a second.
  float top = 0, bottom = 0;
  // 90 steps of 1/60 s make the 1.5 s of one whole wave, so both extremes are passed and the mover
  // ends at the phase it began with.
  for (int i = 0; i < 90; ++i) {
    Steer<SineWaveComponent>(mover);
    top = std::max(top, State(mover).Velocity.y);
    bottom = std::min(bottom, State(mover).Velocity.y);
    EXPECT_EQ(State(mover).Velocity.x, 64);
    Move(mover);
  }
  EXPECT_NEAR(wave->WaveTime, 1.5, 1e-4);
  EXPECT_NEAR(top, 40 * kTwoPi * 64 / 96, 0.1);
  EXPECT_NEAR(bottom, -40 * kTwoPi * 64 / 96, 0.1);
  // Back at its height after a whole wave, 96 units on.
  EXPECT_NEAR(State(mover).Position.x, 128 + 96, 1e-2);
  // The height gets a wider tolerance than x because it is summed from a velocity that changes
  // from step to step, while x adds up a constant 64.
  EXPECT_NEAR(State(mover).Position.y, 100, 0.5);
}

TEST_F(FlyingTest, AStunnedMoverHangsStillAndItsWaveResumesWhereItStopped) {
  NEntity* mover = Build("SineMover.ndd");
  SineWaveComponent* wave = mover->GetComponent<SineWaveComponent>();
  NHealthComponent* health = mover->GetComponent<NHealthComponent>();
  // Twenty steps bring the wave time to about 0.33 s, away from zero, so a wave that restarted
  // after the stun could be told from one that resumed.
  for (int i = 0; i < 20; ++i) {
    Steer<SineWaveComponent>(mover);
    Move(mover);
  }
  const float time = wave->WaveTime;
  const NVec3 held = State(mover).Position;

  health->MyHurtState = HurtState_Hurt;
  health->RemStunTime = 0.5f;
  for (int i = 0; i < 10; ++i) {
    Steer<SineWaveComponent>(mover);
    EXPECT_EQ(State(mover).Velocity, NVec3());
    EXPECT_EQ(State(mover).Acceleration.y, 0);
    // The wave keeps its own time, apart from the game time that Move goes on advancing. Were it
    // driven by the game time, it would jump ahead by the length of the stun.
    EXPECT_EQ(wave->WaveTime, time);
    Move(mover);
  }
  EXPECT_NEAR(State(mover).Position.x, held.x, 1e-3);
  // Only the acceleration of the step before the stun still tells.
  EXPECT_NEAR(State(mover).Position.y, held.y, 0.1);

  // Steer ticks the wave component alone, so the test ends the stun itself by clearing both the
  // remaining time and the hurt state.
  health->RemStunTime = 0;
  health->MyHurtState = HurtState_None;
  Steer<SineWaveComponent>(mover);
  EXPECT_NEAR(wave->WaveTime, time + kStep, 1e-5);
  const float w = wave->GetAngularFrequency();
  // The wave time is now 21 steps, 0.35 s, not 31. The angle is 4.189 * 0.35 = 1.466 radians and
  // the velocity about 167.55 * 0.1045 = 17.5.
  EXPECT_NEAR(State(mover).Velocity.y, 40 * w * std::cos(w * (time + kStep)), 1e-3);
}

TEST_F(FlyingTest, AWaveLengthOfZeroOrLessMeansNoWave) {
  // The length is the divisor of the angular frequency, so zero has no quotient and a negative
  // length would run the wave backwards. Both must give a frequency of exactly 0.
  for (const char* length : {"0", "-96"}) {
    SCOPED_TRACE(length);
    SineWaveComponent wave;
    wave.ApplyDefinitionData(Node("SineWave", {{"WaveFreq", length}}), NUtilVector<NString>(), false);
    EXPECT_EQ(wave.GetAngularFrequency(), 0);
  }
  Define("Straight", {Node("Class", {{"Name", "VorlikEntity"}}), anim_test::Spatial(50, 60),
                      Node("Facing", {{"Facing", "right"}}), Node("SineWave", {{"WaveFreq", "0"}})});
  NEntity* mover = Build("Straight.ndd");
  // Thirty whole game steps are half a second, so x goes from 50 to 50 + 32 = 82. The height is
  // compared exactly, because with no wave nothing may be added to it.
  for (int i = 0; i < 30; ++i) GameStep();
  EXPECT_EQ(State(mover).Velocity, NVec3(64, 0, 0));
  EXPECT_NEAR(State(mover).Position.x, 50 + 64 * 0.5f, 1e-3);
  EXPECT_EQ(State(mover).Position.y, 60);
}

// Where a spawner's mover enters, from the spawner's stream and the player.
// The expected draws come from a second spawner with the same seed.
TEST_F(FlyingTest, ASpawnedMoverEntersFromTheSideAwayFromThePlayerAtAHeightWithinTheBounds) {
  enum Side { Right, Left, Coin };
  // One row for each rule of entry. px and py count only when hasPlayer is set. The side is fixed
  // where the player is clearly nearer one bound and is Coin where the stream decides. With a
  // NearPlayerYRange of 20 the window is 10 to either side of its centre, as in 94..114 around
  // 104.
  const struct Case {
    const char* name;
    entity_test::KeyList keys;
    bool hasPlayer;
    float px, py;
    Side side;
    // The height window [lo, hi] before the amplitude narrows it.
    float lo, hi;
    bool camera = false;
  } kCases[] = {
      {"the player near the left bound", {}, true, 20, 100, Right, 0, 208},
      {"the player near the right bound, a speed defined negative",
       {{"XSpeed", "-30"}},
       true,
       240,
       100,
       Left,
       0,
       208},
      {"the player in the middle: the coin", {}, true, 128, 100, Coin, 0, 208},
      {"no player: the coin, near the bounds' middle",
       {{"StartNearPlayerY", "true"}, {"NearPlayerYRange", "20"}},
       false,
       0,
       0,
       Coin,
       104 - 10,
       104 + 10},
      {"near the player with no range: exactly its height and offset",
       {{"StartNearPlayerY", "true"}, {"NearPlayerYOffset", "-10"}},
       true,
       128,
       120,
       Coin,
       110,
       110},
      {"a wave taller than the bounds", {{"WaveMag", "300"}}, true, 128, 100, Coin, 0, 208},
      {"against the camera's view", {{"UseCameraBounds", "true"}}, true, 128, 100, Right, 0, 208, true},
  };
  int serial = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A name of its own for each case, Mover0 to Mover6, so no case builds from the definition of
    // an earlier one.
    const std::string name = "Mover" + std::to_string(serial++);
    NDefFileNode sine = Node("SineWave", c.keys);
    Define(name.c_str(), {Node("Class", {{"Name", "VorlikEntity"}}), anim_test::Spatial(128, 100),
                          Node("Facing", {{"Facing", "right"}}), sine});
    if (c.hasPlayer) {
      scoped.game.Player = player->GetHandle();
      PlayerAt(c.px, c.py);
    } else {
      scoped.game.Player = NHandle();
    }
    // View 208 high and wide around x 400: x 296..504.
    ActorCameraBounds b;
    if (c.camera) {
      camera.setPos(NVec3(400, 104, 0));
      camera.toggleOrthographic(true, 208);
      b = ActorCameraBounds{0, 208, 296, 504};
    }

    NEntity* reference = Spawn("Spawner.ndd");
    NRNGComponent* rng = reference->GetComponent<NRNGComponent>();
    // The draws must come in the order the mover takes them: side, phase, height. The coin is
    // drawn here even when the player's position settles the side, so the mover has to use up that
    // draw too, or its phase and height would no longer match.
    const bool coinRight = rng->GetInt(2, 0, H("Wave")) != 0;
    const float phase = rng->GetFloat_1Exc(H("Wave")) * kTwoPi;
    const float f = rng->GetFloat_1Inc(H("Wave"));

    NEntity* source = Spawn("Spawner.ndd");
    NEntity* mover = SpawnedBy(source, name + ".ndd");
    ASSERT_NE(mover, nullptr);
    SineWaveComponent* wave = mover->GetComponent<SineWaveComponent>();
    const bool right = c.side == Right || (c.side == Coin && coinRight);
    const float a = wave->WaveMag / 2;
    // The window shrinks by the amplitude at both ends so the whole wave stays within the bounds:
    // with an amplitude of 40, 0..208 becomes 40..168. A wave of 300 turns the window round, to
    // 150..58, and the same interpolation still gives a height between the two.
    const float lo = std::max(c.lo, b.Top + a), hi = std::min(c.hi, b.Bottom - a);
    // The mover starts 16 units outside the edge it enters by: at 272 or -16 for the room, at 520
    // for the camera case, whose player at x 128 is left of the view.
    EXPECT_EQ(State(mover).Position.x, right ? b.Right + 16 : b.Left - 16);
    EXPECT_NEAR(State(mover).Position.y, lo + f * (hi - lo), 1e-3);
    EXPECT_EQ(FacingOf(mover), right ? EFacing_Left : EFacing_Right);
    // The sign of the speed follows the side of entry and overrides the definition: the mover
    // defined with -30 enters from the left and so must move right.
    EXPECT_EQ(wave->XSpeed > 0, !right);
    EXPECT_NEAR(wave->WaveTime, phase, 1e-5);
    // Moving at once, drawn where it starts.
    const float w = wave->GetAngularFrequency();
    EXPECT_EQ(State(mover).Velocity.x, wave->XSpeed);
    EXPECT_NEAR(State(mover).Velocity.y, a * w * std::cos(w * phase), 1e-3);
    // The previous and the rendered position equal the current one, so the first frame does not
    // draw the mover sweeping in from where it was built.
    EXPECT_EQ(SpatialOf(mover)->Game_Prev.Position, State(mover).Position);
    EXPECT_EQ(SpatialOf(mover)->Render_Curr.Position, State(mover).Position);

    // The camera belongs to the fixture and outlives the case, so the orthographic view is
    // switched off again before another case can measure against it.
    camera.toggleOrthographic(false, 0);
    NEntityFactory::DestroyEntity(mover);
    NEntityFactory::DestroyEntity(source);
    NEntityFactory::DestroyEntity(reference);
  }
}

// Without random streams the mover enters from the left at mid height and
// its wave starts at time 0.
TEST_F(FlyingTest, ASpawnerWithoutStreamsSendsItsMoverInFromTheLeftAtMidHeight) {
  // The spawner names a stream, but its definition has no component to supply one. The player
  // stands in the middle, so the side would be left to the coin.
  Define("Plain", {anim_test::Spatial(0, 0), Node("Spawn", {{"RNG", "Wave"}})});
  PlayerAt(128, 100);
  NEntity* source = NEntityFactory::BuildEntity(H("Plain.ndd"), H("NPlainEntity"));
  NEntity* mover = SpawnedBy(source, "SineMover.ndd");
  ASSERT_NE(mover, nullptr);
  // The usual 40..168 window with 0.5 in place of the height draw: 40 + 64 = 104.
  EXPECT_EQ(State(mover).Position, NVec3(-16, 40 + 0.5f * (168 - 40), 0));
  EXPECT_EQ(mover->GetComponent<SineWaveComponent>()->WaveTime, 0);
  EXPECT_EQ(FacingOf(mover), EFacing_Right);
}

}  // namespace
