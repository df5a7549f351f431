// The side-view player's control tick and movement sequences, driven by a
// scripted controller.

#include "game/player/Player.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CrouchComponent.h"
#include "game/player/PlayerItemsInterface.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using namespace player_test;

// Equipment by location.
class FakeItems : public PlayerItemsInterface {
 public:
  // Reads the current instance in the initialiser, before the body replaces it; the destructor
  // puts that one back. Fakes must therefore be destroyed in the reverse of the order in which
  // they were made.
  FakeItems() : previous_(Instance) { SetInstance(this); }
  ~FakeItems() override { SetInstance(previous_); }
  // Not copyable: a copy's destructor would restore the previous instance while the original was
  // still in use.
  FakeItems(const FakeItems&) = delete;
  FakeItems& operator=(const FakeItems&) = delete;
  // Matches on the text of the location. When nothing is equipped there, the answer is false and
  // the caller's item stays untouched.
  bool FirstEquipped(NEntity*, NHashedString location, NString& item) override {
    auto it = items.find(location.getString());
    if (it == items.end()) return false;
    item = NString(it->second.c_str());
    return true;
  }
  // Location to item name. Tests edit it between ticks; an absent key means that the location is
  // empty.
  std::map<std::string, std::string> items;

 private:
  PlayerItemsInterface* previous_;
};

// SetUp builds one sequence without content for each name, since the tests look at which names are
// playing and not at what they show.
const char* const kSequences[] = {"Stand",       "Walk",         "Jump",          "Land",
                                  "Crouch",      "LookUp",       "Climb",         "DownThrust",
                                  "UpThrust",    "StabUp",       "AttackLow",     "AttackHigh",
                                  "AIR_AttackHigh", "AttackHighWindup", "AIR_AttackHighWindup",
                                  "AttackHighCooldown", "AIR_AttackHighCooldown", "Throw",
                                  "AIR_Throw",   "Drop"};

class PlayerControlTest : public PlayerTest {
 protected:
  // The base fixture is set up first, then the player is built from inline nodes, and last the
  // scripted state is laid over it. The tests start with a grounded player who faces right and has
  // a sword as primary weapon.
  void SetUp() override {
    PlayerTest::SetUp();
    std::vector<NDefFileNode> sequences;
    for (const char* name : kSequences)
      sequences.push_back(anim_test::Sequence(name, {}, {}));
    NDefFileNode anim = Node("Anim");
    for (const NDefFileNode& sequence : sequences) anim.AddChild(sequence);
    // FootSpeed 60 is the full speed that the movement tests measure against, so half a stick
    // gives 30. MaxJumps 2, in the node beside these constants, is the cap that LadderJumps
    // reaches.
    NDefFileNode constants = Node("Constants", {{"Name", "Walk"}, {"Default", "true"}, {"FootSpeed", "60"},
                                                {"JumpTime", "0.5"}},
                                  {Node("Jump", {{"Height", "32"}}), Node("Jump", {{"Height", "16"}})});
    player = BuildAs<Player>(PlayerNodes(
        128, 104,
        {anim, Node("Physics", {}, {constants, Node("EZNode", {{"MaxJumps", "2"}})}), Node("Climb"), Node("Crouch"),
         Node("Combat"), Node("Throw"), Node("Facing", {{"Facing", "right"}}), Node("Health"), Node("Data")}));
    pad = player->AddComponent<FakeController>();
    physics = player->GetComponent<NPhysicsComponent>();
    // Set by hand, since a test chooses the ground state directly; those that need the air clear
    // it themselves.
    physics->bGrounded = true;
    items.items["Primary"] = "Sword";
  }

  // Runs one control tick, then forgets the presses and repeats, so a press lasts for a single
  // tick. The held values stay until a test changes them, which lets a second Tick see the same
  // stick.
  void Tick() {
    player->Tick_CalcUpdate(1.0f / 60.0f, 2);
    pad->edges.clear();
    pad->repeating.clear();
  }
  bool Playing(const char* name) {
    return player->GetComponent<NAnimComponent>()->IsPlayingSequence(NHashedString(name), false);
  }
  void StartSequence(const char* name) { player->GetComponent<NAnimComponent>()->Play(NHashedString(name), false, -1); }
  void StopEverything() { player->GetComponent<NAnimComponent>()->StopAll(true); }
  // Returns a reference so that tests can write the stance as well as read it. In the tables 0 is
  // upright, 1 crouching and 2 looking up.
  int32_t& Stance() { return player->GetComponent<CrouchComponent>()->CrouchState; }
  AttachmentInformantComponent* Informant() { return player->GetComponent<AttachmentInformantComponent>(); }
  // Creates the entry before setting it. The throw table calls this for the same names in each
  // row, so it also runs on entries that already exist.
  void SetVariable(const char* name, int value) {
    NDataComponent* data = player->GetComponent<NDataComponent>();
    data->CreateMappedValue(NHashedString(name));
    data->SetValue(NHashedString(name), GenericData::MakeInt(value));
  }
  float VelocityX() { return SpatialOf(player)->Game_Curr.Velocity.x; }

