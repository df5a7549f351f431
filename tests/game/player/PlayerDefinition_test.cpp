// The shipped side-view player definition carries every sequence the
// player's code and its components play.

#include <gtest/gtest.h>

#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NAnimComponent.h"
#include "game/player/Player.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using namespace player_test;

// Adds nothing to PlayerTest; a name of its own keeps this test in a separate googletest suite.
class PlayerDefinitionTest : public PlayerTest {};

TEST_F(PlayerDefinitionTest, TheShippedPlayerHasEverySequenceItsCodePlays) {
  Player* player = Cast<Player>(NEntityFactory::BuildEntity(H("VK_Arlo.ndd"), H("Player")));
  ASSERT_NE(player, nullptr);
  NAnimComponent* anim = player->GetComponent<NAnimComponent>();
  ASSERT_NE(anim, nullptr);
  // The names are checked with EXPECT, so one run reports every sequence the definition lacks
  // instead of stopping at the first.
  for (const char* name :
       {"Stand", "Walk", "Jump", "Land", "Crouch", "LookUp", "Climb", "DownThrust", "UpThrust", "StabUp",
        "AttackLow", "AttackHigh", "AIR_AttackHigh", "AttackHighWindup", "AIR_AttackHighWindup",
        "AttackHighCooldown", "AIR_AttackHighCooldown", "Throw", "AIR_Throw", "Drop"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(anim->HasSequence(H(name)));
  }
  // No tick has run since the build, so Stand must be playing as soon as the entity exists.
  EXPECT_TRUE(anim->IsPlayingSequence(H("Stand"), true));
}

}  // namespace
