// Engine capabilities met in the shipped campaign, played through the game's
// own seams and data on Mesa with SDL's dummy audio: the crate in the room
// beyond the door room moves when the player walks into it, up to the
// shelf; each floor plays its own footsteps; a drop shadow lies on the floor
// under the jumping player; the door room's bomb cache, once emptied, is
// rebuilt in place full again; the pickups placed in the grotto's hall lie
// where they are put through a quick load; the grotto's spikes kill only a
// player drawn touching them; the knife picked up shows between the HUD's
// braces and on the status screen; a save naming the boomerang the knife
// replaced throws, shows and lists it as the knife; a saved item this build
// does not define at all is kept and saved again as it was, and nothing is
// swung, thrown, drawn or named for it; and
// a thrown knife is gone at the caves' blocks, past the Skulker it hurts,
// flies on past spikes, hints and one-way tops and through openings its
// blade clears, flies level when thrown as the hero lands, ends unseen when
// thrown from inside a wall, and is gone off the view across open floor.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSound.h"
#include "engine/core/NTimer.h"
#include "engine/entity/DamageInstance.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NRespawnComponent.h"
#include "engine/input/NControlConfig.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NWalkComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NShadowComponent.h"
#include "engine/renderer/NRenderable.h"
#include "engine/ui/NLocMgr.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/items/EquipmentComponent.h"
#include "game/player/Player.h"
#include "tests/game/world/CampaignPlayStage.h"
#include "tests/support/TempUserFolder.h"

namespace {

using namespace campaign_play;
using namespace crt_gl;

class CampaignCapabilities : public CampaignPlay {
 protected:
  void SetUp() override {
    CampaignPlay::SetUp();
    if (!started) return;
    // No sound card is needed: the footsteps play into SDL's dummy device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    NAudioMgr* audio = NAudioMgr::GetInstance();
    NUtilVector<NHashedString> warnings;
    audio->init(nullptr, warnings);
    ASSERT_NE(audio->DeviceID, 0u) << SDL_GetError();
    audio->postinit();
    game.CreateAudioAssets();
    game.CreateSpriteAssets();
  }
  void TearDown() override {
    if (stringsLoaded) NLocMgr::DestroyInstance();
    if (started) {
      Hold(nullptr);
      game.DeleteAudioAssets();
      NAudioMgr::DestroyInstance();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    CampaignPlay::TearDown();
  }

  // The room's tiles, shadows and sprites drawn over a magenta ground.
  void DrawTheRoom() {
    for (int layer = 0; layer < 3; ++layer)
      NRenderer::Instance->CreateRenderGroup(H(("World Layer " + std::to_string(layer) + " Group").c_str()));
    NRenderer::Instance->CreateRenderGroup(H("World Shadows Group"));
    NRenderer::Instance->CreateRenderGroup(H("World Sprites Group"));
    s.ApplyPath(R"(
<pass Name="World">
  <clear Name="Ground" Color="#FF00FFFF" Depth="1"/>
  <draw Name="World Draw">
    <group Name="World Layer 0 Group"/>
    <group Name="World Layer 1 Group"/>
    <group Name="World Shadows Group"/>
    <group Name="World Sprites Group"/>
  </draw>
</pass>)");
  }

  // The window drawn and read back: its lowest rows, bottom row first.
  std::vector<uint32_t> DrawnFrame(int rows) {
    s.Draw();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < kFrameW; ++x) pixels.push_back(s.ctx.pixel(x, y));
    return pixels;
  }

  // Playing copies of the named sound.
  static unsigned Copies(const std::string& name) {
    auto* sound = dynamic_cast<NSound*>(NAudioMgr::GetInstance()->GetSound(H(name.c_str())));
    return sound ? sound->Copies.count : 0;
  }
  // Playing copies of every footstep of a surface.
  static unsigned Footsteps(const char* surface) {
    unsigned total = 0;
    for (const char* side : {"Right", "Left"})
      for (int k = 1; k <= 4; ++k)
        total += Copies(std::string("Footstep_") + surface + "_" + side + "_" + std::to_string(k));
    return total;
  }

  // What one game step queues, alone: the text every step queued since the
  // last drawing is drawn and dropped first.
  void DrawOneStep() {
    s.Draw();
    Steps(1);
    s.Draw();
  }

  // The knife's icon between the HUD's braces, drawn from the HUD glyph set
  // at (152, 16) of the 256 x 240 frame: a white blade from its tip at the
  // top right, a brown handle at the bottom left; or nothing there.
  void ExpectTheKnifeIcon(bool shown) {
    auto at = [&](int x, int y) { return At(s.ctx, x, kFrameH - 1 - y); };
    struct Probe {
      const char* what;
      int x, y;  // the icon's pixel
      RGB colour;
    };
    const RGB white{255, 255, 255}, brown{160, 96, 40}, none{0, 0, 0};
    const Probe kIcon[] = {
        {"the blade's tip", 14, 2, white}, {"the blade by the guard", 7, 9, white}, {"the guard", 4, 9, brown},
        {"the pommel", 3, 14, brown},      {"beside the blade", 2, 2, none},
    };
    for (const Probe& p : kIcon) {
      SCOPED_TRACE(p.what);
      const RGB expected = shown ? p.colour : none;
      ExpectRGB(at(152 + p.x, 16 + p.y), expected.r, expected.g, expected.b, 2);
    }
  }

  // The game's string files and the campaign's, as start-up reads them.
  void LoadTheStrings() {
    game.AddLocStringFiles();
    NLocMgr::GetInstance()->SetDefaultPath("", false);
    stringsLoaded = true;
  }

  // The status screen opened on the player, page by page as it is advanced
  // until it closes.
  static std::vector<std::string> StatusPages(Player* player) {
    std::vector<std::string> pages;
    NDialogConsumerComponent* listener = player->GetComponent<NDialogConsumerComponent>();
    if (!listener) return pages;
    player->ShowStatusScreen();
    for (int i = 0; i < 10; ++i) {
      const std::string page = listener->Text.text ? listener->Text.text : "";
      if (pages.empty() || pages.back() != page) pages.push_back(page);
      if (!listener->AdvanceDialog()) break;
    }
    return pages;
  }
  // The page of one place: its line, the equipment's heading, an empty line
  // and the titles of what it holds, one a line.
  static std::string StatusPage(const char* line, std::initializer_list<const char*> titles) {
    std::string page = std::string(line) + "\n" +
                       NLocMgr::GetInstance()->GetString(H("VorlikGame"), H("Status"), H("Equipment")).text + "\n";
    for (const char* title : titles) page += std::string("\n") + title;
    return page;
  }

