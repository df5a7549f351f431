// What a hero meets in the shipped campaign's rooms, played through the
// game's own seams and data on Mesa: the caves' Skulker turns short of the
// blocks it guards, so a hero waiting at their foot or hopping onto them is
// never touched, whenever in its walk; the grotto hall's hermit stands by its
// door clear of where a hero arrives, and talks to one who turns to him
// there; no enemy's touch, anywhere it walks, knocks a hero onto spikes;
// a hero facing a walker, within his sword's reach of it or where its touch
// knocks him, has nothing before him to read, talk to or open, so that
// "Interact" swings; and "god" typed at the console keeps the hero's health
// and lives through what would kill, and the hero on spikes as on solid
// ground, until it is typed again, while a save holds nothing of it and
// brings the hero back with the switch off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NAllegianceComponent.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NFrobComponent.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NRenderer.h"
#include "game/actors/CrawlComponent.h"
#include "game/actors/FlyingComponent.h"
#include "game/items/EquipmentComponent.h"
#include "game/player/LivesComponent.h"
#include "game/world/RoomCompile.h"
#include "game/world/VorlikTileType.h"
#include "tests/game/world/CampaignPlayStage.h"
#include "tests/game/world/WalkerBeats.h"
#include "tests/support/TempUserFolder.h"

namespace {

using namespace campaign_play;
using namespace crt_gl;

using walker_beats::Box;

std::string Str(NHashedString name) { return name.getString() ? name.getString() : ""; }

// An entity's collision box in room pixels.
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
  int32_t Lives() { return game.PlayerEntity->GetComponent<LivesComponent>()->Lives; }
  bool Grounded() { return game.PlayerEntity->GetComponent<NPhysicsComponent>()->bGrounded; }
  void Face(EFacing facing) { game.PlayerEntity->GetComponent<NFacingComponent>()->Facing = facing; }

  // A fresh player as its definition makes it, in the room at its start.
  Player* FreshPlayerIn(const char* map, POINT room, const char* entrance) {
    if (game.PlayerEntity) {
      NEntityFactory::DestroyEntity(game.PlayerEntity);
      game.PlayerEntity = nullptr;
    }
    NSerialResource::GetInstance()->ClearSerialData(0x80000001u);
    if (!Enter(map, room, entrance)) return nullptr;
    return ThePlayer();
  }

  // A walker found by its GUID, its half size and the beat it paces in the
  // area from where it stands; why not, where it is gone or has none.
  struct Walker {
    NEntity* entity = nullptr;
    NVec2 half;
    walker_beats::Box beat;
    std::string why;
  };
  Walker WalkerOf(unsigned guid, const walker_beats::AreaCells& cells) {
    Walker walker;
    walker.entity = Find(guid);
    if (!walker.entity) {
      walker.why = "the walker is gone";
      return walker;
    }
    const Box own = BoxOf(walker.entity);
    walker.half = NVec2((own.right - own.left) * 0.5f, (own.bottom - own.top) * 0.5f);
    if (!walker_beats::WalkerBeat(cells, NVec2(PositionOf(walker.entity).x, PositionOf(walker.entity).y),
                                  walker.half, false, 0.0f, walker.beat, walker.why) &&
        walker.why.empty())
      walker.why = "it has no beat";
    return walker;
  }

  // Each trial of a walker's touch starts alike: the hero alive, whole, at
  // rest and not knocked back (made afresh in the room where the last one
  // died), the walker at rest at x. The walker as found again then; null
  // where either is gone.
  NEntity* ReadyForATouch(const std::string& map, POINT room, unsigned guid, NEntity* enemy, float x) {
    Player* player = ThePlayer();
    if (!player || player->IsDying()) {
      NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
      player = FreshPlayerIn(map.c_str(), room, nullptr);
      enemy = player ? Find(guid) : nullptr;
      if (!enemy) return nullptr;
    }
    NHealthComponent* health = Health();
    health->Health = health->MaxHealth;
    health->RemInvTime = 0.0f;
    health->KillKnockback();
    player->GetComponent<NPhysicsComponent>()->KillInertia();
    NSpatialComponent* at = enemy->GetComponent<NSpatialComponent>();
    at->Game_Curr.Position.x = x;
    at->Game_Curr.Velocity = NVec3();
    at->Init();
    enemy->GetComponent<NPhysicsComponent>()->KillInertia();
    return enemy;
  }

  // The campaign's maps by name.
  std::vector<std::string> MapNames() {
    std::vector<std::string> maps;
    for (const NDefFileNode& map : game.CampaignMaps) {
      const NString& name = map.GetKeyValue(H("Name"));
      if (name.text) maps.push_back(name.text);
    }
    return maps;
  }

