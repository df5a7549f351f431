// Every enemy of the default campaign set loose in its own room of the data
// build and watched while the game steps it, the player standing by out of
// harm's way: each moves as its definition says it does, on the ground its
// room gives it. A Skulker paces both ways between the walls or hint lines
// of its floor, a crawler creeps round its block, the flitter hunts the
// player, swooping past and back, the turret stays put and fires its shots
// leftward, and the wisp nest sends wisps drifting across the room on a
// wave until they have left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/entity/DamageInstance.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/CrawlComponent.h"
#include "tests/game/world/CampaignRunStage.h"

namespace {

using namespace campaign_run;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kStepsPerSecond = 60;

enum class Motion {
  Paces,          // walks its floor both ways, turning at the ends
  Creeps,         // crawls round the four faces of its block
  Hunts,          // swoops past the player and turns back, again and again
  Fires,          // stays put; a shot leaves leftward every 2.5 s from 1 s on
  SendsDrifters,  // wisps cross the room on a wave and are gone once out
};

// Where an entity stood at each game step.
struct Track {
  std::vector<NVec3> at;
  std::set<int> sides;  // a crawler's sides while crawling
  bool everFell = false;
};

class CampaignEnemies : public CampaignRun {
 protected:
  void SetUp() override {
    CampaignRun::SetUp();
    if (!started) return;
    game.gameStepSize = kStep;
  }

  // Game steps as the frame loop runs them. The player stays untouchable,
  // so that nothing knocks it about or ends the run.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      if (NEntity* player = game.PlayerEntity)
        if (NHealthComponent* health = player->GetComponent<NHealthComponent>()) health->RemInvTime = 1.0f;
      game.gameTime += kStep;
      game.update_game();
    }
  }

  static NEntity* Find(unsigned int guid) {
    for (auto& entry : NEntityFactory::AllEntities)
      if (entry.key && NGUIDComponent::GetGUIDOf(entry.key) == guid) return entry.key;
    return nullptr;
  }

  // The player of the default campaign in the room, standing on the floor
  // below (x, y); false when the room could not be entered.
  bool EnterWithPlayerAt(const char* map, POINT room, float x, float y) {
    if (!Enter(map, room, nullptr)) return false;
    NSpatialComponent* spatial = game.PlayerEntity->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = NVec3(x, y, 0.0f);
    spatial->Game_Curr.Velocity = NVec3();
    spatial->Init();
    return true;
  }

  // The entity's track over the steps; stops early once it is gone.
  Track Watch(unsigned guid, int steps) {
    Track track;
    for (int i = 0; i < steps; ++i) {
      Steps(1);
      NEntity* entity = Find(guid);
      if (!entity) break;
      track.at.push_back(PositionOf(entity));
      if (CrawlComponent* crawl = entity->GetComponent<CrawlComponent>()) {
        if (crawl->bCrawling)
          track.sides.insert(crawl->MySide);
        else
          track.everFell = true;
      }
    }
    return track;
  }

  // The longest run of steps in which x moved less than a pixel from where
  // the run began, along one axis.
  static int LongestStill(const std::vector<NVec3>& at, bool alongX, bool alongY) {
    int longest = 0;
    size_t from = 0;
    for (size_t i = 1; i < at.size(); ++i) {
      const float dx = alongX ? std::fabs(at[i].x - at[from].x) : 0.0f;
      const float dy = alongY ? std::fabs(at[i].y - at[from].y) : 0.0f;
      if (dx >= 1.0f || dy >= 1.0f) from = i;
      longest = std::max(longest, int(i - from));
    }
    return longest;
  }

  // The x of each turn: an extreme of the walk left behind by 2 pixels.
  static std::vector<float> Turns(const std::vector<NVec3>& at) {
    std::vector<float> turns;
    if (at.empty()) return turns;
    float extreme = at[0].x;
    int way = 0;
    for (const NVec3& p : at) {
      if (way == 0) {
        way = p.x > extreme + 2.0f ? 1 : (p.x < extreme - 2.0f ? -1 : 0);
        if (way != 0) extreme = p.x;
      } else if ((p.x - extreme) * float(way) > 0.0f) {
        extreme = p.x;
      } else if ((extreme - p.x) * float(way) >= 2.0f) {
        turns.push_back(extreme);
        way = -way;
        extreme = p.x;
      }
    }
    return turns;
  }

  static std::string Describe(const std::vector<NVec3>& at) {
    std::string out;
    for (size_t i = 0; i < at.size(); i += kStepsPerSecond)
      out += "(" + std::to_string(int(at[i].x)) + "," + std::to_string(int(at[i].y)) + ") ";
    return out;
  }

  // Paces between lo and hi: reaches both ends, turns there, never stands.
  void ExpectPaces(const std::vector<NVec3>& at, float lo, float hi) {
    ASSERT_FALSE(at.empty());
    float least = at[0].x, most = at[0].x;
    for (const NVec3& p : at) least = std::min(least, p.x), most = std::max(most, p.x);
    EXPECT_LE(least, lo + 4.0f) << "never reached its west end: " << Describe(at);
    EXPECT_GE(most, hi - 4.0f) << "never reached its east end: " << Describe(at);
    EXPECT_GE(least, lo - 1.0f) << "walked past its west end";
    EXPECT_LE(most, hi + 1.0f) << "walked past its east end";
    int west = 0, east = 0;
    for (float x : Turns(at)) {
      if (x <= lo + 4.0f) ++west;
      if (x >= hi - 4.0f) ++east;
    }
    EXPECT_GE(west, 1) << "never turned at its west end";
    EXPECT_GE(east, 1) << "never turned at its east end";
    EXPECT_LE(LongestStill(at, true, false), kStepsPerSecond) << "stood still: " << Describe(at);
  }
};