  // The fakes are members, so they are constructed before SetUp runs and are in place when the
  // player is built.
  combat_test::FakeHealth health;
  FakeInteraction interaction;
  FakeItems items;
  MapWorld world;
  Player* player = nullptr;
  // This and physics point at components of the player, so they are valid only as long as the
  // player is.
  FakeController* pad = nullptr;
  NPhysicsComponent* physics = nullptr;
};

// Each row sets up ground, held control, stance and running sequence, then presses Interact once.
// The stance is written directly, so the crouching row needs no held control.
TEST_F(PlayerControlTest, ThePrimaryAttackFollowsTheSelectionTable) {
  const struct Case {
    const char* name;
    bool grounded;
    const char* held;
    int32_t stance;
    const char* playing;
    const char* expected;
  } kCases[] = {
      {"air, down", false, "JumpDown", 0, nullptr, "DownThrust"},
      {"air, up", false, "Enter", 0, nullptr, "UpThrust"},
      {"crouching", true, nullptr, 1, nullptr, "AttackLow"},
      {"up on the ground", true, "Enter", 0, nullptr, "StabUp"},
      {"cooling down on the ground", true, nullptr, 0, "AttackHighCooldown", "AttackHigh"},
      {"cooling down in the air", false, nullptr, 0, "AttackHighCooldown", "AIR_AttackHigh"},
      {"on the ground", true, nullptr, 0, nullptr, "AttackHighWindup"},
      {"in the air", false, nullptr, 0, nullptr, "AIR_AttackHighWindup"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // An attack left running by the row before would block this one's, so everything stops before
    // the row's own sequence starts.
    StopEverything();
    pad->values.clear();
    physics->bGrounded = c.grounded;
    Stance() = c.stance;
    if (c.playing) StartSequence(c.playing);
    if (c.held) pad->values[c.held] = 1.0f;
    // Seeded with a cost so that the check below proves the attack clears it, and does not pass
    // merely because the field was empty.
    Informant()->CostResource = NHashedString("Ammo");
    pad->Press("Interact");
    Tick();
    EXPECT_TRUE(Playing(c.expected));
    EXPECT_STREQ(Informant()->NextEntity.text, "Sword");
    EXPECT_EQ(Informant()->CostResource, NHashedString()) << "the primary weapon costs nothing";
  }
}

TEST_F(PlayerControlTest, InteractFrobsFirstAndNeverInterruptsAnAttackOrThrow) {
  // With something to frob, the press is used up by the frob and no attack starts, although the
  // sword is equipped.
  interaction.frobHere = true;
  pad->Press("Interact");
  Tick();
  EXPECT_EQ(interaction.frobs, 1);
  EXPECT_FALSE(Playing("AttackHighWindup"));

  // With nothing left to frob, the running sequence is what holds the attack back in the loop.
  interaction.frobHere = false;
  for (const char* busy : {"AttackHigh", "Throw", "Climb"}) {
    SCOPED_TRACE(busy);
    StopEverything();
    StartSequence(busy);
    pad->Press("Interact");
    Tick();
    EXPECT_FALSE(Playing("AttackHighWindup"));
  }
  // Without a primary weapon nothing starts.
  StopEverything();
  // Empties the primary location, so FirstEquipped answers false; no sequence is running that
  // could block the attack instead.
  items.items.clear();
  pad->Press("Interact");
  Tick();
  EXPECT_FALSE(Playing("AttackHighWindup"));
}

// An open dialog takes every control; the tick does nothing else.
TEST_F(PlayerControlTest, AnOpenDialogSwallowsTheControls) {
  interaction.hasConsumer = true;
  interaction.showing = true;
  // A held move and a jump press together: the press advances the dialog, and neither control
  // reaches the player's velocity.
  pad->values["MoveRight"] = 1.0f;
  pad->Press("Jump");
  Tick();
  EXPECT_EQ(interaction.advances, 1);
  ASSERT_EQ(interaction.cues.size(), 1u);
  // Cue 2 marks an advance after which the dialog goes on.
  EXPECT_EQ(interaction.cues[0], 2);
  EXPECT_FLOAT_EQ(VelocityX(), 0.0f);
  EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Velocity.y, 0.0f) << "no jump";
  // The frob update belongs to the ordinary part of the tick, so a count of zero shows that the
  // tick ended at the dialog.
  EXPECT_EQ(interaction.frobUpdates, 0);

  // The last advance ends the dialog: cue 1. While the delay runs: nothing.
  interaction.advanceGoesOn = false;
  pad->Press("Interact");
  Tick();
  EXPECT_EQ(interaction.cues.back(), 1);
  // The count stays at 2, one for Jump and one for Interact: the Status press falls into the delay
  // and is dropped.
  interaction.advanceReady = false;
  pad->Press("Status");
  Tick();
  EXPECT_EQ(interaction.advances, 2);

  // Steps come from the repeating set and not from edges. advanceReady is still false here, so
  // choosing a line does not wait for the delay: up steps by -1, down by 1, and each tick takes
  // one step.
  pad->repeating.insert("NavUp");
  Tick();
  pad->repeating.insert("NavDown");
  Tick();
  ASSERT_EQ(interaction.steps.size(), 2u);
  EXPECT_EQ(interaction.steps[0], -1);
  EXPECT_EQ(interaction.steps[1], 1);
  EXPECT_EQ(interaction.cues.back(), 4);
}

