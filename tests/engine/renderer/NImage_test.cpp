#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/core/NStreamMgr.h"
#include "tests/engine/renderer/FileBytesSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/PackImage.h"
#include "tests/support/SourceFolder.h"
#include "tests/support/TempUserFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const NImage& image) {
  NByteWriter out;
  EXPECT_TRUE(image.encodeBMP(out));
  return out.bytes();
}

uint32_t U32At(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

using renderer_test::PutU32;

// A BMP header written field by field, for images the writer does not make.
Bytes BMPHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0, uint32_t headerSize = 40,
                uint16_t planes = 1, uint32_t colorsUsed = 0, uint32_t pixelOffset = 54) {
  NByteWriter w;
  w.write<uint16_t>(0x4D42);
  w.write<uint32_t>(0);
  w.write<uint16_t>(0);
  w.write<uint16_t>(0);
  w.write<uint32_t>(pixelOffset);
  w.write<uint32_t>(headerSize);
  w.write<int32_t>(width);
  w.write<int32_t>(height);
  w.write<uint16_t>(planes);
  w.write<uint16_t>(bits);
  w.write<uint32_t>(compression);
  w.write<uint32_t>(0);
  w.write<int32_t>(0);
  w.write<int32_t>(0);
  w.write<uint32_t>(colorsUsed);
  w.write<uint32_t>(0);
  return w.bytes();
}

// The image is left as it was after a refused decode.
void ExpectUnchanged(const NImage& image) {
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.bytesPerPixel, 3);
  EXPECT_EQ(image.getPixel(1, 0), NColor8(1, 2, 3, 255));
}

using trov_test::SourceFolder;

NImage Sentinel() {
  NImage image;
  image.init(2, 1, 3, -1);
  image.setPixel(1, 0, NColor8(1, 2, 3, 255));
  return image;
}

}  // namespace

TEST(NImage, InitComputesStrideAndPalette) {
  struct Case {
    int w, h, bpp, bits;
    int stride, bytesPerPixel, paletteSize, bitCount;
    uint32_t offBits;
  };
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
    EXPECT_EQ(image.palette != nullptr, c.bytesPerPixel == 1);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) EXPECT_EQ(image.getPixel(x, y).a, c.bytesPerPixel == 4 ? 0 : 255);
  }
}