struct Case {
  const char* name;
  const char* map;
  POINT room;
  unsigned guid;
  float playerX, playerY;  // where the player stands by
  Motion motion;
  // Paces: the least and greatest x its walls and hint lines leave it.
  // Creeps: the block's left, top, right and bottom.
  float a, b, c, d;
};

// Hint walls stand in whole cells 8 wide; a Skulker's box is 5 either side.
const Case kCases[] = {
    {"the grotto hall's Skulker, on the ice between two hint walls", "Grotto", POINT(0, 1), 0x106, 24, 160,
     Motion::Paces, 56 + 5, 112 - 5, 0, 0},
    {"the loft's Skulker, on the ice between two hint walls", "Grotto", POINT(1, 0), 0x118, 52, 160,
     Motion::Paces, 120 + 5, 160 - 5, 0, 0},
    {"the caves' Skulker, between two hint walls short of the blocks", "Sample", POINT(0, 0), 0x11b, 48, 160,
     Motion::Paces, 80 + 5, 112 - 5, 0, 0},
    {"the shaft's crawler, round the block hung over the ledge", "Grotto", POINT(1, 1), 0x10b, 40, 160,
     Motion::Creeps, 32, 80, 64, 96},
    {"the shaft's flitter, hunting the player by the west wall", "Grotto", POINT(1, 1), 0x10c, 40, 160,
     Motion::Hunts, 0, 0, 0, 0},
    {"the loft's turret, high on the east wall", "Grotto", POINT(1, 0), 0x114, 52, 160, Motion::Fires, 0, 0,
     0, 0},
    {"the cistern's wisp nest over the tank", "Grotto", POINT(1, 2), 0x111, 32, 100, Motion::SendsDrifters, 0,
     0, 0, 0},
};

