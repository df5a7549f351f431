/*
 * Checks a component that keeps an entity's named, typed variables through their whole life:
 * declared from Datum nodes, changed by operations, answered by handlers, saved, loaded again and
 * printed for debugging. The fixture gives each test an entity with such a component and a log of
 * its write notifications. Save tests pass the section and string list filled by CollateSerialData
 * to ApplyDefinitionData on a second entity's component. The handlers and the recorder are plain
 * functions, so what they record lives in static storage and has to be cleared before it is
 * counted.
 */
#include "engine/logic/NDataComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/entity/NGUIDComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace {

using entity_test::Node;
using logic_test::Datum;
using logic_test::N;
using G = GenericData;
using T = GenDataType;

// Wraps the datums in one "Data" node, in the order given, and loads them with an empty string
// list.
void Apply(NDataComponent& data, std::initializer_list<NDefFileNode> datums, bool fromSave = false) {
  NDefFileNode node = Node("Data");
  for (const NDefFileNode& datum : datums) node.AddChild(datum);
  data.ApplyDefinitionData(node, NUtilVector<NString>(), fromSave);
}

// The variable, or type None with a marker int when it is absent.
G Read(NDataComponent& data, const char* name) {
  // A failed GetValue leaves its output alone, so an absent variable comes back as type None still
  // carrying -999. Checking the type alone cannot tell an absent variable from an untyped one;
  // tests that care also ask HasValue.
  G out = G::MakeInt(-999);
  if (!data.GetValue(N(name), out)) out.type = T::None;
  return out;
}

// An entity owning a data component, recording its write notifications.
class DataTest : public testing::Test {
 protected:
  void SetUp() override {
    data = entity.AddComponent<NDataComponent>();
    // The log outlives each test, so entries from an earlier one are dropped before recording
    // starts.
    Written().clear();
    data->WriteCallbacks += &Record;
  }
  // Record is registered as a plain function and has no fixture object to write to, hence one log
  // shared by all tests of the fixture.
  static std::vector<std::string>& Written() {
    static std::vector<std::string> written;
    return written;
  }
  static void Record(NEntity* owner, NHashedString name) {
    // The prefix shows whether an owner was passed, so the expected "entity:Coins" also proves
    // that the component hands over its entity.
    Written().push_back(std::string(owner ? "entity:" : "none:") + name.getString());
  }

  // Owns the component; data below is only a shortcut to it and is not deleted by the fixture.
  NEntity entity;
  NDataComponent* data = nullptr;
};