TEST(NImage, InitRefusesNegativeAndHugeSizes) {
  struct Case {
    int w, h, bpp;
  };
  const Case kCases[] = {{-1, 4, 3}, {4, -1, 3}, {20000, 1, 1}, {16384, 16384, 4}, {4, 4, 5}, {4, 4, -2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp);
    NImage image;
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

  image.palette[3].red = 255;
  image.palette[7].red = 255;
  image.setPixel(0, 0, NColor8(255, 0, 0, 0));
  EXPECT_EQ(image.pixels[0], 3);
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
  EXPECT_EQ(image.getPixel(1, 1), NColor8(1, 2, 3, 255));
}

TEST(NImage, CopyIsDeepAndDropsTheKey) {
  NImage image;
  image.init(3, 2, 1, 4);
  image.palette[2].red = 200;
  image.setPixel(2, 1, uint8_t(2));
  image.colorKey = NColor8(1, 1, 1, 1);

  NImage copy(image);
  EXPECT_EQ(copy.paletteSize, 16);
  EXPECT_EQ(copy.getPixel(2, 1), NColor8(200, 0, 0, 255));
  EXPECT_EQ(copy.colorKey, NColor8(0, 0, 0, 0));
  image.setPixel(2, 1, uint8_t(0));
  EXPECT_EQ(copy.getPixel(2, 1), NColor8(200, 0, 0, 255));

  NImage assigned;
  assigned.init(1, 1, 4, -1);
  assigned = copy;
  EXPECT_EQ(assigned.width, 3);
  EXPECT_EQ(assigned.getPixel(2, 1), NColor8(200, 0, 0, 255));
  assigned = NImage();
  EXPECT_EQ(assigned.pixels, nullptr);
}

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

TEST(NImage, BMPReaderRefusesUnsupportedHeaders) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case kCases[] = {
      {"compression 3", BMPHeader(1, 1, 32, 3)},
      {"124-byte header", BMPHeader(1, 1, 32, 0, 124)},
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

TEST(NImage, LoadsThroughTheStreamManagerAndSavesToPlainPaths) {
  SourceFolder folder;
  NImage image;
  image.init(2, 2, 3, -1);
  image.setPixel(1, 1, NColor8(5, 6, 7, 255));
  ASSERT_TRUE(image.saveBMP(folder.at("pic.bmp").c_str()));
  NImage back;
  ASSERT_TRUE(back.loadBMP("pic.bmp"));
  EXPECT_EQ(back.getPixel(1, 1), NColor8(5, 6, 7, 255));
  // Readers search the sources only, not plain paths.
  NImage untouched = Sentinel();
  EXPECT_FALSE(untouched.loadBMP(folder.at("pic.bmp").c_str()));
  ExpectUnchanged(untouched);

  ASSERT_TRUE(image.saveNCI(folder.at("pic.nci").c_str()));
  EXPECT_TRUE(back.loadNCI("pic.nci"));
  EXPECT_EQ(back.width, 2);

  const std::string nowhere = folder.at("missing/folder/pic.bmp");
  EXPECT_FALSE(image.saveBMP(nowhere.c_str()));
  EXPECT_FALSE(image.saveNCI(nowhere.c_str()));
  EXPECT_FALSE(untouched.loadBMP("none.bmp"));
  EXPECT_FALSE(untouched.loadTGA("none.tga"));
  EXPECT_FALSE(untouched.loadPNG("none.png"));
  EXPECT_FALSE(untouched.loadNCI("none.nci"));
  EXPECT_FALSE(untouched.loadPAL("none.pal"));
  ExpectUnchanged(untouched);
}

TEST(NImage, LoadsFromPackFiles) {
  trov_test::TempUserFolder folder;
  NImage image;
  image.init(1, 1, 4, -1);
  image.setPixel(0, 0, NColor8(9, 8, 7, 6));
  const Bytes bmp = Encode(image);
  const std::string pack = folder.root() + "/Images.npk";
  ASSERT_TRUE(trov_test::WriteFileBytes(
      pack, trov_test::PackImage({{"Sprites\\one.bmp", std::string(bmp.begin(), bmp.end())}})));
  NStreamMgr::GetInstance()->AddSourcePack(pack.c_str());
  NImage back;
  EXPECT_TRUE(back.loadBMP("Sprites\\one.bmp"));
  EXPECT_EQ(back.getPixel(0, 0), NColor8(9, 8, 7, 6));
  NStreamMgr::GetInstance()->RemoveSourcePack(pack.c_str());
}

// --- RIFF palettes ----------------------------------------------------------

namespace {

Bytes PAL(int16_t count, int entriesWritten) {
  NByteWriter w;
  w.writeBytes("RIFF", 4);
  w.write<uint32_t>(uint32_t(16 + 4 * entriesWritten));
  w.writeBytes("PAL ", 4);
  w.writeBytes("data", 4);
  w.write<uint32_t>(uint32_t(4 + 4 * entriesWritten));
  w.write<uint16_t>(0x300);
  w.write<int16_t>(count);
  for (int i = 0; i < entriesWritten; ++i) {
    w.write<uint8_t>(uint8_t(i));        // red
    w.write<uint8_t>(uint8_t(i + 1));    // green
    w.write<uint8_t>(uint8_t(255 - i));  // blue
    w.write<uint8_t>(0x55);              // flags
  }
  return w.bytes();
}

// A palette whose four-byte tag at `at` reads `tag` instead.
Bytes WithTag(Bytes bytes, size_t at, const char* tag) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(tag[i]);
  return bytes;
}

}  // namespace

TEST(NImage, PaletteFileFillsAMatchingPalette) {
  NImage image;
  image.init(2, 2, 1, 8);
  const Bytes full = PAL(256, 256);
  ASSERT_TRUE(image.decodePAL(full.data(), full.size(), "full"));
  EXPECT_EQ(image.palette[10].red, 10);
  EXPECT_EQ(image.palette[10].green, 11);
  EXPECT_EQ(image.palette[10].blue, 245);
  EXPECT_EQ(image.palette[10].reserved, 0);
  EXPECT_EQ(image.getPixel(0, 0), NColor8(0, 1, 255, 255));

  // The same through the stream manager.
  SourceFolder folder;
  folder.write("full.pal", full);
  NImage loaded;
  loaded.init(2, 2, 1, 8);
  EXPECT_TRUE(loaded.loadPAL("full.pal"));
  EXPECT_EQ(loaded.palette[10].blue, 245);
}

TEST(NImage, PaletteFileRefusals) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Bytes header = PAL(256, 0);
  const Case kCases[] = {
      {"16 entries into 256", PAL(16, 16)},
      {"count says 256, 10 present", PAL(256, 10)},
      {"negative count", PAL(-256, 0)},
      {"header cut", Bytes(header.begin(), header.begin() + 20)},
      {"not RIFF", WithTag(PAL(256, 256), 0, "RIFX")},
      {"form not PAL", WithTag(PAL(256, 256), 8, "WAVE")},
      {"chunk not data", WithTag(PAL(256, 256), 12, "fmt ")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NImage image;
    image.init(1, 1, 1, 8);
    image.palette[1].red = 42;
    EXPECT_FALSE(image.decodePAL(c.bytes.data(), c.bytes.size(), c.what));
    EXPECT_EQ(image.palette[1].red, 42);
    EXPECT_EQ(image.palette[1].blue, 0);
  }
  NImage noPalette;
  noPalette.init(1, 1, 3, -1);
  const Bytes full = PAL(256, 256);
  EXPECT_FALSE(noPalette.decodePAL(full.data(), full.size(), "no palette"));
}

// --- TGA --------------------------------------------------------------------

namespace {

Bytes TGAHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t idLength = 0, uint8_t mapType = 0,
                uint16_t mapLength = 0, uint8_t mapDepth = 0) {
  NByteWriter o;
  o.write<uint8_t>(idLength);
  o.write<uint8_t>(mapType);
  o.write<uint8_t>(type);
  o.write<uint16_t>(0);
  o.write<uint16_t>(mapLength);
  o.write<uint8_t>(mapDepth);
  o.write<uint16_t>(0);
  o.write<uint16_t>(0);
  o.write<uint16_t>(w);
  o.write<uint16_t>(h);
  o.write<uint8_t>(depth);
  o.write<uint8_t>(0);
  return o.bytes();
}

}  // namespace

