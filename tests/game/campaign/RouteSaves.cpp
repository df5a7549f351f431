// Saving and continuing: what the player holds at a death checkpoint, a
// continue of slot 1 as the slot menu makes it, and the player it restores.
#include "tests/game/campaign/RouteGame.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NSerialResource.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/ui/NMenuMgr.h"
#include "game/items/EquipmentComponent.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/PlayerBase.h"
#include "game/world/WorldComponent.h"

namespace route {

// Reads the live game into a Held. Without a player or a world component it returns early with
// taken unset, so a caller has to test taken before it relies on anything else. A component or
// value that can't be read leaves its field at Held's default.
RouteGame::Held RouteGame::Snapshot() {
  Held held;
  PlayerBase* player = Hero();
  WorldComponent* location = GetWorldComponent();
  if (!player || !location) return held;
  held.taken = true;
  held.map = Text(location->CurrentLoc.Map);
  held.room = location->CurrentLoc.Room;
  held.at = Position();
  NHealthInterface::Status health;
  if (NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(player, health)) held.health = health.Health;
  if (NHealthInterface::Instance) NHealthInterface::Instance->GetMaxHealth(player, held.maxHealth);
  if (PlayTimeComponent* time = player->GetComponent<PlayTimeComponent>()) held.playTime = time->PlayTime;
  if (LivesComponent* lives = player->GetComponent<LivesComponent>()) {
    held.lives = lives->Lives;
    held.startingLives = lives->StartingLives;
  }
  if (NRenderableComponent* renderable = player->GetComponent<NRenderableComponent>())
    held.shown = renderable->GetVisibility();
  NDataComponent* data = player->GetComponent<NDataComponent>();
  // Each counter is looked up by its name in the player's data component and written through the
  // pointer into held. A counter the component doesn't hold is skipped, so its field keeps the
  // default, and a new counter needs only a row here and a field in Held.
  const struct {
    const char* name;
    int* into;
  } kCounters[] = {{"Coins", &held.coins}, {"Bombs", &held.bombs}, {"Ammo", &held.ammo}, {"Keys", &held.keys}};
  for (const auto& counter : kCounters) {
    GenericData value;
    if (data && data->GetValue(NHashedString(counter.name), value)) *counter.into = value.GetInt();
  }
  return held;
}

// One line for failure messages. snprintf cuts the text at 255 characters, so a very long map name
// shortens the message and can't overrun the buffer. The shown flag isn't printed, which is why
// Restored reports a hidden player separately.
std::string RouteGame::Describe(const Held& h) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s room (%d, %d) at (%.1f, %.1f), health %d of %d, play time %.2f s, coins %d, bombs %d, "
                "ammo %d, keys %d, spare lives %d",
                h.map.c_str(), int(h.room.x), int(h.room.y), double(h.at.x), double(h.at.y), h.health, h.maxHealth,
                double(h.playTime), h.coins, h.bombs, h.ammo, h.keys, h.lives);
  return text;
}

// Room, position and lives stay at their defaults here. The callers fill them in, because the
// slot's life count is compared differently for a death checkpoint and for a game over.
RouteGame::Held RouteGame::Shown(const SnoopedData& summary) {
  Held shown;
  shown.map = Text(summary.MapName);
  shown.health = summary.Health;
  shown.maxHealth = summary.MaxHealth;
  shown.playTime = summary.PlayTime;
  shown.coins = summary.Coins;
  shown.bombs = summary.Bombs;
  shown.ammo = summary.Ammo;
  shown.keys = summary.Keys;
  return shown;
}

// Shared by new games and continues. The order matters: the old game is closed and reset before
// the slots are read, and the choice is set before Deinit closes the menu. The choice is made
// before any caller looks at the summary, so a caller that then fails has already left the old
// game.
SnoopedData RouteGame::ChooseSlot() {
  // The "saved" condition counts checkpoints since the last continue, so one from before must not
  // satisfy it.
  checkpointSaved_ = false;
  // What the title screen's Play does before the slot menu opens.
  NMenuMgr::GetInstance()->CloseAll(MenuNav_Forward);
  ResetGame(false);
  NSerialResource::GetInstance()->ClearMemory();
  OnNewGameStart();
  ThreeSlot slots;
  slots.Init();
  // A copy, so the summary outlives both the Deinit below and the local menu object.
  const SnoopedData summary = slots.Slots[0];
  slots.Selection = 0;
  slots.Chosen = true;
  slots.Deinit(false);
  return summary;
}

