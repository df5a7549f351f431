// BMP pictures: the exact layout the writer stores, round trips, and what the
// reader takes and refuses.
#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>

#include "tests/engine/renderer/FileBytesSupport.h"
#include "tests/engine/renderer/ImageTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/SourceFolder.h"

namespace {

using namespace image_test;
using renderer_test::PutU32;
using trov_test::SourceFolder;

}  // namespace

TEST(NImage, SavesBMPWithTheExactLayout) {
  NImage rgb;
  rgb.init(5, 2, 3, -1);
  rgb.setPixel(0, 0, NColor8(0x11, 0x22, 0x33, 255));  // top-left: second row in the file
  rgb.setPixel(4, 1, NColor8(0x44, 0x55, 0x66, 255));  // bottom-right: first row
  const Bytes b = Encode(rgb);
  ASSERT_EQ(b.size(), 86u);
  const uint8_t kHeader[54] = {'B', 'M', 86, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                               40, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 32, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 54), Bytes(kHeader, kHeader + 54));
  EXPECT_EQ(b[54 + 12], 0x66);
  EXPECT_EQ(b[54 + 13], 0x55);
  EXPECT_EQ(b[54 + 14], 0x44);
  EXPECT_EQ(b[54 + 16], 0x33);
  EXPECT_EQ(b[54 + 17], 0x22);
  EXPECT_EQ(b[54 + 18], 0x11);

  NImage indexed;
  indexed.init(4, 4, 1, 8);
  indexed.palette[255].red = 9;
  indexed.setPixel(3, 0, uint8_t(255));
  const Bytes p = Encode(indexed);
  ASSERT_EQ(p.size(), 1094u);
  EXPECT_EQ(U32At(p, 10), 1078u);
  EXPECT_EQ(U32At(p, 2), 1094u);
  EXPECT_EQ(p[54 + 255 * 4 + 2], 9);
  EXPECT_EQ(p[1078 + 12 + 3], 255) << "top row is the last file row";
}

TEST(NImage, BMPRoundTripsEveryLayout) {
  struct Case {
    int w, h, bpp, bits;
  };
  const Case kCases[] = {{5, 2, 3, -1}, {3, 3, 4, -1}, {4, 4, 1, 8}, {7, 2, 1, 8}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp);
    NImage image;
    image.init(c.w, c.h, c.bpp, c.bits);
    if (image.palette)
      for (int i = 0; i < 256; ++i) image.palette[i] = NPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        if (c.bpp == 1) image.setPixel(x, y, uint8_t(x * 31 + y * 7));
        else image.setPixel(x, y, NColor8(uint8_t(x * 40), uint8_t(y * 50), uint8_t(x + y), uint8_t(200 - x)));
      }
    const Bytes b = Encode(image);
    NImage back;
    ASSERT_TRUE(back.decodeBMP(b.data(), b.size(), "round trip"));
    EXPECT_EQ(back.width, c.w);
    EXPECT_EQ(back.height, c.h);
    EXPECT_EQ(back.bytesPerPixel, c.bpp);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) EXPECT_EQ(back.getPixel(x, y), image.getPixel(x, y)) << x << "," << y;
  }
}

namespace {

// The longer headers that state their channels by masks, here the plain
// 32-bit layout with an alpha mask, and one pixel.
Bytes MaskedBMP(uint32_t headerSize) {
  Bytes b = BMPHeader(1, 1, 32, 3, headerSize, 1, 0, 14 + headerSize);
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) trov_test::PutU32(b, mask);
  b.resize(14 + headerSize, 0);
  trov_test::PutU32(b, 0x11223300u);
  return b;
}

}  // namespace

TEST(NImage, BMPReaderRefusesUnsupportedHeaders) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case kCases[] = {
      {"compression 3", BMPHeader(1, 1, 32, 3)},
      {"124-byte header", BMPHeader(1, 1, 32, 0, 124)},
      {"124-byte header, compression 3, channel masks", MaskedBMP(124)},
      {"108-byte header, compression 3, channel masks", MaskedBMP(108)},
      {"two planes", BMPHeader(1, 1, 32, 0, 40, 2)},
      {"12 bits", BMPHeader(1, 1, 12)},
      {"1 bit", BMPHeader(1, 1, 1)},
      {"zero width", BMPHeader(0, 1, 24)},
      {"negative width", BMPHeader(-5, 1, 24)},
      {"huge height", BMPHeader(1, 0x7FFFFFFF, 24)},
      {"most negative height", BMPHeader(1, INT32_MIN, 24)},
      {"forged size, no pixels", BMPHeader(16000, 16000, 32)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = c.bytes;
    bytes.resize(bytes.size() + 1024 + 64, 0);
    NImage image = Sentinel();
    EXPECT_FALSE(image.decodeBMP(bytes.data(), bytes.size(), c.what));
    ExpectUnchanged(image);
  }
}