TEST_F(CampaignEnemies, EachEnemyMovesAsItsDefinitionSaysOnTheGroundOfItsRoom) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(EnterWithPlayerAt(c.map, c.room, c.playerX, c.playerY));
    NEntity* enemy = Find(c.guid);
    ASSERT_NE(enemy, nullptr) << "not in its room";
    switch (c.motion) {
      case Motion::Paces:
        ExpectPaces(Watch(c.guid, 30 * kStepsPerSecond).at, c.a, c.b);
        break;

      case Motion::Creeps: {
        const Track track = Watch(c.guid, 20 * kStepsPerSecond);
        EXPECT_FALSE(track.everFell) << "lost its surface";
        EXPECT_EQ(track.sides, (std::set<int>{CrawlSide_Up, CrawlSide_Right, CrawlSide_Down, CrawlSide_Left}))
            << "did not go round its block: " << Describe(track.at);
        // Its centre keeps within its own half size (6) of the block.
        for (const NVec3& p : track.at)
          if (!(p.x >= c.a - 7 && p.x <= c.c + 7 && p.y >= c.b - 7 && p.y <= c.d + 7)) {
            ADD_FAILURE() << "strayed from its block to " << p.x << "," << p.y;
            break;
          }
        EXPECT_LE(LongestStill(track.at, true, true), kStepsPerSecond / 2) << "sat still: " << Describe(track.at);
        break;
      }

      case Motion::Hunts: {
        const Track track = Watch(c.guid, 20 * kStepsPerSecond);
        // Every time it crosses the player's x it has swooped past.
        int crossings = 0;
        for (size_t i = 1; i < track.at.size(); ++i)
          if ((track.at[i - 1].x - c.playerX) * (track.at[i].x - c.playerX) < 0.0f) ++crossings;
        EXPECT_GE(crossings, 4) << "did not swoop past and back: " << Describe(track.at);
        EXPECT_LE(LongestStill(track.at, true, false), kStepsPerSecond) << "hung still: " << Describe(track.at);
        break;
      }

      case Motion::Fires: {
        const NVec3 post = PositionOf(enemy);
        std::vector<NEntity*> shots;
        std::vector<int> firedAt;
        std::set<NEntity*> seen, gone;
        std::vector<NEntity*> live;
        for (int i = 0; i < 12 * kStepsPerSecond; ++i) {
          Steps(1);
          std::vector<NEntity*> now;
          for (NHandle handle : game.dynamicEntities) {
            NEntity* shot = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
            if (!shot || std::string(shot->DefinitionName.getString()) != "Bullet.ndd") continue;
            now.push_back(shot);
            if (seen.insert(shot).second) {
              firedAt.push_back(i + 1);
              EXPECT_LT(shot->GetComponent<NSpatialComponent>()->Game_Curr.Velocity.x, 0.0f) << "not leftward";
            }
          }
          for (NEntity* before : live)
            if (std::find(now.begin(), now.end(), before) == now.end()) gone.insert(before);
          // A shot flies left and stops only where it meets the west wall,
          // and is gone then.
          for (NEntity* shot : now) EXPECT_GT(PositionOf(shot).x, 8.0f) << "a shot lingers at the wall";
          live = now;
          ASSERT_EQ(PositionOf(Find(c.guid)).x, post.x) << "the turret moved";
          ASSERT_EQ(PositionOf(Find(c.guid)).y, post.y) << "the turret moved";
        }
        // At 1 s and every 2.5 s after, within a step: 1, 3.5, 6, 8.5, 11.
        ASSERT_EQ(firedAt.size(), 5u);
        for (size_t k = 0; k < firedAt.size(); ++k)
          EXPECT_NEAR(firedAt[k], (1.0f + 2.5f * float(k)) * kStepsPerSecond, 1.5f) << "shot " << k;
        EXPECT_GE(gone.size(), 2u) << "the shots stay";
        break;
      }

      case Motion::SendsDrifters: {
        const NVec3 post = PositionOf(enemy);
        struct Wisp {
          NEntity* entity;
          std::vector<NVec3> at;
          bool gone = false;
        };
        std::vector<Wisp> wisps;
        for (int i = 0; i < 24 * kStepsPerSecond; ++i) {
          Steps(1);
          for (Wisp& w : wisps) {
            bool listed = false;
            for (NHandle handle : game.dynamicEntities) listed |= static_cast<NRTTIBase*>(handle) == w.entity;
            if (!listed) w.gone = true;
          }
          for (NHandle handle : game.dynamicEntities) {
            NEntity* e = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
            if (!e || std::string(e->DefinitionName.getString()) != "Entities/Vorlik/Wisp.ndd") continue;
            auto it = std::find_if(wisps.begin(), wisps.end(), [&](const Wisp& w) { return !w.gone && w.entity == e; });
            if (it == wisps.end()) {
              wisps.push_back(Wisp{e, {}});
              it = wisps.end() - 1;
            }
            it->at.push_back(PositionOf(e));
          }
          ASSERT_EQ(PositionOf(Find(c.guid)).x, post.x) << "the nest moved";
        }
        // One at 1 s, then every 4 s while fewer than two are out.
        EXPECT_GE(wisps.size(), 4u);
        int crossed = 0;
        for (const Wisp& w : wisps) {
          SCOPED_TRACE("wisp " + std::to_string(&w - wisps.data()) + ": " + Describe(w.at));
          ASSERT_GE(w.at.size(), 2u);
          const float way = w.at.back().x - w.at.front().x;
          float low = w.at[0].y, high = w.at[0].y;
          bool inside = false;
          bool steady = true;
          for (size_t k = 1; k < w.at.size(); ++k) {
            if (steady && !((w.at[k].x - w.at[k - 1].x) * way > 0.0f)) {
              ADD_FAILURE() << "turned or stopped at step " << k;
              steady = false;
            }
            low = std::min(low, w.at[k].y), high = std::max(high, w.at[k].y);
            inside |= w.at[k].x > 16.0f && w.at[k].x < 240.0f;
          }
          if (!w.gone) continue;
          ++crossed;
          EXPECT_TRUE(inside) << "gone without crossing the room";
          EXPECT_GT(high - low, 16.0f) << "no wave";
          EXPECT_TRUE(w.at.back().x < 0.0f || w.at.back().x > 256.0f) << "gone inside the room";
        }
        EXPECT_GE(crossed, 2) << "no wisp crossed the room";
        break;
      }
    }
  }
}

