/*
 * Checks how display modes are collected, stripped of repeats, reduced to sorted sizes and
 * filtered down to a best match. Modes carry depth and rate while sizes carry only width and
 * height, so several modes can become one size. The lists are built by hand, and the best-mode
 * test runs with no display reporting, so the results do not depend on the machine.
 */
#include "engine/app/NScreenRes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns sizes into text so that a failed comparison prints readable values.
std::vector<std::string> Sizes(const NUtilVector<ScreenResolution>& list) {
  std::vector<std::string> out;
  for (const ScreenResolution& r : list)
    out.push_back(std::to_string(r.width) + "x" + std::to_string(r.height));
  return out;
}

NDispMode Mode(uint32_t w, uint32_t h, uint32_t bits, uint32_t rate) {
  NDispMode m;
  m.width = w;
  m.height = h;
  m.bitsPerPixel = bits;
  m.refreshRate = rate;
  return m;
}

}  // namespace

TEST(DisplayModes, CommonSizesAloneComeSortedByWidthThenHeight) {
  NUtilVector<NDispMode> modes;
  AppendCommonDisplaySettings(modes);
  NUtilVector<ScreenResolution> list;
  GetSortedDisplaySettings(modes, list);
  EXPECT_EQ(Sizes(list), (std::vector<std::string>{
                             "640x480", "800x600", "1024x600", "1024x768", "1152x864", "1280x720", "1280x768",
                             "1280x800", "1280x960", "1280x1024", "1360x768", "1366x768", "1440x900",
                             "1600x900", "1600x1200", "1680x1050", "1920x1080", "1920x1200"}));
}

TEST(DisplayModes, DisplayModesMergeWithTheCommonSizes) {
  // One display: 1920 x 1080 at two rates, a larger size, and a repeat.
  NUtilVector<NDispMode> modes;
  modes.push(Mode(1920, 1080, 24, 60));
  modes.push(Mode(1920, 1080, 24, 50));
  modes.push(Mode(2560, 1440, 24, 60));
  modes.push(Mode(1920, 1080, 24, 60));
  AppendCommonDisplaySettings(modes);
  CullAvailableDisplaySettings(modes);
  // Four modes went in and the exact repeat was dropped. The common 1920 x 1080 survives beside
  // them because its depth and rate are 0, so it equals neither. The first of two equal modes
  // keeps its place.
  EXPECT_EQ(modes.size(), 3u + kNumCommonResolutions);
  EXPECT_TRUE(modes[0] == Mode(1920, 1080, 24, 60));
  EXPECT_TRUE(modes[1] == Mode(1920, 1080, 24, 50));

  // Entries already in the list take part in the repeat test.
  NUtilVector<ScreenResolution> list;
  ScreenResolution held;
  held.width = 640;
  held.height = 480;
  list.push(held);
  GetSortedDisplaySettings(modes, list);
  const std::vector<std::string> sizes = Sizes(list);
  // The 18 common sizes plus 2560x1440. Rates no longer count here, so every 1920x1080 mode
  // becomes one entry, and the held 640x480 is not added twice.
  EXPECT_EQ(sizes.size(), 19u);
  EXPECT_EQ(sizes.front(), "640x480");
  EXPECT_EQ(sizes[sizes.size() - 2], "1920x1200");
  EXPECT_EQ(sizes.back(), "2560x1440");
}

TEST(DisplayModes, FilteringKeepsModesMatchingEveryNonZeroCriterion) {
  NUtilVector<NDispMode> modes;
  modes.push(Mode(1920, 1080, 24, 60));
  modes.push(Mode(1280, 720, 24, 60));
  modes.push(Mode(1920, 1080, 24, 50));
  modes.push(Mode(1920, 1080, 0, 0));
  NUtilVector<NDispMode> kept = modes;
  // A zero criterion accepts everything, but a zero in a mode is no wildcard: the last mode, with
  // rate 0, fails the test for 50.
  GetPerfectlyMatchedDisplaySettings(kept, 1920, 0, 0, 50);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0] == Mode(1920, 1080, 24, 50));
  kept = modes;
  GetPerfectlyMatchedDisplaySettings(kept, 0, 0, 0, 0);
  EXPECT_EQ(kept.size(), 4u);
  kept = modes;
  GetPerfectlyMatchedDisplaySettings(kept, 1920, 1080, 0, 0);
  EXPECT_EQ(kept.size(), 3u);
}

TEST(DisplayModes, BestModeWithoutDisplaysIsTheFirstCommonSize) {
  // No video started in this test program: no display reports a mode.
  NDispMode best;
  ASSERT_TRUE(GetBestDisplayMode(best, 0, 0, 0, 0));
  // The unsorted common list starts with 1920 x 1080, so with no criteria the first entry wins,
  // not the smallest.
  EXPECT_TRUE(best == Mode(1920, 1080, 0, 0));
  ASSERT_TRUE(GetBestDisplayMode(best, 1152, 0, 0, 0));
  EXPECT_TRUE(best == Mode(1152, 864, 0, 0));
  NDispMode untouched = Mode(1, 2, 3, 4);
  // No common size is 1234 wide; a failed search must leave the output as it was.
  EXPECT_FALSE(GetBestDisplayMode(untouched, 1234, 0, 0, 0));
  EXPECT_TRUE(untouched == Mode(1, 2, 3, 4));
}