TEST(NImage, TGARunPacketRepeatsOnePixel) {
  Bytes b = TGAHeader(10, 3, 1, 24);
  const uint8_t packet[4] = {0x82, 10, 20, 30};
  b.insert(b.end(), packet, packet + 4);
  NImage image;
  ASSERT_TRUE(image.decodeTGA(b.data(), b.size(), "run"));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(image.getPixel(x, 0), NColor8(30, 20, 10, 255));
}

TEST(NImage, TGAPacketsCrossRowsAndSkipIdAndColourMap) {
  // 2 x 2 at 32 bits, with a 3-byte id and a 2-entry 24-bit colour map.
  Bytes b = TGAHeader(10, 2, 2, 32, 3, 1, 2, 24);
  const uint8_t skipped[9] = {'a', 'b', 'c', 9, 9, 9, 9, 9, 9};
  b.insert(b.end(), skipped, skipped + 9);
  const uint8_t data[] = {0x00, 1, 2, 3, 4,      // raw packet of 1
                          0x81, 5, 6, 7, 8,      // run of 2 crossing into row 1
                          0x00, 9, 10, 11, 12};  // raw packet of 1
  b.insert(b.end(), data, data + sizeof(data));
  NImage image;
  ASSERT_TRUE(image.decodeTGA(b.data(), b.size(), "packets"));
  // File rows fill memory rows in order; memory row 0 is the bottom row.
  EXPECT_EQ(image.getPixel(0, 1), NColor8(3, 2, 1, 4));
  EXPECT_EQ(image.getPixel(1, 1), NColor8(7, 6, 5, 8));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(7, 6, 5, 8));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(11, 10, 9, 12));

  Bytes plain = TGAHeader(2, 2, 1, 24, 1);
  const uint8_t body[7] = {'z', 1, 2, 3, 4, 5, 6};
  plain.insert(plain.end(), body, body + 7);
  ASSERT_TRUE(image.decodeTGA(plain.data(), plain.size(), "plain"));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(3, 2, 1, 255));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(6, 5, 4, 255));
}