  // The items of a place of the player's equipment.
  std::vector<std::string> Items(const char* location) {
    std::vector<std::string> names;
    EquipmentComponent* equipment = game.PlayerEntity ? game.PlayerEntity->GetComponent<EquipmentComponent>() : nullptr;
    if (!equipment) return names;
    for (const NString& item : equipment->GetEquipmentList(H(location)).items) names.push_back(item.text);
    return names;
  }
  // The player's equipment as the live save data holds it: a line a place,
  // its name, capacity and items, in the order saved.
  std::vector<std::string> SavedEquipment() {
    std::vector<std::string> lines;
    bool found = false;
    const NSerialDataPackage& package =
        NSerialResource::GetInstance()->GetSerialData(NGUIDComponent::GetGUIDOf(game.PlayerEntity), &found);
    if (!found) return lines;
    for (const NDefFileNode& location : package.node.GetChildByName(H("Equipment")).Children) {
      std::string line = std::string(location.GetKeyValue(H("Name")).text) + " " +
                         location.GetKeyValue(H("Capacity")).text + ":";
      for (const NDefFileNode& item : location.Children) line += std::string(" ") + item.GetKeyValue(H("Definition")).text;
      lines.push_back(line);
    }
    return lines;
  }
  // In slot 1, with the HUD drawn and the strings read: the player at (x,
  // y) in the caves' first room carrying these items, quick-saved (its
  // saved equipment into saved, when given) and loaded again; the player
  // as rebuilt, or null.
  Player* ReloadedCarrying(float x, float y, const char* primary, const char* secondary,
                           std::vector<std::string>* saved = nullptr) {
    game.ProfileName = H("slot1");
    s.ApplyPath(kDrawTheHUD);
    game.PreLoadEngineAssets();
    LoadTheStrings();
    if (!Enter("Sample", POINT(0, 0), nullptr)) return nullptr;
    Player* player = Place(x, y);
    if (!player) return nullptr;
    EquipmentComponent* equipment = player->GetComponent<EquipmentComponent>();
    equipment->Equip(H("Primary"), NString(primary));
    equipment->Equip(H("Secondary"), NString(secondary));
    game.DoQuickSave();
    if (saved) *saved = SavedEquipment();
    if (!game.CanRebuildFrom(H("quicksave"))) return nullptr;
    game.DoQuickLoad();
    Steps(2);
    return Cast<Player>(game.PlayerEntity);
  }

  bool stringsLoaded = false;
};

TEST_F(CampaignCapabilities, TheCrateMovesWhenWalkedIntoAndStopsAtTheShelf) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(4, 0), nullptr), nullptr);
  NEntity* crate = Find(0x11c);
  ASSERT_NE(crate, nullptr) << "the room's crate";
  NSpatialComponent* box = crate->GetComponent<NSpatialComponent>();
  // Where the room places it (a run before may have left it elsewhere).
  box->Game_Curr.Position = NVec3(80.0f, 160.0f, 0.0f);
  box->Init();
  Steps(30);  // it settles on the floor
  s.Draw();
  s.Screenshot("campaign_crate_placed");
  const NVec3 start = box->Game_Curr.Position;
  EXPECT_NEAR(start.x, 80.0f, 0.5f);
  EXPECT_NEAR(start.y, 168.0f, 0.5f);

  // Standing off to the left and walking right: the crate goes along in
  // front, no further apart than when they met.
  Player* player = Place(start.x - 24.0f, 160.0f);
  ASSERT_NE(player, nullptr);
  NSpatialComponent* body = player->GetComponent<NSpatialComponent>();
  HoldFor("MoveRight", 60);
  const float pushed = box->Game_Curr.Position.x - start.x;
  EXPECT_GT(pushed, 20.0f) << "the crate did not move";
  EXPECT_NEAR(box->Game_Curr.Position.y, start.y, 0.5f) << "it slides along the floor";
  EXPECT_NEAR(box->Game_Curr.Position.x - body->Game_Curr.Position.x, 8.0f + 5.0f, 1.5f)
      << "the crate keeps just ahead of the player";

  // Far enough on, the shelf stops it flush with its face (x 192), and the
  // crate stops the player in turn.
  HoldFor("MoveRight", 180);
  EXPECT_NEAR(box->Game_Curr.Position.x, 184.0f, 0.5f);
  EXPECT_NEAR(body->Game_Curr.Position.x, 184.0f - 8.0f - 5.0f, 0.5f);
  s.Draw();
  s.Screenshot("campaign_crate_at_shelf");
  // Walked into from above it holds the player: its top is a step up.
  Place(box->Game_Curr.Position.x, 130.0f);
  EXPECT_NEAR(body->Game_Curr.Position.y, 160.0f - 7.0f, 0.5f);
  EXPECT_TRUE(player->GetComponent<NPhysicsComponent>()->bGrounded);
  // And the player walking left on the floor does not pull it back.
  Place(150.0f, 160.0f);
  HoldFor("MoveLeft", 30);
  EXPECT_NEAR(box->Game_Curr.Position.x, 184.0f, 0.5f);
}

TEST_F(CampaignCapabilities, TheCrateHoldsWhoeverLandsOnItAndIsNotLiftedFromBelow) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(4, 0), nullptr), nullptr);
  NEntity* crate = Find(0x11c);
  ASSERT_NE(crate, nullptr) << "the room's crate";
  NSpatialComponent* box = crate->GetComponent<NSpatialComponent>();
  // The crate keeps its place from run to run: it goes back to the floor
  // where the room places it, whatever happens here.
  struct PutBack {
    NSpatialComponent* box;
    ~PutBack() {
      box->Game_Curr.Position = NVec3(80.0f, 168.0f, 0.0f);
      box->Game_Curr.Velocity = NVec3();
      box->Init();
    }
  } putBack{box};
  Player* player = Place(40.0f, 160.0f);
  ASSERT_NE(player, nullptr);
  NSpatialComponent* body = player->GetComponent<NSpatialComponent>();

  // Dropped from high above onto the crate on the floor: the player stands
  // on its lid (y 160) and the crate stays where it is.
  box->Game_Curr.Position = NVec3(80.0f, 160.0f, 0.0f);
  box->Init();
  Steps(30);
  const NVec3 onFloor = box->Game_Curr.Position;
  body->Game_Curr.Position = NVec3(80.0f, 100.0f, 0.0f);
  body->Game_Curr.Velocity = NVec3();
  body->Init();
  Steps(60);
  s.Draw();
  s.Screenshot("campaign_crate_landed_on");
  EXPECT_NEAR(body->Game_Curr.Position.y, 160.0f - 7.0f, 0.5f) << "standing on the lid";
  EXPECT_TRUE(player->GetComponent<NPhysicsComponent>()->bGrounded);
  EXPECT_NEAR(box->Game_Curr.Position.x, onFloor.x, 1e-3f);
  EXPECT_NEAR(box->Game_Curr.Position.y, onFloor.y, 1e-3f);

  // The crate on the shelf (top y 128), hanging 4 over its face (x 192);
  // the player below the overhang jumps straight up into it.
  box->Game_Curr.Position = NVec3(196.0f, 110.0f, 0.0f);
  box->Init();
  Steps(30);
  const NVec3 onShelf = box->Game_Curr.Position;
  ASSERT_NEAR(onShelf.y, 120.0f, 0.5f) << "resting on the shelf";
  Place(186.5f, 160.0f);
  const float standing = body->Game_Curr.Position.y;
  float highest = standing;
  float lifted = 0.0f;
  held = "Jump";
  for (int i = 0; i < 60; ++i) {
    Steps(1);
    if (body->Game_Curr.Position.y < highest) {
      s.Draw();
      s.Screenshot("campaign_crate_bumped_from_below");
    }
    highest = std::min(highest, body->Game_Curr.Position.y);
    lifted = std::max(lifted, onShelf.y - box->Game_Curr.Position.y);
  }
  held = nullptr;
  Hold(nullptr);
  EXPECT_NEAR(highest, 128.0f + 7.0f, 0.5f) << "the player's head met the crate's underside";
  EXPECT_EQ(lifted, 0.0f) << "the bump lifted the crate";
  EXPECT_NEAR(box->Game_Curr.Position.x, onShelf.x, 1e-3f);
  EXPECT_NEAR(body->Game_Curr.Position.y, standing, 0.5f) << "back on the floor";
}

