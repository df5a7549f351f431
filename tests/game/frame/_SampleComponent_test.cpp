// The sample component: a saved component of its own class name and tag that
// stores nothing.
#include <gtest/gtest.h>

#include "engine/deffile/NDefFile.h"
#include "game/frame/_SampleComponent.h"

namespace {

TEST(SampleComponent, IsASavedComponentThatStoresNothing) {
  _SampleComponent sample;
  EXPECT_EQ(sample.GetClassName(), NHashedString("_SampleComponent"));
  for (const char* name : {"_SampleComponent", "NSerialComponent", "NDefinedComponent", "NComponent", "NRTTIBase"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(sample.IsA(NHashedString(name)));
  }
  EXPECT_FALSE(sample.IsA(NHashedString("SecretComponent")));
  EXPECT_EQ(sample.GetSerialDataTag(), NHashedString("_Sample"));

  NDefFileNode section;
  NUtilVector<NString> strings;
  sample.CollateSerialData(section, strings);
  EXPECT_EQ(section.Keys.size(), 0u);
  EXPECT_EQ(section.Children.size(), 0u);
  EXPECT_EQ(strings.size(), 0u);
}

}  // namespace
