// The location commit's decision table with the order of its steps, the
// destruction records' save tree and its damaged forms, and the dynamic
// entity records: duplicates, SaveOnly records, gathering and their tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NSerialResource.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"

using entity_test::Node;

namespace {

NHashedString H(const char* text) { return NHashedString(text); }
// A name without text gives a null pointer, and building std::string from null is undefined, so
// null becomes "".
std::string S(NHashedString name) { return name.getString() ? name.getString() : ""; }

// Records every step a commit asks for, with where the component stood when
// the dynamic entities were cleared.
class RecordingSteps : public WorldCommitSteps {
 public:
  // previous_ takes the installed Instance in the initializer list, before SetInstance replaces
  // it; read afterwards, it would point back at this object and the destructor could not restore
  // the old one.
  explicit RecordingSteps(WorldComponent& component) : component_(component), previous_(Instance) {
    SetInstance(this);
  }
  ~RecordingSteps() override { SetInstance(previous_); }
  // A copy's destructor would call SetInstance a second time and could uninstall a recorder still
  // in use, so copying is off.
  RecordingSteps(const RecordingSteps&) = delete;
  RecordingSteps& operator=(const RecordingSteps&) = delete;

  // The location is read at the moment of the call. "clear@Caves:1,2" therefore shows that the
  // clearing ran while CurrentLoc still named the old room; a commit that moved CurrentLoc first
  // would record the new one.
  void ClearDynamicEntities() override {
    const WorldLocation& at = component_.CurrentLoc;
    calls.push_back("clear@" + S(at.Map) + ":" + std::to_string(at.Room.x) + "," + std::to_string(at.Room.y));
  }
  void SelectCampaign(NString const& campaign) override { calls.push_back(std::string("campaign ") + campaign.text); }
  void LoadMap(NString const& map) override { calls.push_back(std::string("map ") + map.text); }
  // The four numbers are room x, room y, cell x, cell y: "dest 1,2,3,4" is cell (3, 4) of room (1,
  // 2).
  void ApplyDestructionRecord(int roomX, int roomY, int cellX, int cellY) override {
    calls.push_back("dest " + std::to_string(roomX) + "," + std::to_string(roomY) + "," + std::to_string(cellX) +
                    "," + std::to_string(cellY));
  }
  void CompileRoom(POINT room, bool deferSpawns) override {
    calls.push_back("compile " + std::to_string(room.x) + "," + std::to_string(room.y) + (deferSpawns ? " defer" : ""));
  }
  // No expected list here holds "place", so a call to this step makes the comparison of lists
  // fail.
  void PlacePlayerAt(NHandle) override { calls.push_back("place"); }

  std::vector<std::string> calls;