TEST_F(CampaignCapabilities, EachFloorPlaysItsOwnFootsteps) {
  struct Case {
    const char* floor;
    POINT room;
    float x, y;  // above the floor
    const char* surface;
  };
  // x below 0: above the room's crate, wherever it stands.
  const Case kCases[] = {
      {"the caves' rock floor", POINT(4, 0), 40.0f, 160.0f, "Stone"},
      {"the crate's lid", POINT(4, 0), -1.0f, 140.0f, "Wood"},
      {"the ledge of planks", POINT(0, 0), 84.0f, 110.0f, "Wood"},
      {"the soft blocks", POINT(0, 0), 138.0f, 140.0f, "Earth"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.floor);
    ASSERT_NE(Enter("Sample", c.room, nullptr), nullptr);
    float x = c.x;
    if (x < 0.0f) {
      NEntity* crate = Find(0x11c);
      ASSERT_NE(crate, nullptr);
      x = PositionOf(crate).x - 4.0f;
    }
    Player* player = Place(x, c.y);
    ASSERT_NE(player, nullptr);
    NWalkComponent* walk = player->GetComponent<NWalkComponent>();
    ASSERT_NE(walk, nullptr) << "the hero walks without footsteps";
    NAudioMgr::GetInstance()->StopAllSounds();
    NAudioMgr::GetInstance()->Update();
    const unsigned before[3] = {Footsteps("Stone"), Footsteps("Wood"), Footsteps("Earth")};
    // A few steps to the right: two or three footsteps at 72 a second.
    // Most of a stride to the right: the first footstep on a new floor
    // comes at once.
    HoldFor("MoveRight", 10);
    EXPECT_EQ(walk->Surface, H(c.surface));
    const char* surfaces[3] = {"Stone", "Wood", "Earth"};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(surfaces[i]);
      if (std::string(surfaces[i]) == c.surface)
        EXPECT_GE(Footsteps(surfaces[i]), before[i] + 1) << "no footstep of the floor";
      else
        EXPECT_EQ(Footsteps(surfaces[i]), before[i]) << "a footstep of another floor";
    }
  }
}

TEST_F(CampaignCapabilities, ADropShadowLiesOnTheFloorUnderTheJumpingPlayer) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(4, 0), nullptr), nullptr);
  Player* player = Place(40.0f, 160.0f);
  ASSERT_NE(player, nullptr);
  NShadowComponent* shadow = player->GetComponent<NShadowComponent>();
  ASSERT_NE(shadow, nullptr);
  ASSERT_NE(shadow->shadowRenderable, nullptr) << "the game gave the shadow nothing to draw it with";

  // In the air, well above the floor (its top at y 176).
  NSpatialComponent* body = player->GetComponent<NSpatialComponent>();
  HoldFor("Jump", 12);
  const NVec3 at = body->Render_Curr.Position;
  ASSERT_LT(at.y, 176.0f - 7.0f - 12.0f) << "the player did not jump";
  ASSERT_FALSE(player->GetComponent<NPhysicsComponent>()->bGrounded);
  const NMat4 world = shadow->GetWorldMat();
  EXPECT_NEAR(world.m[12], at.x, 0.01f);
  EXPECT_NEAR(world.m[13], 176.0f, 0.05f) << "the shadow lies on the floor below";

  // Drawn with and without the shadow: the pixels that differ lie on the
  // floor's top rows under the player, and only there.
  const std::vector<uint32_t> with = DrawnFrame(kFrameH);
  s.Screenshot("campaign_shadow");
  shadow->shadowRenderable->visible = false;
  const std::vector<uint32_t> without = DrawnFrame(kFrameH);
  shadow->shadowRenderable->visible = true;
  const NVec3 ground = game.DefaultGameCamera->project(NVec3(at.x, 177.5f, 14.0f));
  const float gx = (ground.x + 1.0f) * 0.5f * kFrameW, gy = (ground.y + 1.0f) * 0.5f * kFrameH;
  int differing = 0;
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) {
      const size_t i = size_t(y) * kFrameW + size_t(x);
      if (with[i] == without[i]) continue;
      ++differing;
      EXPECT_LE(std::fabs(float(x) + 0.5f - gx), 7.0f) << x << "," << y;
      EXPECT_LE(std::fabs(float(y) + 0.5f - gy), 3.0f) << x << "," << y;
      EXPECT_EQ(with[i] >> 8, 0u) << "shadow pixels are black";
    }
  EXPECT_GE(differing, 8) << "no shadow drawn";

  // A hidden player leaves no shadow.
  player->GetComponent<NRenderableComponent>()->SetVisibility(false);
  EXPECT_FALSE(shadow->shadowRenderable->visible);
  player->GetComponent<NRenderableComponent>()->SetVisibility(true);
  EXPECT_TRUE(shadow->shadowRenderable->visible);
}

