// The default campaign's maps as the data build makes them, run by the real
// game on Mesa: every room of every map loads and compiles without a log
// line, the first room of each map is drawn in its tiles' colours, a
// flooded room is drawn full of water, a new map or campaign lets the world
// shader go of the atlases it unloads, the avatar walks from its start into
// the sample caves, and the grotto's instant edge drops the player into them
// at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "game/player/OverworldComponent.h"
#include "game/player/PlayerBase.h"
#include "game/world/RoomCompile.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/QuietGame.h"
#include "tests/game/world/CampaignRunStage.h"
#include "tests/support/CapturedOutput.h"

using namespace crt_gl;

namespace {

using namespace campaign_run;

class CampaignMaps : public CampaignRun {
 protected:
  // Every room of the loaded map, in map order.
  std::vector<POINT> Rooms() const {
    std::vector<POINT> rooms;
    for (NUtilMapIter<VorlikWorld::RoomColumn, int> x(game.World.Rooms); x.next(), x.valid();)
      for (NUtilMapIter<VorlikRoom, int> y(x.getValue()); y.next(), y.valid();)
        rooms.push_back(POINT(x.getKey(), y.getKey()));
    return rooms;
  }
};

// The log's lines while alive; the game's own switch turned on for them.
class GameLog {
 public:
  GameLog() { game_test::QuietGame::Loud = true; }
  ~GameLog() {
    Text();
    game_test::QuietGame::Loud = false;
    NLogger::DestroyInstance();
  }
  const std::string& Text() { return output.Text(); }

