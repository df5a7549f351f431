#include "engine/entity/NComponent.h"

#include <gtest/gtest.h>

#include "engine/core/NQuickSort.h"

namespace {

TEST(NComponentTest, ClassIdentityFollowsTheChain) {
  NComponent component;
  EXPECT_STREQ(component.GetClassName().getString(), "NComponent");
  EXPECT_TRUE(component.IsA(NHashedString("NComponent")));
  EXPECT_TRUE(component.IsA(NHashedString("NRTTIBase")));
  EXPECT_FALSE(component.IsA(NHashedString("NEntity")));
  EXPECT_EQ(component.Owner, nullptr);
  EXPECT_EQ(component.Priority, 0);
  EXPECT_FALSE(component.GetHandle().IsNull());
  EXPECT_EQ(static_cast<NRTTIBase*>(component.GetHandle()), &component);
}

}  // namespace