  // The loaded map's areas: a scroll region, or a room of its own.
  std::vector<RECT> Areas() {
    std::vector<RECT> areas;
    for (auto& column : game.World.Rooms)
      for (auto& cell : column.value) {
        const RECT area = ComputeRoomArea(game.World, POINT(column.key, cell.key)).Area;
        bool known = false;
        for (const RECT& a : areas) known = known || (a.left == area.left && a.top == area.top);
        if (!known) areas.push_back(area);
      }
    return areas;
  }

  // An enemy that can be hurt.
  static bool IsFoe(NEntity* entity) {
    auto* side = entity ? entity->GetComponent<NAllegianceComponent>() : nullptr;
    return side && side->Allegiance == Allegiance_Enemy && entity->GetComponent<NHealthComponent>();
  }
  // One that paces its floor: driven and moved by physics, neither flying
  // nor creeping round blocks.
  static bool Walks(NEntity* entity) {
    return entity->GetComponent<NAIComponent>() && entity->GetComponent<NPhysicsComponent>() &&
           !entity->GetComponent<FlyingComponent>() && !entity->GetComponent<CrawlComponent>();
  }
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

// A hero arriving in the grotto's hall from the fields stands at its
// arrival point, west of the flag. The hermit stands by the open west side
// behind, apart from the hero: neither their boxes meet nor are their
// figures drawn over each other. Turned west towards him, the hero's
// "Interact" talks to him; facing on east, as the hero arrives, it finds
// nobody to talk to, so a strike there swings.
TEST_F(CampaignEncounters, TheGrottoHermitStandsClearOfTheHeroArrivingInHisHallAndTalks) {
  // The props' and the sprites' groups only, over a magenta ground.
  game.CreateSpriteAssets();
  for (const char* group : {"World Props Group", "World Sprites Group"})
    NRenderer::Instance->CreateRenderGroup(H(group));
  s.ApplyPath(R"(
<pass Name="Figures">
  <clear Name="Ground" Color="#FF00FFFF" Depth="1"/>
  <draw Name="Figures Draw">
    <group Name="World Props Group"/>
    <group Name="World Sprites Group"/>
  </draw>
</pass>)");
  ASSERT_NE(Enter("Grotto", POINT(0, 1), "GrottoStart"), nullptr);
  NEntity* hermit = Find(0x104);
  ASSERT_NE(hermit, nullptr) << "the hermit";
  NEntity* start = Find(0x102);
  ASSERT_NE(start, nullptr) << "the marker \"GrottoStart\"";
  Player* player = ThePlayer();
  ASSERT_NE(player, nullptr);
  Steps(2);
  EXPECT_NEAR(PositionOf(player).x, PositionOf(start).x, 0.5f) << "not at the arrival point";

  const Box hero = BoxOf(player), his = BoxOf(hermit);
  EXPECT_FALSE(hero.Meets(his)) << "the hermit's box (x " << his.left << " to " << his.right
                                << ") meets the arriving hero's (x " << hero.left << " to " << hero.right
                                << ")";

  // Each figure's pixels: what showing it adds to the picture, the player
  // drawn over everything, the hermit with the player hidden.
  NRenderableComponent* heroShown = player->GetComponent<NRenderableComponent>();
  NRenderableComponent* hermitShown = hermit->GetComponent<NRenderableComponent>();
  auto frame = [&] {
    s.Draw();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kFrameH; ++y)
      for (int x = 0; x < kFrameW; ++x) pixels.push_back(s.ctx.pixel(x, y));
    return pixels;
  };
  const std::vector<uint32_t> both = frame();
  s.Screenshot("campaign_hermit_and_arrival");
  heroShown->SetVisibility(false);
  const std::vector<uint32_t> withoutHero = frame();
  hermitShown->SetVisibility(false);
  const std::vector<uint32_t> neither = frame();
  heroShown->SetVisibility(true);
  hermitShown->SetVisibility(true);
  struct Pixel {
    int x, y;
  };
  std::vector<Pixel> heroPixels, hermitPixels;
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) {
      const size_t i = size_t(y) * kFrameW + size_t(x);
      if (both[i] != withoutHero[i]) heroPixels.push_back({x, y});
      if (withoutHero[i] != neither[i]) hermitPixels.push_back({x, y});
    }
  ASSERT_FALSE(heroPixels.empty()) << "no hero drawn";
  ASSERT_FALSE(hermitPixels.empty()) << "no hermit drawn";
  int gap = 1 << 20;
  for (const Pixel& a : heroPixels)
    for (const Pixel& b : hermitPixels)
      gap = std::min(gap, std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) - 1);
  EXPECT_GE(gap, 1) << "the hermit's figure is drawn against or under the arriving hero's";

  // Turned towards him, a press of "Interact" opens his talk.
  NFrobComponent* frob = player->GetComponent<NFrobComponent>();
  NDialogConsumerComponent* listener = player->GetComponent<NDialogConsumerComponent>();
  Face(EFacing_Right);
  Steps(1);
  EXPECT_EQ(static_cast<NRTTIBase*>(frob->FrobTarget), nullptr) << "facing on east, the hero would talk";
  Face(EFacing_Left);
  Steps(1);
  EXPECT_EQ(static_cast<NRTTIBase*>(frob->FrobTarget), static_cast<NRTTIBase*>(hermit))
      << "the hermit is out of reach";
  HoldFor("Interact", 1);
  Steps(2);
  EXPECT_STREQ(listener->Text.text ? listener->Text.text : "", "Hm? A visitor, down here?");
  for (int i = 0; i < 20; ++i)
    if (!listener->AdvanceDialog()) break;
}