 private:
  trov_test::CapturedOutput output;
};

TEST_F(CampaignMaps, EveryRoomOfEveryMapLoadsAndCompilesWithoutALogLine) {
  struct Map {
    const char* name;
    POINT first;
    size_t rooms;
    const char* playerClass;
  };
  const Map kMaps[] = {
      {"Overworld", POINT(0, 0), 3, "MapPlayer"},
      {"Sample", POINT(0, 0), 5, "Player"},
      {"Annex", POINT(0, 0), 2, "Player"},
      {"Grotto", POINT(0, 1), 4, "Player"},
  };
  // The campaign lists these maps and no others.
  ASSERT_NE(Enter("Overworld", POINT(0, 0), nullptr), nullptr);
  std::set<std::string> listed;
  for (const NDefFileNode& map : game.CampaignMaps) listed.insert(map.GetKeyValue(H("Name")).text);
  EXPECT_EQ(listed, (std::set<std::string>{"Overworld", "Sample", "Annex", "Grotto"}));

  for (const Map& m : kMaps) {
    SCOPED_TRACE(m.name);
    GameLog log;
    NEntity* player = Enter(m.name, m.first, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->GetClassName().getString(), m.playerClass);
    const std::vector<POINT> rooms = Rooms();
    EXPECT_EQ(rooms.size(), m.rooms);
    for (const POINT& room : rooms) {
      SCOPED_TRACE(testing::Message() << "room " << room.x << "," << room.y);
      game.PrimaryRoomLoad(NString(m.name), room, NHashedString(), 256);
      EXPECT_EQ(location->CurrentLoc.Room, room);
      EXPECT_TRUE(game.PendingEntityInstances.empty());
    }
    EXPECT_EQ(log.Text(), "");
  }
  // Loading the door room shut the world's event lock, and loads leave it
  // shut; lifted, so the world state the game keeps goes on open.
  EventLockComponent* lock = game.StaticWorldEntity->GetComponent<EventLockComponent>();
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(EventLockComponent::IsWorldLocked());
  lock->SetLocked(false, false);
}

// Where a map's first room shows one of its tiles: a pixel of the tile's
// drawing in a slot (0 light, 1 middle, 2 dark) of an entry of the
// sub-palette table, or one of the sheet's own colours.
struct Probe {
  const char* what;
  float x, y;
  int entry;  // kBlack, kPale: the sheet's own black and pale grey
  int slot;
};
constexpr int kBlack = -1, kPale = -2;

// The three world layers over a magenta ground.
void DrawTheWorldLayers(Stage& s) {
  for (int layer = 0; layer < 3; ++layer)
    NRenderer::Instance->CreateRenderGroup(H(("World Layer " + std::to_string(layer) + " Group").c_str()));
  s.ApplyPath(R"(
<pass Name="World">
  <clear Name="Ground" Color="#FF00FFFF" Depth="1"/>
  <draw Name="World Draw">
    <group Name="World Layer 0 Group"/>
    <group Name="World Layer 1 Group"/>
    <group Name="World Layer 2 Group"/>
  </draw>
</pass>)");
}

// Shader parameters bound to a texture of the name.
int BoundParams(const char* texture) {
  int count = 0;
  for (auto& binding : NTexMgr::GetInstance()->bindings)
    if (binding.value && binding.value->name == H(texture)) ++count;
  return count;
}

TEST_F(CampaignMaps, TheFirstRoomOfEachMapIsDrawnInItsTilesColours) {
  DrawTheWorldLayers(s);
  NImage subpalettes;
  ASSERT_TRUE(subpalettes.loadBMP("VS_Subpalettes.bmp"));

  struct Map {
    const char* name;
    POINT first;
    std::vector<Probe> probes;
  };
  // Table entries 1 Frost, 2 Moss, 6 Orange; a map file names entry s + 1
  // by its sub-palette s. Tile rows 0 of the drawings: the rock is light
  // but for its last pixel, the path light, the grass middle, the ice pale
  // at its first two pixels, the cave background black at its first.
  const Map kMaps[] = {
      {"Overworld",
       POINT(0, 0),
       {{"grass", 35.5f, 16.5f, 2, 1}, {"the path", 83.5f, 96.5f, 6, 0}, {"a tree's crown", 3.5f, 0.5f, 2, 1}}},
      {"Sample", POINT(0, 0), {{"the west wall", 3.5f, 8.5f, 1, 0}, {"the floor", 83.5f, 176.5f, 1, 0}}},
      {"Annex", POINT(0, 0), {{"the ceiling", 83.5f, 0.5f, 1, 0}, {"the cave behind", 96.5f, 40.5f, kBlack, 0}}},
      {"Grotto",
       POINT(0, 1),
       {{"the west wall", 3.5f, 8.5f, 1, 0},
        {"the ice's glint", 80.5f, 176.5f, kPale, 0},
        {"the ice", 83.5f, 176.5f, 1, 0},
        {"the floor", 203.5f, 176.5f, 1, 0}}},
  };
  for (const Map& m : kMaps) {
    SCOPED_TRACE(m.name);
    ASSERT_NE(Enter(m.name, m.first, nullptr), nullptr);
    s.Draw();
    s.Screenshot((std::string("campaign_") + m.name).c_str());
    for (const Probe& p : m.probes) {
      SCOPED_TRACE(p.what);
      const NVec3 at = game.DefaultGameCamera->project(NVec3(p.x, p.y, 14.0f));
      const RGB got = At(s.ctx, int((at.x + 1.0f) * 0.5f * kFrameW), int((at.y + 1.0f) * 0.5f * kFrameH));
      const NColor8 want = p.entry == kBlack  ? NColor8(0, 0, 0, 255)
                           : p.entry == kPale ? NColor8(252, 252, 252, 255)
                                              : subpalettes.getPixel(3 * p.entry + p.slot, 0);
      ExpectRGB(got, want.r, want.g, want.b, 2);
    }
  }
}

// A room flooded to its ceiling is drawn full of water: every cell the
// player swims through shows one of the colours the map's water tiles are
// drawn in, never the ground behind the world.
TEST_F(CampaignMaps, EveryFloodedRoomIsDrawnFullOfWater) {
  DrawTheWorldLayers(s);
  NImage subpalettes;
  ASSERT_TRUE(subpalettes.loadBMP("VS_Subpalettes.bmp"));
  ASSERT_NE(Enter("Overworld", POINT(0, 0), nullptr), nullptr);
  std::vector<std::string> maps;
  for (const NDefFileNode& map : game.CampaignMaps) maps.push_back(map.GetKeyValue(H("Name")).text);
  int flooded = 0;
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    NEntity* player = Enter(map.c_str(), POINT(0, 0), nullptr);
    if (!player || !player->IsA(PlayerBase::StaticGetClassName()) || player->IsA(H("MapPlayer"))) continue;
    // The colours of the map's water: the sub-palette its water tiles are
    // drawn with.
    VorlikWorld& world = game.World;
    std::set<int> waterSubpalettes;
    for (const POINT& room : Rooms())
      for (int x = 0; x < VorlikRoom::Width; ++x)
        for (int y = 0; y < VorlikRoom::Height; ++y) {
          const VorlikTile& tile = world.FindRoom(room.x, room.y)->Tiles[1][x][y];
          if (world.GetCellType(room.x, room.y, x, y) == VTT_Water && !tile.IsEmpty())
            waterSubpalettes.insert(world.SubpaletteRemap(tile.Subpalette) ? *world.SubpaletteRemap(tile.Subpalette)
                                                                           : tile.Subpalette);
        }
    for (const POINT& room : Rooms()) {
      if (!ComputeRoomArea(world, room).Underwater) continue;
      SCOPED_TRACE(testing::Message() << "room " << room.x << "," << room.y);
      ASSERT_EQ(waterSubpalettes.size(), 1u) << "the map's water is drawn in one sub-palette";
      // The atlas entry the world's meshes draw the sub-palette from.
      const int entry = *waterSubpalettes.begin();
      ++flooded;
      game.PrimaryRoomLoad(NString(map.c_str()), room, NHashedString(), 256);
      s.Draw();
      s.Screenshot(("campaign_flooded_" + map).c_str());
      int open = 0, dry = 0;
      for (int x = 0; x < VorlikRoom::Width; ++x)
        for (int y = 0; y < VorlikRoom::Height; ++y) {
          const int type = world.GetCellType(room.x, room.y, x, y);
          if (type != VTT_None && type != VTT_Water && type != VTT_Toxic) continue;
          ++open;
          const NVec3 at = game.DefaultGameCamera->project(NVec3(8.0f * x + 4.5f, 8.0f * y + 4.5f, 14.0f));
          const RGB got = At(s.ctx, int((at.x + 1.0f) * 0.5f * kFrameW), int((at.y + 1.0f) * 0.5f * kFrameH));
          bool water = false;
          for (int slot = 0; slot < 3; ++slot) {
            const NColor8 want = subpalettes.getPixel(3 * entry + slot, 0);
            water = water || (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2);
          }
          if (!water && ++dry <= 3) {
            const NColor8 a = subpalettes.getPixel(3 * entry, 0), b = subpalettes.getPixel(3 * entry + 1, 0),
                          c = subpalettes.getPixel(3 * entry + 2, 0);
            ADD_FAILURE() << "cell (" << x << ", " << y << ") shows " << got.r << "," << got.g << "," << got.b
                          << ", not the water's " << int(a.r) << "," << int(a.g) << "," << int(a.b) << " / " << int(b.r)
                          << "," << int(b.g) << "," << int(b.b) << " / " << int(c.r) << "," << int(c.g) << "," << int(c.b);
          }
        }
      EXPECT_GT(open, 0);
      EXPECT_EQ(dry, 0) << dry << " of " << open << " open cells show no water";
    }
  }
  EXPECT_GT(flooded, 0) << "no map of the campaign has a flooded room";
}