// Type keywords match in any letter case, and values are read leniently: "3 apples" gives 3,
// "lots" gives 0, a missing Value gives 0, and "1 2" for a Vec4 fills the last two parts with 0.
TEST_F(DataTest, DatumsDeclareTypedVariables) {
  NMat4 scale = CreateScaleMatrix(2.0f);
  struct Case {
    NDefFileNode datum;
    const char* name;
    G expected;  // type None: absent or untyped
    // Needed beside the expected type, because a variable can exist and still be of type None.
    bool exists;
  };
  const Case kCases[] = {
      {Datum("Coins", "Int", "12"), "Coins", G::MakeInt(12), true},
      {Datum("Lives", "int", nullptr), "Lives", G::MakeInt(0), true},
      {Datum("Ammo", "INT", "3 apples"), "Ammo", G::MakeInt(3), true},
      {Datum("Speed", "Float", "2.5"), "Speed", G::MakeFloat(2.5f), true},
      {Datum("Junk", "Float", "lots"), "Junk", G::MakeFloat(0.0f), true},
      {Datum("Open", "Bool", "yes"), "Open", G::MakeBool(true), true},
      {Datum("Shut", "bool", "off"), "Shut", G::MakeBool(false), true},
      {Datum("Maybe", "Bool", "perhaps"), "Maybe", G::MakeBool(false), true},
      {Datum("Spot", "Vec2", "1 2"), "Spot", G::MakeVec2(NVec2(1, 2)), true},
      {Datum("Place", "Vec3", "1 2 3"), "Place", G::MakeVec3(NVec3(1, 2, 3)), true},
      {Datum("Tint", "Vec4", "1 2"), "Tint", G::MakeVec4(NVec4(1, 2, 0, 0)), true},
      {Datum("Title", "String", "Big Bob"), "Title", G::MakeString(NString("Big Bob")), true},
      {Datum("Key", "HashedString", "Door"), "Key", G::MakeHashedString(N("Door")), true},
      {Datum("Turn", "Quat", "0.5 0.5 0.5 0.5"), "Turn", G::MakeQuat(NQuat(0.5f, NVec3(0.5f, 0.5f, 0.5f))), true},
      {Datum("Frame", "Mat4", "2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1"), "Frame", G::MakeMat4(scale), true},
      // Types no text holds, and unknown keywords, leave a variable of type None.
      {Datum("Target", "Handle", "2a"), "Target", G(), true},
      {Datum("Colour", "Colour", "red"), "Colour", G(), true},
      // Without Name or Type the Datum is skipped.
      {Datum(nullptr, "Int", "5"), "", G(), false},
      {Datum("Nameless", nullptr, "5"), "Nameless", G(), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new owner for each row, so no variable or value carries over from the row before.
    NEntity owner;
    NDataComponent* fresh = owner.AddComponent<NDataComponent>();
    fresh->ApplyDefinitionData(Node("Data", {}, {c.datum}), NUtilVector<NString>(), false);
    EXPECT_EQ(fresh->HasValue(N(c.name)), c.exists);
    if (!c.exists) continue;
    // Looks in the map itself, which yields a null pointer for an absent name; the assertion stops
    // the test before that could be dereferenced.
    const G* stored = fresh->Variables(N(c.name));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->type, c.expected.type);
    switch (c.expected.type) {
      case T::Int: EXPECT_EQ(stored->data.intValue, c.expected.data.intValue); break;
      case T::Float: EXPECT_EQ(stored->data.floatValue, c.expected.data.floatValue); break;
      case T::Bool: EXPECT_EQ(stored->data.boolValue, c.expected.data.boolValue); break;
      case T::Vec2: EXPECT_EQ(stored->data.vec2, c.expected.data.vec2); break;
      case T::Vec3: EXPECT_EQ(stored->data.vec3, c.expected.data.vec3); break;
      case T::Vec4: EXPECT_EQ(stored->data.vec4, c.expected.data.vec4); break;
      case T::Mat4: EXPECT_EQ(stored->data.mat4, c.expected.data.mat4); break;
      case T::Quat: EXPECT_EQ(stored->data.quat, c.expected.data.quat); break;
      case T::String: EXPECT_EQ(stored->data.string, c.expected.data.string); break;
      case T::HashedString: EXPECT_EQ(stored->data.hashedString, c.expected.data.hashedString); break;
      default: break;
    }
  }
}

TEST_F(DataTest, LaterDatumsWinAndUntypedOnesKeepTheValue) {
  // The second Int replaces the first, so Coins is 2. Handle and Callback datums carry no loadable
  // value, and on a name that already exists they change neither its type nor its content; on a
  // new name they would leave it untyped.
  Apply(*data, {Datum("Coins", "Int", "1"), Datum("Coins", "Int", "2"), Datum("Coins", "Handle", "x"),
                Datum("Coins", "Callback", nullptr)});
  EXPECT_EQ(Read(*data, "Coins").data.intValue, 2);
  EXPECT_EQ(Read(*data, "Coins").type, T::Int);
  // Each stored Datum notified once; the untyped ones stored nothing.
  EXPECT_EQ(Written(), (std::vector<std::string>{"entity:Coins", "entity:Coins"}));
}

