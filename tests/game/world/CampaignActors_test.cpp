// The campaign's actors, items and props from the data build, set to work
// one behaviour at a time: the turret's shots leave with the room, the chest
// spills its loot once, hidden things show only when found, and the pickups
// give the player what they promise.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/entity/NCheckpointComponent.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NFrobComponent.h"
#include "engine/input/NControlConfig.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NPopupComponent.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/BoundingComponent.h"
#include "game/actors/BulletComponent.h"
#include "game/items/AutoCollectComponent.h"
#include "game/items/EquipmentComponent.h"
#include "game/items/PopComponent.h"
#include "game/items/SecretComponent.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/world/VorlikTileType.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NAnimComponent.h"
#include "tests/game/world/CampaignContentSupport.h"

namespace {

using content_test::ContentTest;
using content_test::H;
using content_test::Str;

class CampaignActors : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    // One room's camera bounds: top, bottom, left, right.
    const float kRoom[4] = {0, 208, 0, 256};
    for (int i = 0; i < 4; ++i) game.World.CameraBounds[i] = kRoom[i];
  }

  NEntity* Made(const char* file) {
    NEntity* entity = Build(file);
    EXPECT_NE(entity, nullptr) << file;
    return entity;
  }
  static NSpatialComponent* SpatialOf(NEntity* e) { return e->GetComponent<NSpatialComponent>(); }
  static bool Visible(NEntity* e) { return e->GetComponent<NRenderableComponent>()->visibility; }
  static bool Deleted(NEntity* e) { return e->GetComponent<NDeleteComponent>()->deleted; }
  static int IntOf(NEntity* e, const char* name) {
    GenericData value;
    if (!e->GetComponent<NDataComponent>()->GetValue(H(name), value)) return -1;
    return value.GetInt();
  }
  static bool BoolOf(NEntity* e, const char* name) {
    GenericData value;
    return e->GetComponent<NDataComponent>()->GetValue(H(name), value) && value.GetInt() != 0;
  }
  std::vector<NEntity*> Dropped(size_t from) {
    std::vector<NEntity*> out;
    for (size_t i = from; i < game.dynamicEntities.size(); ++i)
      out.push_back(Cast<NEntity>(static_cast<NRTTIBase*>(game.dynamicEntities[i])));
    return out;
  }
};

TEST_F(CampaignActors, TheTurretFiresLeftAndItsShotsAreGoneOnceWhollyOutOfTheRoom) {
  NEntity* turret = Made("Entities/Vorlik/Turret.ndd");
  ASSERT_NE(turret, nullptr);
  BulletComponent* gun = turret->GetComponent<BulletComponent>();
  ASSERT_NE(gun, nullptr);
  // Nothing before its first second; then one shot from the muzzle, leftward.
  gun->Tick_CalcUpdate(0.5f, 2);
  EXPECT_EQ(game.dynamicEntities.size(), 0u);
  gun->Tick_CalcUpdate(0.5f, 2);
  ASSERT_EQ(game.dynamicEntities.size(), 1u);
  NEntity* shot = Dropped(0)[0];
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(SpatialOf(shot)->Game_Curr.Position.x, SpatialOf(turret)->Game_Curr.Position.x);
  EXPECT_NEAR(SpatialOf(shot)->Game_Curr.Velocity.x, -56.0f, 1e-3f);
  EXPECT_NEAR(SpatialOf(shot)->Game_Curr.Velocity.y, 0.0f, 1e-3f);
  ASSERT_NE(shot->GetComponent<BoundingComponent>(), nullptr);

  // The shot's box is 4 x 4 and its sprite 16 x 16: it stays while either
  // still overlaps the room.
  struct Case {
    const char* where;
    float x, y;
    bool gone;
  };
  const Case kCases[] = {
      {"in the room", 100, 100, false},
      {"box out on the left, sprite still in", -4, 100, false},
      {"wholly left", -10, 100, true},
      {"wholly right", 266, 100, true},
      {"wholly above", 100, -10, true},
      {"wholly below", 100, 218, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.where);
    NEntity* fired = gun->SpawnBullet(gun->Streams[0]);
    ASSERT_NE(fired, nullptr);
    SpatialOf(fired)->Game_Curr.Position = NVec3(c.x, c.y, 0);
    SpatialOf(fired)->Init();
    fired->GetComponent<BoundingComponent>()->Tick_CalcUpdate(0.0f, 2);
    EXPECT_EQ(Deleted(fired), c.gone);
  }
}

