/*
 * Checks how a serial component writes typed values as text into an "EZNode" child and reads them
 * back, and how it fills and applies its own section of a data package. A probe component stands
 * at both ends: saving runs a collate step chosen by the test, and loading ends in an apply call
 * whose arguments the probe records. Handles travel as GUID text and are linked again through the
 * entity list or a reservation. Reservations sit in a table shared by the whole process, so the
 * handle tests clear it when they end.
 */
#include "engine/entity/NSerialComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace {

// A serial component whose collate step the test chooses; records what it
// was last given to apply.
class SerialProbe : public NSerialComponent {
  NRTTI_DECLARE(SerialProbe, NSerialComponent)

 public:
  // Names the package child that saving writes and loading looks up, which is why the tests build
  // and search for sections called "Probe".
  NHashedString GetSerialDataTag() override { return NHashedString("Probe"); }
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override {
    // With no function set nothing is written, which is how the tests get an empty section. The
    // check is needed because calling an empty std::function throws.
    if (collate) collate(section, strings);
  }
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override {
    // The base class runs first; the probe then copies out the few facts the tests check, so
    // nothing depends on the node after the call.
    NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
    ++applied;
    lastNull = node.Null;
    lastFromSave = fromSave;
    lastKeys = node.Keys.size();
  }

  std::function<void(NDefFileNode&, NUtilVector<NString>&)> collate;
  // Counts the calls, so that a load applying an empty node can be told from one that applies
  // nothing.
  int applied = 0;
  bool lastNull = false;
  bool lastFromSave = false;
  unsigned lastKeys = 0;
};

const NHashedString& EZ() {
  static const NHashedString name("EZNode");
  return name;
}

using entity_test::EZText;