// The rows share one component and build on each other, so their order matters. Coins goes 7, 10,
// 6, 30, then 30 / 4 = 7, then 0 after dividing by zero, 9, 4, stays 4 when a Float adds its zero
// int field, and finally becomes Float 0.5, since setting replaces the type too.
TEST_F(DataTest, OperationsChangeOnlyVariablesThatExist) {
  Apply(*data, {Datum("Coins", "Int", "7"), Datum("Speed", "Float", "1.5"), Datum("Title", "String", "Bob")});
  // Loading the three datums notified as well; clearing lets the count below start from 0.
  Written().clear();
  struct Case {
    const char* step;
    bool (NDataComponent::*op)(NHashedString, const G&);
    const char* name;
    G value;
    bool result;
    G after;
  };
  const Case kCases[] = {
      {"set absent", &NDataComponent::SetValue, "Gems", G::MakeInt(1), false, G()},
      {"inc absent", &NDataComponent::IncValue, "Gems", G::MakeInt(1), false, G()},
      {"inc Coins", &NDataComponent::IncValue, "Coins", G::MakeInt(3), true, G::MakeInt(10)},
      {"dec Coins", &NDataComponent::DecValue, "Coins", G::MakeInt(4), true, G::MakeInt(6)},
      {"mul Coins", &NDataComponent::MulValue, "Coins", G::MakeInt(5), true, G::MakeInt(30)},
      {"div Coins", &NDataComponent::DivValue, "Coins", G::MakeInt(4), true, G::MakeInt(7)},
      {"div Coins by 0", &NDataComponent::DivValue, "Coins", G::MakeInt(0), true, G::MakeInt(0)},
      {"max Coins", &NDataComponent::MaxValue, "Coins", G::MakeInt(9), true, G::MakeInt(9)},
      {"min Coins", &NDataComponent::MinValue, "Coins", G::MakeInt(4), true, G::MakeInt(4)},
      {"inc Int by Float adds 0", &NDataComponent::IncValue, "Coins", G::MakeFloat(2.5f), true, G::MakeInt(4)},
      {"set Int to Float", &NDataComponent::SetValue, "Coins", G::MakeFloat(0.5f), true, G::MakeFloat(0.5f)},
      {"inc Speed", &NDataComponent::IncValue, "Speed", G::MakeFloat(1.0f), true, G::MakeFloat(2.5f)},
      {"inc String", &NDataComponent::IncValue, "Title", G::MakeInt(1), true, G()},
  };
  // Running total of expected notifications: one for each operation that returns true, none for a
  // refused one.
  int notified = 0;
  NDataComponent& component = *data;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.step);
    const bool result = (component.*c.op)(N(c.name), c.value);
    EXPECT_EQ(result, c.result);
    if (c.result) ++notified;
    EXPECT_EQ(Written().size(), size_t(notified));
    const G* stored = data->Variables(N(c.name));
    // Operating on an absent name must fail without creating the variable.
    if (!c.result && c.after.type == T::None) {
      EXPECT_EQ(stored, nullptr);  // not created
      continue;
    }
    ASSERT_NE(stored, nullptr);
    // For the String row this is the whole check: adding an Int to a String leaves the variable
    // untyped, yet the operation reports success and notifies.
    EXPECT_EQ(stored->type, c.after.type);
    if (c.after.type == T::Int) {
      EXPECT_EQ(stored->data.intValue, c.after.data.intValue);
    }
    if (c.after.type == T::Float) {
      EXPECT_EQ(stored->data.floatValue, c.after.data.floatValue);
    }
  }

  // Creating adds an untyped variable without a notification, once.
  data->CreateMappedValue(N("Gems"));
  data->CreateMappedValue(N("Gems"));
  EXPECT_EQ(Written().size(), size_t(notified));
  EXPECT_TRUE(data->HasValue(N("Gems")));
  EXPECT_EQ(Read(*data, "Gems").type, T::None);
  // The output must survive a failed lookup unchanged; Read relies on this for its marker.
  G untouched = G::MakeInt(5);
  EXPECT_FALSE(data->GetValue(N("Nothing"), untouched));
  EXPECT_EQ(untouched.data.intValue, 5);
}