// Every area of the shipped maps with deadly tiles, and every enemy in it: a
// touch knocks the hero back, further on ice, and none may knock him onto
// them. A walker is met wherever its beat lets it stand, every few pixels,
// from either side: by a hero standing in its way, walking into it, walking
// into its back or hopping into it, held on towards it; the hero's box never
// meets a deadly cell and he does not die. An enemy of any other kind in
// such an area has no play worked out here, and fails.
TEST_F(CampaignEncounters, NoEnemysTouchKnocksTheHeroOntoADeadlyTile) {
  using walker_beats::AreaCells;
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  const std::vector<std::string> maps = MapNames();
  ASSERT_FALSE(maps.empty());
  const Box heroBox = BoxOf(game.PlayerEntity);
  const NVec2 hero((heroBox.right - heroBox.left) * 0.5f, (heroBox.bottom - heroBox.top) * 0.5f);

  int touches = 0, places = 0;
  // What the hero does as it comes: walking away, he is caught as it walks
  // after him on ice before he is up to speed.
  const char* const kActions[] = {"standing in its way", "walking into it", "walking into its back",
                                  "hopping into it", "walking away from it"};
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    ASSERT_TRUE(game.LoadMap(NString(map.c_str())));
    for (const RECT& area : Areas()) {
      // The deadly cells, each as its kill lines stand: 2 pixels inside it.
      game.World.ActiveRegion = area;
      const AreaCells cells{&game.World, area};
      std::vector<Box> deadly;
      for (int c = 0; c < cells.Columns(); ++c)
        for (int r = 0; r < cells.Rows(); ++r) {
          const int type = cells.Type(c, r);
          if (type == VTT_Deadly || type == VTT_VKill || type == VTT_HKill) {
            const float left = float(c * kCellPixels), top = float(r * kCellPixels);
            deadly.push_back(
                Box{left + 2.0f, top + 2.0f, left + kCellPixels - 2.0f, top + kCellPixels - 2.0f});
          }
        }
      if (deadly.empty()) continue;
      const POINT room(area.left, area.top);
      std::string where = map + " (" + std::to_string(room.x) + ", " + std::to_string(room.y) + ")";
      SCOPED_TRACE(where);
      ASSERT_NE(FreshPlayerIn(map.c_str(), room, nullptr), nullptr);

      std::vector<unsigned> walkers;
      for (auto& entry : NEntityFactory::AllEntities) {
        NEntity* entity = entry.key;
        if (!IsFoe(entity)) continue;
        if (Walks(entity))
          walkers.push_back(NGUIDComponent::GetGUIDOf(entity));
        else
          ADD_FAILURE() << "no touch is played for enemy " << std::hex << NGUIDComponent::GetGUIDOf(entity)
                        << " in an area with deadly tiles";
      }
      for (unsigned guid : walkers) {
        SCOPED_TRACE("walker " + std::to_string(guid));
        const Walker walker = WalkerOf(guid, cells);
        ASSERT_EQ(walker.why, "");
        NEntity* enemy = walker.entity;
        const NVec2 half = walker.half;
        const walker_beats::Box& beat = walker.beat;
        const float floorY = beat.bottom;
        std::vector<float> stands;
        for (float x = beat.left + half.x; x < beat.right - half.x; x += 3.0f) stands.push_back(x);
        stands.push_back(beat.right - half.x);
        for (float x : stands)
          for (int east = 0; east < 2; ++east)
            for (int action = 0; action < int(std::size(kActions)); ++action) {
              const char* toward = east ? "MoveLeft" : "MoveRight";
              const char* away = east ? "MoveRight" : "MoveLeft";
              const float heroX = x + (east ? 1.0f : -1.0f) * (half.x + hero.x + 0.5f);
              enemy = ReadyForATouch(map, room, guid, enemy, x);
              ASSERT_NE(enemy, nullptr);
              Player* player = ThePlayer();
              NHealthComponent* health = Health();
              const bool facesHero = action != 2;
              enemy->GetComponent<NFacingComponent>()->Facing =
                  (east != 0) == facesHero ? EFacing_Right : EFacing_Left;
              held = nullptr;
              if (!Place(heroX, floorY - hero.y - 1.0f)) continue;
              // Only where a hero can stand: on the floor there.
              if (std::fabs(PositionOf(player).x - heroX) > 1.0f || !Grounded()) continue;
              Face((east != 0) == (action != 4) ? EFacing_Left : EFacing_Right);
              health->Health = health->MaxHealth;
              ++places;
              held = action == 0   ? nullptr
                     : action == 3 ? (east ? "MoveLeft+Jump" : "MoveRight+Jump")
                     : action == 4 ? away
                                   : toward;
              bool struck = false;
              int after = 0;
              std::string fault;
              for (int i = 0; i < 150 && fault.empty(); ++i) {
                Steps(1);
                if (action == 3 && i == 1) held = toward;
                // Held on a moment past the touch, then let go; walking away,
                // let go once a step clear of it, as a player who has got
                // away would.
                if (struck && ++after > 10) held = nullptr;
                if (action == 4 && !struck && BoxOf(player).Gap(BoxOf(enemy)) > 8.0f) held = nullptr;
                struck = struck || health->Health < health->MaxHealth;
                const Box body = BoxOf(player);
                for (const Box& cell : deadly)
                  if (body.Meets(cell))
                    fault = "meets the deadly cell at x " + std::to_string(cell.left - 2.0f);
                if (player->IsDying()) fault = "dies";
                if (!fault.empty())
                  ADD_FAILURE() << "the hero " << kActions[action] << " " << (east ? "east" : "west")
                                << " of it, touched with it at x " << x << " (hero at " << heroX << "), "
                                << fault << " at x " << PositionOf(player).x;
              }
              held = nullptr;
              Hold(nullptr);
              touches += struck;
            }
      }
    }
  }
  // The rooms have their deadly tiles and their walkers, and the touches
  // were played.
  EXPECT_GT(places, 0);
  EXPECT_GT(touches, places / 4);
}