TEST_F(CampaignActors, TheChestSpillsCoinsOrAHeartOnceWhenOpened) {
  NEntity* chest = Made("Entities/Vorlik/Chest.ndd");
  ASSERT_NE(chest, nullptr);
  NFrobComponent* lid = chest->GetComponent<NFrobComponent>();
  ASSERT_NE(lid, nullptr);
  NAnimComponent* anim = chest->GetComponent<NAnimComponent>();
  EXPECT_FALSE(anim->IsPlayingSequence(H("Open"), false));

  lid->FrobbedBy(NHandle());
  const std::vector<NEntity*> drops = Dropped(0);
  // One roll of the first table always drops; the second may add a coin.
  ASSERT_GE(drops.size(), 1u);
  ASSERT_LE(drops.size(), 2u);
  const std::set<std::string> kLoot = {"Entities/Vorlik/CoinDrop.ndd", "Entities/Vorlik/HeartDrop.ndd"};
  for (NEntity* drop : drops) {
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(kLoot.count(Str(drop->DefinitionName))) << Str(drop->DefinitionName);
    // Launched upward out of the chest, and hopping off on its first step.
    EXPECT_LT(SpatialOf(drop)->Game_Curr.Velocity.y, 0.0f);
    EXPECT_NE(drop->GetComponent<AutoCollectComponent>(), nullptr);
  }
  EXPECT_TRUE(BoolOf(chest, "Opened"));
  EXPECT_TRUE(anim->IsPlayingSequence(H("Open"), false));

  lid->FrobbedBy(NHandle());
  EXPECT_EQ(game.dynamicEntities.size(), drops.size()) << "an open chest is empty";
}

// What the player's interaction probe finds, standing at x facing the way
// it is told (a prompt shows over whatever it finds). The player is set up
// as the map's load sets it up.
class ProbeFinds {
 public:
  explicit ProbeFinds(NEntity* player) : player_(player) {
    if (Player* hero = Cast<Player>(player)) hero->PostDefinition();
  }
  NEntity* At(float x, float y, EFacing facing) {
    NSpatialComponent* spatial = player_->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = NVec3(x, y, spatial->Game_Curr.Position.z);
    spatial->Init();
    player_->GetComponent<NFacingComponent>()->Facing = facing;
    NFrobComponent* probe = player_->GetComponent<NFrobComponent>();
    probe->Update();
    return Cast<NEntity>(static_cast<NRTTIBase*>(probe->FrobTarget));
  }

 private:
  NEntity* player_;
};

void PlaceAt(NEntity* entity, float x, float y) {
  NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
  spatial->Game_Curr.Position = NVec3(x, y, spatial->Game_Curr.Position.z);
  spatial->Init();
}

// An open chest has nothing more to offer: the probe passes it by, so no
// prompt stays over it, and a saved open chest comes back so.
TEST_F(CampaignActors, AnOpenedChestIsNoLongerOfferedToThePlayer) {
  NEntity* player = Made("VK_Arlo.ndd");
  const NHashedString definition("Entities/Vorlik/Chest.ndd");
  const NHashedString chestClass =
      NEntityFactory::FindClassInDefinition(definition, NEntity::StaticGetClassName());
  constexpr unsigned kGuid = 0x4242;
  NEntity* chest = NEntityFactory::BuildEntity(definition, chestClass, NHandle(), kGuid);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(chest, nullptr);
  PlaceAt(chest, 100, 168);
  ProbeFinds probe(player);
  ASSERT_EQ(probe.At(88, 168, EFacing_Right), chest);
  EXPECT_TRUE(player->GetComponent<NFrobComponent>()->Frob());
  EXPECT_TRUE(BoolOf(chest, "Opened"));
  EXPECT_EQ(probe.At(88, 168, EFacing_Right), nullptr);

  NEntityFactory::SaveEntity(chest);
  NEntityFactory::DestroyEntity(chest);
  chest = NEntityFactory::BuildEntity(definition, chestClass, NHandle(), kGuid);
  ASSERT_NE(chest, nullptr);
  PlaceAt(chest, 100, 168);
  EXPECT_TRUE(BoolOf(chest, "Opened"));
  EXPECT_TRUE(chest->GetComponent<NAnimComponent>()->IsPlayingSequence(H("Open"), false));
  EXPECT_EQ(probe.At(88, 168, EFacing_Right), nullptr);
}