// Struck from the west near its east hint wall, a Skulker on the hall's ice
// is knocked back against the wall and then walks its floor again.
TEST_F(CampaignEnemies, AStruckSkulkerIsKnockedBackAndThenPacesAgain) {
  const Case& hall = kCases[0];
  ASSERT_TRUE(EnterWithPlayerAt(hall.map, hall.room, hall.playerX, hall.playerY));
  const NHashedString swordFile("Entities/Vorlik/Sword.ndd");
  NEntity* sword = NEntityFactory::BuildEntity(
      swordFile, NEntityFactory::FindClassInDefinition(swordFile, NEntity::StaticGetClassName()));
  ASSERT_NE(sword, nullptr);
  CombatComponent* blade = sword->GetComponent<CombatComponent>();
  ASSERT_NE(blade, nullptr);
  const float knockback = blade->Knockback, falloff = blade->Falloff;
  NEntityFactory::DestroyEntity(sword);
  ASSERT_GT(knockback, 0.0f);

  // Until it walks east to a blow's push short of the wall.
  const float near = hall.b - 13.0f;
  int steps = 0;
  while (PositionOf(Find(hall.guid)).x < near && steps < 20 * kStepsPerSecond) {
    Steps(1);
    ++steps;
  }
  NEntity* skulker = Find(hall.guid);
  ASSERT_GE(PositionOf(skulker).x, near) << "it never walked east";
  DamageInstance blow;
  blow.Instigator = blow.Causer = game.PlayerEntity->GetHandle();
  blow.Target = skulker->GetHandle();
  blow.Damage = 1;
  blow.Knockback = knockback;
  blow.Falloff = falloff;
  blow.Direction = NVec3(1.0f, 0.0f, 0.0f);
  skulker->GetComponent<NHealthComponent>()->Damage(blow);
  ASSERT_TRUE(blow.Applied);

  const std::vector<NVec3> at = Watch(hall.guid, 30 * kStepsPerSecond).at;
  ASSERT_FALSE(at.empty()) << "the blow destroyed it";
  float farthest = 0.0f;
  for (size_t i = 0; i < size_t(kStepsPerSecond) && i < at.size(); ++i) farthest = std::max(farthest, at[i].x);
  EXPECT_GE(farthest, hall.b - 1.0f) << "not knocked back to the wall: " << Describe(at);
  ExpectPaces(at, hall.a, hall.b);
}

}  // namespace
