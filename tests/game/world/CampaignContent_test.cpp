// The default campaign as the data build ships it, loaded without a window:
// every room of every map it lists is entered, and everything the rooms
// hold must build cleanly, with the sequences the game's code plays on its
// sheets; and the campaign's actors, items and weapons between them make
// every component class of the player, actor, picture and item folders that
// a definition can create.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/TitleComponent.h"
#include "tests/game/world/CampaignContentSupport.h"

namespace {

using content_test::ContentTest;
using content_test::H;
using content_test::Str;

// The campaign's own definitions; the rooms place them, and each also
// builds alone.
const char* const kCampaignDefinitions[] = {
    "Entities/Vorlik/Skulker.ndd",     "Entities/Vorlik/Crawler.ndd",     "Entities/Vorlik/Flitter.ndd",
    "Entities/Vorlik/WispNest.ndd",    "Entities/Vorlik/Wisp.ndd",        "Entities/Vorlik/Turret.ndd",
    "Entities/Vorlik/SwordPickup.ndd", "Entities/Vorlik/BombPickup.ndd",  "Entities/Vorlik/KnifePickup.ndd",
    "Entities/Vorlik/Sword.ndd",       "Entities/Vorlik/Knife.ndd",       "Entities/Vorlik/Bomb.ndd",
    "Entities/Vorlik/Blast.ndd",       "Entities/Vorlik/Charm.ndd",       "Entities/Vorlik/Chest.ndd",
    "Entities/Vorlik/Coin.ndd",        "Entities/Vorlik/HeartPickup.ndd", "Entities/Vorlik/HiddenGem.ndd",
    "Entities/Vorlik/PopBlock.ndd",    "Entities/Vorlik/SecretBlock.ndd", "Entities/Vorlik/Hermit.ndd",
    "Entities/Vorlik/Checkpoint.ndd",  "Entities/Vorlik/Lift.ndd",        "Bullet.ndd",
    "Entities/Vorlik/CoinDrop.ndd",    "Entities/Vorlik/HeartDrop.ndd",
    "VK_Arlo.ndd",                     "VK_Arlo Overworld.ndd",
};

// Every component class of those folders that the game creates for a
// definition tag. The weak component has no tag and is never created.
const char* const kGameComponentClasses[] = {
    "TitleComponent",       "TouchComponent",
    "LivesComponent",       "PlayTimeComponent",
    "OverworldComponent",   "Cam2DComponent",
    "ClimbComponent",       "CrouchComponent",
    "ElevatorComponent",    "BoundingComponent",
    "CombatComponent",      "DamageComponent",
    "AttachmentInformantComponent", "CrawlComponent",
    "FlyingComponent",      "SineWaveComponent",
    "BulletComponent",      "SwimComponent",
    "HUDComponent",         "EquipmentComponent",
    "LootComponent",        "AutoCollectComponent",
    "HiddenComponent",      "PopComponent",
    "SecretComponent",
};

class CampaignContent : public ContentTest {
 protected:
  // Enters every room of every map of the default campaign; entities are
  // checked as they stand after each room's compile and deferred spawns.
  void EnterEveryRoom() {
    const NString campaign = game.CampaignFile;
    game.SelectCampaign(campaign);
    ASSERT_GT(game.CampaignMaps.size(), 0u) << "the default campaign lists no maps";
    std::vector<std::string> maps;
    for (const NDefFileNode& map : game.CampaignMaps) maps.push_back(map.GetKeyValue(H("Name")).text);
    for (const std::string& map : maps) {
      SCOPED_TRACE("map " + map);
      std::vector<POINT> rooms;
      location->NextLoc.Campaign = H(campaign.text);
      location->NextLoc.Map = H(map.c_str());
      location->NextLoc.Room = POINT(0x7FFF, 0x7FFF);
      // The map loads with the first commit; its rooms are known from then on.
      location->CommitPending(NString("Content"), LoadFlags(256));
      for (auto& column : game.World.Rooms)
        for (auto& cell : column.value) rooms.push_back(POINT(column.key, cell.key));
      ASSERT_FALSE(rooms.empty());
      for (POINT room : rooms) {
        SCOPED_TRACE("room " + std::to_string(room.x) + "," + std::to_string(room.y));
        location->NextLoc.Campaign = H(campaign.text);
        location->NextLoc.Map = H(map.c_str());
        location->NextLoc.Room = room;
        location->CommitPending(NString("Content"), LoadFlags(256));
        game.CreatePendingEntities(false);
        ++roomsEntered;
        // The title card shows the map's texts; a missing string file or
        // section would show the resolver's bracketed error instead.
        for (const NString* text : {&game.World.NameHeader, &game.World.Name, &game.World.DescHeader, &game.World.Desc})
          EXPECT_EQ(std::string(text->text ? text->text : "").find("[Unable"), std::string::npos) << text->text;
        std::vector<NEntity*> present;
        for (auto& entry : NEntityFactory::AllEntities) present.push_back(entry.key);
        for (NEntity* entity : present) {
          const std::string file = Str(entity->DefinitionName);
          if (!file.empty()) CheckEntity(entity, file);
          // The enemy bar and the item lines show these names.
          if (TitleComponent* title = entity->GetComponent<TitleComponent>()) {
            const NString shown = title->GetTitle();
            EXPECT_EQ(std::string(shown.text ? shown.text : "").find("[Unable"), std::string::npos) << file << ": " << shown.text;
          }
        }
      }
    }
  }

  int roomsEntered = 0;
};

TEST_F(CampaignContent, EveryRoomOfEveryMapLoadsCleanlyWithWhatItsCodePlays) {
  EnterEveryRoom();
  EXPECT_GT(roomsEntered, 0);
  const std::vector<std::string> errors = content_test::ErrorLines(LogText());
  EXPECT_TRUE(errors.empty()) << errors.size() << " error lines, first: " << (errors.empty() ? "" : errors[0]);
}

TEST_F(CampaignContent, TheActorsItemsAndWeaponsCoverEveryGameComponentClass) {
  // The campaign's names for its items come with its selection.
  game.SelectCampaign(game.CampaignFile);
  for (const char* file : kCampaignDefinitions) {
    SCOPED_TRACE(file);
    NEntity* entity = Build(file);
    ASSERT_NE(entity, nullptr);
    CheckEntity(entity, file);
    if (entity != game.PlayerEntity) NEntityFactory::DestroyEntity(entity);
  }
  // The rooms alone must place every class: what the list made is forgotten.
  classes.clear();
  checked.clear();
  EnterEveryRoom();
  for (const char* name : kGameComponentClasses) EXPECT_TRUE(classes.count(name)) << name << " is never created";
  EXPECT_FALSE(classes.count("WeakComponent"));
  const std::vector<std::string> errors = content_test::ErrorLines(LogText());
  EXPECT_TRUE(errors.empty()) << errors.size() << " error lines, first: " << (errors.empty() ? "" : errors[0]);
}

}  // namespace