// Floats are written with up to nine significant digits and no trailing zeros: 0.1f gives
// "0.100000001" and 2.0f gives "2". Vector components follow the same rule, with one space between
// them.
TEST(NSerialComponentTest, EZSaveWritesEachTypeAsText) {
  SerialProbe probe;
  NDefFileNode section;
  probe.DoEZSave(section, NHashedString("Int"), 42);
  probe.DoEZSave(section, NHashedString("Negative"), -7);
  probe.DoEZSave(section, NHashedString("Float"), 0.1f);
  probe.DoEZSave(section, NHashedString("Whole"), 2.0f);
  probe.DoEZSave(section, NHashedString("False"), false);
  probe.DoEZSave(section, NHashedString("True"), true);
  probe.DoEZSave(section, NHashedString("Text"), NString("two words"));
  // A char pointer converts to bool by a standard conversion, which C++ prefers to a user-defined
  // one into a string class. The expected "lit" makes sure the literal is not stored as "true".
  probe.DoEZSave(section, NHashedString("Literal"), "lit");
  probe.DoEZSave(section, NHashedString("Hashed"), NHashedString("SomeName"));
  probe.DoEZSave(section, NHashedString("V2"), NVec2(0.5f, -1.0f));
  probe.DoEZSave(section, NHashedString("V3"), NVec3(1.0f, 2.0f, 3.0f));
  probe.DoEZSave(section, NHashedString("V4"), NVec4(1.0f, 0.25f, 0.0f, -4.0f));

  struct Case {
    const char* key;
    const char* text;
  };
  const Case kCases[] = {
      {"Int", "42"},          {"Negative", "-7"},      {"Float", "0.100000001"},
      {"Whole", "2"},         {"False", "false"},      {"True", "true"},
      {"Text", "two words"},  {"Literal", "lit"},      {"V2", "0.5 -1"},
      {"V3", "1 2 3"},        {"V4", "1 0.25 0 -4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(EZText(section, c.key), c.text);
  }
  // Interned case-insensitively, so the text is whichever form came first.
  EXPECT_EQ(NHashedString(EZText(section, "Hashed").c_str()), NHashedString("SomeName"));
  // All twelve saves share a single "EZNode" child; a new one per call would show up here.
  ASSERT_EQ(section.Children.size(), 1u);
  EXPECT_EQ(section.Children[0].Name, EZ());
}

// Saving Health as 42 and then as 7 leaves one key holding "7", so adding MaxHealth makes two
// keys, not three.
TEST(NSerialComponentTest, EZSaveReusesTheNodeAndOverwritesAKey) {
  SerialProbe probe;
  NDefFileNode section;
  probe.DoEZSave(section, NHashedString("Health"), 42);
  probe.DoEZSave(section, NHashedString("Health"), 7);
  probe.DoEZSave(section, NHashedString("MaxHealth"), 50);
  ASSERT_EQ(section.Children.size(), 1u);
  EXPECT_EQ(section.Children[0].Keys.size(), 2u);
  EXPECT_EQ(EZText(section, "Health"), "7");
}

TEST(NSerialComponentTest, FloatsSurviveRepeatedSaveAndLoad) {
  // Chosen to break a lossy text form: 1e-7f would vanish at six fixed decimals, 1e-40f is
  // subnormal, -3.4e38f lies near the end of the range, and 16777217 has no exact float, so the
  // literal itself becomes 16777216.
  const float kValues[] = {0.1f, 1e-7f, 4e-7f, 123456.789f, -3.4e38f, 1e-40f, 0.0f, 16777217.0f};
  SerialProbe probe;
  for (float original : kValues) {
    SCOPED_TRACE(original);
    float value = original;
    NVec3 vector(original, -original, original * 0.5f);
    const NVec3 originalVector = vector;
    // Each cycle saves what the last one loaded, so a rounding error of even one step would have
    // the chance to add up.
    for (int cycle = 0; cycle < 5; ++cycle) {
      NDefFileNode section;
      probe.DoEZSave(section, NHashedString("F"), value);
      probe.DoEZSave(section, NHashedString("V"), vector);
      ASSERT_TRUE(probe.DoEZLoad(section, NHashedString("F"), value));
      ASSERT_TRUE(probe.DoEZLoad(section, NHashedString("V"), vector));
    }
    // Compares the bits, which is stricter than ==. The vector checks below go by value, so there
    // -0.0f and 0.0f count as equal.
    EXPECT_EQ(std::memcmp(&value, &original, sizeof value), 0) << value;
    EXPECT_EQ(vector.x, originalVector.x);
    EXPECT_EQ(vector.y, originalVector.y);
    EXPECT_EQ(vector.z, originalVector.z);
  }
}

TEST(NSerialComponentTest, EZLoadReadsBackOrLeavesTheTargetAlone) {
  SerialProbe probe;
  NDefFileNode section;
  probe.DoEZSave(section, NHashedString("Int"), 42);
  probe.DoEZSave(section, NHashedString("Bool"), true);
  probe.DoEZSave(section, NHashedString("Text"), NString("abc"));
  probe.DoEZSave(section, NHashedString("Name"), NHashedString("Walker"));
  probe.DoEZSave(section, NHashedString("V2"), NVec2(3.0f, 4.0f));
  probe.DoEZSave(section, NHashedString("V4"), NVec4(1.0f, 2.0f, 3.0f, 4.0f));

  // Each target starts with a value other than the saved one, so a load that returns true without
  // writing anything is caught.
  int i = 0;
  bool b = false;
  NString s;
  NHashedString h;
  NVec2 v2;
  NVec4 v4;
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("Int"), i));
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("Bool"), b));
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("Text"), s));
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("Name"), h));
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("V2"), v2));
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("V4"), v4));
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(b);
  EXPECT_EQ(s, "abc");
  // Saved as "Walker" and compared with "walker": names are equal whatever their case.
  EXPECT_EQ(h, NHashedString("walker"));
  EXPECT_EQ(v2.x, 3.0f);
  EXPECT_EQ(v2.y, 4.0f);
  EXPECT_EQ(v4.w, 4.0f);

  // A missing key, and a node without "EZNode", leave the target as it was.
  int untouched = 5;
  EXPECT_FALSE(probe.DoEZLoad(section, NHashedString("Absent"), untouched));
  NDefFileNode bare;
  // The key is set on the node itself, where DoEZLoad does not look, so the "9" must not reach the
  // target.
  bare.SetKeyValue(NHashedString("Int"), "9");
  EXPECT_FALSE(probe.DoEZLoad(bare, NHashedString("Int"), untouched));
  EXPECT_FALSE(probe.DoEZLoad(NDefFileNode::GetDummyNode(), NHashedString("Int"), untouched));
  EXPECT_EQ(untouched, 5);
}

