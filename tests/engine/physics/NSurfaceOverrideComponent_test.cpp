/*
 * Checks how a surface name is replaced: one lookup in the table read from definition data, then
 * the functions on the delegate, which see the lookup's result. The table itself is not saved.
 */
#include "engine/physics/NSurfaceOverrideComponent.h"

#include <gtest/gtest.h>

#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::Node;

// Reacts to one name only, so a case's result shows whether it ran on the original name or on the
// replacement.
void Muddy(NHashedString& surface) {
  if (surface == NHashedString("PM_VTT_Solid")) surface = NHashedString("PM_VTT_Mud");
}

TEST(SurfaceOverrideComponent, RenamesByOneLookupThenRunsItsFunctions) {
  NSurfaceOverrideComponent overrides;
  overrides.ApplyDefinitionData(
      Node("SurfaceOverride", {},
           {Node("Override", {{"In", "PM_VTT_Ice"}, {"Out", "PM_VTT_Water"}}),
            Node("Override", {{"In", "pm_vtt_ice"}, {"Out", "PM_VTT_Solid"}}),
            Node("Override", {{"In", "PM_VTT_Solid"}, {"Out", "PM_VTT_Ice"}}),
            Node("Override", {{"Out", "PM_VTT_Lava"}}), Node("Other", {{"In", "PM_VTT_Spike"}, {"Out", "x"}})}),
      NUtilVector<NString>(), false);
  // Ice counts once, as names match regardless of case; the node without In and the one not called
  // Override add nothing.
  EXPECT_EQ(overrides.SurfaceMap.size(), 2u);
  overrides.OverrideSurfaceDelegate.add(&Muddy);
  struct Case {
    const char* in;
    const char* out;
  };
  // Ice becomes Solid and then Mud. A repeated lookup would turn Solid back into Ice.
  const Case kCases[] = {
      // The later "In" wins, then the function sees the replacement.
      {"PM_VTT_Ice", "PM_VTT_Mud"},
      {"PM_VTT_Solid", "PM_VTT_Ice"},
      {"PM_VTT_Spike", "PM_VTT_Spike"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    NHashedString surface(c.in);
    overrides.OverrideSurface(surface);
    EXPECT_EQ(surface, NHashedString(c.out));
  }
  NDefFileNode saved;
  NUtilVector<NString> strings;
  overrides.CollateSerialData(saved, strings);
  EXPECT_EQ(saved.Keys.size() + saved.Children.count, 0u);
  EXPECT_EQ(overrides.GetSerialDataTag(), NHashedString("NSurfaceOverride"));
}

}  // namespace