TEST_F(CampaignMaps, ANewMapOrCampaignLetsTheWorldShaderGoOfTheAtlasesItUnloads) {
  DrawTheWorldLayers(s);
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  s.Draw();
  // Drawn: the world shader holds both atlases.
  EXPECT_GT(BoundParams("Texture_WorldTiles"), 0);
  EXPECT_GT(BoundParams("Texture_Subpalette_Atlas"), 0);

  struct Case {
    const char* what;
    std::function<void()> load;
    const char* unloaded;
  };
  const Case kCases[] = {
      {"another map", [&] { Enter("Grotto", POINT(0, 1), nullptr); }, "Texture_WorldTiles"},
      {"the campaign chosen again", [&] { game.SelectCampaign(game.CampaignFile); },
       "Texture_Subpalette_Atlas"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      GameLog log;
      c.load();
      EXPECT_EQ(log.Text().find("pending deletion"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(BoundParams(c.unloaded), 0) << "the params were cleared before the unload";
    // The next draw binds the texture loaded in its place.
    s.Draw();
    EXPECT_GT(BoundParams(c.unloaded), 0);
  }
}

TEST_F(CampaignMaps, TheCisternsWestEdgeDropsThePlayerIntoTheSampleCavesAtOnce) {
  NEntity* player = Enter("Grotto", POINT(1, 2), nullptr);
  ASSERT_NE(player, nullptr);
  PlayerBase* walker = Cast<PlayerBase>(player);
  ASSERT_NE(walker, nullptr);

  // One step from just inside the west edge, on the bank, to just past it.
  NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
  const float y = 104.0f;
  spatial->Game_Curr.Position = NVec3(2.0f, y, 0.0f);
  spatial->Init();
  spatial->Game_Curr.Position = NVec3(-2.0f, y, 0.0f);
  steps.compiles.clear();
  walker->CheckTransitionRooms();

  // Nothing is loaded until the subroutines next run; then the sample
  // caves' first room, once, with no scrolling.
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  EXPECT_TRUE(steps.compiles.empty());
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Room Transition")));
  subroutines->Update(0.0f, 0.0f, 2);
  ASSERT_EQ(steps.compiles.size(), 1u);
  EXPECT_EQ(steps.compiles[0].rfind("Sample 0,0", 0), 0u) << steps.compiles[0];
  EXPECT_EQ(location->CurrentLoc.Map, H("Sample"));
  EXPECT_EQ(location->CurrentLoc.Room, POINT(0, 0));
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Instant Transition")));
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Room Transition")));
  // At the start marker, where the game-over checkpoint stands.
  ASSERT_NE(game.PlayerEntity, nullptr);
  EXPECT_NEAR(PositionOf(game.PlayerEntity).x, 48.0f, 0.5f);
}

TEST_F(CampaignMaps, TheAvatarWalksTwoCellsWestFromItsStartIntoTheSampleCaves) {
  NEntity* avatar = Enter("Overworld", POINT(0, 0), nullptr);
  ASSERT_NE(avatar, nullptr);
  EXPECT_STREQ(avatar->GetClassName().getString(), "MapPlayer");
  EXPECT_NEAR(PositionOf(avatar).x, 24.0f, 0.5f) << "one cell east of the cave mouth";
  EXPECT_NEAR(PositionOf(avatar).y, 104.0f, 0.5f);
  OverworldComponent* walk = avatar->GetComponent<OverworldComponent>();
  ASSERT_NE(walk, nullptr);

  // West held at 60 steps a second: the input lock (0.2 s), one cell to the
  // cave mouth and one more off the map's west edge (0.25 s each).
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  const NHashedString kDoor("Door Transition");
  int step = 0;
  for (; step < 60 && !subroutines->IsSubroutineRunning(kDoor); ++step)
    walk->HandleOverworldMovement(1.0f / 60.0f, NVec2(-1.0f, 0.0f));
  ASSERT_TRUE(subroutines->IsSubroutineRunning(kDoor));
  EXPECT_GE(step, 42);
  EXPECT_EQ(location->CurrentLoc.Map, H("Overworld")) << "loaded in the dark";

  // The door's fade: the sample caves come in and a side-view player is
  // put at their start, where the game-over checkpoint stands.
  float t = 0.0f;
  for (int i = 0; i < 100 && subroutines->IsSubroutineRunning(kDoor); ++i) subroutines->Update(t += 0.05f, 0.05f, 2);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(kDoor));
  EXPECT_EQ(location->CurrentLoc.Map, H("Sample"));
  EXPECT_EQ(location->CurrentLoc.Room, POINT(0, 0));
  ASSERT_NE(game.PlayerEntity, nullptr);
  EXPECT_STREQ(game.PlayerEntity->GetClassName().getString(), "Player");
  EXPECT_NEAR(PositionOf(game.PlayerEntity).x, 48.0f, 0.5f);
}

}  // namespace