// "Interact" reads a sign, talks or opens a chest when something to frob
// stands in front of the hero, and only else swings the sword: a hero
// facing a walker must have nothing there. In every area of the shipped
// maps, for every walker and everything the hero can frob: the walker's
// touch is played wherever its beat lets it stand, every few pixels, from
// either side, the hero standing in its way facing it, and watched until
// the knock back is over and a while after; then the hero stands facing
// it at every pixel from its body, anywhere on its beat, out to the
// sword's reach (as a swing holds the blade out) and to the furthest the
// touch knocked him. Nowhere is there anything in his reach to frob.
TEST_F(CampaignEncounters, AHeroFacingAWalkerHasNothingToFrobSoHisPressStrikes) {
  using walker_beats::AreaCells;
  // The sword's reach: how far ahead of the hero's middle the blade of a
  // swing comes, in the open on the caves' floor.
  Player* player = FreshPlayerIn("Sample", POINT(0, 0), nullptr);
  ASSERT_NE(player, nullptr);
  player->GetComponent<EquipmentComponent>()->Equip(H("Primary"), NString("Sword"));
  ASSERT_NE(Place(200.0f, 169.0f), nullptr);
  Face(EFacing_Right);
  Steps(1);
  ASSERT_EQ(static_cast<NRTTIBase*>(player->GetComponent<NFrobComponent>()->FrobTarget), nullptr);
  std::set<NEntity*> before;
  for (auto& entry : NEntityFactory::AllEntities) before.insert(entry.key);
  HoldFor("Interact", 1);
  float reach = 0.0f;
  for (int i = 0; i < 60; ++i) {
    for (auto& entry : NEntityFactory::AllEntities)
      if (entry.key && !before.count(entry.key) &&
          Str(entry.key->DefinitionName) == "Entities/Vorlik/Sword.ndd")
        reach = std::max(reach, BoxOf(entry.key).right - PositionOf(player).x);
    Steps(1);
  }
  ASSERT_GT(reach, 0.0f) << "no blade came of the swing";

  const Box heroBox = BoxOf(player);
  const NVec2 hero((heroBox.right - heroBox.left) * 0.5f, (heroBox.bottom - heroBox.top) * 0.5f);
  // What a press would frob with the hero where he is, facing as he does:
  // empty when it strikes.
  auto frobbed = [&]() -> std::string {
    NEntity* target = Resolve<NEntity>(
        static_cast<NRTTIBase*>(ThePlayer()->GetComponent<NFrobComponent>()->FindBestFrobbable()));
    if (!target) return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "%s %x at x %g", Str(target->DefinitionName).c_str(),
                  NGUIDComponent::GetGUIDOf(target), PositionOf(target).x);
    return text;
  };

  int pairs = 0, stands = 0, touches = 0;
  for (const std::string& map : MapNames()) {
    SCOPED_TRACE(map);
    // The overworld is walked by the avatar, which neither strikes nor frobs.
    if (game.IsOverworldMap(game.CampaignFile, NString(map.c_str()))) continue;
    ASSERT_TRUE(game.LoadMap(NString(map.c_str())));
    for (const RECT& area : Areas()) {
      const POINT room(area.left, area.top);
      SCOPED_TRACE(map + " (" + std::to_string(room.x) + ", " + std::to_string(room.y) + ")");
      ASSERT_NE(FreshPlayerIn(map.c_str(), room, nullptr), nullptr);
      game.World.ActiveRegion = area;
      const AreaCells cells{&game.World, area};
      std::vector<unsigned> walkers;
      int frobbables = 0;
      for (auto& entry : NEntityFactory::AllEntities) {
        NEntity* entity = entry.key;
        if (!entity || entity == game.PlayerEntity) continue;
        if (IsFoe(entity) && Walks(entity)) walkers.push_back(NGUIDComponent::GetGUIDOf(entity));
        frobbables += entity->GetComponent<NFrobComponent>() != nullptr;
      }
      if (walkers.empty() || frobbables == 0) continue;

      for (unsigned guid : walkers) {
        char named[32];
        std::snprintf(named, sizeof named, "walker %x", guid);
        SCOPED_TRACE(named);
        const Walker walker = WalkerOf(guid, cells);
        ASSERT_EQ(walker.why, "");
        NEntity* enemy = walker.entity;
        const NVec2 half = walker.half;
        const walker_beats::Box& beat = walker.beat;
        ++pairs;
        const float floorY = beat.bottom;
        const float first = beat.left + half.x, last = beat.right - half.x;
        std::vector<float> along;
        for (float x = first; x < last; x += 3.0f) along.push_back(x);
        along.push_back(last);

        for (int east = 0; east < 2; ++east) {
          const float away = east ? 1.0f : -1.0f;
          const EFacing facing = east ? EFacing_Left : EFacing_Right;
          // Its touch, the hero standing in its way: how far it knocks him.
          float knocked = 0.0f;
          for (float x : along) {
            enemy = ReadyForATouch(map, room, guid, enemy, x);
            ASSERT_NE(enemy, nullptr);
            player = ThePlayer();
            NHealthComponent* health = Health();
            enemy->GetComponent<NFacingComponent>()->Facing = east ? EFacing_Right : EFacing_Left;
            // A step apart, so that it walks into him after he is set down.
            const float heroX = x + away * (half.x + hero.x + 2.0f);
            if (!Place(heroX, floorY - hero.y - 1.0f)) continue;
            if (std::fabs(PositionOf(player).x - heroX) > 1.0f || !Grounded()) continue;
            Face(facing);
            // Watched until, touched, he has been at rest a while: on ice
            // he slides on after the knock back.
            bool struck = false, faulted = false;
            float was = PositionOf(player).x;
            for (int i = 0, rest = 0; i < 300 && rest < 30; ++i) {
              Steps(1);
              const float now = PositionOf(player).x;
              struck = struck || health->Health < health->MaxHealth;
              if (struck) {
                knocked = std::max(knocked, away * (now - heroX));
                rest = health->IsBeingKnockedBack() || std::fabs(now - was) > 0.01f ? 0 : rest + 1;
              }
              was = now;
              // Said once a touch; watched on, so the knock back is measured whole.
              const std::string fault = faulted ? std::string() : frobbed();
              if (!fault.empty()) {
                ADD_FAILURE() << "the hero " << (east ? "east" : "west") << " of it at x " << heroX
                              << ", touched with it at x " << x << ", would frob " << fault << " at x "
                              << now;
                faulted = true;
              }
            }
            touches += struck;
          }
          // Facing it, from its body out to the sword's reach and to the
          // furthest a touch knocked him, wherever on its beat it stands.
          const float nearest = half.x + hero.x, furthest = half.x + std::max(reach, hero.x + knocked);
          const float from = east ? first + nearest : first - furthest;
          const float to = east ? last + furthest : last - nearest;
          player = ThePlayer();
          ASSERT_NE(player, nullptr);
          NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
          const int floorRow = AreaCells::Cell(floorY);
          for (float heroX = std::floor(from); heroX <= to; heroX += 1.0f) {
            // Only where a hero can stand: ground under his box, no wall in it.
            const int left = AreaCells::Cell(heroX - hero.x), right = AreaCells::Cell(heroX + hero.x - 0.01f);
            bool ground = false, clear = true;
            for (int c = left; c <= right; ++c) {
              ground = ground || walker_beats::IsGround(cells.Type(c, floorRow));
              for (int r = AreaCells::Cell(floorY - 2 * hero.y); r < floorRow; ++r)
                clear = clear && !IsWallType(cells.Type(c, r));
            }
            if (!ground || !clear) continue;
            spatial->Game_Curr.Position = NVec3(heroX, floorY - hero.y, 0.0f);
            spatial->Game_Curr.Velocity = NVec3();
            spatial->Init();
            Face(facing);
            ++stands;
            const std::string fault = frobbed();
            if (!fault.empty())
              ADD_FAILURE() << "the hero " << (east ? "east" : "west") << " of it at x " << heroX
                            << ", facing it within the sword's reach (" << reach << ") or a knock back ("
                            << knocked << ") of its beat (x " << first << " to " << last << "), would frob "
                            << fault;
          }
        }
      }
    }
  }
  // The shipped campaign has walkers beside things to frob, and their
  // touches were played.
  EXPECT_GT(pairs, 0);
  EXPECT_GT(stands, 0);
  EXPECT_GT(touches, 0);
}

