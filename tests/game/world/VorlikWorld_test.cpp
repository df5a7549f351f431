#include "game/world/VorlikWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/game/world/TileTypeNamesElsewhere.h"

namespace {

// Every value a cell's byte can hold: the 21 tile types have their own
// materials, every other value (15, 127, 133, 254 ...) has none.
TEST(VorlikWorldTest, EachTileTypeHasItsOwnMaterialAndOtherValuesHaveNone) {
  const std::map<int, const char*> kMaterials = {
      {0, "PM_VTT_None"},       {1, "PM_VTT_Solid"},        {2, "PM_VTT_Deadly"},
      {3, "PM_VTT_Ledge"},      {4, "PM_VTT_Water"},        {5, "PM_VTT_Ice"},
      {6, "PM_VTT_Toxic"},      {7, "PM_VTT_NoClimb"},      {8, "PM_VTT_NoEffects"},
      {9, "PM_VTT_Ladder"},     {10, "PM_VTT_Soft"},        {11, "PM_VTT_Hard"},
      {12, "PM_VTT_VKill"},     {13, "PM_VTT_HKill"},       {14, "PM_VTT_Crumbling"},
      {128, "PM_VTT_Reserved"}, {129, "PM_VTT_Water_Exit"}, {130, "PM_VTT_HintEdge"},
      {131, "PM_VTT_HintWall"}, {132, "PM_VTT_VoidSolid"},  {255, "PM_VTT_Custom"},
  };
  std::set<int32_t> ids;
  for (const auto& [value, name] : kMaterials) ids.insert(NHashedString(name).getID());
  ASSERT_EQ(ids.size(), 21u);

  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const NHashedString material = VorlikWorld::GetPhysMatForTileType(static_cast<VorlikTileType>(value));
    const auto known = kMaterials.find(value);
    if (known != kMaterials.end()) {
      EXPECT_EQ(material, NHashedString(known->second));
      EXPECT_STREQ(material.getString(), known->second);
    } else {
      EXPECT_EQ(material, NHashedString());
      EXPECT_STREQ(material.getString(), "NULL");
      EXPECT_EQ(ids.count(material.getID()), 0u);
    }
  }
}

TEST(VorlikWorldTest, EveryCopyOfANameIsOneNameWhateverItsLetterCase) {
  // This file's copies, the game library's and another file's, however the
  // files' static initialisers were ordered.
  EXPECT_EQ(PM_VTT_HintWall.getID(), HintWallIdFromAnotherFile());
  EXPECT_EQ(VorlikWorld::GetPhysMatForTileType(VTT_HintWall).getID(), HintWallIdFromAnotherFile());
  EXPECT_EQ(PM_VTT_Water_Exit.getID(), ThatFilesCopyOfWaterExit());

  struct Case {
    const char* text;
    NHashedString name;
  };
  const Case kCases[] = {
      {"pm_vtt_water_exit", PM_VTT_Water_Exit},
      {"PM_VTT_LADDER", PM_VTT_Ladder},
      {"Pm_Vtt_VoidSolid", PM_VTT_VoidSolid},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NHashedString(c.text), c.name);
  }
}

}  // namespace
