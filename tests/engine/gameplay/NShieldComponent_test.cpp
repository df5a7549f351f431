// Shields: a blow within 60 degrees of the entity's forward vector is
// blocked while the shield is raised.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gameplay/NShieldComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Node;

// The direction handed to Shields points from the entity toward the blow, so it is blocked when it
// lies close to the forward vector, which is +x for an unturned entity.
class ShieldComponent : public gameplay_test::GameplayTest {};

}  // namespace

TEST_F(ShieldComponent, CoversSixtyDegreesAroundTheForwardVector) {
  NEntity* knight = Make({Node("Spatial"), Node("Shield")});
  NShieldComponent* shield = knight->GetComponent<NShieldComponent>();
  ASSERT_NE(shield, nullptr);
  // The limit is a cosine of 0.5. (0.5, 0.866) lies on 60 degrees and is still blocked; (0.49,
  // 0.87) is at about 60.6 degrees and gets through.
  struct Case {
    NVec3 direction;
    bool raised, turned, shielded;
  };
  // Turned: a half turn about z, so forward is -x.
  const Case kCases[] = {
      {{1.0f, 0.0f, 0.0f}, true, false, true},    {{0.5f, 0.866f, 0.0f}, true, false, true},
      {{0.49f, 0.87f, 0.0f}, true, false, false}, {{-1.0f, 0.0f, 0.0f}, true, false, false},
      {{1.0f, 0.0f, 0.0f}, false, false, false},  {{-1.0f, 0.0f, 0.0f}, true, true, true},
      {{1.0f, 0.0f, 0.0f}, true, true, false},
  };
  NSpatialComponent* spatial = knight->GetComponent<NSpatialComponent>();
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "(" << c.direction.x << ", " << c.direction.y << ") raised "
                                    << c.raised << " turned " << c.turned);
    shield->SetShielded(c.raised);
    // A quaternion with w = 0 is a half turn about its axis, as the cosine of half of 180 degrees
    // is 0.
    spatial->Game_Curr.Rotation = c.turned ? NQuat(0.0f, NVec3(0.0f, 0.0f, 1.0f)) : NQuat();
    EXPECT_EQ(shield->Shields(c.direction), c.shielded);
  }
}

TEST_F(ShieldComponent, WithoutASpatialComponentNothingIsShielded) {
  NEntity* ghost = Make({Node("Shield")});
  NShieldComponent* shield = ghost->GetComponent<NShieldComponent>();
  ASSERT_NE(shield, nullptr);
  // The shield is raised, so only the missing spatial component can make the answer false.
  shield->SetShielded(true);
  EXPECT_FALSE(shield->Shields(NVec3(1.0f, 0.0f, 0.0f)));
}