// The player's feet are drawn on the bottom row of its collision box in
// every frame of its moves, the jump's among them: standing is the measure,
// and a frame whose feet stop short of it shows the body floating over the
// floor it stands on (or, in the air, lands a moment before its feet touch).
TEST_F(CampaignCapabilities, EveryMoveOfThePlayerIsDrawnWithItsFeetOnTheBoxsBottomRow) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(4, 0), nullptr), nullptr);
  Player* player = Place(40.0f, 160.0f);
  ASSERT_NE(player, nullptr);
  auto* box = Cast<NCollisionBox>(player->GetComponent<NCollisionComponent>()->GetActivePrimitive());
  ASSERT_NE(box, nullptr) << "the player's body is a box";
  NAnimComponent* anim = player->GetComponent<NAnimComponent>();
  NRenderableComponent* renderable = player->GetComponent<NRenderableComponent>();
  const NVec3 at = player->GetComponent<NSpatialComponent>()->Render_Curr.Position;
  const float bottom = at.y + box->GetLocalOffset().y + box->Extents.y;
  // Window rows to room rows, through the game camera (window rows count up).
  const float wy0 = (game.DefaultGameCamera->project(NVec3(at.x, 0.0f, at.z)).y + 1.0f) * 0.5f * kFrameH;
  const float wy1 = (game.DefaultGameCamera->project(NVec3(at.x, 100.0f, at.z)).y + 1.0f) * 0.5f * kFrameH;
  ASSERT_NE(wy0, wy1);
  auto roomY = [&](float windowY) { return (windowY - wy0) * 100.0f / (wy1 - wy0); };

  for (const char* sequence : {"Stand", "Walk", "Jump", "Land", "Crouch", "LookUp", "Climb"}) {
    SCOPED_TRACE(sequence);
    anim->StopAll(true);
    anim->Play(H(sequence), false, -1.0f);
    ASSERT_EQ(anim->GetPlayingSequence(), H(sequence));
    // The body's pixels: those the frame changes (its drop shadow on the
    // floor left out).
    if (NShadowComponent* shadow = player->GetComponent<NShadowComponent>())
      if (shadow->shadowRenderable) shadow->shadowRenderable->visible = false;
    const std::vector<uint32_t> with = DrawnFrame(kFrameH);
    renderable->SetVisibility(false);
    const std::vector<uint32_t> without = DrawnFrame(kFrameH);
    renderable->SetVisibility(true);
    float lowest = -1.0f;
    for (int y = 0; y < kFrameH; ++y)
      for (int x = 0; x < kFrameW; ++x) {
        const size_t i = size_t(y) * kFrameW + size_t(x);
        if (with[i] != without[i]) lowest = std::max(lowest, roomY(float(y) + 0.5f));
      }
    ASSERT_GE(lowest, 0.0f) << "nothing drawn";
    // The lowest drawn row's middle lies half a pixel above the box's bottom.
    EXPECT_NEAR(lowest, bottom - 0.5f, 0.25f) << "the box's bottom at " << bottom;
  }
  anim->StopAll(true);
}

TEST_F(CampaignCapabilities, TheDoorRoomsBombCacheIsRebuiltFullSixSecondsAfterItIsEmptied) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(3, 0), nullptr), nullptr);
  NEntity* cache = nullptr;
  for (auto& entry : NEntityFactory::AllEntities)
    if (entry.key && entry.key->GetComponent<NRespawnComponent>()) cache = entry.key;
  ASSERT_NE(cache, nullptr) << "the door room's bomb cache";
  const NHandle handle = cache->GetHandle();
  auto bombs = [&] {
    GenericData value;
    EXPECT_TRUE(game.PlayerEntity->GetComponent<NDataComponent>()->GetValue(H("Bombs"), value));
    return value.GetInt();
  };
  auto shown = [&] { return cache->GetComponent<NRenderableComponent>()->visibility; };

  struct Round {
    const char* what;
  };
  for (const Round& round : {Round{"the first time"}, Round{"once rebuilt"}}) {
    SCOPED_TRACE(round.what);
    ASSERT_TRUE(shown());
    const int before = bombs();
    // Walking into it empties it: one bomb, and it is gone from sight.
    Place(24.0f, 160.0f);
    held = "MoveRight";
    int walked = 0;
    for (; walked < 60 && bombs() == before; ++walked) Steps(1);
    held = nullptr;
    ASSERT_EQ(bombs(), before + 1);
    EXPECT_FALSE(shown());
    s.Draw();
    s.Screenshot("campaign_bomb_cache_empty");
    // Walking on over the empty place and back gives nothing.
    HoldFor("MoveRight", 30);
    HoldFor("MoveLeft", 40);
    EXPECT_EQ(bombs(), before + 1);
    // Still empty at five and a half seconds; at six it is rebuilt in
    // place: the same entity and handle, full and showing again.
    Place(160.0f, 160.0f);
    Steps(int(5.5f / kStep) - 72);
    EXPECT_FALSE(shown());
    Steps(int(0.5f / kStep) + 6);
    ASSERT_EQ(Cast<NEntity>(static_cast<NRTTIBase*>(handle)), cache);
    EXPECT_TRUE(shown());
    s.Draw();
    s.Screenshot("campaign_bomb_cache_full");
    EXPECT_NEAR(PositionOf(cache).x, 56.0f, 0.5f);
  }
}