// Handlers that claim "Coins" and answer 42 for it.
bool ClaimCoins(NHandle, NHashedString name) { return name == NHashedString("Coins"); }
// Returning false declines the name and leaves the output unwritten, so the map can answer
// instead.
bool GetCoins(NHandle, NHashedString name, G& out) {
  if (name != NHashedString("Coins")) return false;
  out = G::MakeInt(42);
  return true;
}
std::vector<int> gSetCalls;
// Records the value before deciding, so declined calls show up too. The same function serves as
// the handler for both setting and incrementing.
bool TakeSet(NHandle, NHashedString name, const G& value) {
  gSetCalls.push_back(value.data.intValue);
  return name == NHashedString("Coins");
}

// Handlers are asked before the map, but only while DelegateTarget refers to a living entity. The
// test goes through the three states in turn: no target, live target, destroyed target.
TEST_F(DataTest, HandlersAnswerFirstOnlyWhileTheirTargetLives) {
  data->HasValueDelegates += &ClaimCoins;
  data->GetValueDelegates += &GetCoins;
  data->SetValueDelegates += &TakeSet;
  data->IncValueDelegates += &TakeSet;
  gSetCalls.clear();

  // No target: the handlers are never asked.
  EXPECT_FALSE(data->HasValue(N("Coins")));
  // With no target the call falls to the map, which has no Coins and refuses.
  EXPECT_FALSE(data->SetValue(N("Coins"), G::MakeInt(1)));
  EXPECT_TRUE(gSetCalls.empty());

  {
    NEntity target;
    // The target lives only to the end of this block. After that the handle no longer leads to an
    // object, and the handlers drop out without being removed.
    data->DelegateTarget = target.GetHandle();
    EXPECT_TRUE(data->HasValue(N("Coins")));
    EXPECT_EQ(Read(*data, "Coins").data.intValue, 42);
    // A handler doing the work leaves the map alone but still notifies.
    EXPECT_TRUE(data->SetValue(N("Coins"), G::MakeInt(5)));
    EXPECT_TRUE(data->IncValue(N("Coins"), G::MakeInt(6)));
    // Asks the map directly, because HasValue would be answered by ClaimCoins.
    EXPECT_FALSE(data->Variables.exists(N("Coins")));
    EXPECT_EQ(Written(), (std::vector<std::string>{"entity:Coins", "entity:Coins"}));
    // A handler that declines passes the operation to the map.
    EXPECT_FALSE(data->SetValue(N("Gems"), G::MakeInt(7)));
    // The 7 shows that the handler was asked about Gems and declined; the map had no such variable
    // either, hence the false above.
    EXPECT_EQ(gSetCalls, (std::vector<int>{5, 6, 7}));
  }
  // The target is gone: the map answers again.
  EXPECT_FALSE(data->HasValue(N("Coins")));
}