bool RouteGame::NewGameInSlot(std::string& why) {
  const SnoopedData summary = ChooseSlot();
  if (summary.HasData) {
    why = "slot 1 shows a saved game, " + Describe(Shown(summary)) + ", where a new game was to start";
    return false;
  }
  // Nothing of the game before is the new game's to continue.
  saved_ = Held();
  // With both snapshots empty, a later continue fails with its own message until a new checkpoint
  // has been taken, and can't be compared with the previous game.
  savedGameOver_ = Held();
  gameOverPlayTime_ = -1.0f;
  return true;
}

// Replaces the contents of the slot's current "defaultsave" file and keeps its name and length. It
// needs an existing save that isn't empty; a missing name, a missing file and an empty file all
// end in the same message.
bool RouteGame::DamageSlot(std::string& why) {
  NSerialResource* saves = NSerialResource::GetInstance();
  const NPlayerProfile profile = ThreeSlot::SlotProfile(0);
  const NString file = saves->GetNSDFilename(profile, saves->GetSavedGame(profile, NHashedString("defaultsave")), false);
  std::error_code error;
  // An empty name gives size 0 without touching the disk. A failed file_size returns a huge
  // number, so error has to be tested as well as the size.
  const uintmax_t size = file.length > 0 ? std::filesystem::file_size(file.text, error) : 0;
  if (error || size == 0) {
    why = "slot 1 has no save file to damage";
    return false;
  }
  // As many bytes as the save had, none of them a save's.
  std::string bytes(size_t(size), '\0');
  // The fixed seed makes the damage the same for a given length in every run, as the standard
  // defines this generator's sequence. Each byte is the low eight bits of one draw.
  std::mt19937 junk(2463534242u);
  for (char& byte : bytes) byte = char(junk() & 0xFF);
  std::ofstream out(file.text, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    why = std::string("slot 1's save file could not be written: ") + file.text;
    return false;
  }
  return true;
}

// Chooses the slot, checks that its summary agrees with the last death checkpoint, and leaves in
// expected_ what Restored later compares the running player with.
bool RouteGame::ContinueSlot(std::string& why) {
  if (!saved_.taken) {
    why = "no death checkpoint was taken before";
    return false;
  }
  const SnoopedData summary = ChooseSlot();
  if (!summary.HasData) {
    why = "slot 1 shows no data";
    return false;
  }
  // A game over changes health, lives and play time, so it can't be compared with saved_ as below.
  if (summary.GameOver) return ContinueFromGameOver(summary, why);
  Held shown = Shown(summary);
  // Shown leaves these two unset. They are copied only so that the message reads sensibly;
  // SameHolding doesn't compare them.
  shown.room = saved_.room;
  // A slot showing 3 lives therefore matches a player who held 2 spare ones.
  shown.at = saved_.at;
  // A death checkpoint's slot counts the life being played.
  shown.lives = summary.Lives - 1;
  if (!SameHolding(shown, saved_, 0.0f)) {
    why = "slot 1 shows " + Describe(shown) + " where the player had " + Describe(saved_);
    return false;
  }
  expected_ = saved_;
  return true;
}

bool RouteGame::ContinueFromGameOver(const SnoopedData& summary, std::string& why) {
  if (!savedGameOver_.taken) {
    why = "slot 1 shows a game over, but no \"GameOver\" checkpoint was taken";
    return false;
  }
  // The slot shows the game-over set as it was taken, but with the hearts
  // full and the lives a game starts with, as the continue starts the run
  // afresh, and the play time the game over had reached.
  Held taken = savedGameOver_;
  // Only the copy is changed; savedGameOver_ keeps what was really held when the checkpoint was
  // taken.
  taken.playTime = gameOverPlayTime_;
  taken.health = taken.maxHealth;
  Held shown = Shown(summary);
  // Both sides get the same lives, so SameHolding can't fail on them. The slot's real count is
  // checked against startingLives in the same test.
  shown.lives = savedGameOver_.lives;
  if (!SameHolding(shown, taken, 0.0f) || summary.Lives != taken.startingLives) {
    why = "slot 1 shows " + Describe(shown) + ", " + std::to_string(summary.Lives) +
          " lives, after a game over where the player had " + Describe(taken) + " and starts with " +
          std::to_string(taken.startingLives) + " lives";
    return false;
  }
  // Play starts there as the slot shows it, the life being played among
  // its lives.
  expected_ = taken;
  // With 3 starting lives the slot shows 3 and the player should then hold 2 spare, whatever was
  // left at the game over.
  expected_.lives = summary.Lives - 1;
  return true;
}

