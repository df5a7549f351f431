/*
 * Checks how a facing component reads its direction from a definition word, turns it into a vector
 * and a mirroring scale, and writes it back as save data. The components stand alone, without an
 * entity, so a result rests on their own fields and the node passed in. The last test feeds a
 * saved node back through ApplyDefinitionData, the call that reads definitions too.
 */
#include "engine/physics/NFacingComponent.h"

#include <gtest/gtest.h>

#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::Node;

TEST(FacingComponent, DefinitionWordsSetTheFacingIgnoringCaseAndOthersKeepIt) {
  struct Case {
    const char* word;
    EFacing expected;
  };
  const Case kCases[] = {
      {"left", EFacing_Left}, {"LeFt", EFacing_Left}, {"RIGHT", EFacing_Right}, {"up", EFacing_Up},
      {"Down", EFacing_Down}, {"sideways", EFacing_Up}, {"", EFacing_Up},      {" left", EFacing_Up},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    NFacingComponent facing;
    // Starting from Up shows that an unknown word leaves the facing alone and does not reset it to
    // None.
    facing.Facing = EFacing_Up;
    facing.ApplyDefinitionData(Node("Facing", {{"Facing", c.word}}), NUtilVector<NString>(), false);
    EXPECT_EQ(facing.Facing, c.expected);
  }
  NFacingComponent facing;
  facing.ApplyDefinitionData(Node("Facing", {{"SourceFacesLeft", "yes"}}), NUtilVector<NString>(), false);
  EXPECT_TRUE(facing.SourceFacesLeft);
  EXPECT_EQ(facing.Facing, EFacing_None);
}

TEST(FacingComponent, VectorScalarAndMirroringFollowFacingAndSourceArt) {
  struct Case {
    EFacing facing;
    bool sourceFacesLeft;
    NVec3 vector;
    bool opposite;
  };
  const Case kCases[] = {
      {EFacing_None, false, NVec3(0, 0, 0), false},  {EFacing_Left, false, NVec3(-1, 0, 0), true},
      {EFacing_Right, false, NVec3(1, 0, 0), false}, {EFacing_Left, true, NVec3(-1, 0, 0), false},
      {EFacing_Right, true, NVec3(1, 0, 0), true},   {EFacing_Up, true, NVec3(0, -1, 0), false},
      {EFacing_Down, false, NVec3(0, 1, 0), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.facing << " " << c.sourceFacesLeft);
    NFacingComponent facing;
    facing.Facing = c.facing;
    facing.SourceFacesLeft = c.sourceFacesLeft;
    EXPECT_EQ(facing.GetFacingVector(), c.vector);
    EXPECT_EQ(facing.FacingOppositeSource(), c.opposite);
    // Mirroring flips x alone: facing right with art drawn facing left gives (-1, 1, 1), while up
    // and down leave the art as drawn.
    EXPECT_EQ(facing.GetFacingScalar(), c.opposite ? NVec3(-1, 1, 1) : NVec3(1, 1, 1));
  }
}

TEST(FacingComponent, SavesOnlyARealFacingAndReadsItBack) {
  NFacingComponent none;
  NDefFileNode empty;
  NUtilVector<NString> strings;
  none.CollateSerialData(empty, strings);
  EXPECT_EQ(empty.Keys.size(), 0u);
  EXPECT_EQ(empty.Children.count, 0u);

  NFacingComponent down;
  down.Facing = EFacing_Down;
  down.SourceFacesLeft = true;
  NDefFileNode saved;
  down.CollateSerialData(saved, strings);
  EXPECT_EQ(saved.GetKeyValue(NHashedString("Facing")), NString("down"));
  // The direction of the art is not part of the save, so a loaded component has to get it from its
  // definition.
  EXPECT_FALSE(saved.Keys(NHashedString("SourceFacesLeft")));

  NFacingComponent restored;
  restored.ApplyDefinitionData(saved, strings, true);
  EXPECT_EQ(restored.Facing, EFacing_Down);
  EXPECT_EQ(restored.GetSerialDataTag(), NHashedString("Facing"));
}

}  // namespace