// Floats are compared exactly, so the saved text must carry enough digits to rebuild the same
// value. Six fixed decimals would turn 1e-7 into 0 and cut 1/3 short.
TEST_F(DataTest, SavedVariablesComeBackExactly) {
  const NQuat turn(0.8f, NVec3(0.6f, 0.0f, -0.0f));
  NMat4 frame = CreateScaleMatrix(NVec3(1.0f / 3.0f, 7.0f, -2.5f));
  frame.m[3] = 1e-7f;
  const struct {
    const char* name;
    G value;
  } kVariables[] = {
      {"Coins", G::MakeInt(-2147483647 - 1)},
      {"Tiny", G::MakeFloat(0.0000001f)},
      {"Third", G::MakeFloat(1.0f / 3.0f)},
      {"Huge", G::MakeFloat(3.4e38f)},
      {"Open", G::MakeBool(true)},
      {"Spot", G::MakeVec2(NVec2(0.1f, -0.2f))},
      {"Place", G::MakeVec3(NVec3(1e-7f, 2.0f / 3.0f, 5.0f))},
      {"Tint", G::MakeVec4(NVec4(0.3f, 0.6f, 0.9f, 1.0f / 7.0f))},
      {"Turn", G::MakeQuat(turn)},
      {"Frame", G::MakeMat4(frame)},
      {"Title", G::MakeString(NString("Big Bob"))},
      {"Key", G::MakeHashedString(N("Door"))},
  };
  for (const auto& v : kVariables) {
    // Must come before SetValue, which refuses names that do not exist yet.
    data->CreateMappedValue(N(v.name));
    data->SetValue(N(v.name), v.value);
  }

  NDefFileNode section = Node("Data");
  NUtilVector<NString> strings;
  data->CollateSerialData(section, strings);
  NEntity rebuilt;
  NDataComponent* loaded = rebuilt.AddComponent<NDataComponent>();
  loaded->ApplyDefinitionData(section, strings, true);

  for (const auto& v : kVariables) {
    SCOPED_TRACE(v.name);
    const G back = Read(*loaded, v.name);
    // Stops on a wrong type, because the switch below reads the field that belongs to the loaded
    // type from both values.
    ASSERT_EQ(back.type, v.value.type);
    const G::GenDataStruct& a = back.data;
    const G::GenDataStruct& b = v.value.data;
    switch (back.type) {
      case T::Int: EXPECT_EQ(a.intValue, b.intValue); break;
      case T::Float: EXPECT_EQ(a.floatValue, b.floatValue); break;
      case T::Bool: EXPECT_EQ(a.boolValue, b.boolValue); break;
      case T::Vec2: EXPECT_EQ(a.vec2, b.vec2); break;
      case T::Vec3: EXPECT_EQ(a.vec3, b.vec3); break;
      case T::Vec4: EXPECT_EQ(a.vec4, b.vec4); break;
      case T::Quat: EXPECT_EQ(a.quat, b.quat); break;
      case T::Mat4: EXPECT_EQ(a.mat4, b.mat4); break;
      case T::String: EXPECT_EQ(a.string, b.string); break;
      case T::HashedString: EXPECT_EQ(a.hashedString, b.hashedString); break;
      default: ADD_FAILURE() << "unexpected type";
    }
  }
}