TEST_F(PlayerControlTest, CancelClosesOnlyAClosableLineAndKeepsThePauseMenuShut) {
  interaction.hasConsumer = true;
  interaction.showing = true;
  // A line that cannot be closed ignores Cancel entirely: no close, no cue, and the pause menu is
  // not suppressed.
  interaction.closable = false;
  pad->Press("Cancel");
  Tick();
  EXPECT_EQ(interaction.closes, 0);
  EXPECT_TRUE(interaction.cues.empty());
  EXPECT_FALSE(scoped.game.suppressPauseMenu);

  interaction.closable = true;
  pad->Press("Cancel");
  Tick();
  EXPECT_EQ(interaction.closes, 1);
  ASSERT_EQ(interaction.cues.size(), 1u);
  EXPECT_EQ(interaction.cues[0], 1);
  // The press that closed the dialog also raises this flag, so that the same Cancel does not go on
  // to open the pause menu.
  EXPECT_TRUE(scoped.game.suppressPauseMenu);
  // Lowered by hand, as the test leaves the game object the way it found it.
  scoped.game.suppressPauseMenu = false;
}

TEST_F(PlayerControlTest, ThrowsArePrimedEvenWhenTheyCannotGo) {
  const struct Case {
    const char* name;
    std::vector<const char*> pressed;
    int bombs, ammo;
    bool grounded;
    int32_t stance;
    // The next entity and its resource are expected in each row, even where plays is null because
    // the count is 0.
    const char* next;
    const char* resource;
    const char* plays;
  } kCases[] = {
      {"a bomb", {"Bomb"}, 2, 0, true, 0, "Bomb", "Bombs", "Throw"},
      {"no bombs left", {"Bomb"}, 0, 0, true, 0, "Bomb", "Bombs", nullptr},
      {"a dropped bomb", {"Bomb"}, 1, 0, true, 1, "Bomb", "Bombs", "Drop"},
      {"a bomb in the air", {"Bomb"}, 1, 0, false, 0, "Bomb", "Bombs", "AIR_Throw"},
      {"the secondary weapon wins", {"Bomb", "AltWeapon"}, 1, 1, true, 0, "Axe", "Ammo", "Throw"},
  };
  items.items["Secondary"] = "Axe";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StopEverything();
    // Cleared so that a name left by the previous row cannot satisfy this row's check.
    Informant()->NextEntity = NString("");
    pad->values.clear();
    SetVariable("Bombs", c.bombs);
    SetVariable("Ammo", c.ammo);
    physics->bGrounded = c.grounded;
    Stance() = c.stance;
    // Inserted as edges of one tick, so the last row presses Bomb and AltWeapon together and the
    // axe must win.
    for (const char* control : c.pressed) pad->edges.insert(control);
    Tick();
    EXPECT_STREQ(Informant()->NextEntity.text, c.next);
    EXPECT_EQ(Informant()->CostResource, NHashedString(c.resource));
    // Checks all three sequences, so a wrong variant fails as well as a missing one. A null plays
    // expects none of them; it is tested first because a std::string cannot be made from null.
    for (const char* sequence : {"Throw", "Drop", "AIR_Throw"})
      EXPECT_EQ(Playing(sequence), c.plays && std::string(c.plays) == sequence) << sequence;
  }
}

