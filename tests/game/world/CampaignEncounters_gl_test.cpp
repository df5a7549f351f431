// What a hero meets in the shipped campaign's rooms, played through the
// game's own seams and data on Mesa: the caves' Skulker turns short of the
// blocks it guards, so a hero waiting at their foot or hopping onto them is
// never touched, whenever in its walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NPhysicsComponent.h"
#include "game/world/VorlikTileType.h"
#include "tests/game/world/CampaignPlayStage.h"

namespace {

using namespace campaign_play;

constexpr int kCellPixels = 8;

// An entity's collision box in room pixels.
struct Box {
  float left, top, right, bottom;
  bool Meets(const Box& o) const {
    return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
};

Box BoxOf(NEntity* entity) {
  const NVec3 at = PositionOf(entity);
  auto* box = Cast<NCollisionBox>(entity->GetComponent<NCollisionComponent>()->GetActivePrimitive());
  const NVec3 half = box ? NVec3(box->Extents.x, box->Extents.y, 0.0f) : NVec3();
  return Box{at.x - half.x, at.y - half.y, at.x + half.x, at.y + half.y};
}

class CampaignEncounters : public CampaignPlay {
 protected:
  Player* ThePlayer() { return Cast<Player>(game.PlayerEntity); }
  NHealthComponent* Health() { return game.PlayerEntity->GetComponent<NHealthComponent>(); }
  bool Grounded() { return game.PlayerEntity->GetComponent<NPhysicsComponent>()->bGrounded; }
};

// The caves' first room: the Skulker paces the floor east of the arrival
// and the blocks stand further east on the same floor. A hero waits at the
// blocks' foot through its rounds, then hops onto them again and again,
// each hop starting at another moment of its walk; nothing touches the hero,
// and each hop ends standing on the blocks.
TEST_F(CampaignEncounters, TheCavesSkulkerNeverTouchesAHeroAtItsBlocksFootOrHoppingOntoThem) {
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  NEntity* skulker = Find(0x11b);
  ASSERT_NE(skulker, nullptr) << "the caves' Skulker";
  Player* player = ThePlayer();
  ASSERT_NE(player, nullptr);

  // The blocks as the room's cells give them: the first cells on the
  // Skulker's floor that no body passes, east of where it stands.
  const int row = int(std::floor(PositionOf(skulker).y / float(kCellPixels)));
  int column = int(std::floor(PositionOf(skulker).x / float(kCellPixels)));
  while (column < 32 && !IsWallType(game.World.GetCellType(0, 0, column, row))) ++column;
  ASSERT_LT(column, 32) << "no blocks east of the Skulker";
  int topRow = row;
  while (topRow > 0 && IsWallType(game.World.GetCellType(0, 0, column, topRow - 1))) --topRow;
  const float face = float(column * kCellPixels), top = float(topRow * kCellPixels);
  ASSERT_LT(top, (float(row) + 1.0f) * kCellPixels) << "the blocks have no height";
  const Box hero = BoxOf(player);
  const float halfW = (hero.right - hero.left) * 0.5f, halfH = (hero.bottom - hero.top) * 0.5f;
  // At the foot: the hero's box against the blocks' face.
  const float footX = face - halfW - 0.5f;

  NHealthComponent* health = Health();
  const int32_t full = health->MaxHealth;
  float skulkerEast = -1e9f;
  int touched = 0;
  auto watch = [&] {
    Steps(1);
    skulkerEast = std::max(skulkerEast, PositionOf(skulker).x);
    if (health->Health != full || health->RemInvTime > 0.0f) ++touched;
  };

  ASSERT_NE(Place(footX, top), nullptr);
  // Eight seconds: rounds of its walk, at 20 px a second, turns included.
  for (int i = 0; i < 8 * 60; ++i) watch();
  EXPECT_EQ(touched, 0) << "touched while waiting at the blocks' foot (x " << footX << ")";

  // Forty hops from the foot, a tap of Jump with MoveRight held, each some
  // forty steps after the last, so that over the rounds they start at
  // moments all along the Skulker's walk, its arrival at its east end among
  // them.
  int hops = 0, onTop = 0;
  float nearestStart = 1e9f;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE("hop " + std::to_string(i));
    ASSERT_NE(Place(footX, top), nullptr);
    // Whole again, should a touch before have hurt.
    health->Health = full;
    health->RemInvTime = 0.0f;
    health->KillKnockback();
    for (int w = 0; w < 5; ++w) watch();
    nearestStart = std::min(nearestStart, face - BoxOf(skulker).right);
    held = "MoveRight+Jump";
    Hold(held);
    watch();
    held = "MoveRight";
    int s = 0;
    for (; s < 90 && !(Grounded() && s > 2); ++s) watch();
    held = nullptr;
    Hold(nullptr);
    ++hops;
    const NVec3 at = PositionOf(player);
    if (Grounded() && at.x > face && std::fabs(at.y + halfH - top) < 1.0f)
      ++onTop;
    else
      ADD_FAILURE() << "the hop ended at (" << at.x << ", " << at.y << "), not on the blocks (x from " << face
                    << ", top " << top << ")";
  }
  EXPECT_EQ(touched, 0) << "touched while hopping onto the blocks";
  EXPECT_EQ(onTop, hops);
  // The worst moment was among them: the Skulker's front come as near the
  // blocks as its walk ever brings it.
  const float halfSkulker = (BoxOf(skulker).right - BoxOf(skulker).left) * 0.5f;
  EXPECT_LE(nearestStart, face - (skulkerEast + halfSkulker) + 4.0f);
}

}  // namespace