// The grotto hall's spikes kill the player only when the picture shows them
// touching: in the frame of the kill, and while the body lies there, the
// player is drawn and some drawn pixel of the player meets or overlaps a
// drawn pixel of the spikes.
// Walking in from either side, blinking from a hit that came just before,
// and landing on the row, its ends included.
TEST_F(CampaignCapabilities, TheSpikesKillOnlyAPlayerDrawnTouchingThem) {
  // The room's rows one to one, as the game frame shows them: the tiles of
  // the spikes' layer and the sprites over a magenta ground.
  for (const char* group : {"World Layer 1 Group", "World Sprites Group"})
    NRenderer::Instance->CreateRenderGroup(H(group));
  s.ApplyPath(R"(
<pass Name="Room">
  <clear Name="Ground" Color="#FF00FFFF" Depth="1"/>
  <setviewport Name="Room Rows" X="0" Y="13.333333%" W="100%" H="86.666667%">
    <draw Name="Room Draw">
      <group Name="World Layer 1 Group"/>
      <group Name="World Sprites Group"/>
    </draw>
  </setviewport>
</pass>)");

  // The spikes: cells 20 to 22 of row 21, x 160 to 184, y 168 to 176.
  constexpr float kLeft = 160.0f, kRight = 184.0f, kTop = 168.0f, kBottom = 176.0f;
  constexpr int kRoomRows = 208;
  const uint32_t magenta = GLContext::rgba(255, 0, 255);
  struct Pixel {
    float x, y;  // its centre in the room
  };
  // The drawn gap between player and spikes in room pixels: 0 when a pixel
  // of each touch at a side or corner or overlap; -1 when no player is drawn.
  auto drawnGap = [&](Player* player) {
    const NVec3 origin = game.DefaultGameCamera->project(NVec3(0.0f, 0.0f, 0.0f));
    const NVec3 far = game.DefaultGameCamera->project(NVec3(256.0f, 208.0f, 0.0f));
    const float px0 = (origin.x + 1.0f) * 0.5f * kFrameW, py0 = (origin.y + 1.0f) * 0.5f * kRoomRows;
    EXPECT_NEAR((far.x + 1.0f) * 0.5f * kFrameW - px0, 256.0f, 0.01f) << "the room is not drawn one to one";
    EXPECT_NEAR(py0 - (far.y + 1.0f) * 0.5f * kRoomRows, 208.0f, 0.01f) << "the room is not drawn one to one";
    NRenderableComponent* renderable = player->GetComponent<NRenderableComponent>();
    const std::vector<uint32_t> with = DrawnFrame(kRoomRows);
    const bool shown = renderable->GetVisibility();
    renderable->SetVisibility(false);
    const std::vector<uint32_t> without = DrawnFrame(kRoomRows);
    renderable->SetVisibility(shown);
    std::vector<Pixel> body, spikes;
    for (int y = 0; y < kRoomRows; ++y)
      for (int x = 0; x < kFrameW; ++x) {
        const size_t i = size_t(y) * kFrameW + size_t(x);
        const Pixel at{float(x) + 0.5f - px0, py0 - (float(y) + 0.5f)};
        if (with[i] != without[i]) body.push_back(at);
        const uint32_t tile = without[i] | 0xFFu;
        if (at.x > kLeft && at.x < kRight && at.y > kTop && at.y < kBottom && tile != magenta)
          spikes.push_back(at);
      }
    EXPECT_FALSE(spikes.empty()) << "no spikes drawn";
    float gap = -1.0f;
    for (const Pixel& b : body)
      for (const Pixel& k : spikes) {
        const float g = std::max(0.0f, std::max(std::fabs(b.x - k.x), std::fabs(b.y - k.y)) - 1.0f);
        if (gap < 0.0f || g < gap) gap = g;
      }
    return gap;
  };

  struct Case {
    const char* name;
    float x, y;             // the start; y 169 stands on the floor
    const char* control;    // held from the start
    bool blinking;          // hit first, walking in while the hit's invulnerability blinks
    bool facingLeft;        // coming from the right
  };
  const Case kCases[] = {
      {"walking in from the left", 140.0f, 169.0f, "MoveRight", false, false},
      {"walking in from the left, blinking", 138.0f, 169.0f, "MoveRight", true, false},
      {"walking in from the left, blinking a moment later", 138.6f, 169.0f, "MoveRight", true, false},
      {"walking in from the left, blinking two moments later", 139.2f, 169.0f, "MoveRight", true, false},
      {"walking in from the right", 196.0f, 169.0f, "MoveLeft", false, true},
      {"falling into the row's near side", 150.0f, 164.0f, "MoveRight", false, false},
      {"dropping onto the middle of the row", 172.0f, 130.0f, nullptr, false, false},
      {"dropping onto the row's left end", 156.0f, 130.0f, nullptr, false, false},
      {"dropping onto the row's right end", 188.0f, 130.0f, nullptr, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh player each time, as its definition makes it.
    if (game.PlayerEntity) {
      NEntityFactory::DestroyEntity(game.PlayerEntity);
      game.PlayerEntity = nullptr;
    }
    NSerialResource::GetInstance()->ClearSerialData(0x80000001u);
    ASSERT_NE(Enter("Grotto", POINT(0, 1), nullptr), nullptr);
    // The Skulker waits behind the hall's first hint wall; the spikes alone
    // are in play.
    NEntity* skulker = Find(0x106);
    ASSERT_NE(skulker, nullptr) << "the hall's Skulker";
    skulker->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(24.0f, 168.0f, 0.0f);
    skulker->GetComponent<NSpatialComponent>()->Init();
    Player* player = Cast<Player>(game.PlayerEntity);
    ASSERT_NE(player, nullptr);
    NHealthComponent* health = player->GetComponent<NHealthComponent>();
    NSpatialComponent* body = player->GetComponent<NSpatialComponent>();
    player->GetComponent<NFacingComponent>()->Facing = c.facingLeft ? EFacing_Left : EFacing_Right;
    body->Game_Curr.Position = NVec3(c.x, c.y, 0.0f);
    body->Game_Curr.Velocity = NVec3();
    body->Init();
    // Variable game steps, as the game runs by default: the drawn position
    // is the step's.
    game.interpolationFraction = 1.0f;
    auto step = [&] {
      Steps(1);
      game.renderTime = game.gameTime;
    };
    if (c.blinking) {
      DamageInstance hit;
      hit.Causer = skulker->GetHandle();
      hit.Target = player->GetHandle();
      hit.Damage = 1;
      health->Damage(hit);
      ASSERT_EQ(health->Health, health->MaxHealth - 1) << "the hit did not land";
      // Past the stun, into the blinking.
      for (int i = 0; i < 24; ++i) step();
    }
    held = c.control;
    Hold(held);
    int steps = 0;
    for (; steps < 240 && health->Health > 0; ++steps) step();
    ASSERT_EQ(health->Health, 0) << "the spikes never killed the player, at " << body->Game_Curr.Position.x << ","
                                 << body->Game_Curr.Position.y;
    held = nullptr;
    Hold(nullptr);
    s.Draw();
    s.Screenshot((std::string("campaign_spike_kill_") + std::to_string(&c - kCases)).c_str());
    EXPECT_EQ(drawnGap(player), 0.0f) << "at the kill, the player drawn at " << body->Render_Curr.Position.x
                                      << "," << body->Render_Curr.Position.y;
    // Lying there, before the death's staging takes over.
    for (int i = 0; i < 12; ++i) step();
    EXPECT_EQ(drawnGap(player), 0.0f) << "lying dead";
    NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
  }
}

}  // namespace