 private:
  WorldComponent& component_;
  WorldCommitSteps* previous_;
};

// Checkpoint keeps its default, so places made here differ by campaign, map and room alone.
WorldLocation Loc(const char* campaign, const char* map, int x, int y) {
  WorldLocation loc;
  loc.Campaign = H(campaign);
  loc.Map = H(map);
  loc.Room = POINT(x, y);
  return loc;
}

using Calls = std::vector<std::string>;

// The cases go from the widest change to none. A new campaign loads its map again even though the
// name "Caves" stays the same; a new map skips the campaign step; a new room neither loads nor
// replays destroyed cells. Flag 1 adds "defer" to the compile but does not cause a commit by
// itself, 256 commits even to the same room, and 257 is both together (256 + 1).
TEST(WorldCommit, DoesOnlyTheLoadingTheChangeNeedsInOrder) {
  struct Case {
    const char* name;
    WorldLocation next;
    uint16_t flags;
    bool committed;
    Calls calls;
  };
  // Current place: campaign "Alpha", map "Caves", room (1, 2), with one
  // destroyed cell recorded for "Caves" and one for "Other".
  const Case kCases[] = {
      {"campaign change", Loc("Beta", "Caves", 1, 2), 0, true,
       {"clear@Caves:1,2", "campaign Beta", "map Caves", "dest 1,2,3,4", "compile 1,2"}},
      {"map change", Loc("Alpha", "Other", 0, 0), 0, true,
       {"clear@Caves:1,2", "map Other", "dest 0,0,5,6", "compile 0,0"}},
      {"room change deferred", Loc("Alpha", "Caves", 2, 2), 1, true, {"clear@Caves:1,2", "compile 2,2 defer"}},
      {"same room", Loc("Alpha", "Caves", 1, 2), 0, false, {}},
      {"same room, defer only", Loc("Alpha", "Caves", 1, 2), 1, false, {}},
      {"same room forced", Loc("Alpha", "Caves", 1, 2), 256, true, {"clear@Caves:1,2", "compile 1,2"}},
      {"same room forced and deferred", Loc("Alpha", "Caves", 1, 2), 257, true,
       {"clear@Caves:1,2", "compile 1,2 defer"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldComponent world;
    world.CurrentLoc = Loc("Alpha", "Caves", 1, 2);
    // Both maps hold a record with different numbers, so a replay from the wrong map shows up as
    // the wrong "dest" line.
    world.DestructionRecords[H("Caves")][1][2][3][4] = true;
    world.DestructionRecords[H("Other")][0][0][5][6] = true;
    world.NextLoc = c.next;
    // Declared after world, so it is destroyed before the component it refers to, and each case
    // starts with an empty list of calls.
    RecordingSteps steps(world);
    EXPECT_EQ(world.CommitPending(NString("Test"), LoadFlags(c.flags)), c.committed);
    EXPECT_EQ(steps.calls, c.calls);
    // This holds for refused commits too, since there the next place already equals the current
    // one. NextLoc is left in place by a commit, not reset.
    EXPECT_TRUE(world.CurrentLoc == c.next);
    EXPECT_TRUE(world.NextLoc == c.next);
  }
}

TEST(WorldCommit, TheSamePlaceTakesOnlyTheCheckpointAndAClearedWorldStaysPut) {
  WorldComponent world;
  RecordingSteps steps(world);
  world.CurrentLoc = Loc("Alpha", "Caves", 1, 2);
  world.NextLoc = world.CurrentLoc;
  // The checkpoint is the one difference between the two places. It does not count as a move, so
  // the commit returns false and runs no step, yet the handle still reaches CurrentLoc.
  world.NextLoc.Checkpoint = NHandle(77);
  EXPECT_FALSE(world.CommitPending(NString("Test"), LoadFlags(0)));
  EXPECT_EQ(world.CurrentLoc.Checkpoint, NHandle(77));

  world.DestructionRecords[H("Caves")][0][0][1][1] = true;
  world.Clear();
  EXPECT_TRUE(world.DestructionRecords.empty());
  EXPECT_TRUE(world.CurrentLoc == WorldLocation());
  EXPECT_TRUE(world.CurrentLoc.Checkpoint.IsNull());
  // Clear must reset NextLoc along with CurrentLoc. Had "Caves" stayed pending, it would differ
  // from the emptied current place and this commit would load it.
  EXPECT_FALSE(world.CommitPending(NString("Test"), LoadFlags(0)));
  // The recorder was installed before both commits and the Clear, so the empty list covers all
  // three.
  EXPECT_TRUE(steps.calls.empty());
}

// Records are filed by map name without the campaign, so cells broken in "Caves" of "Alpha" are
// replayed for "Caves" of "Beta". Replay follows the sorted keys (room x, room y, cell x, cell y),
// not the order of recording: room -1 comes first, then cell (0, 9) before (2, 3), although (2, 3)
// was recorded first.
TEST(WorldCommit, MapsOfOneNameShareRecordsAcrossCampaignsAndReplayInOrder) {
  WorldComponent world;
  world.CurrentLoc = Loc("Alpha", "Caves", 0, 0);
  // The record goes under CurrentLoc.Map, so CurrentLoc has to be set before this call.
  world.RecordDestructionForCurrentMap(1, 0, 2, 3);
  world.RecordDestructionForCurrentMap(-1, 0, 31, 25);
  world.RecordDestructionForCurrentMap(1, 0, 0, 9);
  world.NextLoc = Loc("Beta", "Caves", 0, 0);
  RecordingSteps steps(world);
  EXPECT_TRUE(world.CommitPending(NString("Test"), LoadFlags(0)));
  const Calls expected = {"clear@Caves:0,0", "campaign Beta", "map Caves", "dest -1,0,31,25",
                          "dest 1,0,0,9",    "dest 1,0,2,3",  "compile 0,0"};
  EXPECT_EQ(steps.calls, expected);
}

// ---------------------------------------------------------------------------
// The "World" save section

const NDefFileNode& Child(const NDefFileNode& node, const char* name) { return node.GetChildByName(H(name)); }

TEST(WorldSaveData, DestructionRecordsRoundTripWithNegativeRoomsAndOnlyNextLoc) {
  WorldComponent saved;
  saved.NextLoc = Loc("Alpha", "Caves", -3, 4);
  // Set to a different place so that saving it by mistake would show: after loading, CurrentLoc
  // must still be the default.
  saved.CurrentLoc = Loc("Other", "Elsewhere", 9, 9);
  // Cells (0, 25) and (31, 0) lie on the edges of the range the reader accepts, x 0 to 31 and y 0
  // to 25.
  saved.DestructionRecords[H("Caves")][-2][-1][0][25] = true;
  saved.DestructionRecords[H("Caves")][0][0][31][0] = true;
  saved.DestructionRecords[H("Empty")];  // a visited map without records writes nothing
  NDefFileNode section;
  NUtilVector<NString> strings;
  saved.CollateSerialData(section, strings);

  // One level per index, each named by a three-character prefix and the number; a negative room
  // keeps its sign, as in "wx_-2".
  const NDefFileNode& cell =
      Child(Child(Child(Child(Child(Child(section, "DestRec"), "Caves"), "wx_-2"), "wy_-1"), "rx_0"), "ry_25");
  ASSERT_FALSE(cell.Null);
  EXPECT_STREQ(cell.GetKeyValue(H("Dest")).text, "true");
  // A missing child comes back as a node with Null set, so a chain of lookups can run past a gap
  // and be checked at its end.
  EXPECT_TRUE(Child(Child(section, "DestRec"), "Empty").Null);
  EXPECT_STREQ(Child(section, "EZNode").GetKeyValue(H("NextLoc.Room.x")).text, "-3");
  EXPECT_STREQ(Child(section, "EZNode").GetKeyValue(H("NextLoc.Map")).text, "Caves");

  WorldComponent loaded;
  loaded.ApplyDefinitionData(section, strings, true);
  EXPECT_TRUE(loaded.NextLoc == saved.NextLoc);
  EXPECT_TRUE(loaded.CurrentLoc == WorldLocation());
  EXPECT_TRUE(loaded.NextLoc.Checkpoint.IsNull());
  // The last level is tested with exists because indexing adds a missing key, which would make the
  // check pass by itself.
  EXPECT_TRUE(loaded.DestructionRecords[H("Caves")][-2][-1][0].exists(25));
  EXPECT_TRUE(loaded.DestructionRecords[H("Caves")][0][0][31].exists(0));
  // Counts the room x keys, -2 and 0, not cells.
  EXPECT_EQ(loaded.DestructionRecords[H("Caves")].size(), 2u);
}

// The reader drops three characters of each level's name whatever they are and reads the rest as a
// number: "abc2" gives 2 and "xyz-1" gives -1. With nothing left, "wx_" gives 0, while "w1" is too
// short and is skipped. Rooms may be negative; cells must lie inside the room, so "rx_32", "ry_26"
// and "rx_-1" are dropped.
TEST(WorldSaveData, DestRecLevelsAreReadByPositionAndBadOnesAreSkipped) {
  struct Case {
    const char* name;
    const char* levels[4];
    bool kept;
    int values[4];
  };
  const Case kCases[] = {
      {"other prefixes", {"abc2", "xyz-1", "___7", "QQQ3"}, true, {2, -1, 7, 3}},
      {"three characters read as 0", {"wx_", "wy_", "rx_", "ry_"}, true, {0, 0, 0, 0}},
      {"name too short", {"w1", "wy_0", "rx_0", "ry_0"}, false, {}},
      {"cell x past the room", {"wx_0", "wy_0", "rx_32", "ry_0"}, false, {}},
      {"cell y past the room", {"wx_0", "wy_0", "rx_0", "ry_26"}, false, {}},
      {"negative cell", {"wx_0", "wy_0", "rx_-1", "ry_0"}, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // "Dest" says "false", yet the kept cases still expect an entry: the presence of the node
    // makes the record.
    NDefFileNode leaf = Node(c.levels[3], {{"Dest", "false"}});
    NDefFileNode tree =
        Node("DestRec", {}, {Node("Caves", {}, {Node(c.levels[0], {}, {Node(c.levels[1], {}, {Node(c.levels[2], {}, {leaf})})})})});
    // The sibling "Ignored" also holds a "Caves" node, which must not be taken for destruction
    // records.
    NDefFileNode section = Node("World", {}, {tree, Node("Ignored", {}, {Node("Caves", {}, {})})});
    WorldComponent world;
    world.DestructionRecords[H("Held")][0][0][0][0] = true;  // reading adds to what is held
    world.ApplyDefinitionData(section, NUtilVector<NString>(), true);
    EXPECT_TRUE(world.DestructionRecords.exists(H("Held")));
    // Each level is tested with exists before it is indexed, and && stops at the first gap, so the
    // search adds no keys of its own.
    const bool found = world.DestructionRecords.exists(H("Caves")) &&
                       world.DestructionRecords[H("Caves")].exists(c.values[0]) &&
                       world.DestructionRecords[H("Caves")][c.values[0]].exists(c.values[1]) &&
                       world.DestructionRecords[H("Caves")][c.values[0]][c.values[1]].exists(c.values[2]) &&
                       world.DestructionRecords[H("Caves")][c.values[0]][c.values[1]][c.values[2]].exists(c.values[3]);
    EXPECT_EQ(found, c.kept);
    if (!c.kept) {
      // The rejected cases have zeros in values, so found alone would miss a bad cell stored under
      // another index. "Caves" must be absent or hold no rooms, which also rules out levels left
      // half built.
      EXPECT_FALSE(world.DestructionRecords.exists(H("Caves")) && !world.DestructionRecords[H("Caves")].empty());
    }
  }
}

// ---------------------------------------------------------------------------
// Dynamic entity records

DynEntRecord Rec(const char* def, uint32_t guid, bool saveOnly = false) {
  DynEntRecord record;
  record.DefFile = H(def);
  record.GUID = guid;
  record.SaveOnly = saveOnly;
  return record;
}

class DynEntRecords : public ::testing::Test {
 protected:
  // The serial resource is one instance shared by the whole process, so packages left by one test
  // would decide which records another may read.
  void SetUp() override { NSerialResource::GetInstance()->ClearMemory(); }
  void TearDown() override { NSerialResource::GetInstance()->ClearMemory(); }
  // A package in the live set, so a record of the GUID may be read back.
  static void GiveSavedData(uint32_t guid) {
    NSerialDataPackage package;
    package.node.GetChildForOutput(H("Spatial")).SetKeyValue(H("X"), "1");
    NSerialResource::GetInstance()->SetSerialData(guid, package);
  }
  // Returns the GUIDs in the order the component hands them over, and passes homes through so that
  // a test can check the rooms written to it.
  static std::vector<uint32_t> Gather(DynEntRecComponent& records, POINT room,
                                      NUtilMap<POINT, unsigned int>& homes) {
    NUtilVector<DynEntRecord> out;
    records.GatherDynamicEntitiesForSpawning(H("Alpha"), H("Caves"), room, homes, out);
    std::vector<uint32_t> guids;
    for (const DynEntRecord& r : out) guids.push_back(r.GUID);
    return guids;
  }
  DynEntRecComponent records;
  // The value type comes first: the map is indexed by GUID and gives the room.
  NUtilMap<POINT, unsigned int> homes;
};

TEST_F(DynEntRecords, ADuplicateAddKeepsTheOldRecordInAnyRoom) {
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(0, 0), Rec("Coin.ndd", 0xC0000001u, true));
  // The returned reference is to the record already held, so neither the new DefFile nor the new
  // SaveOnly value replaces the old.
  const DynEntRecord& same =
      records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(0, 0), Rec("Other.ndd", 0xC0000001u, false));
  EXPECT_EQ(same.DefFile, H("Coin.ndd"));
  EXPECT_TRUE(same.SaveOnly);
  // The same GUID in another room would be built twice.
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(1, 0), Rec("Coin.ndd", 0xC0000001u));
  // SaveOnly does not keep a record from being gathered. The braces make a list of one GUID, not a
  // vector of that size.
  EXPECT_EQ(Gather(records, POINT(0, 0), homes), std::vector<uint32_t>{0xC0000001u});
  EXPECT_TRUE(Gather(records, POINT(1, 0), homes).empty());
}

TEST_F(DynEntRecords, GatheringHandsRecordsOverOnceWithTheirHomeRoom) {
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(2, -1), Rec("A.ndd", 0xC0000005u));
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(2, -1), Rec("B.ndd", 0xC0000003u));
  // A stale home, which gathering must overwrite with the room the record was found in.
  homes[0xC0000003u] = POINT(9, 9);
  // The order is that of adding, not of GUIDs: 5 was added before 3.
  EXPECT_EQ(Gather(records, POINT(2, -1), homes), (std::vector<uint32_t>{0xC0000005u, 0xC0000003u}));
  EXPECT_TRUE(homes[0xC0000003u] == POINT(2, -1));
  EXPECT_TRUE(homes[0xC0000005u] == POINT(2, -1));
  EXPECT_TRUE(Gather(records, POINT(2, -1), homes).empty());
  // A room that never had records gives an empty list rather than a failure.
  EXPECT_TRUE(Gather(records, POINT(5, 5), homes).empty());
  // Gathered records may be added again, as a rebuilt entity is when destroyed.
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(0, 0), Rec("A.ndd", 0xC0000005u));
  EXPECT_EQ(Gather(records, POINT(0, 0), homes), std::vector<uint32_t>{0xC0000005u});

  // Emptied rooms write nothing at all.
  NDefFileNode section;
  NUtilVector<NString> strings;
  records.CollateSerialData(section, strings);
  EXPECT_TRUE(section.Children.empty());
}