// The loft's chest stands walled in behind soft blocks, in reach of the
// probe from beside the last of them: the wall keeps it out of reach until
// it is broken.
TEST_F(CampaignActors, NothingBehindAWallIsOfferedToThePlayer) {
  location->NextLoc.Campaign = H(game.CampaignFile.text);
  location->NextLoc.Map = H("Grotto");
  location->NextLoc.Room = POINT(1, 0);
  ASSERT_TRUE(location->CommitPending(NString("Loft"), LoadFlags(256)));
  NEntity* player = Made("VK_Arlo.ndd");
  // The chest the room builds (instance 0x115), in the chamber two cells
  // wide; the soft blocks stand in columns 3 and 4, the player just east of
  // them.
  NEntity* chest = NEntityFactory::FindEntityByGUID(0x115);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(chest, nullptr);
  ASSERT_EQ(chest->GetComponent<NSpatialComponent>()->GetPosition().x, 16.0f);
  ASSERT_EQ(ActorWorldInterface::CellTypeInCurrentRoom(3, 21), VTT_Soft);
  ASSERT_EQ(ActorWorldInterface::CellTypeInCurrentRoom(4, 21), VTT_Soft);
  ProbeFinds probe(player);
  // Column 4's blocks broken, column 3's the last: the probe reaches the
  // chest through it.
  const auto breakColumn = [this](int column) {
    for (int row = 18; row <= 21; ++row)
      game.World.Rooms[1][0].Tiles[1][column][row] = VorlikTile{-1, -1, TK_Static, 0, 0};
  };
  breakColumn(4);
  ASSERT_EQ(ActorWorldInterface::CellTypeInCurrentRoom(4, 21), VTT_None);
  EXPECT_EQ(probe.At(37, 168, EFacing_Left), nullptr) << "the last soft block stands in the way";
  // Broken too: the chest is there for the taking.
  breakColumn(3);
  EXPECT_EQ(probe.At(37, 168, EFacing_Left), chest);
}

TEST_F(CampaignActors, HiddenThingsShowOnlyOnceFound) {
  struct Case {
    const char* file;
    const char* flag;  // set when found; empty when the definition keeps none
  };
  const Case kCases[] = {{"Entities/Vorlik/HiddenGem.ndd", "Found"}, {"Entities/Vorlik/SecretBlock.ndd", ""}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    NEntity* thing = Made(c.file);
    ASSERT_NE(thing, nullptr);
    EXPECT_FALSE(Visible(thing));
    NEntity* walker = Made("Entities/Vorlik/Skulker.ndd");
    // Someone walks in: still hidden. Out again: found and shown.
    SecretComponent::OnTouch(thing, walker->GetHandle());
    EXPECT_FALSE(Visible(thing));
    if (*c.flag) {
      EXPECT_FALSE(BoolOf(thing, c.flag));
    }
    SecretComponent::OnUntouch(thing, walker->GetHandle());
    EXPECT_TRUE(Visible(thing));
    if (*c.flag) {
      EXPECT_TRUE(BoolOf(thing, c.flag));
    }
  }

  NEntity* block = Made("Entities/Vorlik/PopBlock.ndd");
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(Visible(block));
  block->GetComponent<PopComponent>()->Pop();
  EXPECT_TRUE(Visible(block));
  EXPECT_TRUE(block->GetComponent<PopComponent>()->IsVisible());
}