namespace {

// The coins on the hall's ledge and the heart past its soft blocks lie where
// the map puts them when the hall is built, and again after a quick save is
// loaded: a rebuild from a save puts them back, it does not throw them.
TEST_F(CampaignCapabilities, PickupsPlacedInTheHallLieWhereTheyArePutThroughAQuickLoad) {
  trov_test::TempUserFolder user;
  game.ProfileName = H("slot1");
  ASSERT_NE(Enter("Grotto", POINT(0, 1), "GrottoStart"), nullptr);
  struct Placed {
    unsigned guid;
    float x, y;  // where the map puts it
  };
  const Placed kPlaced[] = {{0x107, 104.0f, 136.0f}, {0x108, 120.0f, 136.0f}, {0x109, 240.0f, 168.0f}};
  // Long enough for a pickup thrown on the way in to have landed.
  Steps(90);
  std::vector<NVec3> lying;
  for (const Placed& p : kPlaced) {
    SCOPED_TRACE(p.guid);
    NEntity* pickup = Find(p.guid);
    ASSERT_NE(pickup, nullptr);
    const NVec3 at = PositionOf(pickup);
    // Come to rest on what lies under it, a few units down at most.
    EXPECT_EQ(at.x, p.x);
    EXPECT_GE(at.y, p.y);
    EXPECT_LE(at.y, p.y + 8.0f);
    lying.push_back(at);
  }
  game.DoQuickSave();
  ASSERT_TRUE(game.CanRebuildFrom(H("quicksave")));
  game.DoQuickLoad();
  Steps(90);
  for (size_t i = 0; i < std::size(kPlaced); ++i) {
    SCOPED_TRACE(kPlaced[i].guid);
    NEntity* pickup = Find(kPlaced[i].guid);
    ASSERT_NE(pickup, nullptr) << "gone after the load";
    EXPECT_NEAR(PositionOf(pickup).x, lying[i].x, 0.5f);
    EXPECT_NEAR(PositionOf(pickup).y, lying[i].y, 0.5f);
  }
}

// The knife lies at the end of the cistern's west bank; once the player has
// picked it up, the HUD's braces frame its icon and the status screen's
// second page, the "Secondary" place's, names it.
TEST_F(CampaignCapabilities, TheKnifePickedUpInTheCisternShowsBetweenTheHUDsBraces) {
  s.ApplyPath(kDrawTheHUD);
  game.PreLoadEngineAssets();
  LoadTheStrings();
  ASSERT_NE(Enter("Grotto", POINT(1, 2), nullptr), nullptr);
  NEntity* pickup = Find(0x110);
  ASSERT_NE(pickup, nullptr) << "the knife on the bank";
  for (bool carried : {false, true}) {
    SCOPED_TRACE(carried ? "carried" : "not yet picked up");
    if (carried) {
      // Walked into it along the bank, from the east.
      const NVec3 lies = PositionOf(pickup);
      ASSERT_NE(Place(lies.x + 24.0f, lies.y - 8.0f), nullptr);
      for (int i = 0; i < 60 && Items("Secondary").empty(); ++i) HoldFor("MoveLeft", 1);
      ASSERT_EQ(Items("Secondary"), std::vector<std::string>{"Knife"}) << "not picked up";
    }
    Steps(1);
    s.Draw();
    ExpectTheKnifeIcon(carried);
    const std::vector<std::string> pages = StatusPages(Cast<Player>(game.PlayerEntity));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1], carried ? StatusPage("STATUS 2/2", {"Knife"}) : StatusPage("STATUS 2/2", {}));
  }
  s.Screenshot("campaign_hud_knife_carried");
  game.DeleteFontAssets();
}

// A save from before the throwing knife took the boomerang's place names
// "Boomerang" in the player's "Secondary". It loads as saved, and the
// boomerang is the knife: drawn as the knife's icon, listed by the knife's
// title, and thrown as the knife, for one "Ammo".
TEST_F(CampaignCapabilities, AnOldSavesBoomerangLoadsAsSavedAndIsTheKnife) {
  trov_test::TempUserFolder user;
  Player* player = ReloadedCarrying(48.0f, 160.0f, "Sword", "Boomerang");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(Items("Primary"), std::vector<std::string>{"Sword"});
  EXPECT_EQ(Items("Secondary"), std::vector<std::string>{"Boomerang"});

  DrawOneStep();
  ExpectTheKnifeIcon(true);
  EXPECT_EQ(StatusPages(player), (std::vector<std::string>{StatusPage("STATUS 1/2", {"Sword"}),
                                                           StatusPage("STATUS 2/2", {"Knife"})}));

  NDataComponent* data = player->GetComponent<NDataComponent>();
  data->SetValue(H("Ammo"), GenericData::MakeInt(5));
  const unsigned listed = game.dynamicEntities.count;
  HoldFor("AltWeapon", 20);
  GenericData ammo;
  ASSERT_TRUE(data->GetValue(H("Ammo"), ammo));
  EXPECT_EQ(ammo.GetInt(), 4);
  ASSERT_EQ(game.dynamicEntities.count, listed + 1);
  NEntity* thrown = Cast<NEntity>(static_cast<NRTTIBase*>(game.dynamicEntities[listed]));
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(thrown->DefinitionName, H("Entities/Vorlik/Knife.ndd"));
  game.DeleteFontAssets();
}

// Entities built from no definition at all.
unsigned BareEntities() {
  unsigned count = 0;
  for (auto& entry : NEntityFactory::AllEntities)
    if (entry.key && entry.key->DefinitionName == NHashedString()) ++count;
  return count;
}

// A save may name items this build does not define at all. They load as
// saved and are saved again as they were; carried, they are no weapon:
// neither the attack nor the alternate weapon builds anything or costs
// anything, the HUD draws no icon for them, and the status screen gives
// them an empty line.
TEST_F(CampaignCapabilities, SavedItemsWithoutADefinitionAreKeptAndDoNothing) {
  trov_test::TempUserFolder user;
  std::vector<std::string> saved;
  // Clear of the sign, which an attack press would read instead.
  Player* player = ReloadedCarrying(170.0f, 160.0f, "Whip", "Lantern", &saved);
  ASSERT_NE(player, nullptr);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(Items("Primary"), std::vector<std::string>{"Whip"});
  EXPECT_EQ(Items("Secondary"), std::vector<std::string>{"Lantern"});
  game.DoQuickSave();
  EXPECT_EQ(SavedEquipment(), saved);

  NDataComponent* data = player->GetComponent<NDataComponent>();
  data->SetValue(H("Ammo"), GenericData::MakeInt(5));
  const unsigned listed = game.dynamicEntities.count;
  const unsigned bare = BareEntities();
  for (const char* control : {"AltWeapon", "Interact"}) {
    SCOPED_TRACE(control);
    // Watched a step at a time: a swing's blade is gone again once it ends.
    HoldFor(control, 1);
    unsigned most = BareEntities();
    for (int i = 0; i < 40; ++i) {
      Steps(1);
      most = std::max(most, BareEntities());
    }
    EXPECT_EQ(most, bare);
    GenericData ammo;
    ASSERT_TRUE(data->GetValue(H("Ammo"), ammo));
    EXPECT_EQ(ammo.GetInt(), 5);
    EXPECT_EQ(game.dynamicEntities.count, listed);
  }

  DrawOneStep();
  ExpectTheKnifeIcon(false);
  EXPECT_EQ(StatusPages(player), (std::vector<std::string>{StatusPage("STATUS 1/2", {""}),
                                                           StatusPage("STATUS 2/2", {""})}));
  game.DeleteFontAssets();
}

// A knife in flight, watched step by step until it is gone.
struct Throw {
  std::vector<NVec3> at;    // where it flew, a step each
  std::vector<bool> shown;  // whether it was to be drawn, a step each
  int goneAfter = -1;       // steps from its spawn until it was marked gone
};

class CampaignThrows : public CampaignCapabilities {
 protected:
  // The player at (x, y), standing on the floor below or, onTheLadder,
  // holding the ladder there, facing the way given, with the knife equipped
  // and ammunition to throw it; the alternate weapon pressed, then the
  // knife it throws watched.
  Throw ThrowFrom(float x, float y, EFacing facing, int steps, bool onTheLadder = false) {
    Player* player = Place(x, y);
    if (!player) return Throw();
    if (onTheLadder) {
      NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
      spatial->Game_Curr.Position = NVec3(x, y, 0.0f);
      spatial->Init();
      EXPECT_TRUE(player->GetComponent<ClimbComponent>()->TryMount(false)) << "no ladder at " << x << ", " << y;
    }
    player->GetComponent<NFacingComponent>()->Facing = facing;
    player->GetComponent<EquipmentComponent>()->Equip(H("Secondary"), NString("Knife"));
    player->GetComponent<NDataComponent>()->SetValue(H("Ammo"), GenericData::MakeInt(5));
    const std::vector<NHandle> earlier = Knives();
    held = "AltWeapon";
    const Throw t = Follow(earlier, steps);
    // The throw played out, so that the next one starts afresh.
    AttachmentInformantComponent* informant = player->GetComponent<AttachmentInformantComponent>();
    for (int i = 0; i < 60 && informant->IsThrowing(); ++i) Steps(1);
    return t;
  }