TEST(NImage, TGATopLeftOriginPutsTheFirstFileRowOnTop) {
  // 1 x 3 pictures whose file rows are, in order, 1, 2, 3 (blue bytes).
  Bytes raw = TGAHeader(2, 1, 3, 24);
  raw.insert(raw.end(), {1, 0, 0, 2, 0, 0, 3, 0, 0});
  Bytes runs = TGAHeader(10, 1, 3, 24);
  runs.insert(runs.end(), {0x00, 1, 0, 0, 0x81, 2, 0, 0});  // 1, then 2 twice
  struct Case {
    const char* what;
    Bytes bytes;
    uint8_t descriptor;
    uint8_t top, middle, bottom;
  };
  const Case kCases[] = {
      {"raw, bottom-left", raw, 0x00, 3, 2, 1},
      {"raw, top-left", raw, 0x20, 1, 2, 3},
      {"raw, top-left with alpha bits", raw, 0x28, 1, 2, 3},
      {"runs, bottom-left", runs, 0x00, 2, 2, 1},
      {"runs, top-left", runs, 0x20, 1, 2, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = c.bytes;
    bytes[17] = c.descriptor;
    NImage image;
    ASSERT_TRUE(image.decodeTGA(bytes.data(), bytes.size(), c.what));
    EXPECT_EQ(image.getPixel(0, 0).b, c.top);
    EXPECT_EQ(image.getPixel(0, 1).b, c.middle);
    EXPECT_EQ(image.getPixel(0, 2).b, c.bottom);
  }
}

TEST(NImage, SixteenBitPicturesLoadBlankWithALogLine) {
  trov_test::LoggedOutput log;
  Bytes bmp = BMPHeader(2, 1, 16);
  bmp.insert(bmp.end(), {1, 2, 3, 4});
  NImage image;
  ASSERT_TRUE(image.decodeBMP(bmp.data(), bmp.size(), "sixteen.bmp"));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(0, 0, 0, 0));
  Bytes tga = TGAHeader(2, 2, 1, 16);
  tga.insert(tga.end(), {1, 2, 3, 4});
  ASSERT_TRUE(image.decodeTGA(tga.data(), tga.size(), "sixteen.tga"));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(0, 0, 0, 0));
  EXPECT_EQ(log.Lines("BMP sixteen.bmp: 16-bit pixels are not read"), 1);
  EXPECT_EQ(log.Lines("TGA sixteen.tga: 16-bit pixels are not read"), 1);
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

