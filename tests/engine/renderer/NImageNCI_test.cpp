// NCI pictures: what the writer keeps and the reader reads back.
#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>

#include "tests/engine/renderer/ImageTestSupport.h"

namespace {

using namespace image_test;

}  // namespace

TEST(NImage, NCIKeepsOnlyTheFirstColumn) {
  NImage image;
  image.init(2, 2, 4, -1);
  // Channels chosen so that any dither offset of 1 to 6 gives the same result.
  image.setPixel(0, 0, NColor8(0, 8, 255, 1));
  image.setPixel(0, 1, NColor8(16, 248, 0, 1));
  image.setPixel(1, 0, NColor8(100, 100, 100, 100));
  std::srand(1234);
  NByteWriter out;
  ASSERT_TRUE(image.encodeNCI(out));
  const Bytes& b = out.bytes();
  const uint8_t kExpected[14] = {2, 0, 2, 0, 4, 0, 0, 0, 0, 1, 31, 2, 31, 0};
  ASSERT_EQ(b, Bytes(kExpected, kExpected + 14));

  NImage back;
  ASSERT_TRUE(back.decodeNCI(b.data(), b.size(), "nci"));
  EXPECT_EQ(back.bytesPerPixel, 4);
  EXPECT_EQ(back.getPixel(0, 0), NColor8(0, 8, 248, 248));
  EXPECT_EQ(back.getPixel(0, 1), NColor8(16, 248, 0, 248));
  EXPECT_EQ(back.getPixel(1, 0), NColor8(0, 0, 0, 0));
  EXPECT_EQ(back.getPixel(1, 1), NColor8(0, 0, 0, 0));

  for (size_t cut = 0; cut < b.size(); ++cut) {
    NImage refused = Sentinel();
    EXPECT_FALSE(refused.decodeNCI(b.data(), cut, "cut")) << cut;
    ExpectUnchanged(refused);
  }
  // A huge width is not backed by data, so the cap refuses it.
  const uint8_t kWide[11] = {0xFF, 0xFF, 1, 0, 4, 0, 0, 0, 1, 2, 3};
  NImage wide = Sentinel();
  EXPECT_FALSE(wide.decodeNCI(kWide, sizeof(kWide), "wide"));
  ExpectUnchanged(wide);
}

// Only the first column is stored, so a width is taken only as far as rows of
// 3 bytes could stand for it: 128 pixels per 2 bytes, one packet at least.
// The format keeps a row's first pixel whatever the width, so the reader
// takes back every width its writer stores (the image's own size limit
// refuses the rest, above).
TEST(NImage, NCIReadsBackTheWidthsItsWriterStores) {
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1, 1}, Case{640, 2}, Case{4096, 3}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    NImage written;
    ASSERT_TRUE(written.init(c.width, c.height, 4, -1) || c.width == 0);
    if (c.height > 0) written.setPixel(0, 0, NColor8(200, 100, 50, 255));
    NByteWriter out;
    ASSERT_TRUE(written.encodeNCI(out));
    NImage image = Sentinel();
    ASSERT_TRUE(image.decodeNCI(out.bytes().data(), out.size(), "written"));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    if (c.height > 0) {
      // Dithered by 1 to 6 before the cut to 5 bits.
      EXPECT_EQ(image.getPixel(0, 0).r, 200);
    }
  }
}
