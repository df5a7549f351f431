// The seeds of the fuzz targets that read save data: saved games of every
// version, the world's save and the slot summaries.
#include "fuzz/CorpusWriter.h"

#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"

namespace corpus {
namespace {

// Stands in for NSaveFile::Clock while a seed is saved, so that the time written into the file is
// the same on each run and the seed's bytes do not change.
uint32_t PinnedClock() { return 1700000000u; }

// One hand-made image of an older version: each version adds fields.
Bytes OlderSave(int16_t minor) {
  // Fields are appended in file order, which is not the order in which versions brought them in:
  // the field of minor 2 comes after those of minors 5, 3 and 6. At minor 0 the image is only the
  // tag, the version, the package count and two identifiers: 4 + 2 + 2 + 4 + 8 = 20 bytes.
  Bytes b;
  Text(b, ".nsd");
  U16(b, 1);
  U16(b, uint16_t(minor));
  // This block and the next fix where the data set count lands at minor 6: 8 bytes of tag and
  // version, 4 here and 8 below put it at offset 20, which Saves() relies on when it forges that
  // count.
  if (minor >= 5) U32(b, 1600000000u);
  if (minor >= 3) {
    U32(b, 11);
    U32(b, 22);
  }
  if (minor >= 6) {
    U32(b, 1);  // one data set
    U32(b, 0);  // under the empty name
  }
  if (minor >= 2) U32(b, 0xC0000005u);
  U32(b, 2);  // packages
  for (uint32_t guid : {0x80000001u, 0x00000042u}) {
    U32(b, guid);
    // Below minor 4 a package is its identifier alone. From 4 on it also carries a node and a list
    // of strings.
    if (minor >= 4) {
      U32(b, 1);  // has a node
      NDefFileNode node;
      node.Name = NHashedString("KVPs");
      node.GetChildForOutput(NHashedString("Health")).SetKeyValue(NHashedString("Value"), 7);
      // The node goes through the engine's own cooked writer, so only the framing around it is
      // made by hand.
      NByteWriter w;
      NDefFile::SaveCooked_Node(w, node);
      b.insert(b.end(), w.bytes().begin(), w.bytes().end());
      U32(b, 1);  // strings
      // The length has to match the five letters of "loose", since the next package starts right
      // after them.
      U32(b, 5);
      Text(b, "loose");
    }
  }
  return b;
}

// The world entity's sections: a good destroyed cell, one past its room and a
// level name too short to read; a dynamic entity recorded in two rooms and
// one whose entity has no saved data.
void WorldSave() {
  NSerialResource store;
  NSerialDataPackage world;
  world.node.Name = NHashedString("KVPs");
  // Each section is filled before its parent gets another child, so no reference here is used
  // after a sibling was added. Keep that order when adding sections.
  NDefFileNode& section = world.node.GetChildForOutput(NHashedString("World"));
  NDefFileNode& ez = section.GetChildForOutput(NHashedString("EZNode"));
  ez.SetKeyValue(NHashedString("NextLoc.Campaign"), "Alpha");
  ez.SetKeyValue(NHashedString("NextLoc.Map"), "Caves");
  // The numbers are stored as text, the checkpoint as hexadecimal digits, unlike the X and Y of
  // the room records below, which are set as integers.
  ez.SetKeyValue(NHashedString("NextLoc.Room.x"), "-1");
  ez.SetKeyValue(NHashedString("NextLoc.Room.y"), "0");
  ez.SetKeyValue(NHashedString("NextLoc.Checkpoint"), "ffffffff");
  NDefFileNode& map = section.GetChildForOutput(NHashedString("DestRec")).GetChildForOutput(NHashedString("Caves"));
  // Coordinates are part of the node names: wx_-1 and wy_0 name the room at -1 0, and rx_3 and
  // ry_4 name a cell within it. The bare "r" further down has no room for the prefix, let alone a
  // number.
  NDefFileNode& room = map.GetChildForOutput(NHashedString("wx_-1")).GetChildForOutput(NHashedString("wy_0"));
  room.GetChildForOutput(NHashedString("rx_3")).GetChildForOutput(NHashedString("ry_4")).SetKeyValue(
      NHashedString("Dest"), "true");
  room.GetChildForOutput(NHashedString("rx_40")).GetChildForOutput(NHashedString("ry_4")).SetKeyValue(
      NHashedString("Dest"), "true");
  room.GetChildForOutput(NHashedString("r")).GetChildForOutput(NHashedString("ry_1")).SetKeyValue(
      NHashedString("Dest"), "true");
  NDefFileNode& records = world.node.GetChildForOutput(NHashedString("DynEntRec"));
  NDefFileNode& campaign = records.GetChildForOutput(NHashedString("Campaign"));
  campaign.SetKeyValue(NHashedString("Name"), "Alpha");
  NDefFileNode& caves = campaign.GetChildForOutput(NHashedString("Map"));
  caves.SetKeyValue(NHashedString("Name"), "Caves");
  // Both rooms list the same two identifiers, which is what records each entity twice. Only
  // c0000001 gets a package below; c0000002 is the one without saved data.
  for (int x : {-1, 0}) {
    // Rooms share the name "Room" and entries the name "DynEnt", so each is built on its own and
    // appended with AddChild instead of being fetched by name.
    NDefFileNode roomNode;
    roomNode.Name = NHashedString("Room");
    roomNode.SetKeyValue(NHashedString("X"), x);
    roomNode.SetKeyValue(NHashedString("Y"), 0);
    for (const char* guid : {"c0000001", "c0000002"}) {
      NDefFileNode entry;
      entry.Name = NHashedString("DynEnt");
      entry.SetKeyValue(NHashedString("DefFile"), "Coin.ndd");
      entry.SetKeyValue(NHashedString("GUID"), guid);
      roomNode.AddChild(entry);
    }
    caves.AddChild(roomNode);
  }
  store.SetSerialData(0xBFFFFFFFu, world);
  NSerialDataPackage coin;
  coin.node.Name = NHashedString("KVPs");
  coin.node.GetChildForOutput(NHashedString("Spatial")).SetKeyValue(NHashedString("X"), 1);
  store.SetSerialData(0xC0000001u, coin);
  uint32_t (*clock)() = NSaveFile::Clock;
  NSaveFile::Clock = PinnedClock;
  // The store saves to a path, so the bytes take a detour through a scratch file under the corpus
  // root, which is read back and then removed.
  const std::string scratch = gRoot + "/.world-scratch.nsd";
  if (!store.SaveToDisk(scratch.c_str())) gOk = false;
  // The clock is put back right after the save, whether or not it worked, so the pinned time does
  // not leak into later code.
  NSaveFile::Clock = clock;
  Put("nsd", "world-sections.nsd", ReadAll(scratch));
  ::unlink(scratch.c_str());
}

// Slot summaries: a save holding both checkpoint sets of a player and a
// world, written by the save store as the game writes it; one with values
// out of every range the summary draws with; and one cut inside the player.
Bytes SlotSave(std::initializer_list<std::pair<const char*, const char*>> values, const char* campaign) {
  NSerialResource store;
  NSerialDataPackage player;
  player.node.Name = NHashedString("KVPs");
  // Looks the node up afresh for each value, so that keys of one component, such as Health and
  // MaxHealth, end up under the same EZNode.
  auto ez = [&player](const char* component) -> NDefFileNode& {
    return player.node.GetChildForOutput(NHashedString(component)).GetChildForOutput(NHashedString("EZNode"));
  };
  for (const auto& [key, value] : values) {
    // Any key not named here falls to "Lives", which suits Lives and StartingLives; a key of
    // another component needs its own case.
    const char* component = std::strcmp(key, "PlayTime") == 0                            ? "PlayTime"
                            : std::strcmp(key, "Health") == 0 || std::strcmp(key, "MaxHealth") == 0 ? "Health"
                                                                                                  : "Lives";
    ez(component).SetKeyValue(NHashedString(key), value);
  }
  NDefFileNode& data = player.node.GetChildForOutput(NHashedString("Data"));
  // "Coins" stands twice on purpose in the list, so the reader meets a repeated name. Each value
  // is the length of its name: 5 for Coins, 4 for Keys.
  for (const char* name : {"Coins", "Keys", "Ammo", "Bombs", "Coins"}) {
    NDefFileNode datum;
    datum.Name = NHashedString("Datum");
    datum.SetKeyValue(NHashedString("Name"), name);
    datum.SetKeyValue(NHashedString("Value"), int(std::strlen(name)));
    data.AddChild(datum);
  }
  NSerialDataPackage world;
  world.node.Name = NHashedString("KVPs");
  NDefFileNode& location = world.node.GetChildForOutput(NHashedString("World")).GetChildForOutput(NHashedString("EZNode"));
  location.SetKeyValue(NHashedString("NextLoc.Map"), "Sample");
  location.SetKeyValue(NHashedString("NextLoc.Campaign"), campaign);
  // Both sets get the same player and world, so the slot_summary entry finds data whichever set
  // its variant asks for.
  for (const char* set : {"checkpoint_death", "checkpoint_gameover"}) {
    store.SetSerialData(0x80000001u, player, NHashedString(set));
    store.SetSerialData(0x80000002u, world, NHashedString(set));
  }
  uint32_t (*clock)() = NSaveFile::Clock;
  NSaveFile::Clock = PinnedClock;
  const std::string scratch = gRoot + "/.slot-scratch.nsd";
  if (!store.SaveToDisk(scratch.c_str())) gOk = false;
  NSaveFile::Clock = clock;
  const Bytes bytes = ReadAll(scratch);
  ::unlink(scratch.c_str());
  return bytes;
}

}  // namespace

// Writes the seeds of the "nsd" target: a save from the store itself, hand-made images of minors 0
// to 5, two damaged files and the world's save.
void Saves() {
  NSerialResource store;
  NSerialDataPackage package;
  package.node.Name = NHashedString("KVPs");
  package.node.GetChildForOutput(NHashedString("Position")).SetKeyValue(NHashedString("X"), 1.5f);
  package.strings.push(NString("note"));
  // The same package is stored under the default set and under a named one, so the file holds more
  // than one data set.
  store.SetSerialData(0x80000001u, package);
  store.SetSerialData(0xC0000003u, package, NHashedString("Checkpoint"));
  uint32_t (*clock)() = NSaveFile::Clock;
  NSaveFile::Clock = PinnedClock;
  const std::string scratch = gRoot + "/.save-scratch.nsd";
  if (!store.SaveToDisk(scratch.c_str())) gOk = false;
  NSaveFile::Clock = clock;
  const Bytes current = ReadAll(scratch);
  ::unlink(scratch.c_str());
  Put("nsd", "valid-current.nsd", current);
  for (int16_t minor = 0; minor <= 5; ++minor)
    Put("nsd", "valid-version-1." + std::to_string(minor) + ".nsd", OlderSave(minor));
  // Dropping the last six bytes leaves the counts at the front as they were, so they promise more
  // than the file still holds.
  Put("nsd", "cut-in-package.nsd", Bytes(current.begin(), current.end() - 6));
  Bytes forged = OlderSave(6);
  // Minor 6 is the one that has this count, at offsets 20 to 23. Four bytes of 0x7F make
  // 0x7F7F7F7F, or 2139062143 sets, whichever byte comes first.
  for (int i = 0; i < 4; ++i) forged[20 + i] = 0x7F;  // data set count
  Put("nsd", "set-count-forged.nsd", forged);
  WorldSave();
}

void SlotSummaries() {
  const Bytes plain = SlotSave(
      {{"Health", "5"}, {"MaxHealth", "8"}, {"PlayTime", "3725.9"}, {"Lives", "2"}, {"StartingLives", "3"}},
      "ZT_Vorlik Sidra.xdd");
  Put("slot_summary", "valid-store-written.nsd", plain);
  // The save is well formed and only its values are extreme, hence "valid-". 1e39 is beyond the
  // largest float, about 3.4e38, the two integers are the ends of the signed 32-bit range, and the
  // campaign is a path instead of a plain file name.
  Put("slot_summary", "valid-out-of-range.nsd",
      SlotSave({{"Health", "-9"}, {"MaxHealth", "2147483647"}, {"PlayTime", "1e39"}, {"Lives", "2147483647"},
                {"StartingLives", "-2147483648"}},
               "../../Config/Config.ini_x"));
  Put("slot_summary", "cut-in-player.nsd", Bytes(plain.begin(), plain.begin() + plain.size() / 2));
}

}  // namespace corpus