// A 32-bit picture goes out with the version 4 header, whose masks say the
// fourth byte is alpha: what the engine writes reads back as written, a
// fully transparent picture included.
TEST(NImage, ThirtyTwoBitBMPStatesItsAlphaAndReadsBackAsWritten) {
  NImage image;
  image.init(2, 1, 4, -1);
  image.setPixel(0, 0, NColor8(0x11, 0x22, 0x33, 0));
  image.setPixel(1, 0, NColor8(0x44, 0x55, 0x66, 0));
  const Bytes b = Encode(image);
  const uint8_t kHeader[122] = {
      'B', 'M', 130, 0, 0, 0, 0, 0, 0, 0, 122, 0, 0, 0,  // file header: size, pixel offset
      108, 0, 0, 0,                                     // version 4 information header
      2, 0, 0, 0, 1, 0, 0, 0,                           // 2 x 1
      1, 0, 32, 0,                                      // planes, bits
      3, 0, 0, 0,                                       // channels by bit masks
      8, 0, 0, 0,                                       // image bytes
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // resolutions, colour counts
      0, 0, 0xFF, 0,                                    // red mask
      0, 0xFF, 0, 0,                                    // green mask
      0xFF, 0, 0, 0,                                    // blue mask
      0, 0, 0, 0xFF,                                    // alpha mask
      'B', 'G', 'R', 's',                               // colour space 'sRGB'
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // end points, gammas
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  };
  ASSERT_EQ(b.size(), 130u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 122), Bytes(kHeader, kHeader + 122));
  const uint8_t kPixels[8] = {0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0};
  EXPECT_EQ(Bytes(b.begin() + 122, b.end()), Bytes(kPixels, kPixels + 8));

  struct Case {
    const char* what;
    uint8_t alpha[4];
  };
  const Case kCases[] = {
      {"fully transparent", {0, 0, 0, 0}},
      {"mixed", {0, 1, 128, 255}},
      {"opaque", {255, 255, 255, 255}},
  };
  SourceFolder folder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NImage picture;
    picture.init(2, 2, 4, -1);
    for (int i = 0; i < 4; ++i) picture.setPixel(i % 2, i / 2, NColor8(uint8_t(i), uint8_t(10 + i), 20, c.alpha[i]));
    ASSERT_TRUE(picture.saveBMP(folder.at("alpha.bmp").c_str()));
    trov_test::LoggedOutput log;
    NImage back;
    ASSERT_TRUE(back.loadBMP("alpha.bmp"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.getPixel(i % 2, i / 2), picture.getPixel(i % 2, i / 2)) << i;
    EXPECT_EQ(log.Lines("read as opaque"), 0);
  }
}

// Other programs write the longer headers too; those that state the plain
// layout with an alpha mask read their alpha as stored, any other layout is
// refused as before.
TEST(NImage, LongerBMPHeadersReadOnlyWithThePlainAlphaLayout) {
  auto header = [](uint32_t size, uint16_t bits, uint32_t compression, std::initializer_list<uint32_t> masks) {
    Bytes b = BMPHeader(1, 1, bits, compression, size, 1, 0, 14 + size);
    for (uint32_t mask : masks) trov_test::PutU32(b, mask);
    b.resize(14 + size, 0);
    trov_test::PutU32(b, 0x11223300u);  // blue 0x00, green 0x33, red 0x22, alpha 0x11 in file order
    return b;
  };
  const uint32_t kAlpha[] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
  const Bytes v4 = header(108, 32, 3, {kAlpha[0], kAlpha[1], kAlpha[2], kAlpha[3]});
  auto cut = [&](size_t n) { return Bytes(v4.begin(), v4.begin() + long(n)); };
  struct Case {
    const char* what;
    Bytes bytes;
    bool reads;
  };
  const Case kCases[] = {
      {"version 4, alpha", v4, true},
      {"version 5, alpha", header(124, 32, 3, {kAlpha[0], kAlpha[1], kAlpha[2], kAlpha[3]}), true},
      {"version 5, no alpha mask", header(124, 32, 3, {kAlpha[0], kAlpha[1], kAlpha[2], 0}), false},
      {"version 5, channels swapped", header(124, 32, 3, {kAlpha[2], kAlpha[1], kAlpha[0], kAlpha[3]}), false},
      {"version 5, plain", header(124, 32, 0, {}), false},
      {"version 5, 24 bits", header(124, 24, 3, {kAlpha[0], kAlpha[1], kAlpha[2], kAlpha[3]}), false},
      {"version 4 cut in its masks", cut(60), false},
      {"version 4 cut after its masks", cut(80), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NImage image = Sentinel();
    EXPECT_EQ(image.decodeBMP(c.bytes.data(), c.bytes.size(), c.what), c.reads);
    if (c.reads) EXPECT_EQ(image.getPixel(0, 0), NColor8(0x22, 0x33, 0x00, 0x11));
    else ExpectUnchanged(image);
  }
  // Alpha stated by the header stays 0 where it is 0.
  Bytes clear = header(124, 32, 3, {kAlpha[0], kAlpha[1], kAlpha[2], kAlpha[3]});
  clear.back() = 0;
  NImage image;
  ASSERT_TRUE(image.decodeBMP(clear.data(), clear.size(), "clear"));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(0x22, 0x33, 0x00, 0));
}

