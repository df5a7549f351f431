// Pictures read from files: through the stream manager and pack files,
// straight into the picture's rows, and every decoder against damaged bytes.
#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/NStreamMgr.h"
#include "tests/engine/renderer/ImageTestSupport.h"
#include "tests/support/PackImage.h"
#include "tests/support/SourceFolder.h"
#include "tests/support/TempUserFolder.h"

namespace {

using namespace image_test;
using trov_test::SourceFolder;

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