// A hero at rest above the floor stands on something: past the caves'
// blocks' east or west edge he stands exactly while his box rests on them,
// its edge on their corner at the last, and falls once it is clear of them,
// however he came there: set down beside the corner, walking off and
// letting go at any step, or hopping off and landing by it.
TEST_F(CampaignEncounters, AHeroRestsPastTheBlocksEdgeOnlyWhileHisBoxIsOnThem) {
  Player* player = FreshPlayerIn("Sample", POINT(0, 0), nullptr);
  ASSERT_NE(player, nullptr);
  // The blocks: the first wall cells east of the Skulker on its floor.
  NEntity* skulker = Find(0x11b);
  ASSERT_NE(skulker, nullptr);
  const int row = int(std::floor(PositionOf(skulker).y / float(kCellPixels)));
  int first = int(std::floor(PositionOf(skulker).x / float(kCellPixels)));
  while (first < kRoomCellsX && !IsWallType(game.World.GetCellType(0, 0, first, row))) ++first;
  int last = first;
  while (last + 1 < kRoomCellsX && IsWallType(game.World.GetCellType(0, 0, last + 1, row))) ++last;
  int topRow = row;
  while (topRow > 0 && IsWallType(game.World.GetCellType(0, 0, first, topRow - 1))) --topRow;
  ASSERT_LT(last, kRoomCellsX - 1);
  const float west = float(first * kCellPixels), east = float((last + 1) * kCellPixels);
  const float top = float(topRow * kCellPixels);
  const Box box = BoxOf(player);
  const float halfW = (box.right - box.left) * 0.5f, halfH = (box.bottom - box.top) * 0.5f;
  // Out of the Skulker's way.
  NSpatialComponent* its = skulker->GetComponent<NSpatialComponent>();
  its->Game_Curr.Position.x = 90.0f;
  its->Init();

  NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
  auto setDown = [&](float x, float y) {
    spatial->Game_Curr.Position = NVec3(x, y, 0.0f);
    spatial->Game_Curr.Velocity = NVec3();
    spatial->Init();
    player->GetComponent<NPhysicsComponent>()->KillInertia();
  };
  // Lets the hero be until he has not moved for a second; false when he
  // never came to rest.
  auto rest = [&] {
    NVec3 was = PositionOf(player);
    for (int i = 0, still = 0; i < 600; ++i) {
      Steps(1);
      const NVec3 now = PositionOf(player);
      still = now.x == was.x && now.y == was.y ? still + 1 : 0;
      was = now;
      if (still >= 60) return true;
    }
    return false;
  };
  // At rest on the blocks' top his box touches them; anywhere else he is
  // on the floor.
  auto check = [&](const std::string& how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(rest()) << "never came to rest";
    const Box at = BoxOf(player);
    if (std::fabs(at.bottom - top) < 0.1f) {
      EXPECT_LE(at.left, east) << "stands in the air east of the blocks, at x " << PositionOf(player).x;
      EXPECT_GE(at.right, west) << "stands in the air west of the blocks, at x " << PositionOf(player).x;
    } else {
      EXPECT_GT(at.bottom, top + kCellPixels) << "at rest in the air at y " << PositionOf(player).y;
    }
  };

  // Set down on either side of each corner.
  const float standY = top - halfH - 0.02f;
  for (float off : {-0.5f, 0.0f, 0.05f, 0.5f, 2.0f, 5.0f}) {
    setDown(east + halfW + off, standY);
    check("set down at the east edge, box " + std::to_string(off) + " past it");
    EXPECT_EQ(Grounded() && std::fabs(BoxOf(player).bottom - top) < 0.1f, off <= 0.0f);
    setDown(west - halfW - off, standY);
    check("set down at the west edge, box " + std::to_string(off) + " past it");
    EXPECT_EQ(Grounded() && std::fabs(BoxOf(player).bottom - top) < 0.1f, off <= 0.0f);
  }
  // Walking off either edge, let go at every step of the way there.
  for (int east_ = 0; east_ < 2; ++east_)
    for (int steps = 1; steps <= 30; ++steps) {
      setDown(east_ ? east - halfW - 8.0f : west + halfW + 8.0f, standY);
      Steps(2);
      Face(east_ ? EFacing_Right : EFacing_Left);
      HoldFor(east_ ? "MoveRight" : "MoveLeft", steps);
      check(std::string("walking ") + (east_ ? "east" : "west") + " for " + std::to_string(steps) + " steps");
    }
  // Hopping off towards the floor beside the east edge, let go at every
  // step, so that he lands all along it.
  for (int steps = 1; steps <= 40; steps += 3) {
    setDown(east - halfW - 2.0f, standY);
    Steps(2);
    HoldFor("MoveRight+Jump", 1);
    HoldFor("MoveRight", steps);
    check("hopping east, let go after " + std::to_string(steps) + " steps");
  }
}