TEST(NImage, TGAOtherTypesStayBlank) {
  Bytes b = TGAHeader(3, 2, 2, 8);
  NImage image;
  ASSERT_TRUE(image.decodeTGA(b.data(), b.size(), "grey"));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.getPixel(1, 1), NColor8(0, 0, 0, 255));
  // As large as a header alone or the data's run packets could stand for.
  Bytes packet = TGAHeader(3, 128, 1, 8);
  ASSERT_TRUE(image.decodeTGA(packet.data(), packet.size(), "one packet"));
  Bytes runs = TGAHeader(9, 64, 8, 8);
  runs.insert(runs.end(), 8, 0);
  ASSERT_TRUE(image.decodeTGA(runs.data(), runs.size(), "four packets"));
  EXPECT_EQ(image.height, 8);
}

TEST(NImage, TGARefusals) {
  auto with = [](Bytes b, std::initializer_list<uint8_t> tail) {
    b.insert(b.end(), tail);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case kCases[] = {
      {"depth 40", with(TGAHeader(2, 1, 1, 40), {1, 2, 3, 4, 5})},
      {"depth 12", with(TGAHeader(2, 1, 1, 12), {1, 2})},
      {"run past the last pixel", with(TGAHeader(10, 2, 1, 24), {0x82, 1, 2, 3})},
      {"raw packet past the last pixel", with(TGAHeader(10, 1, 1, 24), {0x01, 1, 2, 3, 4, 5, 6})},
      {"run data cut", with(TGAHeader(10, 2, 1, 24), {0x80, 1, 2, 3, 0x00, 1})},
      {"uncompressed cut", with(TGAHeader(2, 2, 1, 24), {1, 2, 3, 4, 5})},
      {"id field past end", with(TGAHeader(2, 1, 1, 24, 200), {1, 2, 3})},
      {"colour map past end", with(TGAHeader(2, 1, 1, 24, 0, 1, 1000, 24), {1, 2, 3})},
      {"forged size", with(TGAHeader(10, 65535, 65535, 32), {0xFF, 1, 2, 3, 4})},
      // Not read, but 16384 x 16384 blank pixels from a few bytes is forged.
      {"unread type larger than its data", with(TGAHeader(3, 16384, 16384, 8), {1, 2, 3, 4})},
      {"unread type one packet too large", TGAHeader(3, 129, 1, 8)},
      {"zero width", TGAHeader(2, 0, 5, 24)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NImage image = Sentinel();
    EXPECT_FALSE(image.decodeTGA(c.bytes.data(), c.bytes.size(), c.what));
    ExpectUnchanged(image);
  }
  Bytes valid = with(TGAHeader(10, 4, 1, 24), {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9});
  for (size_t cut = 0; cut < valid.size(); ++cut) {
    SCOPED_TRACE(cut);
    NImage image = Sentinel();
    EXPECT_FALSE(image.decodeTGA(valid.data(), cut, "cut"));
    ExpectUnchanged(image);
  }
}

// --- NCI and raw ------------------------------------------------------------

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

TEST(NImage, RawRowsFillTheImageTopFirst) {
  SourceFolder folder;
  const uint8_t kRows[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(trov_test::WriteFileBytes(folder.at("pic.raw"), Bytes(kRows, kRows + 6)));
  const std::string path = "pic.raw";

  NImage image;
  ASSERT_TRUE(image.loadRAW(path.c_str(), 3, 2));
  EXPECT_EQ(image.rowPointer(0)[0], 1);
  EXPECT_EQ(image.rowPointer(1)[2], 6);
  EXPECT_EQ(image.paletteSize, 256);

  // Too short a file, or none: the image is still set up, blank.
  EXPECT_FALSE(image.loadRAW(path.c_str(), 4, 2));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.rowPointer(0)[0], 0);
  EXPECT_FALSE(image.loadRAW("none.raw", 5, 1));
  EXPECT_EQ(image.width, 5);
}

TEST(NImage, DecodersSurviveEveryFlippedByte) {
  // Whatever a flipped byte does to a header, a decode either succeeds or is
  // refused, without reading or writing outside the buffers (ASan watches).
  NImage source;
  source.init(3, 2, 1, 8);
  source.setPixel(2, 1, uint8_t(9));
  NByteWriter bmp;
  source.encodeBMP(bmp);
  Bytes tga = TGAHeader(10, 4, 1, 24, 2, 1, 1, 24);
  tga.insert(tga.end(), {'i', 'd', 1, 2, 3, 0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9});
  NByteWriter nci;
  source.encodeNCI(nci);
  const Bytes pal = PAL(256, 256);
  struct Case {
    const char* what;
    Bytes bytes;
    bool (NImage::*decode)(const uint8_t*, size_t, const char*);
  };
  const Case kCases[] = {{"bmp", bmp.bytes(), &NImage::decodeBMP},
                         {"tga", tga, &NImage::decodeTGA},
                         {"nci", nci.bytes(), &NImage::decodeNCI},
                         {"pal", pal, &NImage::decodePAL}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (size_t at = 0; at < c.bytes.size(); ++at)
      for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        Bytes damaged = c.bytes;
        damaged[at] ^= mask;
        NImage image;
        image.init(1, 1, 1, 8);
        (image.*c.decode)(damaged.data(), damaged.size(), c.what);
        if (image.pixels) {
          EXPECT_GE(int64_t(image.stride) * image.height, int64_t(image.width) * image.bytesPerPixel);
        }
      }
  }
}

// --- Reading BMP and TGA files straight into the picture ----------------------

namespace {

// A run-length TGA of w x h 32-bit pixels: runs and raw packets of varying
// lengths, crossing rows, long enough to cross the file reader's buffer.
Bytes RunLengthTGA(uint16_t w, uint16_t h) {
  Bytes b = TGAHeader(10, w, h, 32);
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  size_t left = size_t(w) * h;
  for (size_t packet = 0; left > 0; ++packet) {
    const size_t want = packet % 2 ? packet % 7 + 1 : packet % 5 + 2;
    const size_t n = want < left ? want : left;
    if (packet % 2 == 0) {
      b.push_back(uint8_t(0x80 | (n - 1)));
      for (int k = 0; k < 4; ++k) b.push_back(next());
    } else {
      b.push_back(uint8_t(n - 1));
      for (size_t k = 0; k < 4 * n; ++k) b.push_back(next());
    }
    left -= n;
  }
  return b;
}

Bytes BigBMP(int w, int h, int bytesPerPixel) {
  NImage image;
  image.init(w, h, bytesPerPixel, -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, NColor8(uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(x + y)));
  return Encode(image);
}

void ExpectSamePicture(const NImage& a, const NImage& b) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  ASSERT_EQ(a.bytesPerPixel, b.bytesPerPixel);
  ASSERT_EQ(a.stride, b.stride);
  ASSERT_EQ(a.paletteSize, b.paletteSize);
  ASSERT_EQ(bool(a.palette), bool(b.palette));
  // Every byte, the rows' padding included.
  const size_t bytes = size_t(a.stride) * size_t(a.height);
  EXPECT_EQ(Bytes(a.pixels.get(), a.pixels.get() + bytes), Bytes(b.pixels.get(), b.pixels.get() + bytes));
  if (a.palette) {
    for (int i = 0; i < a.paletteSize; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(a.palette[i].red, b.palette[i].red);
      EXPECT_EQ(a.palette[i].green, b.palette[i].green);
      EXPECT_EQ(a.palette[i].blue, b.palette[i].blue);
      EXPECT_EQ(a.palette[i].reserved, b.palette[i].reserved);
    }
  }
}

}  // namespace

