// Entity tokens and the evaluation of the words of logic texts into values.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "engine/entity/NEntity.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NTagComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Node;
using logic_test::Datum;
using logic_test::LogicTest;
using logic_test::LogicWorldTest;
using logic_test::PlayerGame;
using logic_test::Tags;
using physics_test::BoxPrimitive;
using physics_test::Spatial;
using G = GenericData;

G Eval(const char* text, NHandle self = NHandle(), NHandle other = NHandle()) {
  return NLogicCore::GetData(self, other, NString(text));
}

std::string Text(const G& value) { return value.data.string.text ? value.data.string.text : ""; }

using ValuesTest = LogicTest;

TEST_F(ValuesTest, LiteralsAndWordsTakeTheFirstRuleThatApplies) {
  struct Case {
    const char* text;
    GenDataType type;
    double number;       // Int, Float and Bool cases
    const char* string;  // String cases
  };
  const Case kCases[] = {
      {"5", GenDataType::Int, 5, nullptr},
      {"-12", GenDataType::Int, -12, nullptr},
      // The leading digits only; an exponent without a '.' is not read.
      {"1e5", GenDataType::Int, 1, nullptr},
      {"12abc", GenDataType::Int, 12, nullptr},
      {"-", GenDataType::Int, 0, nullptr},
      {"-x", GenDataType::Int, 0, nullptr},
      // Held to the int range instead of wrapping.
      {"99999999999", GenDataType::Int, INT32_MAX, nullptr},
      {"-99999999999", GenDataType::Int, INT32_MIN, nullptr},
      {"3.0", GenDataType::Float, 3.0, nullptr},
      {"-2.5", GenDataType::Float, -2.5, nullptr},
      {"-.5", GenDataType::Float, -0.5, nullptr},
      {"7.", GenDataType::Float, 7.0, nullptr},
      // A '.' first is no number: nothing else matches either.
      {".5", GenDataType::String, 0, ".5"},
      {"'Big Bob'", GenDataType::String, 0, "Big Bob"},
      {"\"quoted\"", GenDataType::String, 0, "quoted"},
      {"''", GenDataType::String, 0, ""},
      {"'", GenDataType::String, 0, ""},
      {"True", GenDataType::Bool, 1, nullptr},
      {"TRUE", GenDataType::Bool, 1, nullptr},
      {"false", GenDataType::Bool, 0, nullptr},
      {"Coins", GenDataType::String, 0, "Coins"},
      {"", GenDataType::String, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const G value = Eval(c.text);
    ASSERT_EQ(value.type, c.type);
    switch (c.type) {
      case GenDataType::Int:
        EXPECT_EQ(value.data.intValue, int32_t(c.number));
        break;
      case GenDataType::Float:
        EXPECT_FLOAT_EQ(value.data.floatValue, float(c.number));
        break;
      case GenDataType::Bool:
        EXPECT_EQ(value.data.boolValue, c.number != 0);
        break;
      default:
        EXPECT_EQ(Text(value), c.string);
    }
  }
}

using TokensTest = LogicWorldTest;

TEST_F(TokensTest, BuiltInWordsNameTheEntitiesOfTheHandlesInAnyCase) {
  PlayerGame game;
  NEntity* self = Make({Node("Data")});
  NEntity* other = Make({Node("Data")});
  NEntity* player = Make({});
  NEntity* door = Make({Tags({"Door"})});
  game.Player = player->GetHandle();
  NDataComponent* selfData = self->GetComponent<NDataComponent>();
  struct Case {
    const char* token;
    NHandle self;
    NEntity* expected;
  };
  const Case kCases[] = {
      {"Self", self->GetHandle(), self},
      {"SELF", self->GetHandle(), self},
      {"self", self->GetHandle(), self},
      {"Context", self->GetHandle(), self},
      // A component stands for its owner.
      {"Self", selfData->GetHandle(), self},
      {"Other", self->GetHandle(), other},
      {"Player", self->GetHandle(), player},
      {"World", self->GetHandle(), nullptr},
      // No allegiance on either side: the other entity, unchecked.
      {"Enemy", self->GetHandle(), other},
      {"Friend", self->GetHandle(), other},
      {"friendly", self->GetHandle(), other},
      {"door", self->GetHandle(), door},
      {"Window", self->GetHandle(), nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString(c.token, false), c.self, other->GetHandle()),
              c.expected);
  }
  EXPECT_EQ(
      NLogicCore::ResolveFromToken<NDataComponent>(NString("other"), self->GetHandle(), other->GetHandle()),
      other->GetComponent<NDataComponent>());
  EXPECT_EQ(
      NLogicCore::ResolveFromToken<NDataComponent>(NString("Door"), self->GetHandle(), other->GetHandle()),
      nullptr);
  // A dead other finds nothing.
  NHandle gone;
  {
    NEntity temporary;
    gone = temporary.GetHandle();
  }
  EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString("Other"), self->GetHandle(), gone), nullptr);
}