// "god" typed at the console switches on the god mode the hero's own
// definition gives it, and nothing that would kill takes health or holds
// the hero: the Skulker's touch with half a heart left lands (the hit's
// blinking starts) but takes nothing, and the spikes, walked into, neither
// hurt nor stop a hop on over them; no life is lost. Typed again, it
// switches off and the same walk kills. In the caves' first room.
TEST_F(CampaignEncounters, GodAtTheConsoleKeepsTheHerosHealthAndLivesUntilTypedAgain) {
  game.RegisterConsoleCommands();
  struct Case {
    const char* what;
    float x;  // the start on the floor (y 169 stands on it)
    EFacing facing;
    const char* control;  // held from the start
    bool lastHalfHeart;   // health 1 before the blow
    bool landsInGodMode;  // the blow lands, taking nothing
    const char* on;       // held after it in god mode, if given: the hero
    float past;           // walks on past this x
  };
  // The Skulker paces between x 85 and 107; the spikes fill x 216 to 240.
  const Case kCases[] = {
      {"walking into the Skulker with half a heart left", 130.0f, EFacing_Left, "MoveLeft", true, true,
       nullptr, 0.0f},
      {"walking into the spikes", 200.0f, EFacing_Right, "MoveRight", false, false, "MoveRight+Jump",
       240.0f + 5.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (bool god : {true, false}) {
      SCOPED_TRACE(god ? "god mode on" : "god mode off again");
      Player* player = FreshPlayerIn("Sample", POINT(0, 0), nullptr);
      ASSERT_NE(player, nullptr);
      auto* godMode = Resolve<NGodModeComponent>(static_cast<NRTTIBase*>(player));
      ASSERT_NE(godMode, nullptr) << "the hero's definition gives it no god mode";
      ASSERT_FALSE(godMode->bGodMode);
      game.consoleCommand("god");
      ASSERT_TRUE(godMode->bGodMode);
      if (!god) {
        game.consoleCommand("god");
        ASSERT_FALSE(godMode->bGodMode);
      }
      ASSERT_NE(Place(c.x, 169.0f), nullptr);
      NHealthComponent* health = Health();
      if (c.lastHalfHeart) health->Health = 1;
      const int32_t before = health->Health, lives = Lives();
      Face(c.facing);
      held = c.control;
      bool struck = false;
      for (int i = 0; i < 120 && !player->IsDying(); ++i) {
        Steps(1);
        struck = struck || health->RemInvTime > 0.0f;
      }
      held = nullptr;
      Hold(nullptr);
      if (god) {
        EXPECT_EQ(struck, c.landsInGodMode);
        EXPECT_EQ(health->Health, before);
        EXPECT_EQ(Lives(), lives);
        EXPECT_FALSE(player->IsDying());
        if (c.on) {
          HoldFor(c.on, 60);
          EXPECT_GT(PositionOf(player).x, c.past) << "held where the blow met the hero";
        }
      } else {
        EXPECT_TRUE(struck) << "no blow landed";
        EXPECT_EQ(health->Health, 0);
        EXPECT_TRUE(player->IsDying());
      }
      NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
    }
  }
}

// In god mode spikes are solid ground to the hero, in the caves' first room
// and the grotto's hall alike: walked into from either side they stop him
// as a wall, hopped onto they hold him up, and he walks off them onto the
// floor. Through all of it, and walking back into them from the east after
// stepping off them, he never sinks into the floor, leaves the room, dies
// or loses health.
TEST_F(CampaignEncounters, InGodModeSpikesAreSolidGroundFromEverySide) {
  game.RegisterConsoleCommands();
  struct Room {
    const char* map;
    POINT room;
  };
  for (const Room& r : {Room{"Sample", POINT(0, 0)}, Room{"Grotto", POINT(0, 1)}}) {
    SCOPED_TRACE(r.map);
    Player* player = FreshPlayerIn(r.map, r.room, nullptr);
    ASSERT_NE(player, nullptr);
    game.consoleCommand("god");
    ASSERT_TRUE(Resolve<NGodModeComponent>(static_cast<NRTTIBase*>(player))->bGodMode);
    // The spikes: the run of deadly cells standing on the floor row.
    constexpr int kFloorRow = 22;
    const float floorTop = kFloorRow * float(kCellPixels);
    int first = -1, last = -1;
    for (int c = 0; c < kRoomCellsX; ++c)
      if (game.World.GetCellType(r.room.x, r.room.y, c, kFloorRow - 1) == VTT_Deadly) {
        if (first < 0) first = c;
        last = c;
      }
    ASSERT_GE(first, 0) << "no spikes on the floor";
    const float west = float(first * kCellPixels), east = float((last + 1) * kCellPixels);
    const float spikeTop = floorTop - kCellPixels;
    const Box hero = BoxOf(player);
    const float halfH = (hero.bottom - hero.top) * 0.5f;
    NHealthComponent* health = Health();
    const int32_t full = health->Health, lives = Lives();
    const POINT room = location->CurrentLoc.Room;

    // Holds the controls for the steps, watching every one.
    auto play = [&](const char* control, int count) {
      held = control;
      for (int i = 0; i < count; ++i) {
        Steps(1);
        const Box body = BoxOf(player);
        if (body.bottom > floorTop + 0.05f || location->CurrentLoc.Room.x != room.x ||
            location->CurrentLoc.Room.y != room.y || player->IsDying() || health->Health != full) {
          ADD_FAILURE() << "holding " << (control ? control : "nothing") << ", step " << i << ": the hero at ("
                        << PositionOf(player).x << ", " << PositionOf(player).y << ") in room ("
                        << location->CurrentLoc.Room.x << ", " << location->CurrentLoc.Room.y << ")"
                        << (player->IsDying() ? ", dying" : "") << ", health " << health->Health;
          break;
        }
      }
      held = nullptr;
      Hold(nullptr);
    };
    auto standsOnFloor = [&] { return Grounded() && std::fabs(BoxOf(player).bottom - floorTop) < 0.1f; };

    // From the east: stopped at their face.
    ASSERT_NE(Place(east + 12.0f, floorTop - halfH - 1.0f), nullptr);
    Face(EFacing_Left);
    play("MoveLeft", 40);
    EXPECT_GE(BoxOf(player).left, east - 2.5f) << "walked into the spikes from the east";
    EXPECT_TRUE(standsOnFloor());
    // Hopped onto: held up by them.
    play("MoveLeft+Jump", 2);
    play(nullptr, 60);
    EXPECT_TRUE(Grounded());
    EXPECT_NEAR(BoxOf(player).bottom, spikeTop + 2.0f, 0.1f) << "not standing on the spikes";
    // Off them to the east, then back west into them.
    play("MoveRight", 40);
    EXPECT_GT(BoxOf(player).left, east);
    EXPECT_TRUE(standsOnFloor());
    play("MoveLeft", 60);
    EXPECT_GE(BoxOf(player).left, east - 2.5f) << "walked back into the spikes from the east";
    EXPECT_TRUE(standsOnFloor());
    // From the west: stopped at their face too.
    ASSERT_NE(Place(west - 12.0f, floorTop - halfH - 1.0f), nullptr);
    Face(EFacing_Right);
    play("MoveRight", 40);
    EXPECT_LE(BoxOf(player).right, west + 2.5f) << "walked into the spikes from the west";
    EXPECT_TRUE(standsOnFloor());
    EXPECT_EQ(Lives(), lives);
  }
}

// God mode comes from the hero's definition and is not saved: a quick save
// taken with it on holds nothing of it, as a save from before the hero had
// it holds nothing, and the hero the quick load builds from it has the
// switch, off, with what the save held.
TEST_F(CampaignEncounters, ASaveHoldsNothingOfGodModeAndLoadsWithItOff) {
  trov_test::TempUserFolder user;
  game.ProfileName = H("slot1");
  game.RegisterConsoleCommands();
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  ASSERT_NE(Place(48.0f, 169.0f), nullptr);
  Health()->Health = 3;
  auto* saved = Resolve<NGodModeComponent>(static_cast<NRTTIBase*>(game.PlayerEntity));
  ASSERT_NE(saved, nullptr) << "the hero's definition gives it no god mode";
  game.consoleCommand("god");
  ASSERT_TRUE(saved->bGodMode);
  game.DoQuickSave();
  bool found = false;
  const NSerialDataPackage& package =
      NSerialResource::GetInstance()->GetSerialData(NGUIDComponent::GetGUIDOf(game.PlayerEntity), &found);
  ASSERT_TRUE(found) << "the hero was not saved";
  EXPECT_TRUE(package.node.GetChildByName(H("NGodMode")).Null) << "the save holds god mode";
  EXPECT_FALSE(package.node.GetChildByName(H("Health")).Null);

  ASSERT_TRUE(game.CanRebuildFrom(H("quicksave")));
  game.DoQuickLoad();
  Steps(2);
  ASSERT_NE(ThePlayer(), nullptr);
  auto* godMode = Resolve<NGodModeComponent>(static_cast<NRTTIBase*>(game.PlayerEntity));
  ASSERT_NE(godMode, nullptr) << "the loaded hero has no god mode";
  EXPECT_FALSE(godMode->bGodMode);
  EXPECT_EQ(Health()->Health, 3);
  game.consoleCommand("god");
  EXPECT_TRUE(godMode->bGodMode);
}

}  // namespace