TEST_F(DynEntRecords, SaveOnlyRecordsAreWrittenOnceAndTheNodeIsEmptiedFirst) {
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(0, 1), Rec("Kept.ndd", 0xC0000010u));
  // The two SaveOnly records sit side by side between kept ones, so a removal that skips the entry
  // after an erased one would leave the second behind.
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(0, 1), Rec("Live1.ndd", 0xC0000011u, true));
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(0, 1), Rec("Live2.ndd", 0xC00000abu, true));
  records.AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(0, 1), Rec("Kept2.ndd", 0xC0000013u));
  records.AddDynEntRecordForRoom(H("Beta"), H("Empty"), POINT(4, 4), Rec("Gone.ndd", 0xC0000020u));
  NUtilVector<DynEntRecord> gone;
  records.GatherDynamicEntitiesForSpawning(H("Beta"), H("Empty"), POINT(4, 4), homes, gone);
  ASSERT_EQ(gone.size(), 1u);  // every list of "Beta" is now empty

  // The node starts with a key and a child from elsewhere; both must be gone after the save, or
  // old records would mix with new ones.
  NDefFileNode section = Node("DynEntRec", {{"Stale", "1"}}, {Node("Leftover")});
  NUtilVector<NString> strings;
  records.CollateSerialData(section, strings);
  EXPECT_FALSE(section.Keys.exists(H("Stale")));
  // The emptied "Beta" writes no campaign node, so "Alpha" is the one child. The assert also
  // guards the index below.
  ASSERT_EQ(section.Children.size(), 1u);
  const NDefFileNode& campaign = section.Children[0];
  EXPECT_EQ(campaign.Name, H("Campaign"));
  EXPECT_STREQ(campaign.GetKeyValue(H("Name")).text, "Alpha");
  const NDefFileNode& map = Child(campaign, "Map");
  EXPECT_STREQ(map.GetKeyValue(H("Name")).text, "Caves");
  const NDefFileNode& room = Child(map, "Room");
  EXPECT_STREQ(room.GetKeyValue(H("X")).text, "0");
  EXPECT_STREQ(room.GetKeyValue(H("Y")).text, "1");
  ASSERT_EQ(room.Children.size(), 4u);
  // GUIDs are written as lowercase hex without "0x", in the order of adding: 0xC00000AB becomes
  // "c00000ab".
  const char* kGUIDs[] = {"c0000010", "c0000011", "c00000ab", "c0000013"};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(room.Children[i].Name, H("DynEnt"));
    EXPECT_STREQ(room.Children[i].GetKeyValue(H("GUID")).text, kGUIDs[i]);
  }
  EXPECT_STREQ(room.Children[1].GetKeyValue(H("DefFile")).text, "Live1.ndd");

  // The second save holds only the records of destroyed entities.
  NDefFileNode again;
  // The first save dropped the two SaveOnly records from the component itself, so this one writes
  // two entries where the first wrote four.
  records.CollateSerialData(again, strings);
  const NDefFileNode& roomAgain = Child(Child(Child(again, "Campaign"), "Map"), "Room");
  ASSERT_EQ(roomAgain.Children.size(), 2u);
  EXPECT_STREQ(roomAgain.Children[0].GetKeyValue(H("GUID")).text, "c0000010");
  EXPECT_STREQ(roomAgain.Children[1].GetKeyValue(H("GUID")).text, "c0000013");
}