TEST_F(TokensTest, WithoutAGameObjectThereIsNoPlayer) {
  NCore* previous = NCore::Instance;
  NCore bare;
  NCore::Instance = &bare;
  NEntity* self = Make({Node("Data", {}, {Datum("Coins", "Int", "4")})});
  EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString("Player"), self->GetHandle(), NHandle()),
            nullptr);
  EXPECT_EQ(Eval("playerxprox", self->GetHandle()).type, GenDataType::None);
  NCore::Instance = previous;
}

TEST_F(TokensTest, NamesAreTagsFirstThenVariablesOfSelfOtherAndPlayer) {
  PlayerGame game;
  NEntity* self = Make({Node("Data", {}, {Datum("Coins", "Int", "1"), Datum("Door", "Int", "9")})});
  NEntity* bare = Make({});
  NEntity* other = Make({Node("Data", {}, {Datum("Coins", "Int", "2"), Datum("Keys", "Int", "5")})});
  NEntity* player = Make({Node("Data", {}, {Datum("Coins", "Int", "3"), Datum("Gems", "Int", "7")})});
  NEntity* door = Make({Tags({"Door"})});
  game.Player = player->GetHandle();
  struct Case {
    const char* text;
    NEntity* self;
    NEntity* other;
    int expected;  // -1: a Handle to the door
  };
  const Case kCases[] = {
      {"Coins", self, other, 1},
      {"Coins", bare, other, 2},
      {"Coins", bare, nullptr, 3},
      {"Keys", self, other, 5},
      {"Gems", self, other, 7},
      // The tag wins over self's variable of the same name.
      {"Door", self, other, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + (c.self == bare ? " from bare" : ""));
    const G value = Eval(c.text, NRTTIBase::GetHandle(c.self), NRTTIBase::GetHandle(c.other));
    if (c.expected < 0) {
      ASSERT_EQ(value.type, GenDataType::Handle);
      EXPECT_EQ(value.data.handle, door->GetHandle());
    } else {
      ASSERT_EQ(value.type, GenDataType::Int);
      EXPECT_EQ(value.data.intValue, c.expected);
    }
  }
  // Nobody holds it: the word itself.
  EXPECT_EQ(Text(Eval("Lives", self->GetHandle(), other->GetHandle())), "Lives");
  // A built-in word is an entity before it is a variable.
  EXPECT_EQ(Eval("Self", self->GetHandle()).data.handle, self->GetHandle());
}

