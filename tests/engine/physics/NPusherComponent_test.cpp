/*
 * Checks how a pusher component takes its two flags from a definition node, that queued push
 * attempts keep their order and clearing them keeps the storage, and that a save writes no keys or
 * children. The component stands alone here, without an entity around it.
 */
#include "engine/physics/NPusherComponent.h"

#include <gtest/gtest.h>

#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::Node;

TEST(PusherComponent, FlagsReadOnlyTrueAsTrueAndKeepWhenAbsent) {
  struct Case {
    const char* canPushText;  // null: no key
    const char* canBePushedText;
    bool canPush;
    bool canBePushed;
  };
  const Case kCases[] = {
      {"TRUE", nullptr, true, true},
      {"1", "true", false, true},
      {nullptr, "yes", true, false},
      {nullptr, nullptr, true, true},
  };
  for (const Case& c : kCases) {
    NDefFileNode node = Node("Pusher");
    if (c.canPushText) node.SetKeyValue(NHashedString("CanPush"), c.canPushText);
    if (c.canBePushedText) node.SetKeyValue(NHashedString("CanBePushed"), c.canBePushedText);
    NPusherComponent pusher;
    // Both flags start true, so a row without a key shows that the flag is left alone, while "1"
    // and "yes" must actively turn it false.
    pusher.CanPush = pusher.CanBePushed = true;
    pusher.ApplyDefinitionData(node, NUtilVector<NString>(), false);
    EXPECT_EQ(pusher.CanPush, c.canPush);
    EXPECT_EQ(pusher.CanBePushed, c.canBePushed);
  }
}

TEST(PusherComponent, QueuesInOrderKeepsItsStorageAndSavesNothing) {
  NPusherComponent pusher;
  pusher.QueuePushAttempt(NHandle(7), NVec3(1, 0, 0));
  pusher.QueuePushAttempt(NHandle(9), NVec3(0, 2, 0));
  ASSERT_EQ(pusher.PushAttempts.count, 2u);
  EXPECT_EQ(pusher.PushAttempts[0].Target, NHandle(7));
  EXPECT_EQ(pusher.PushAttempts[1].Delta, NVec3(0, 2, 0));
  // Read while two attempts are queued, so the comparison after the clear shows whether emptying
  // gave the memory up.
  const unsigned capacity = pusher.PushAttempts.capacity;
  pusher.PushAttempts.clear();
  EXPECT_EQ(pusher.PushAttempts.capacity, capacity);

  NDefFileNode saved;
  NUtilVector<NString> strings;
  pusher.CollateSerialData(saved, strings);
  EXPECT_EQ(saved.Keys.size() + saved.Children.count, 0u);
  EXPECT_EQ(pusher.GetSerialDataTag(), NHashedString("Pusher"));
}

}  // namespace