TEST_F(DataTest, SaveWritesOneDatumPerVariableInNameOrder) {
  int object = 0;
  const struct {
    const char* name;
    G value;
    const char* type;   // null: no key
    const char* text;   // null: no key
  } kRows[] = {
      {"Coins", G::MakeInt(12), "int", "12"},
      {"Speed", G::MakeFloat(0.1f), "float", "0.100000001"},
      {"Shut", G::MakeBool(false), "bool", "false"},
      {"Spot", G::MakeVec2(NVec2(1.5f, -2.0f)), "vec2", "1.5 -2"},
      {"Turn", G::MakeQuat(NQuat()), "quat", "1 0 0 0"},
      {"Title", G::MakeString(NString("Big Bob")), "string", "Big Bob"},
      {"Key", G::MakeHashedString(N("Door")), "hashedstring", "Door"},
      // Handles and pointers name objects of this run only: the variable is
      // kept, its value is not.
      {"Target", G::MakeHandle(entity.GetHandle()), "handle", nullptr},
      {"Raw", G::MakeVoidPtr(&object), "voidptr", nullptr},
      {"Empty", G(), nullptr, nullptr},
  };
  for (const auto& row : kRows) {
    data->CreateMappedValue(N(row.name));
    data->SetValue(N(row.name), row.value);
  }
  NDefFileNode section = Node("Data");
  NUtilVector<NString> strings;
  data->CollateSerialData(section, strings);
  // One node per variable, so even the untyped one is written.
  ASSERT_EQ(section.Children.size(), sizeof kRows / sizeof kRows[0]);
  int previous = std::numeric_limits<int>::min();
  for (const NDefFileNode& datum : section.Children) {
    EXPECT_EQ(datum.Name, N("Datum"));
    const NHashedString name = datum.GetKeyValue(N("Name")).GetHashed();
    // Name order means rising numeric IDs of the hashed names, neither alphabetical nor the order
    // of creation. The strict comparison also rules out two nodes for one name.
    EXPECT_GT(name.getID(), previous);
    previous = name.getID();
    // The saved order differs from the table's, so the matching row is looked up by name.
    for (const auto& row : kRows) {
      if (N(row.name) != name) continue;
      SCOPED_TRACE(row.name);
      const NString* type = datum.Keys(N("Type"));
      const NString* text = datum.Keys(N("Value"));
      ASSERT_EQ(type != nullptr, row.type != nullptr);
      // Once presence agrees on both sides, a non-null pointer below guarantees that the row has
      // text to compare with.
      ASSERT_EQ(text != nullptr, row.text != nullptr);
      if (type) {
        EXPECT_STREQ(type->text, row.type);
      }
      if (text) {
        EXPECT_STREQ(text->text, row.text);
      }
    }
  }

  // Loaded back, the handle is an untyped variable and the untyped one is gone.
  NEntity rebuilt;
  NDataComponent* loaded = rebuilt.AddComponent<NDataComponent>();
  loaded->ApplyDefinitionData(section, strings, true);
  EXPECT_TRUE(loaded->HasValue(N("Target")));
  EXPECT_EQ(Read(*loaded, "Target").type, T::None);
  // Its node was saved without a Type, and loading skips such a Datum. Target kept its "handle"
  // keyword, so it is declared again, only without a value.
  EXPECT_FALSE(loaded->HasValue(N("Empty")));
}

// Each line is the prefix, the GUID if the entity has one, the name and the value. Floats show six
// decimals, strings get double quotes and hashed strings single ones; a handle prints no value, so
// its line ends in a space.
TEST_F(DataTest, DebugLineShowsGUIDNameAndValue) {
  struct Case {
    G value;
    const char* line;
  };
  const Case kCases[] = {
      {G::MakeInt(12), "DEBUG: Coins 12"},
      {G::MakeFloat(2.5f), "DEBUG: Coins 2.500000"},
      {G::MakeBool(true), "DEBUG: Coins true"},
      {G::MakeVec2(NVec2(1, 2)), "DEBUG: Coins ( 1.000000, 2.000000 )"},
      {G::MakeVec3(NVec3(1, 2, 3)), "DEBUG: Coins ( 1.000000, 2.000000, 3.000000 )"},
      {G::MakeString(NString("Bob")), "DEBUG: Coins \"Bob\""},
      {G::MakeHashedString(N("Door")), "DEBUG: Coins 'Door'"},
      {G::MakeHandle(entity.GetHandle()), "DEBUG: Coins "},
  };
  data->CreateMappedValue(N("Coins"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // One variable serves all rows, because setting also replaces its type.
    data->SetValue(N("Coins"), c.value);
    EXPECT_STREQ(data->DebugOut(N("Coins")).text, c.line);
  }
  // An absent name gives an empty string, not a line without a value.
  EXPECT_EQ(data->DebugOut(N("Nothing")).length, 0);
  // Added only after the table, whose expected lines have no GUID. The number is printed as eight
  // lower-case hex digits, so 0x2A appears as 0x0000002a.
  entity.AddComponent<NGUIDComponent>()->SetGUID(0x2A);
  data->SetValue(N("Coins"), G::MakeInt(3));
  EXPECT_STREQ(data->DebugOut(N("Coins")).text, "DEBUG: 0x0000002a Coins 3");
}

}  // namespace