TEST(NImage, BMPReaderIgnoresTheTypeAndReadsTopDownRows) {
  Bytes b = BMPHeader(1, -2, 24);
  const uint8_t rows[8] = {1, 2, 3, 0, 4, 5, 6, 0};  // top row first
  b.insert(b.end(), rows, rows + 8);
  b[0] = 'X';
  b[1] = 'Y';
  NImage image;
  ASSERT_TRUE(image.decodeBMP(b.data(), b.size(), "top-down"));
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.getPixel(0, 0), NColor8(3, 2, 1, 255));
  EXPECT_EQ(image.getPixel(0, 1), NColor8(6, 5, 4, 255));
}

TEST(NImage, BMPReaderUnpacksFourBitRows) {
  Bytes b = BMPHeader(3, 1, 4, 0, 40, 1, 0, 54 + 16 * 4);
  for (int i = 0; i < 16; ++i) {
    const uint8_t e[4] = {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0xEE};
    b.insert(b.end(), e, e + 4);
  }
  const uint8_t row[4] = {0x12, 0x3F, 0xAA, 0xBB};  // pixels 1, 2, 3; then padding
  b.insert(b.end(), row, row + 4);
  NImage image;
  ASSERT_TRUE(image.decodeBMP(b.data(), b.size(), "4-bit"));
  EXPECT_EQ(image.paletteSize, 16);
  EXPECT_EQ(image.stride, 8);
  EXPECT_EQ(image.getPixel(0, 0), NColor8(3, 2, 1, 255));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(6, 4, 2, 255));
  EXPECT_EQ(image.getPixel(2, 0), NColor8(9, 6, 3, 255));
  EXPECT_EQ(image.palette[5].reserved, 0);
}

TEST(NImage, BMPReaderHonoursAShortPaletteCount) {
  // 8 bits with two palette entries stated: the pixels follow right after.
  Bytes b = BMPHeader(2, 1, 8, 0, 40, 1, 2, 54 + 2 * 4);
  const uint8_t rest[12] = {10, 20, 30, 0, 40, 50, 60, 0, 1, 0, 0, 0};
  b.insert(b.end(), rest, rest + 12);
  NImage image;
  ASSERT_TRUE(image.decodeBMP(b.data(), b.size(), "short palette"));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(60, 50, 40, 255));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(30, 20, 10, 255));

  // Without the count an 8-bit file needs all 256 entries: this one is short.
  Bytes unstated = b;
  PutU32(unstated, 46, 0);
  NImage refused = Sentinel();
  EXPECT_FALSE(refused.decodeBMP(unstated.data(), unstated.size(), "unstated"));
  ExpectUnchanged(refused);
}

TEST(NImage, BMPReaderTakesPixelsAtTheHeadersPixelOffset) {
  // A 24-bit 2 x 1 picture whose pixels start 6 bytes after the headers, as
  // some tools write it: the gap is not pixel data.
  Bytes b = BMPHeader(2, 1, 24, 0, 40, 1, 0, 60);
  const uint8_t gap[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  b.insert(b.end(), gap, gap + 6);
  b.insert(b.end(), row, row + 8);
  NImage image;
  ASSERT_TRUE(image.decodeBMP(b.data(), b.size(), "offset"));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(3, 2, 1, 255));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(6, 5, 4, 255));

  // The same with a palette in front of the gap.
  Bytes p = BMPHeader(2, 1, 8, 0, 40, 1, 2, 54 + 8 + 3);
  const uint8_t rest[] = {10, 20, 30, 0, 40, 50, 60, 0, 0xEE, 0xEE, 0xEE, 1, 0, 0, 0};
  p.insert(p.end(), rest, rest + sizeof(rest));
  ASSERT_TRUE(image.decodeBMP(p.data(), p.size(), "palette and offset"));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(60, 50, 40, 255));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(30, 20, 10, 255));

  // An offset inside the headers or palette, or one that leaves too few
  // bytes for the rows, is refused.
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t offset;
  };
  const Case kCases[] = {
      {"inside the headers", b, 40},
      {"zero", b, 0},
      {"inside the palette", p, 58},
      {"rows past the end", b, 61},
      {"far past the end", b, 0xFFFFFFF0u},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = c.bytes;
    PutU32(bytes, 10, c.offset);
    NImage refused = Sentinel();
    EXPECT_FALSE(refused.decodeBMP(bytes.data(), bytes.size(), c.what));
    ExpectUnchanged(refused);
  }
}