// Compares the player now in play with expected_, so a successful ContinueSlot has to come first.
bool RouteGame::Restored(std::string& why) {
  const Held now = Snapshot();
  if (now.taken && !now.shown) {
    why = "continued with the player not drawn, as " + Describe(now);
    return false;
  }
  // Up to 8 pixels off on each axis is accepted: a save at x 100 allows 92 to 108. Without a
  // snapshot this is false, so the check below fails too.
  const bool there =
      now.taken && std::fabs(now.at.x - expected_.at.x) <= 8.0f && std::fabs(now.at.y - expected_.at.y) <= 8.0f;
  // The title card and the intro take some seconds; none of them count.
  if (!there || !SameHolding(now, expected_, 1.0f) || now.room != expected_.room) {
    why = "continued as " + Describe(now) + " where the save holds " + Describe(expected_);
    return false;
  }
  return true;
}

bool RouteGame::SameHolding(const Held& a, const Held& b, float playTimeSlack) {
  return strcasecmp(a.map.c_str(), b.map.c_str()) == 0 && a.health == b.health && a.maxHealth == b.maxHealth &&
         a.coins == b.coins && a.bombs == b.bombs && a.ammo == b.ammo && a.keys == b.keys && a.lives == b.lives &&
         std::fabs(a.playTime - b.playTime) <= playTimeSlack + 0.05f;
}

// Equipment is searched first, by part of the name and in any case, so "sword" finds an item
// called "IronSword". The player must not be null.
bool RouteGame::HasItem(PlayerBase* player, const std::string& name) {
  if (EquipmentComponent* equipment = player->GetComponent<EquipmentComponent>())
    for (auto& location : equipment->Locations)
      for (const NString& item : location.value.items)
        if (ContainsNoCase(item.text, name)) return true;
  // The fallback looks up the whole name as a player variable, so a part of a name doesn't match
  // here, and a variable at 0 counts as not having the item.
  NDataComponent* data = player->GetComponent<NDataComponent>();
  GenericData value;
  return data && data->GetValue(NHashedString(name.c_str()), value) && value.GetFloat() > 0.0f;
}

// Writes a condition back in the words ReadCondition accepts, so a new kind needs a case here as
// well as there. Quotes aren't restored, and numbers print with the stream's usual six significant
// digits.
std::string RouteGame::Describe(const Condition& c) {
  std::ostringstream out;
  if (c.negate) out << "not ";
  switch (c.kind) {
    case Condition::Room: out << "room " << c.roomX << " " << c.roomY; break;
    case Condition::Map: out << "map " << c.name; break;
    case Condition::X: out << "x " << c.compare << " " << c.value; break;
    case Condition::Y: out << "y " << c.compare << " " << c.value; break;
    case Condition::Grounded: out << "grounded"; break;
    case Condition::Climbing: out << "climbing"; break;
    case Condition::Swimming: out << "swimming"; break;
    case Condition::Lifted: out << "lifted"; break;
    case Condition::Talking: out << "talking"; break;
    case Condition::Item: out << "item " << c.name; break;
    case Condition::Checkpoint: out << "checkpoint " << c.name; break;
    case Condition::Var: out << "var " << c.name << " " << c.compare << " " << c.value; break;
    case Condition::Health: out << "health " << c.compare << " " << c.value; break;
    case Condition::Foe: out << "foe " << c.name << " " << c.compare << " " << c.value; break;
    case Condition::Gone: out << "gone " << c.name; break;
    case Condition::Saved: out << "saved"; break;
    case Condition::Says: out << "says " << c.name; break;
    case Condition::Dead: out << "dead"; break;
    case Condition::Drawn: out << "drawn"; break;
    case Condition::At: out << "at " << c.name << " " << c.x << " " << c.y; break;
    case Condition::Popup: out << "popup " << c.name; break;
  }
  return out.str();
}

}  // namespace route
