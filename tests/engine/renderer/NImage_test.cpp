// The picture in memory: its set-up, pixels, palette, key colour and copies,
// and raw rows.
#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/renderer/ImageTestSupport.h"
#include "tests/support/PackImage.h"
#include "tests/support/SourceFolder.h"

namespace {

using namespace image_test;
using trov_test::SourceFolder;

}  // namespace

TEST(NImage, InitComputesStrideAndPalette) {
  struct Case {
    int w, h, bpp, bits;
    int stride, bytesPerPixel, paletteSize, bitCount;
    uint32_t offBits;
  };
  // A row is padded to whole 32-bit words counted at the given bit depth: multiples of 4 pixels at
  // 8 bits, 8 at 4 bits and 32 at 1 bit. So width 9 at 4 bits gives 16 and width 1 at 1 bit gives
  // 32, though memory uses a whole byte per pixel and bitCount says 8. The pixel offset is 54
  // header bytes plus 4 per palette entry, as in 54 + 256 x 4 = 1078.
  const Case kCases[] = {
      {5, 2, 3, -1, 16, 3, 256, 24, 54},
      {9, 1, 1, 4, 16, 1, 16, 8, 54 + 64},
      {3, 1, 1, 4, 8, 1, 16, 8, 54 + 64},
      {4, 4, 1, 8, 4, 1, 256, 8, 1078},
      {3, 2, 4, -1, 12, 4, 256, 32, 54},
      {1, 1, 1, 1, 32, 1, 2, 8, 54 + 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp << " bits " << c.bits);
    NImage image;
    ASSERT_TRUE(image.init(c.w, c.h, c.bpp, c.bits));
    EXPECT_EQ(image.stride, c.stride);
    EXPECT_EQ(image.bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(image.paletteSize, c.paletteSize);
    EXPECT_EQ(image.infoHeader.bitCount, c.bitCount);
    EXPECT_EQ(image.fileHeader.offBits, c.offBits);
    EXPECT_EQ(image.fileHeader.size, c.offBits + uint32_t(c.h * c.stride));
    // The palette itself exists just for one-byte pixels; at 3 and 4 bytes paletteSize still says
    // 256, so it can't be used to tell whether the pointer is set.
    EXPECT_EQ(image.palette != nullptr, c.bytesPerPixel == 1);
    // Only four-byte pixels store alpha, and blank ones read 0; the others report 255.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) EXPECT_EQ(image.getPixel(x, y).a, c.bytesPerPixel == 4 ? 0 : 255);
  }
}

TEST(NImage, InitRefusesNegativeAndHugeSizes) {
  struct Case {
    int w, h, bpp;
  };
  // 20000 x 1 is small in bytes but too wide, while 16384 x 16384 x 4 is 1 GiB.
  const Case kCases[] = {{-1, 4, 3}, {4, -1, 3}, {20000, 1, 1}, {16384, 16384, 4}, {4, 4, 5}, {4, 4, -2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp);
    NImage image;
    // Set up first so that the refusal has a picture to drop: a failed init leaves the image
    // empty, not as it was.
    image.init(2, 2, 3, -1);
    EXPECT_FALSE(image.init(c.w, c.h, c.bpp, -1));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
  }
}

TEST(NImage, PixelsOutsideReadZeroAndIgnoreWrites) {
  NImage empty;
  EXPECT_EQ(empty.getPixel(0, 0), NColor8(0, 0, 0, 0));
  empty.setPixel(0, 0, NColor8(9, 9, 9, 9));
  empty.setPixel(0, 0, uint8_t(7));

  NImage image;
  image.init(3, 2, 4, -1);
  const NColor8 c(10, 20, 30, 40);
  // Unchecked, x = -1 in picture row 0 would land on the last pixel of the memory row before it,
  // which is picture pixel (2, 1). The other three writes would fall before or after the buffer.
  image.setPixel(-1, 0, c);
  image.setPixel(0, 2, c);
  image.setPixel(3, 0, c);
  image.setPixel(0, -1, uint8_t(5));
  EXPECT_EQ(image.getPixel(-1, 0), NColor8(0, 0, 0, 0));
  EXPECT_EQ(image.getPixel(0, image.height), NColor8(0, 0, 0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image.getPixel(x, y), NColor8(0, 0, 0, 0));

  // Rows are bottom-up: picture row 0 is the last row in memory.
  image.setPixel(1, 0, c);
  // Height 2 puts picture row 0 at memory row 1, one stride in, and x = 1 adds four bytes. The
  // channels lie as blue, green, red, alpha.
  const uint8_t* top = image.pixels.get() + image.stride + 4;
  EXPECT_EQ(top[0], 30);
  EXPECT_EQ(top[1], 20);
  EXPECT_EQ(top[2], 10);
  EXPECT_EQ(top[3], 40);
  EXPECT_EQ(image.getPixel(1, 0), c);
}

TEST(NImage, PaletteReadsAndNearestEntryWrites) {
  NImage image;
  image.init(2, 1, 1, 8);
  image.setPixel(0, 0, NColor8(255, 0, 0, 255));
  EXPECT_EQ(image.pixels[0], 0) << "an all-black palette stores index 0";

  // Two equal entries show that the lower index wins a tie, and the write's alpha of 0 shows that
  // alpha plays no part in the match.
  image.palette[3].red = 255;
  image.palette[7].red = 255;
  image.setPixel(0, 0, NColor8(255, 0, 0, 0));
  EXPECT_EQ(image.pixels[0], 3);
  // No entry matches exactly. Entry 3 is off by 55, 10, 10 and a black one by 200, 10, 10, so 3 is
  // stored.
  image.setPixel(1, 0, NColor8(200, 10, 10, 255));
  EXPECT_EQ(image.pixels[1], 3);

  image.palette[0].blue = 10;
  image.palette[0].green = 20;
  image.palette[0].red = 30;
  image.setPixel(0, 0, uint8_t(0));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(30, 20, 10, 255));

  NImage small;
  small.init(1, 1, 1, 4);
  small.palette[4].green = 99;
  // A 4-bit image has 16 entries, so index 20 wraps to 20 - 16 = 4 and can't reach past the
  // palette.
  small.setPixel(0, 0, uint8_t(20));
  EXPECT_EQ(small.getPixel(0, 0), NColor8(0, 99, 0, 255));
}

TEST(NImage, ClearWritesTheKeyColour) {
  NImage image;
  image.init(2, 2, 3, -1);
  image.pixels[0] = 77;
  image.clear();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(image.getPixel(x, y), NColor8(0, 0, 0, 255));
  image.colorKey = NColor8(1, 2, 3, 4);
  image.clear();
  // The key's alpha of 4 is lost because three-byte pixels have no room for it.
  EXPECT_EQ(image.getPixel(1, 1), NColor8(1, 2, 3, 255));
}

TEST(NImage, CopyIsDeepAndDropsTheKey) {
  NImage image;
  image.init(3, 2, 1, 4);
  image.palette[2].red = 200;
  image.setPixel(2, 1, uint8_t(2));
  image.colorKey = NColor8(1, 1, 1, 1);

  // Pixels and palette are duplicated, so later writes to the source don't show in the copy. The
  // key colour is not carried over and has to be set again on a copy that needs it.
  NImage copy(image);
  EXPECT_EQ(copy.paletteSize, 16);
  EXPECT_EQ(copy.getPixel(2, 1), NColor8(200, 0, 0, 255));
  EXPECT_EQ(copy.colorKey, NColor8(0, 0, 0, 0));
  image.setPixel(2, 1, uint8_t(0));
  EXPECT_EQ(copy.getPixel(2, 1), NColor8(200, 0, 0, 255));

  NImage assigned;
  assigned.init(1, 1, 4, -1);
  // The target has another size and format, so assignment must replace its storage; assigning an
  // empty image afterwards has to leave a null pixel pointer.
  assigned = copy;
  EXPECT_EQ(assigned.width, 3);
  EXPECT_EQ(assigned.getPixel(2, 1), NColor8(200, 0, 0, 255));
  assigned = NImage();
  EXPECT_EQ(assigned.pixels, nullptr);
}

TEST(NImage, RawRowsFillTheImageTopFirst) {
  SourceFolder folder;
  const uint8_t kRows[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(trov_test::WriteFileBytes(folder.at("pic.raw"), Bytes(kRows, kRows + 6)));
  const std::string path = "pic.raw";

  NImage image;
  ASSERT_TRUE(image.loadRAW(path.c_str(), 3, 2));
  EXPECT_EQ(image.rowPointer(0)[0], 1);
  // File rows have no padding: the second starts at byte 3 of the file, although a memory row of
  // three one-byte pixels takes four bytes.
  EXPECT_EQ(image.rowPointer(1)[2], 6);
  EXPECT_EQ(image.paletteSize, 256);

  // Too short a file, or none: the image is still set up, blank.
  EXPECT_FALSE(image.loadRAW(path.c_str(), 4, 2));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.rowPointer(0)[0], 0);
  EXPECT_FALSE(image.loadRAW("none.raw", 5, 1));
  EXPECT_EQ(image.width, 5);
}