  // The player hopping straight up from the floor below (x, y), facing the
  // way given, with the knife equipped and ammunition to throw it; the
  // alternate weapon pressed once the given steps of the hop have passed
  // (never when none are given), then the knife it throws watched. Without a
  // throw, landedAfter gets the steps from the press of Jump until the
  // player stands again.
  Throw ThrowInHop(float x, float y, EFacing facing, int pressAfter, int* landedAfter = nullptr) {
    Player* player = Place(x, y);
    if (!player) return Throw();
    player->GetComponent<NFacingComponent>()->Facing = facing;
    player->GetComponent<EquipmentComponent>()->Equip(H("Secondary"), NString("Knife"));
    player->GetComponent<NDataComponent>()->SetValue(H("Ammo"), GenericData::MakeInt(5));
    NPhysicsComponent* physics = player->GetComponent<NPhysicsComponent>();
    // Settled on the floor first, so that every hop from here is the same.
    Steps(10);
    const std::vector<NHandle> earlier = Knives();
    HoldFor("Jump", 1);
    Throw t;
    for (int step = 1; step < 120; ++step) {
      if (step == pressAfter) {
        held = "AltWeapon";
        t = Follow(earlier, 120);
        break;
      }
      Steps(1);
      if (physics->bGrounded) {
        if (landedAfter) *landedAfter = step + 1;
        break;
      }
    }
    AttachmentInformantComponent* informant = player->GetComponent<AttachmentInformantComponent>();
    for (int i = 0; i < 60 && (informant->IsThrowing() || !physics->bGrounded); ++i) Steps(1);
    return t;
  }

  // A knife set flying from (x, y) at velocity v (units a second), then
  // watched.
  Throw Launch(float x, float y, NVec3 v, int steps) {
    const std::vector<NHandle> earlier = Knives();
    const NHashedString file(kKnife);
    NEntity* knife = NEntityFactory::BuildEntity<NEntity>(file, NHandle(), 0);
    if (!knife) return Throw();
    game.AddDynamicEntity(knife);
    if (v.x < 0.0f) knife->GetComponent<NFacingComponent>()->Facing = EFacing_Left;
    NSpatialComponent* spatial = knife->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = NVec3(x, y, 0.0f);
    spatial->Game_Curr.Velocity = v;
    spatial->Init();
    return Follow(earlier, steps);
  }

 private:
  static constexpr const char* kKnife = "Entities/Vorlik/Knife.ndd";

  // The knives listed now: those of earlier throws stay listed until the
  // frame loop's clean-up.
  std::vector<NHandle> Knives() {
    std::vector<NHandle> knives;
    for (NHandle handle : game.dynamicEntities) {
      NEntity* e = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
      if (e && std::string(e->DefinitionName.getString()) == kKnife) knives.push_back(handle);
    }
    return knives;
  }

  // Steps on, a step at a time, watching the first knife not among earlier
  // until it is gone or steps have passed.
  Throw Follow(const std::vector<NHandle>& earlier, int steps) {
    Throw t;
    NEntity* knife = nullptr;
    for (int i = 0; i < steps; ++i) {
      Steps(1);
      held = nullptr;
      if (!knife)
        for (NHandle handle : Knives())
          if (std::find(earlier.begin(), earlier.end(), handle) == earlier.end())
            knife = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
      if (!knife) continue;
      t.at.push_back(PositionOf(knife));
      t.shown.push_back(knife->GetComponent<NRenderableComponent>()->GetVisibility());
      if (knife->GetComponent<NDeleteComponent>()->deleted) {
        t.goneAfter = int(t.at.size());
        EXPECT_FALSE(t.shown.back()) << "gone but still shown";
        break;
      }
    }
    return t;
  }
};

TEST_F(CampaignThrows, AKnifeThrownAtTheCavesBlocksIsGoneThereAndHurtsTheSkulkerItPasses) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  NEntity* skulker = Find(0x11b);
  ASSERT_NE(skulker, nullptr) << "the Skulker between the sign and the blocks";
  NHealthComponent* health = skulker->GetComponent<NHealthComponent>();
  const int32_t before = health->Health;
  // From the sign, eastward: the Skulker paces between x 85 and 107, the
  // blocks stand from x 136.
  const Throw t = ThrowFrom(64.0f, 160.0f, EFacing_Right, 60);
  ASSERT_FALSE(t.at.empty()) << "nothing was thrown";
  EXPECT_GT(t.at.back().x, t.at.front().x) << "it did not fly east";
  // 150 px/s from the sign to the blocks' face is about half a second;
  // gone within three quarters of one, not left lying there.
  EXPECT_GE(t.goneAfter, 0) << "still there after a second, at x " << t.at.back().x;
  EXPECT_LE(t.goneAfter, 45);
  // Stopped at the blocks' face: its box (half width 5) never inside them.
  EXPECT_NEAR(t.at.back().x, 136.0f - 5.0f, 1.0f);
  EXPECT_EQ(health->Health, before - 1) << "the Skulker it passed was not hurt";
  s.Draw();
  s.Screenshot("campaign_knife_gone_at_the_blocks");
}

// Thrown from where the player stands or climbs, a knife flies on past what
// is not drawn solid: over the spikes, through the hint wall that keeps the
// Skulker off the caves' arrival, and over the low sill and under the lintel
// of the room's west opening, which its thin blade clears. (The caves' first
// room: floor top at y 176, so a standing player's hand is at y 165.)
TEST_F(CampaignThrows, AKnifeFliesOnPastWhatIsNotDrawnSolid) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  struct Case {
    const char* what;
    float x, y;
    EFacing facing;
    bool onTheLadder;
    float past;  // an x it must reach
  };
  const Case kCases[] = {
      // The spikes fill the cells x 216 to 240, y 168 to 176: the blade's
      // lowest row passes a pixel above them.
      {"east over the spikes from the floor past the blocks", 184, 160, EFacing_Right, false, 240 + 8},
      // The hint walls fill x 72 to 80 and 112 to 120 across the blade's
      // path; hints steer only bodies that walk by an AI, so they stop no
      // knife. The blocks beyond end the throw at 131.
      {"east through the hint walls from the arrival", 48, 160, EFacing_Right, false, 120 + 5},
      // The opening is y 144 to 168 at x 0 to 8, over the sill and under the
      // lintel; the ladder's shaft is x 32 to 48.
      {"west over the sill from the ladder's foot", 40, 169, EFacing_Left, true, -8},
      {"west under the lintel from up the ladder", 40, 152, EFacing_Left, true, -8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Throw t = ThrowFrom(c.x, c.y, c.facing, 120, c.onTheLadder);
    ASSERT_FALSE(t.at.empty()) << "nothing was thrown";
    ASSERT_GE(t.goneAfter, 0) << "still there after two seconds, at x " << t.at.back().x;
    const float x = t.at.back().x;
    EXPECT_TRUE(c.facing == EFacing_Right ? x >= c.past : x <= c.past)
        << "gone at (" << x << ", " << t.at.back().y << ") after " << t.goneAfter << " steps";
  }
}