TEST_F(TokensTest, ComputedWordsReadPositionsAndFacingAndLeaveOutAloneWithoutThem) {
  PlayerGame game;
  NEntity* self = Make({Spatial(10, 20), Node("Facing", {{"Facing", "up"}})});
  NEntity* player = Make({Spatial(4, 30)});
  NEntity* unplaced = Make({});
  struct Case {
    const char* word;
    float expected;
  };
  const Case kCases[] = {
      {"playerxprox", 6},
      {"playeryprox", 10},
      {"playerxdiff", 6},
      {"PlayerYDiff", -10},
      // y grows downwards: up is -y.
      {"facingx", 0},
      {"facingy", -1},
  };
  game.Player = player->GetHandle();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    const G value = Eval(c.word, self->GetHandle());
    ASSERT_EQ(value.type, GenDataType::Float);
    EXPECT_FLOAT_EQ(value.data.floatValue, c.expected);
  }
  // A missing input leaves the caller's value as it was.
  const char* kWords[] = {"playerxprox", "playeryprox", "playerxdiff", "playerydiff", "facingx",
                          "facingy",     "disttowall",  "playeraware", "footspeed"};
  for (const char* word : kWords) {
    SCOPED_TRACE(word);
    G out = G::MakeInt(42);
    NLogicCore::GetDataFromLiteralOrVariable(unplaced->GetHandle(), NHandle(), NString(word), out);
    EXPECT_EQ(out.type, GenDataType::Int);
    EXPECT_EQ(out.data.intValue, 42);
    EXPECT_EQ(Eval(word, unplaced->GetHandle()).type, GenDataType::None);
  }
  // A player without a position is a missing input as well.
  game.Player = unplaced->GetHandle();
  EXPECT_EQ(Eval("playerxprox", self->GetHandle()).type, GenDataType::None);

  // The physics component's current movement speed.
  NPhysicsComponent* physics = self->AddComponent<NPhysicsComponent>();
  physics->MOVEMENT_SPEED = 72.5f;
  const G speed = Eval("footspeed", self->GetHandle());
  ASSERT_EQ(speed.type, GenDataType::Float);
  EXPECT_FLOAT_EQ(speed.data.floatValue, 72.5f);
}

// ---- Traces through the collision space ----

NDefFileNode Facing(const char* way) { return Node("Facing", {{"Facing", way}}); }

// A looker at the origin with a 2 x 2 trace primitive.
NDefFileNode LookerCollision() {
  return Node("Collision", {},
              {BoxPrimitive("Body", 4, 4, {{"Default", "true"}}), BoxPrimitive("TracePrimitive", 2, 2),
               BoxPrimitive("Eye", 1, 1)});
}

// A blocking wall 16 wide whose left face is at x.
NDefFileNode Wall() {
  return Node("Collision", {{"Blocker", "true"}},
              {BoxPrimitive("Wall", 8, 50, {{"Default", "true"}, {"Filter", "2"}})});
}

class TraceTest : public LogicWorldTest {
 protected:
  void SetUp() override {
    LogicWorldTest::SetUp();
    ASSERT_EQ(NCollisionSpace::GetInstance()->Primitives.count, 0u) << "a primitive outlived its test";
  }
};