// With a movement threshold, analogue input becomes all or nothing; the
// stick's lean up or down takes from the sideways move first.
TEST_F(PlayerControlTest, MovementThresholdAndCrossDeadZone) {
  // Speeds are shares of FootSpeed 60. In the leaning row 36 is 0.6 of it, so an upward lean of
  // 0.5 has taken 0.2 from the sideways 0.8. A threshold of -1 leaves the input analogue.
  const struct Case {
    const char* name;
    float threshold;
    float right;
    float up;
    bool grounded;
    float speed;
  } kCases[] = {
      {"0.2 under 0.3: still", 0.3f, 0.2f, 0, true, 0},
      {"0.4 over 0.3: full speed", 0.3f, 0.4f, 0, true, 60},
      {"analogue", -1.0f, 0.5f, 0, true, 30},
      {"leaning up takes its share", -1.0f, 0.8f, 0.5f, true, 36},
      // Looking up stops a grounded player; in the air the lean is capped.
      {"a full lean still leaves a digital move", -1.0f, 1.0f, 1.0f, false, 60},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics->bGrounded = c.grounded;
    physics->MyConstants.MovementThreshold = c.threshold;
    pad->values = {{"MoveRight", c.right}, {"Enter", c.up}};
    // Starts from rest, so the speed measured is what a single tick gives and carries nothing over
    // from the row before.
    SpatialOf(player)->Game_Curr.Velocity = NVec3();
    Tick();
    EXPECT_NEAR(VelocityX(), c.speed, 1e-3);
  }
}

TEST_F(PlayerControlTest, CrouchingStopsOnTheGroundButNotInTheAir) {
  pad->values = {{"MoveRight", 1.0f}, {"JumpDown", 1.0f}};
  Tick();
  EXPECT_EQ(Stance(), CrouchState_Crouching);
  EXPECT_FLOAT_EQ(VelocityX(), 0.0f);
  // The stick is still held right and down, because Tick keeps held values; the ground state is
  // the one thing the test changes.
  physics->bGrounded = false;
  Tick();
  EXPECT_GT(VelocityX(), 0.0f);
}

TEST_F(PlayerControlTest, StunStopsMovesAndJumps) {
  // Half a second outlasts the single tick of 1/60 s, so the stun is still running when the
  // controls are read.
  player->GetComponent<combat_test::FakeHealthComponent>()->RemStunTime = 0.5f;
  pad->values["MoveLeft"] = 1.0f;
  pad->Press("Jump");
  Tick();
  EXPECT_FLOAT_EQ(VelocityX(), 0.0f);
  // Up is negative y, so a jump would show as a value below zero.
  EXPECT_GE(SpatialOf(player)->Game_Curr.Velocity.y, 0.0f);
  // The player starts facing right, so this also shows that a stunned player does not turn towards
  // the held direction.
  EXPECT_EQ(player->GetComponent<NFacingComponent>()->Facing, EFacing_Right);
}