TEST(NImage, BMPReaderRefusesEveryCutOfAValidFile) {
  NImage source;
  source.init(3, 2, 1, 8);
  source.setPixel(2, 1, uint8_t(9));
  const Bytes b = Encode(source);
  for (size_t cut = 0; cut < b.size(); ++cut) {
    SCOPED_TRACE(cut);
    NImage image = Sentinel();
    EXPECT_FALSE(image.decodeBMP(b.data(), cut, "cut"));
    ExpectUnchanged(image);
  }
}

// Writers that take the fourth byte of a 32-bit BMP with the plain header for
// unused write it as 0; such a picture reads opaque. Any fourth byte that is
// not 0 makes them all alpha.
TEST(NImage, ThirtyTwoBitBMPWithoutAlphaReadsOpaque) {
  struct Case {
    const char* what;
    int32_t height;     // negative: top row first
    uint8_t fourth[4];  // the fourth byte of the file's pixels, in file order
    uint8_t alpha[4];   // the alpha they read as
    int logLines;
  };
  const Case kCases[] = {
      {"bottom-up, all 0", 2, {0, 0, 0, 0}, {255, 255, 255, 255}, 1},
      {"top-down, all 0", -2, {0, 0, 0, 0}, {255, 255, 255, 255}, 1},
      {"one alpha set", 2, {0, 0, 0, 1}, {0, 0, 0, 1}, 0},
      {"all opaque", 2, {255, 255, 255, 255}, {255, 255, 255, 255}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes b = BMPHeader(2, c.height, 32);
    for (int i = 0; i < 4; ++i)
      b.insert(b.end(), {uint8_t(10 * i), uint8_t(10 * i + 1), uint8_t(10 * i + 2), c.fourth[i]});
    trov_test::LoggedOutput log;
    NImage image;
    ASSERT_TRUE(image.decodeBMP(b.data(), b.size(), "plain32.bmp"));
    // File pixel i lies at x = i % 2 on file row i / 2, the bottom row first
    // in a bottom-up file; its bytes are blue, green, red.
    for (int i = 0; i < 4; ++i) {
      const int x = i % 2, y = c.height > 0 ? 1 - i / 2 : i / 2;
      EXPECT_EQ(image.getPixel(x, y), NColor8(uint8_t(10 * i + 2), uint8_t(10 * i + 1), uint8_t(10 * i), c.alpha[i]))
          << i;
    }
    EXPECT_EQ(log.Lines("BMP plain32.bmp: every pixel's fourth byte is 0; read as opaque"), c.logLines);
  }
}

// A 32-bit picture goes out with the plain header like every other, its
// fourth bytes as stored: a picture with any alpha reads back as written,
// and one whose fourth bytes are all 0 reads opaque, as any such file does.
TEST(NImage, ThirtyTwoBitBMPIsWrittenWithThePlainHeader) {
  NImage image;
  image.init(2, 1, 4, -1);
  image.setPixel(0, 0, NColor8(0x11, 0x22, 0x33, 0));
  image.setPixel(1, 0, NColor8(0x44, 0x55, 0x66, 0x80));
  const Bytes b = Encode(image);
  const uint8_t kHeader[54] = {
      'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size, pixel offset
      40, 0, 0, 0,                                    // the plain information header
      2, 0, 0, 0, 1, 0, 0, 0,                         // 2 x 1
      1, 0, 32, 0,                                    // planes, bits
      0, 0, 0, 0,                                     // no compression
      8, 0, 0, 0,                                     // image bytes
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolutions, colour counts
  };
  ASSERT_EQ(b.size(), 62u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 54), Bytes(kHeader, kHeader + 54));
  const uint8_t kPixels[8] = {0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0x80};
  EXPECT_EQ(Bytes(b.begin() + 54, b.end()), Bytes(kPixels, kPixels + 8));

  struct Case {
    const char* what;
    uint8_t alpha[4];
    uint8_t readBack[4];
  };
  const Case kCases[] = {
      {"mixed", {0, 1, 128, 255}, {0, 1, 128, 255}},
      {"opaque", {255, 255, 255, 255}, {255, 255, 255, 255}},
      {"fourth bytes all 0", {0, 0, 0, 0}, {255, 255, 255, 255}},
  };
  SourceFolder folder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NImage picture;
    picture.init(2, 2, 4, -1);
    for (int i = 0; i < 4; ++i) picture.setPixel(i % 2, i / 2, NColor8(uint8_t(i), uint8_t(10 + i), 20, c.alpha[i]));
    ASSERT_TRUE(picture.saveBMP(folder.at("alpha.bmp").c_str()));
    NImage back;
    ASSERT_TRUE(back.loadBMP("alpha.bmp"));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(back.getPixel(i % 2, i / 2), NColor8(uint8_t(i), uint8_t(10 + i), 20, c.readBack[i])) << i;
  }
}