// Two saves into one package show what carries over. Keys set directly on the section stay from
// the first save to the second, while its "EZNode" values and the strings are emptied before the
// collate step runs.
TEST(NSerialComponentTest, SavingKeepsDirectKeysButNotOldEZValuesOrEmptySections) {
  SerialProbe probe;
  NSerialDataPackage package;
  NDefFileNode other;
  other.Name = NHashedString("Other");
  other.SetKeyValue(NHashedString("k"), "v");
  package.node.AddChild(other);

  // Nothing written into a package without the section: no section.
  probe.SaveToSerialData(package);
  // Only the "Other" section put there by hand is left, since the probe wrote nothing.
  ASSERT_EQ(package.node.Children.size(), 1u);

  // Leaves one thing of each kind behind for the second save: a direct key, an EZ value and a
  // loose string.
  probe.collate = [&](NDefFileNode& section, NUtilVector<NString>& strings) {
    section.SetKeyValue(NHashedString("First"), "1");
    probe.DoEZSave(section, NHashedString("Old"), 1);
    strings.push(NString("loose"));
  };
  probe.SaveToSerialData(package);
  probe.collate = [&](NDefFileNode& section, NUtilVector<NString>& strings) {
    EXPECT_EQ(strings.size(), 0u);  // emptied before every section
    section.SetKeyValue(NHashedString("Second"), "2");
    probe.DoEZSave(section, NHashedString("New"), 2);
  };
  probe.SaveToSerialData(package);

  const NDefFileNode& section = package.node.GetChildByName(NHashedString("Probe"));
  ASSERT_FALSE(section.Null);
  EXPECT_EQ(section.GetKeyValue(NHashedString("First")), "1");
  EXPECT_EQ(section.GetKeyValue(NHashedString("Second")), "2");
  EXPECT_EQ(EZText(section, "Old"), "<absent>");
  EXPECT_EQ(EZText(section, "New"), "2");
  EXPECT_EQ(package.node.Children[0].Name, NHashedString("Other"));
}

// Covers two leftover sections under the same tag. With nothing collated both must go, not just
// the first one found, and the old child inside each does not keep it alive.
TEST(NSerialComponentTest, ASectionLeftEmptyIsRemovedEverywhere) {
  SerialProbe probe;
  NSerialDataPackage package;
  for (int i = 0; i < 2; ++i) {
    NDefFileNode stale;
    stale.Name = NHashedString("Probe");
    NDefFileNode child;
    child.Name = NHashedString("Child");
    stale.AddChild(child);
    package.node.AddChild(stale);
  }
  // Stands behind the two sections being removed, so a removal that takes a wrong neighbour or
  // stops early shows up in the final count.
  NDefFileNode after;
  after.Name = NHashedString("After");
  package.node.AddChild(after);
  probe.SaveToSerialData(package);
  ASSERT_EQ(package.node.Children.size(), 1u);
  EXPECT_EQ(package.node.Children[0].Name, NHashedString("After"));
}

// A package without the section still leads to one apply call, with a null node and fromSave set.
// An override of ApplyDefinitionData must therefore cope with a node that holds nothing.
TEST(NSerialComponentTest, LoadingAppliesTheSectionOrAnEmptyNodeAsSavedData) {
  SerialProbe probe;
  NSerialDataPackage package;
  probe.LoadFromSerialData(package);
  EXPECT_EQ(probe.applied, 1);
  EXPECT_TRUE(probe.lastNull);
  EXPECT_TRUE(probe.lastFromSave);

  NDefFileNode section;
  section.Name = NHashedString("Probe");
  section.SetKeyValue(NHashedString("a"), "1");
  section.SetKeyValue(NHashedString("b"), "2");
  package.node.AddChild(section);
  probe.LoadFromSerialData(package);
  EXPECT_EQ(probe.applied, 2);
  EXPECT_FALSE(probe.lastNull);
  EXPECT_EQ(probe.lastKeys, 2u);
}