TEST_F(CampaignActors, PickupsGiveThePlayerWhatTheyPromiseAndOnlyThePlayer) {
  game.SelectCampaign(game.CampaignFile);
  NEntity* player = Made("VK_Arlo.ndd");
  ASSERT_NE(player, nullptr);
  EquipmentComponent* equipment = player->GetComponent<EquipmentComponent>();
  ASSERT_NE(equipment, nullptr);
  NHealthComponent* health = player->GetComponent<NHealthComponent>();
  ASSERT_NE(health, nullptr);
  health->Health = 1;

  struct Case {
    const char* file;
    const char* location;  // equipped here, when not empty
    const char* item;
    const char* counter;  // this variable rises by `more`, when not empty
    int more;
  };
  const Case kCases[] = {
      {"Entities/Vorlik/SwordPickup.ndd", "Primary", "Sword", "", 0},
      {"Entities/Vorlik/KnifePickup.ndd", "Secondary", "Knife", "Ammo", 5},
      {"Entities/Vorlik/BombPickup.ndd", "", "", "Bombs", 3},
      {"Entities/Vorlik/Coin.ndd", "", "", "Coins", 1},
      {"Entities/Vorlik/Charm.ndd", "Trinket", "Charm", "", 0},
      {"Entities/Vorlik/HeartPickup.ndd", "", "", "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    NEntity* pickup = Made(c.file);
    ASSERT_NE(pickup, nullptr);
    const int before = *c.counter ? IntOf(player, c.counter) : 0;
    const int32_t healthBefore = health->Health, maxBefore = health->MaxHealth;

    // An enemy running into it takes nothing.
    NEntity* enemy = Made("Entities/Vorlik/Skulker.ndd");
    NLogicCore::Action(NString("trycollect"), pickup->GetHandle(), enemy->GetHandle());
    EXPECT_FALSE(Deleted(pickup));

    NLogicCore::Action(NString("trycollect"), pickup->GetHandle(), player->GetHandle());
    EXPECT_TRUE(Deleted(pickup));
    if (*c.location) {
      const EquipmentLocation& place = equipment->GetEquipmentList(H(c.location));
      ASSERT_EQ(place.items.size(), 1u);
      EXPECT_STREQ(place.items[0].text, c.item);
    }
    if (*c.counter) {
      EXPECT_EQ(IntOf(player, c.counter), before + c.more);
    }
    if (std::string(c.item) == "Charm") {
      // The charm raises the most health by two and fills it.
      EXPECT_EQ(health->MaxHealth, maxBefore + 2);
      EXPECT_EQ(health->Health, health->MaxHealth);
    }
    if (std::string(c.file).find("Heart") != std::string::npos) {
      EXPECT_EQ(health->Health, std::min(healthBefore + 2, health->MaxHealth));
    }
  }
}

// Picked up by the player, each item the game's strings describe tells how to
// use it in a popup, naming the key the game binds; play goes on meanwhile.
// Picked up by anyone else, or an item without a text, says nothing.
TEST_F(CampaignActors, PickingUpTheSwordTellsThePlayerHowToStrikeWithIt) {
  game.SelectCampaign(game.CampaignFile);
  const auto text = [](const NString& s) { return std::string(s.text ? s.text : "", size_t(s.length)); };
  // The game's controls and their default bindings, gone with the test.
  struct DropControls {
    ~DropControls() { NControlConfig::DestroyInstance(); }
  } dropControls;
  NControlConfig* controls = NControlConfig::GetInstance();
  game.CreateControls();
  game.SetUpDefaultControlBindings();
  bool isPad = false;
  const NString key = controls->GetStringForControl(isPad, H("Gameplay"), H("Interact"));
  ASSERT_GT(key.length, 0);
  const std::string sword =
      text(NLocMgr::GetInstance()->GetString(H("VorlikGame"), H("Equipped"), H("Sword"))
              .Replace(NString("{Gameplay:Interact}"), key));
  ASSERT_NE(sword.find(text(key)), std::string::npos) << sword;

  struct Case {
    const char* file;
    bool byThePlayer;
    std::vector<std::string> told;
  };
  const Case kCases[] = {
      {"Entities/Vorlik/SwordPickup.ndd", true, {sword}},
      {"Entities/Vorlik/SwordPickup.ndd", false, {}},
      {"Entities/Vorlik/KnifePickup.ndd", true, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + (c.byThePlayer ? " by the player" : " by another"));
    NEntity* player = Made("VK_Arlo.ndd");
    NEntity* other = Made("VK_Arlo.ndd");
    NEntity* pickup = Made(c.file);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(pickup, nullptr);
    game.PlayerEntity = player;
    NLogicCore::Action(NString("trycollect"), pickup->GetHandle(), (c.byThePlayer ? player : other)->GetHandle());
    EXPECT_TRUE(Deleted(pickup));
    std::vector<std::string> told;
    for (NEntity* e : {player, other})
      for (const PopupMessage& message : e->GetComponent<NPopupComponent>()->queue) told.push_back(text(message.text));
    EXPECT_EQ(told, c.told);
    // Nothing stops play to say it.
    EXPECT_EQ(static_cast<NRTTIBase*>(player->GetComponent<NDialogConsumerComponent>()->Provider), nullptr);
    game.PlayerEntity = nullptr;
  }
}

TEST_F(CampaignActors, ACheckpointSavesUnderItsHintOnlyWhenThePlayerFirstTouchesIt) {
  NEntity* player = Made("VK_Arlo.ndd");
  ASSERT_NE(player, nullptr);
  NSerialResource* saves = NSerialResource::GetInstance();
  const unsigned int kHero = 0x80000001u;
  struct Case {
    const char* hint;
    const char* set;
  };
  // Without a hint of its own a flag saves the set a death returns to.
  const Case kCases[] = {{"", "checkpoint_death"}, {"GameOver", "checkpoint_gameover"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.set);
    NEntity* flag = Made("Entities/Vorlik/Checkpoint.ndd");
    ASSERT_NE(flag, nullptr);
    flag->GetComponent<NCheckpointComponent>()->hint = NString(c.hint);
    NEntity* enemy = Made("Entities/Vorlik/Skulker.ndd");
    NLogicCore::Action(NString("trycollect"), flag->GetHandle(), enemy->GetHandle());
    EXPECT_FALSE(saves->HasSerialData(kHero, H(c.set)));
    EXPECT_FALSE(BoolOf(flag, "Reached"));

    NLogicCore::Action(NString("trycollect"), flag->GetHandle(), player->GetHandle());
    EXPECT_TRUE(saves->HasSerialData(kHero, H(c.set)));
    EXPECT_TRUE(BoolOf(flag, "Reached"));
    EXPECT_TRUE(flag->GetComponent<NAnimComponent>()->IsPlayingSequence(H("Lit"), false));

    // Touched again, it saves nothing more.
    saves->ClearLiveDataSet(H(c.set));
    NLogicCore::Action(NString("trycollect"), flag->GetHandle(), player->GetHandle());
    EXPECT_FALSE(saves->HasSerialData(kHero, H(c.set)));
  }
}

TEST_F(CampaignActors, TheHermitTalksToWhoeverInteractsWithHim) {
  NEntity* player = Made("VK_Arlo.ndd");
  NEntity* hermit = Made("Entities/Vorlik/Hermit.ndd");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(hermit, nullptr);
  NDialogConsumerComponent* listener = player->GetComponent<NDialogConsumerComponent>();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->Text.length, 0);

  // One conversation as the player reads it: each page, with the answers
  // offered on it, read whole and passed on; answer picks the answer.
  const auto talk = [&](int answer) {
    std::vector<std::string> pages;
    hermit->GetComponent<NFrobComponent>()->FrobbedBy(player->GetHandle());
    for (int page = 0; static_cast<NRTTIBase*>(listener->Provider) && page < 20; ++page) {
      std::string shown(listener->Text.text ? listener->Text.text : "", size_t(listener->Text.length));
      for (const DialogOption& option : listener->GetOptions())
        shown += std::string(" / ") + (option.Text.text ? option.Text.text : "");
      pages.push_back(shown);
      if (listener->GetOptions().size() > 0) listener->Selected = answer;
      if (!listener->IsTypingComplete()) listener->AdvanceDialog();
      listener->AdvanceDialog();
    }
    return pages;
  };
  const std::string greeting = "Hm? A visitor, down here?", deep = "Few come this deep. Fewer go back up.",
                    question = "Well? Ask, if you have a question. / Who are you? / Any advice?",
                    farewell = "Go carefully, little lamp.";
  struct Case {
    const char* name;
    int answer;
    std::vector<std::string> pages;
  };
  const Case kCases[] = {
      {"who he is", 0,
       {greeting, deep, question, "Only a keeper of old lamps. The caves took the rest of my name.", farewell}},
      {"advice, the first time", 1,
       {greeting, deep, question, "Mind the ledges. The skulls will not follow you off them.",
        "And a chest is no use shut. Open every one you find.", farewell}},
      {"advice, once told", 1,
       {greeting, deep, question, "I told you already: strike what crawls, jump what flies.", farewell}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(talk(c.answer), c.pages);
    EXPECT_EQ(static_cast<NRTTIBase*>(listener->Provider), nullptr) << "the conversation did not end";
  }
  EXPECT_EQ(IntOf(hermit, "Told"), 2);
}

TEST_F(CampaignActors, TheSkulkerTurnsAtWallsAndHintLines) {
  NEntity* skulker = Made("Entities/Vorlik/Skulker.ndd");
  ASSERT_NE(skulker, nullptr);
  NFacingComponent* facing = skulker->GetComponent<NFacingComponent>();
  ASSERT_NE(facing, nullptr);
  NAIComponent* ai = skulker->GetComponent<NAIComponent>();
  ASSERT_NE(ai, nullptr);
  // Its patrol walks the way it faces.
  ai->Tick_CalcUpdate(1.0f / 60.0f, 2);
  ai->Tick_CalcUpdate(1.0f / 60.0f, 2);
  EXPECT_LT(ai->GetMoveAttempt().x, 0.0f);
  const EFacing start = facing->Facing;
  NAIComponent::OnHitWall(skulker, NCollisionResult());
  EXPECT_NE(facing->Facing, start);
  EXPECT_GT(ai->GetMoveAttempt().x, 0.0f);
  NAIComponent::OnHitWall(skulker, NCollisionResult());
  EXPECT_EQ(facing->Facing, start);
}

TEST_F(CampaignActors, TheHerosAttackSwingsItsSwordAndItsThrowsSpendTheirSupply) {
  game.SelectCampaign(game.CampaignFile);
  NEntity* player = Made("VK_Arlo.ndd");
  ASSERT_NE(player, nullptr);
  player->GetComponent<EquipmentComponent>()->Equip(H("Primary"), NString("Sword"));
  AttachmentInformantComponent* informant = player->GetComponent<AttachmentInformantComponent>();
  NAnimComponent* anim = player->GetComponent<NAnimComponent>();
  ASSERT_NE(informant, nullptr);
  ASSERT_NE(anim, nullptr);

  struct Case {
    const char* sequence;
    const char* next;  // what the informant is primed with
    const char* cost;  // the variable a spawn uses up; empty for none
    const char* spawned;
    bool riding;        // held in the hand rather than let go
    const char* shows;  // the spawned entity's sequence
  };
  const Case kCases[] = {
      {"AttackHigh", "Sword", "", "Entities/Vorlik/Sword.ndd", true, "Idle"},
      {"DownThrust", "Sword", "", "Entities/Vorlik/Sword.ndd", true, "Down"},
      {"StabUp", "Sword", "", "Entities/Vorlik/Sword.ndd", true, "Up"},
      {"Throw", "Bomb", "Bombs", "Entities/Vorlik/Bomb.ndd", false, "Idle"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sequence);
    const int bombs = IntOf(player, "Bombs");
    std::set<NEntity*> before;
    for (auto& entry : NEntityFactory::AllEntities) before.insert(entry.key);
    informant->SetNextEntity(NString(c.next), player->GetHandle(), ThrowType_Normal);
    informant->CostResource = *c.cost ? H(c.cost) : NHashedString();
    anim->StopAll(true);
    anim->Play(H(c.sequence), false, -1.0f);
    anim->DoAnimUpdate(0.01f);
    NEntity* made = nullptr;
    for (auto& entry : NEntityFactory::AllEntities)
      if (!before.count(entry.key) && Str(entry.key->DefinitionName) == c.spawned) made = entry.key;
    ASSERT_NE(made, nullptr);
    bool inList = false;
    for (NHandle handle : game.dynamicEntities) inList |= static_cast<NRTTIBase*>(handle) == made;
    EXPECT_EQ(inList, !c.riding);
    EXPECT_TRUE(made->GetComponent<NAnimComponent>()->IsPlayingSequence(H(c.shows), true));
    EXPECT_EQ(IntOf(player, "Bombs"), *c.cost ? bombs - 1 : bombs);
  }
}

}  // namespace
