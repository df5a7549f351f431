// The default campaign's maps as the data build makes them, run by the real
// game on Mesa: every room of every map loads and compiles without a log
// line, the first room of each map is drawn in its tiles' colours, a
// flooded room is drawn full of water, see-through tile pixels show what
// lies behind them, a new map or campaign lets the world shader go of the
// atlases it unloads, the avatar walks from its start into the sample
// caves, and the grotto's instant edge drops the player into them at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "game/player/OverworldComponent.h"
#include "game/player/PlayerBase.h"
#include "game/world/RoomCompile.h"
#include "game/world/VorlikMapLoad.h"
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

// The three world layers over a ground, magenta unless given; with
// roomRows, into the game frame's lower 208 rows, where a room shows one to
// one.
void DrawTheWorldLayers(Stage& s, const std::string& ground = "#FF00FFFF", bool roomRows = false) {
  for (int layer = 0; layer < 3; ++layer)
    NRenderer::Instance->CreateRenderGroup(H(("World Layer " + std::to_string(layer) + " Group").c_str()));
  const std::string draw = R"(
  <draw Name="World Draw">
    <group Name="World Layer 0 Group"/>
    <group Name="World Layer 1 Group"/>
    <group Name="World Layer 2 Group"/>
  </draw>)";
  s.ApplyPath(R"(<pass Name="World"><clear Name="Ground" Color=")" + ground + R"(" Depth="1"/>)" +
              (roomRows ? R"(<setviewport Name="Room Rows" X="0" Y="13.333333%" W="100%" H="86.666667%">)" +
                              draw + "</setviewport>"
                        : draw) +
              "</pass>");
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