// The handle table outlives each test. A reservation left in it could link a GUID used by a later
// test to an old key, so both collections are emptied together.
class SerialHandleTest : public testing::Test {
 protected:
  void TearDown() override {
    NHandleTable* handles = NHandleTable::GetInstance();
    handles->ReservedKeys.clear();
    handles->ReservedGUIDs.clear();
  }
};

TEST_F(SerialHandleTest, HasGUIDAsksTheOwnersGUIDComponent) {
  NEntity entity;
  SerialProbe* probe = entity.AddComponent<SerialProbe>();
  // Without a GUID component the answer is no even for FFFFFFFF, the value saved for handles
  // without a target, so an owner with no GUID does not match it.
  EXPECT_FALSE(probe->HasGUID(0xFFFFFFFFu));
  entity.AddComponent<NGUIDComponent>()->SetGUID(0x42u);
  EXPECT_TRUE(probe->HasGUID(0x42u));
  EXPECT_FALSE(probe->HasGUID(0x43u));
}

TEST_F(SerialHandleTest, HandlesAreSavedAsGUIDs) {
  SerialProbe probe;
  NEntity target;
  target.AddComponent<NGUIDComponent>()->SetGUID(0xC0000000u);
  NEntity plain;
  NEntity gone;
  const unsigned int goneKey = gone.GetHandle().GetKey();
  // The entity has no GUID component, so the reservation for its key is the only source of a
  // number: it saves as "00001a2b", while the plain entity, with neither, saves as "ffffffff".
  NHandleTable::GetInstance()->ReserveHandle(0x1A2Bu, goneKey);

  NDefFileNode section;
  probe.DoEZSave(section, NHashedString("Target"), target.GetHandle());
  probe.DoEZSave(section, NHashedString("Null"), NHandle());
  probe.DoEZSave(section, NHashedString("Plain"), plain.GetHandle());
  probe.DoEZSave(section, NHashedString("Reserved"), NHandle(goneKey));
  EXPECT_EQ(EZText(section, "Target"), "c0000000");
  EXPECT_EQ(EZText(section, "Null"), "ffffffff");
  EXPECT_EQ(EZText(section, "Plain"), "ffffffff");
  EXPECT_EQ(EZText(section, "Reserved"), "00001a2b");
}

TEST_F(SerialHandleTest, SavedGUIDsLinkToListedOrLaterBuiltEntities) {
  SerialProbe probe;
  NDefFileNode section;
  // Saving a null handle writes "ffffffff" and also creates the "EZNode" child, to which the next
  // lines add GUIDs by hand.
  probe.DoEZSave(section, NHashedString("None"), NHandle());
  NDefFileNode& ez = section.GetChildForOutput(EZ());
  ez.SetKeyValue(NHashedString("Live"), "00000042");
  ez.SetKeyValue(NHashedString("Later"), "00000043");

  // Any non-null key will do here; it shows that loading "ffffffff" succeeds without resetting the
  // handle.
  NHandle kept(12345);
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("None"), kept));
  EXPECT_EQ(kept, NHandle(12345));

  NEntity live;
  // Listed by hand under 0x42, with no GUID component, so the load can find the entity only
  // through the factory's list.
  NEntityFactory::ListEntity(&live, 0x42u);
  NHandle handle;
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("Live"), handle));
  EXPECT_EQ(static_cast<NRTTIBase*>(handle), &live);
  // The list must let go of the entity before this local object is destroyed at the end of the
  // test.
  NEntityFactory::UnlistEntity(&live);

  NHandle later;
  EXPECT_TRUE(probe.DoEZLoad(section, NHashedString("Later"), later));
  EXPECT_FALSE(later.IsNull());
  EXPECT_EQ(static_cast<NRTTIBase*>(later), nullptr);
  NEntity built;
  // Loading "Later" reserved a key for GUID 0x43. The claim gives that key to the new entity, so
  // the handle loaded earlier starts to resolve to it.
  NHandleTable::GetInstance()->TryClaimHandleReservation(&built, 0x43u);
  EXPECT_EQ(static_cast<NRTTIBase*>(later), &built);
}

}  // namespace