// Jumping off a ladder gives one jump back, never above the maximum;
// holding down lets go without a jump.
TEST_F(PlayerControlTest, LadderJumps) {
  // From 0, one jump is given back and spent at once: 0 + 1 - 1 = 0. From 2, the maximum holds it
  // at 2 and the jump leaves 1. With down held nothing is spent, and 1 stays 1.
  const struct Case {
    const char* name;
    float down;
    int32_t jumpsBefore;
    bool jumps;
    int32_t jumpsAfter;
  } kCases[] = {
      {"one given back", 0, 0, true, 0},
      {"capped at the maximum", 0, 2, true, 1},
      {"held down: let go", 1, 1, false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StopEverything();
    StartSequence("Climb");
    physics->JumpsRemaining = c.jumpsBefore;
    // Resets the jump cooldown, so that the jump of one row does not hold back the next.
    physics->SetGracePeriod(NPhysicsComponent::GracePeriod_JumpCooldown, -1.0f);
    physics->bGrounded = false;
    SpatialOf(player)->Game_Curr.Velocity = NVec3();
    pad->values = {{"JumpDown", c.down}};
    pad->Press("Jump");
    Tick();
    EXPECT_FALSE(Playing("Climb"));
    EXPECT_EQ(SpatialOf(player)->Game_Curr.Velocity.y < 0.0f, c.jumps);
    EXPECT_EQ(physics->JumpsRemaining, c.jumpsAfter);
  }
}

// Zero health alone does not count: the player must also be in a hurt state. A running transition,
// intro, staging or game-over card counts at full control and health.
TEST_F(PlayerControlTest, IndisposedPlayersDoNothing) {
  const struct Case {
    const char* name;
    int health, hurt;
    const char* running;
    bool indisposed;
  } kCases[] = {
      {"dying", 0, 2, nullptr, true},
      {"emptied and lying in the hurt state", 0, 1, nullptr, true},
      {"at 0 health with no hurt state left", 0, 0, nullptr, false},
      {"in a transition", 3, 0, "Room Transition", true},
      {"during the intro", 3, 0, "Intro Splash Cinematic", true},
      {"during a staging", 3, 0, "Level Title Card", true},
      {"during the game-over card", 3, 0, "Game Over Card", true},
      {"free", 3, 0, nullptr, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    combat_test::FakeHealthComponent* h = player->GetComponent<combat_test::FakeHealthComponent>();
    h->Health = c.health;
    h->HurtState = c.hurt;
    if (c.running) Start(c.running);
    EXPECT_EQ(player->IsIndisposed(), c.indisposed);
    interaction.frobUpdates = 0;
    Tick();
    // The frob update is the witness that the tick did its normal work; it runs once for a free
    // player and not at all for an indisposed one.
    EXPECT_EQ(interaction.frobUpdates, c.indisposed ? 0 : 1);
    // Ends the subroutine so that the next row does not inherit its block.
    if (c.running) NSubroutineMgr::GetInstance()->FinishSubroutine(NHashedString(c.running));
  }
}

// Calls UpdateAnims without a control tick, so the ground state, speed and stance written here are
// exactly what the choice is made from.
TEST_F(PlayerControlTest, TheStateChoosesTheMovementSequences) {
  const struct Case {
    const char* name;
    bool grounded;
    float vx;
    int32_t stance;
    bool climbing;
    std::vector<const char*> playing;
    std::vector<const char*> stopped;
  } kCases[] = {
      {"airborne", false, 0, 0, false, {"Jump"}, {"Walk"}},
      {"walking", true, 30, 0, false, {"Walk"}, {"Jump", "Crouch", "LookUp"}},
      {"standing", true, 0, 0, false, {}, {"Walk", "Jump", "Crouch", "LookUp"}},
      {"crouching", true, 0, 1, false, {"Crouch"}, {"Walk", "LookUp"}},
      {"looking up", true, 0, 2, false, {"LookUp"}, {"Walk", "Crouch"}},
      {"on a ladder nothing changes", true, 30, 1, true, {"Climb"}, {"Walk", "Crouch"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StopEverything();
    // The ladder row also has speed 30 and stance 1, which would otherwise call for Walk or
    // Crouch; the running Climb keeps both from starting.
    if (c.climbing) StartSequence("Climb");
    physics->bGrounded = c.grounded;
    SpatialOf(player)->Game_Curr.Velocity = NVec3(c.vx, 0, 0);
    Stance() = c.stance;
    player->UpdateAnims(0.016f);
    for (const char* name : c.playing) EXPECT_TRUE(Playing(name)) << name;
    for (const char* name : c.stopped) EXPECT_FALSE(Playing(name)) << name;
  }
  // A walk-in after a teleport walks without speed.
  StopEverything();
  // Speed and stance are zeroed, and the last row left the player grounded. That is the standing
  // case, so Walk can come only from the walk-in.
  world.walkIn = true;
  SpatialOf(player)->Game_Curr.Velocity = NVec3();
  Stance() = 0;
  player->UpdateAnims(0.016f);
  EXPECT_TRUE(Playing("Walk"));
}

// The thrust is started through the controls, then UpdateAnims runs once in the air and once on
// the ground. The airborne call shows that the cut comes from landing and not from the update
// itself.
TEST_F(PlayerControlTest, ADownThrustIsCutOnTheFirstGroundedTick) {
  physics->bGrounded = false;
  pad->values["JumpDown"] = 1.0f;
  pad->Press("Interact");
  Tick();
  ASSERT_TRUE(Playing("DownThrust"));
  player->UpdateAnims(0.016f);
  EXPECT_TRUE(Playing("DownThrust"));
  physics->bGrounded = true;
  player->UpdateAnims(0.016f);
  EXPECT_FALSE(Playing("DownThrust"));
  EXPECT_FALSE(Playing("Jump"));
}

}  // namespace
