// Handles kept in saved data as GUIDs and re-linked on reading.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"

namespace {

using entity_test::FactoryTest;
using entity_test::Node;

// Both the name written by DoEZSave and the "Target" key spelled out by hand in the test nodes, so
// the two must stay the same.
const NHashedString kKey("Target");

// Saves the handle through a real carrier component, then reads the raw text under the "EZNode"
// child instead of loading it back, so the tests see the stored form. "<absent>" tells a key that
// was not written from one written with empty text.
std::string SavedText(NHandle handle) {
  NHandlerComponent carrier;
  NDefFileNode section;
  carrier.DoEZSave(section, kKey, handle);
  const NString* text = section.GetChildByName(NHashedString("EZNode")).Keys(kKey);
  return text ? text->text : "<absent>";
}

std::unique_ptr<NEntity> WithGUID(unsigned int guid) {
  auto entity = std::make_unique<NEntity>();
  entity->AddComponent<NGUIDComponent>()->SetGUID(guid);
  return entity;
}

class NSavedHandlesTest : public FactoryTest {
 protected:
  static NHandleTable* Handles() { return NHandleTable::GetInstance(); }
};

// The text is the GUID as eight lower-case hex digits, padded with zeros: 0x2a becomes "0000002a".
// A handle with no GUID to offer is written as "ffffffff".
TEST_F(NSavedHandlesTest, HandleIsSavedAsItsTargetsGUID) {
  auto runTime = WithGUID(0xC0000000u);
  auto authored = WithGUID(0x2a);
  NEntity noGUID;
  auto destroyed = WithGUID(0x77);
  // The handle has to be copied out before the reset, since the entity it is asked from is gone
  // afterwards.
  const NHandle destroyedHandle = destroyed->GetHandle();
  // Ties GUID 0x77 to the key of the entity about to die. That entry is what lets the dead handle
  // still save as "00000077"; the forgotten entity below gets none and saves as "ffffffff".
  Handles()->ReserveHandle(0x77, destroyedHandle.GetKey());
  destroyed.reset();
  auto forgotten = std::make_unique<NEntity>();
  const NHandle forgottenHandle = forgotten->GetHandle();
  forgotten.reset();

  struct Case {
    const char* name;
    NHandle handle;
    const char* text;
  };
  const Case kCases[] = {
      {"live entity, run-time GUID", runTime->GetHandle(), "c0000000"},
      {"live entity, authored GUID", authored->GetHandle(), "0000002a"},
      {"component of an entity with a GUID", authored->GetComponent<NGUIDComponent>()->GetHandle(),
       "0000002a"},
      {"null handle", NHandle(), "ffffffff"},
      {"live entity without GUID", noGUID.GetHandle(), "ffffffff"},
      {"destroyed, reservation kept", destroyedHandle, "00000077"},
      {"destroyed, nothing reserved", forgottenHandle, "ffffffff"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SavedText(c.handle), c.text);
  }
}

// The result tells whether the key was found, not whether a target was: "ffffffff" returns true
// and still leaves the handle as it was.
TEST_F(NSavedHandlesTest, LoadingLeavesTheHandleAloneForNoTargetOrNoKey) {
  auto live = WithGUID(0x5);
  struct Case {
    const char* name;
    NDefFileNode node;
    bool result;
  };
  // The last case puts the key on the section itself. Loading looks only inside the "EZNode"
  // child, so it counts as missing there.
  const Case kCases[] = {
      {"no target", Node("S", {}, {Node("EZNode", {{"Target", "ffffffff"}})}), true},
      {"key missing", Node("S", {}, {Node("EZNode", {{"Other", "00000005"}})}), false},
      {"no EZNode", Node("S", {{"Target", "00000005"}}), false},
  };
  NHandlerComponent carrier;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starting from null alone could not show a load that wrongly resets the handle to null; the
    // live start value does.
    for (NHandle before : {NHandle(), live->GetHandle()}) {
      NHandle handle = before;
      EXPECT_EQ(carrier.DoEZLoad(c.node, kKey, handle), c.result);
      EXPECT_EQ(handle, before);
    }
  }
}