TEST_F(TraceTest, DistToWallIsHowFarTheTracePrimitiveGetsAlongTheFacing) {
  NEntity* looker = Make({Spatial(0, 0), Facing("right"), LookerCollision()});
  const NHandle self = looker->GetHandle();
  EXPECT_FLOAT_EQ(Eval("disttowall", self).data.floatValue, 256.0f);

  // The trace box's right side (x + 2) meets the wall's left face (74 - 8)
  // a quarter of the way along.
  NEntity* wall = Make({Spatial(74, 0), Wall()});
  G value = Eval("DistToWall", self);
  ASSERT_EQ(value.type, GenDataType::Float);
  EXPECT_NEAR(value.data.floatValue, 64.0f, 0.05f);

  // Facing away, or facing nowhere, nothing is in the way.
  looker->GetComponent<NFacingComponent>()->Facing = EFacing_Left;
  EXPECT_FLOAT_EQ(Eval("disttowall", self).data.floatValue, 256.0f);
  looker->GetComponent<NFacingComponent>()->Facing = EFacing_None;
  EXPECT_FLOAT_EQ(Eval("disttowall", self).data.floatValue, 256.0f);
  looker->GetComponent<NFacingComponent>()->Facing = EFacing_Right;

  // An entity in the way that does not block is passed over.
  Make({Spatial(30, 0),
        Node("Collision", {}, {BoxPrimitive("Ghost", 4, 4, {{"Default", "true"}, {"Filter", "2"}})})});
  EXPECT_NEAR(Eval("disttowall", self).data.floatValue, 64.0f, 0.05f);

  // A variable may name another primitive: the wider the box, the sooner
  // it meets the wall.
  NDataComponent* data = looker->AddComponent<NDataComponent>();
  data->CreateMappedValue(NHashedString("TracePrimitive"));
  data->SetValue(NHashedString("TracePrimitive"), G::MakeString(NString("Body")));
  EXPECT_NEAR(Eval("disttowall", self).data.floatValue, 62.0f, 0.05f);
  data->SetValue(NHashedString("TracePrimitive"), G::MakeHashedString(NHashedString("eye")));
  EXPECT_NEAR(Eval("disttowall", self).data.floatValue, 65.0f, 0.05f);
  // A name of no primitive leaves the output alone.
  data->SetValue(NHashedString("TracePrimitive"), G::MakeString(NString("Tail")));
  EXPECT_EQ(Eval("disttowall", self).type, GenDataType::None);
  // Another type keeps the active primitive.
  data->SetValue(NHashedString("TracePrimitive"), G::MakeInt(3));
  EXPECT_NEAR(Eval("disttowall", self).data.floatValue, 62.0f, 0.05f);
  (void)wall;
}

TEST_F(TraceTest, PlayerAwareIsWhetherTheFirstThingInSightIsThePlayer) {
  PlayerGame game;
  NEntity* looker = Make({Spatial(0, 0), Facing("right"), LookerCollision()});
  const NHandle self = looker->GetHandle();
  const G nothing = Eval("playeraware", self);
  ASSERT_EQ(nothing.type, GenDataType::Bool);
  EXPECT_FALSE(nothing.data.boolValue);

  NEntity* player =
      Make({Spatial(60, 0),
            Node("Collision", {}, {BoxPrimitive("Body", 4, 8, {{"Default", "true"}, {"Filter", "2"}})})});
  game.Player = player->GetHandle();
  EXPECT_TRUE(Eval("playeraware", self).data.boolValue);
  // Out of sight beyond 128, or behind.
  looker->GetComponent<NFacingComponent>()->Facing = EFacing_Left;
  EXPECT_FALSE(Eval("playeraware", self).data.boolValue);
  looker->GetComponent<NFacingComponent>()->Facing = EFacing_Right;

  // Something else in front hides the player.
  NEntity* crate =
      Make({Spatial(30, 0),
            Node("Collision", {}, {BoxPrimitive("Box", 4, 4, {{"Default", "true"}, {"Filter", "2"}})})});
  EXPECT_FALSE(Eval("playeraware", self).data.boolValue);
  (void)crate;
}

TEST_F(TraceTest, PlayerAwareNeedsAPlayerWhenTheHitPrimitiveHasNoOwner) {
  PlayerGame game;
  NEntity* looker = Make({Spatial(0, 0), Facing("right"), LookerCollision()});
  // A primitive placed without an owner entity, in sight.
  auto loose = physics_test::Blocker(NVec3(40, 0, 0), NVec3(4, 4, 1));
  loose->shape.SetCollisionFilterType(2);
  EXPECT_FALSE(Eval("playeraware", looker->GetHandle()).data.boolValue);
  // Its left face at 36 stops the trace box (x + 2) at 34.
  EXPECT_NEAR(Eval("disttowall", looker->GetHandle()).data.floatValue, 34.0f, 0.05f);
}

}  // namespace