// What a tile sheet leaves see-through is never seen. A sheet pixel is
// see-through when the master palette file marks its entry so (alpha 0).
// In every room of every map, wherever a layer's tile has such a pixel the
// screen does not show that entry's colour, and wherever every layer is
// empty or see-through the ground behind the world shows. An animated
// tile counts as see-through at a pixel only when all its frames are.
TEST_F(CampaignMaps, SeeThroughTilePixelsShowWhatLiesBehindThem) {
  // A ground no palette colour, slot or mask colour comes near.
  const RGB kGround{43, 93, 145};
  DrawTheWorldLayers(s, "#2B5D91FF", true);
  constexpr int kRoomRows = VorlikRoom::PixelHeight;

  std::ifstream in(trov_test::RuntimePath("nes_palette_w_trans.pal"), std::ios::binary);
  const std::vector<uint8_t> palette((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  NColor8 colours[NSubPalMgr::kFileEntries];
  ASSERT_TRUE(NSubPalMgr::ReadPaletteFile(palette.data(), palette.size(), "nes_palette_w_trans.pal", colours));
  auto seeThrough = [&](int index) { return colours[index].a == 0; };

  ASSERT_NE(Enter("Overworld", POINT(0, 0), nullptr), nullptr);
  NCamera* camera = game.DefaultGameCamera.get();
  // A room pixel's place in the room's rows, from their bottom as GL counts.
  auto place = [&](float x, float y) {
    const NVec3 at = camera->project(NVec3(x, y, 14.0f));
    return NVec2((at.x + 1.0f) * 0.5f * kFrameW, (at.y + 1.0f) * 0.5f * kRoomRows);
  };
  std::vector<std::string> maps;
  for (const NDefFileNode& map : game.CampaignMaps) maps.push_back(map.GetKeyValue(H("Name")).text);
  int seeThroughPixels = 0;
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    Enter(map.c_str(), POINT(0, 0), nullptr);
    // The map's sheets in palette order, as its tiles index them.
    const MapContent content = VorlikMapLoad::SelectMapContent(game.CampaignMaps, game.CampaignSwatches,
                                                               game.CampaignPalettes, NString(map.c_str()));
    std::vector<NImage> sheets(content.Sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
      ASSERT_TRUE(sheets[i].loadBMP(content.Sheets[unsigned(i)].text)) << content.Sheets[unsigned(i)].text;
      ASSERT_EQ(sheets[i].bytesPerPixel, 1);
    }
    VorlikWorld& world = game.World;
    ASSERT_EQ(world.Palettes.size(), unsigned(sheets.size()));
    // The palette entries a layer's cell may show at one of its pixels.
    auto shown = [&](const VorlikTile& tile, int dx, int dy) {
      std::vector<int> entries;
      if (tile.IsEmpty() || tile.Palette < 0 || tile.Palette >= int(sheets.size())) return entries;
      const PerPaletteDatum& datum = world.Palettes[unsigned(tile.Palette)];
      std::vector<POINT> pictures;
      if (tile.Kind == TK_Static) {
        pictures.push_back(POINT(tile.Column, tile.Row));
      } else if (tile.Kind == TK_Custom && tile.Column < int(datum.CustomTiles.size())) {
        if (const CustomTileState* state =
                datum.CustomTiles[unsigned(tile.Column)].ChooseState(CustomTileSwitch{0}))
          pictures.push_back(POINT(state->Column, state->Row));
      } else if (tile.Kind == TK_Animated && tile.Column < int(datum.AnimatedTiles.size())) {
        for (const AnimatedTileFrame& frame : datum.AnimatedTiles[unsigned(tile.Column)].Frames)
          pictures.push_back(POINT(frame.Column, frame.Row));
      }
      const NImage& sheet = sheets[size_t(tile.Palette)];
      for (const POINT& p : pictures) {
        const int x = 8 * p.x + dx, y = 8 * p.y + dy;
        if (x >= 0 && y >= 0 && x < sheet.width && y < sheet.height)
          entries.push_back(sheet.rowPointer(y)[x]);
      }
      return entries;
    };

    for (const POINT& room : Rooms()) {
      SCOPED_TRACE(testing::Message() << "room " << room.x << "," << room.y);
      game.PrimaryRoomLoad(NString(map.c_str()), room, NHashedString(), 256);
      // The whole room in view, whichever room of its region the camera
      // followed the player into.
      const NVec2 corner = place(0.0f, 0.0f);
      camera->setPos(camera->position + NVec3(corner.x, float(kRoomRows) - corner.y, 0.0f));
      ASSERT_NEAR(place(0.0f, 0.0f).x, 0.0f, 0.01f);
      ASSERT_NEAR(place(0.0f, 0.0f).y, float(kRoomRows), 0.01f);
      ASSERT_NEAR(place(256.0f, 208.0f).x, float(kFrameW), 0.01f) << "the room is not drawn one to one";
      ASSERT_NEAR(place(256.0f, 208.0f).y, 0.0f, 0.01f) << "the room is not drawn one to one";
      s.Draw();
      s.Screenshot(
          ("campaign_see_through_" + map + "_" + std::to_string(room.x) + "_" + std::to_string(room.y))
              .c_str());
      std::vector<uint8_t> screen(size_t(kFrameW) * kFrameH * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, kFrameW, kFrameH, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
      const VorlikRoom* tiles = world.FindRoom(room.x, room.y);
      ASSERT_NE(tiles, nullptr);
      int faults = 0;
      for (int y = 0; y < VorlikRoom::PixelHeight; ++y)
        for (int x = 0; x < VorlikRoom::PixelWidth; ++x) {
          const NVec2 at = place(float(x) + 0.5f, float(y) + 0.5f);
          const int sx = int(std::floor(at.x)), sy = int(std::floor(at.y));
          const uint8_t* got = &screen[(size_t(sy) * kFrameW + size_t(sx)) * 4];
          auto near = [&](int r, int g, int b) {
            return std::abs(got[0] - r) <= 2 && std::abs(got[1] - g) <= 2 && std::abs(got[2] - b) <= 2;
          };
          auto fault = [&](const char* what) {
            if (++faults <= 5)
              ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << int(got[0]) << "," << int(got[1])
                            << "," << int(got[2]) << ": " << what;
          };
          bool behind = true;  // every layer lets the ground through here
          for (int layer = 0; layer < VorlikRoom::Layers; ++layer) {
            const std::vector<int> entries = shown(tiles->Tiles[layer][x / 8][y / 8], x % 8, y % 8);
            for (int e : entries) {
              if (!seeThrough(e)) {
                behind = false;
                continue;
              }
              ++seeThroughPixels;
              if (near(colours[e].r, colours[e].g, colours[e].b)) fault("the colour of a see-through pixel");
            }
          }
          if (behind && !near(kGround.r, kGround.g, kGround.b))
            fault("not the ground behind see-through tiles");
        }
      EXPECT_EQ(faults, 0);
    }
  }
  EXPECT_GT(seeThroughPixels, 0) << "no map has a see-through tile pixel";
  // The door room shut the world's event lock; lifted, as the game goes on.
  game.StaticWorldEntity->GetComponent<EventLockComponent>()->SetLocked(false, false);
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