TEST_F(DynEntRecords, ReadingKeepsOnlySavedAndFirstSeenGUIDs) {
  // A record is kept on reading only if the live set has data for its GUID; "c0000099" gets none
  // here and is dropped.
  GiveSavedData(0xC0000001u);
  GiveSavedData(0xC0000002u);
  auto entry = [](const char* def, const char* guid) { return Node("DynEnt", {{"DefFile", def}, {"GUID", guid}}); };
  NDefFileNode section = Node(
      "DynEntRec", {},
      {Node("Campaign", {{"Name", "Alpha"}},
            {Node("Map", {{"Name", "Caves"}},
                  {Node("Room", {{"X", "-1"}, {"Y", "0"}},
                        {entry("A.ndd", "c0000001"), entry("NoData.ndd", "c0000099"), entry("A.ndd", "c0000001")}),
                   Node("Room", {{"X", "3"}, {"Y", "0"}}, {entry("Twice.ndd", "c0000001"), entry("B.ndd", "c0000002")})})})});
  records.ApplyDefinitionData(section, NUtilVector<NString>(), true);
  // The repeat inside this room is dropped as well, and X "-1" is read as a negative room.
  EXPECT_EQ(Gather(records, POINT(-1, 0), homes), std::vector<uint32_t>{0xC0000001u});
  // "Twice.ndd" repeats a GUID already taken by room (-1, 0), so the check for duplicates spans
  // rooms. It holds even though that record has been gathered by now, because the repeat was
  // refused while reading.
  EXPECT_EQ(Gather(records, POINT(3, 0), homes), std::vector<uint32_t>{0xC0000002u});
}

}  // namespace