// Reading an unknown GUID gives a handle that is not null but resolves to nothing. Building an
// entity with the same GUID then gives that handle its object, without the handle being touched
// again.
TEST_F(NSavedHandlesTest, GUIDOfAnEntityNotBuiltYetLinksOnceItIsBuilt) {
  const NHashedString later = Define("handles_later.ndd", {Node("GUID", {{"GUID", "1234"}})});
  NHandlerComponent carrier;
  NHandle handle;
  ASSERT_TRUE(carrier.DoEZLoad(Node("S", {}, {Node("EZNode", {{"Target", "00001234"}})}), kKey, handle));
  EXPECT_FALSE(handle.IsNull());
  EXPECT_EQ(static_cast<NRTTIBase*>(handle), nullptr);
  NEntity* built = NEntityFactory::BuildEntity(later, NHashedString("NEntity"));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(static_cast<NRTTIBase*>(handle), built);
}

// A handle saved while its target lived and one saved after the target was
// destroyed (through the reservation its GUID left) both find the rebuilt
// target: whether it is rebuilt before or after the handles are read, and
// when the reservations were forgotten as in a new run.
TEST_F(NSavedHandlesTest, HandlesSavedBeforeAndAfterTheTargetsDestroyFindItRebuilt) {
  enum class Order { RebuildFirst, LoadFirst, LoadFirstInANewRun };
  const struct {
    const char* name;
    Order order;
  } kCases[] = {{"rebuilt before reading", Order::RebuildFirst},
                {"read before rebuilding", Order::LoadFirst},
                {"read before rebuilding, reservations forgotten", Order::LoadFirstInANewRun}};
  // Defined once for all the cases, so every build from it carries GUID 0xabc and the saved text
  // stays valid from one entity to the next.
  const NHashedString target = Define("handles_target.ndd", {Node("GUID", {{"GUID", "abc"}})});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* entity = NEntityFactory::BuildEntity(target, NHashedString("NEntity"));
    ASSERT_NE(entity, nullptr);
    NHandlerComponent carrier;
    // Taken while the entity lives. After DestroyEntity the pointer must not be used, but the
    // handle can still be saved.
    const NHandle original = entity->GetHandle();
    NDefFileNode whileAlive;
    carrier.DoEZSave(whileAlive, kKey, original);
    NEntityFactory::DestroyEntity(entity);
    NDefFileNode afterDestroy;
    carrier.DoEZSave(afterDestroy, kKey, original);

    NHandle loaded[2];
    NEntity* rebuilt = nullptr;
    // Here the target already exists when the handles are read; in the other two orders it is
    // built only after both loads.
    if (c.order == Order::RebuildFirst)
      rebuilt = NEntityFactory::BuildEntity(target, NHashedString("NEntity"));
    if (c.order == Order::LoadFirstInANewRun) {
      // Without the reservations the GUID in the saved text is all that is left to link by, so
      // both loads must lead to the same rebuilt entity from the number alone.
      Handles()->ReservedKeys.clear();
      Handles()->ReservedGUIDs.clear();
    }
    ASSERT_TRUE(carrier.DoEZLoad(whileAlive, kKey, loaded[0]));
    ASSERT_TRUE(carrier.DoEZLoad(afterDestroy, kKey, loaded[1]));
    if (!rebuilt) rebuilt = NEntityFactory::BuildEntity(target, NHashedString("NEntity"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(static_cast<NRTTIBase*>(loaded[0]), rebuilt);
    EXPECT_EQ(static_cast<NRTTIBase*>(loaded[1]), rebuilt);
    NEntityFactory::DestroyEntity(rebuilt);
    // Cleared after the destroy, because destroying leaves a reservation behind that the next case
    // would otherwise start with.
    Handles()->ReservedKeys.clear();
    Handles()->ReservedGUIDs.clear();
  }
}

}  // namespace