// A knife thrown in the last steps of a hop, as the hero comes down onto
// the floor just past the caves' blocks, flies level from the hand, on over
// the spikes and out of the view. It takes nothing of the fall he is about
// to end: with a share of it, it slanted into the floor at the spikes' west
// edge while he stood there as if he had thrown it from the floor.
TEST_F(CampaignThrows, AKnifeThrownAsTheHeroLandsFliesLevelOverTheSpikes) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  // The floor's top is at y 176: a standing hero's hand is at y 165.
  constexpr float kStandingHand = 176.0f - 7.0f - 4.0f;
  int landedAfter = -1;
  ThrowInHop(174.0f, 160.0f, EFacing_Right, -1, &landedAfter);
  ASSERT_GT(landedAfter, 6) << "the hop never came down";
  // Pressed in each of the last steps before the hop lands; a knife that
  // left the hand only once the hero stood is no case of this.
  int inTheAir = 0;
  for (int before = 1; before <= 5; ++before) {
    const int pressAfter = landedAfter - before;
    SCOPED_TRACE("pressed after " + std::to_string(pressAfter) + " of the hop's " +
                 std::to_string(landedAfter) + " steps");
    const Throw t = ThrowInHop(174.0f, 160.0f, EFacing_Right, pressAfter);
    ASSERT_FALSE(t.at.empty()) << "nothing was thrown";
    if (!(t.at.front().y < kStandingHand - 0.1f)) continue;
    ++inTheAir;
    ASSERT_GE(t.goneAfter, 0) << "still there after two seconds, at x " << t.at.back().x;
    EXPECT_FLOAT_EQ(t.at.back().y, t.at.front().y) << "it did not fly level";
    // The spikes end at x 240.
    EXPECT_GE(t.at.back().x, 240.0f + 8.0f)
        << "gone at (" << t.at.back().x << ", " << t.at.back().y << ") after " << t.goneAfter << " steps";
  }
  EXPECT_GE(inTheAir, 3) << "too few throws left the hand in the air";
}

// A knife coming down through the one-way tops of the ledge and of the
// ladder's shaft (where it meets the ledge and the lintel, drawn by
// nothing) falls on through them, and through spikes to the floor under
// them. (The caves' first room: ledge and shaft tops at y 128, the ledge at
// x 48 to 96, the shaft at x 32 to 48, the blocks at x 136 to 168 and y 160
// to 176, the spikes at x 216 to 240, the floor at y 176.)
TEST_F(CampaignThrows, AKnifeComingDownFallsThroughOneWayTopsAndSpikes) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  struct Case {
    const char* what;
    float x, y;  // where it is let go, its box (10 x 4) clear of everything
    float past;  // an x it must reach
    float endY;  // where it is gone, its box touching what ends it
  };
  // Each leaves at 150 a second across and 60 down.
  const Case kCases[] = {
      // Through the ledge at x 75, on onto the blocks' top at x 155.
      {"through the ledge", 60, 120, 136, 160 - 2},
      // Through the shaft's top at x 41, on under the ledge into the blocks'
      // face, which its box meets at x 131, y 162.
      {"through the shaft's top", 26, 120, 131 - 1, 162},
      // Past the blocks, through the spikes' left side (x 216) to the floor
      // at x 218.
      {"through the spikes' side", 178, 158, 216, 176 - 2},
      // Into the spikes' top at x 239, down to the floor past them at 254.
      {"through the spikes", 194, 150, 240 + 5, 176 - 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Throw t = Launch(c.x, c.y, NVec3(150.0f, 60.0f, 0.0f), 120);
    ASSERT_FALSE(t.at.empty()) << "no knife";
    ASSERT_GE(t.goneAfter, 0) << "still there after two seconds, at x " << t.at.back().x;
    EXPECT_GE(t.at.back().x, c.past) << "gone at (" << t.at.back().x << ", " << t.at.back().y << ")";
    EXPECT_NEAR(t.at.back().y, c.endY, 1.0f);
  }
}

// Thrown point-blank at the brick blocks, the knife's point lies inside
// them: the throw ends there, and the knife is never drawn, not even for a
// frame at the blocks' face behind the player's hand.
TEST_F(CampaignThrows, AKnifeThrownFromInsideTheBlocksEndsAtOnceUnseen) {
  DrawTheRoom();
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  // The player's box (half width 5) touches the blocks' face at x 136; the
  // hand, 6 ahead, is inside them.
  const Throw t = ThrowFrom(131.0f, 160.0f, EFacing_Right, 30);
  ASSERT_FALSE(t.at.empty()) << "nothing was thrown";
  EXPECT_EQ(t.goneAfter, 1) << "it lived " << t.goneAfter << " steps";
  for (size_t i = 0; i < t.shown.size(); ++i) EXPECT_FALSE(t.shown[i]) << "drawn at step " << i;
  // It ended against the blocks, its box touching their face.
  EXPECT_NEAR(t.at.back().x, 136.0f - 5.0f, 1.0f);
}

TEST_F(CampaignThrows, AKnifeThrownAcrossOpenFloorGoesOnceItHasLeftTheView) {
  DrawTheRoom();
  // The grotto's hall opens west at the floor: thrown west from beside the
  // hermit, it passes through the flag's pole (x 40) and the hint wall
  // under it, which it touches and cannot be stopped by, and on out of the
  // view.
  ASSERT_NE(Enter("Grotto", POINT(0, 1), nullptr), nullptr);
  const NVec3 camera = game.DefaultGameCamera->position;
  const Throw t = ThrowFrom(56.0f, 160.0f, EFacing_Left, 60);
  ASSERT_FALSE(t.at.empty()) << "nothing was thrown";
  ASSERT_GE(t.goneAfter, 0) << "still there after a second, at x " << t.at.back().x;
  // Gone the step its box and its 16-pixel sprite are both wholly left of
  // the view, not before.
  const float left = camera.x - 128.0f;
  EXPECT_LT(t.at.back().x + 8.0f, left);
  if (t.at.size() >= 2) {
    EXPECT_GE(t.at[t.at.size() - 2].x + 8.0f, left) << "gone while still in view";
  }
}

}  // namespace