// A file is read straight into the picture's rows, not through a copy of the
// whole file: whatever the layout, it gives the picture its bytes in memory
// give, and a file cut anywhere is refused without touching the picture.
TEST(NImage, FilesLoadAsTheirBytesDecode) {
  Bytes topDown = BMPHeader(3, -2, 24);
  topDown.insert(topDown.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0});
  Bytes fourBit = BMPHeader(3, 2, 4, 0, 40, 1, 0, 54 + 16 * 4);
  for (int i = 0; i < 16; ++i) fourBit.insert(fourBit.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0xEE});
  fourBit.insert(fourBit.end(), {0x12, 0x3F, 0xAA, 0xBB, 0x45, 0x6F, 0x00, 0x00});
  // Two palette entries stated, and a 5-byte gap before the pixels.
  Bytes gap = BMPHeader(2, 1, 8, 0, 40, 1, 2, 54 + 2 * 4 + 5);
  gap.insert(gap.end(), {10, 20, 30, 0, 40, 50, 60, 0, 9, 9, 9, 9, 9, 1, 0, 0, 0});
  Bytes rawTGA = TGAHeader(2, 3, 2, 24, 2);
  rawTGA.insert(rawTGA.end(), {'i', 'd', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  Bytes topLeftTGA = rawTGA;
  topLeftTGA[17] = 0x20;
  Bytes grey = TGAHeader(3, 2, 2, 8);
  struct Case {
    const char* name;
    Bytes bytes;
    bool tga;
  };
  const Case kCases[] = {
      {"odd.bmp", BigBMP(5, 3, 3), false},
      {"big32.bmp", BigBMP(100, 60, 4), false},
      {"big24.bmp", BigBMP(101, 70, 3), false},
      {"topdown.bmp", topDown, false},
      {"fourbit.bmp", fourBit, false},
      {"gap.bmp", gap, false},
      {"raw.tga", rawTGA, true},
      {"topleft.tga", topLeftTGA, true},
      {"runs.tga", RunLengthTGA(200, 50), true},
      {"grey.tga", grey, true},
  };
  SourceFolder folder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NImage fromMemory;
    ASSERT_TRUE(c.tga ? fromMemory.decodeTGA(c.bytes.data(), c.bytes.size(), c.name)
                      : fromMemory.decodeBMP(c.bytes.data(), c.bytes.size(), c.name));
    folder.write(c.name, c.bytes);
    NImage fromFile = Sentinel();
    ASSERT_TRUE(c.tga ? fromFile.loadTGA(c.name) : fromFile.loadBMP(c.name));
    ExpectSamePicture(fromFile, fromMemory);
    // A new picture's padding is zero, as init leaves it (a 4-bit file row
    // unpacks into the whole stride, its padding nibbles included).
    for (int y = 0; y < fromFile.height && fromFile.paletteSize == 256; ++y)
      for (int x = fromFile.width * fromFile.bytesPerPixel; x < fromFile.stride; ++x)
        ASSERT_EQ(fromFile.rowPointer(y)[x], 0) << "row " << y << " byte " << x;

    // Every cut of a small file, and cuts spread over a large one.
    const size_t step = c.bytes.size() > 2000 ? 997 : 1;
    for (size_t cut = 0; cut < c.bytes.size(); cut += step) {
      SCOPED_TRACE(cut);
      folder.write(c.name, Bytes(c.bytes.begin(), c.bytes.begin() + long(cut)));
      NImage refused = Sentinel();
      EXPECT_FALSE(c.tga ? refused.loadTGA(c.name) : refused.loadBMP(c.name));
      ExpectUnchanged(refused);
    }
  }
}
