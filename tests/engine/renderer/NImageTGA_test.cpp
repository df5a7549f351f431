// TGA pictures: run and raw packets, row order, the types left blank,
// refusals, and 16-bit pictures of both BMP and TGA.
#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>

#include "tests/engine/renderer/ImageTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace {

using namespace image_test;

}  // namespace

// A run packet's first byte has its top bit set and keeps the length minus one in the low seven
// bits, so 0x82 is 0x80 plus 2 and means three pixels. The one stored pixel is in blue, green, red
// order, which is why 10, 20, 30 reads back as red 30, green 20, blue 10. At 24 bits there is no
// stored alpha, and it reads as 255.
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
  // Three id bytes, then 2 x 3 bytes of colour map. Leaving out either skip would take a 9 for the
  // first packet byte.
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
  // The run's two pixels are the last of file row 0 and the first of file row 1, so a decoder that
  // ended packets at a row's edge would fail here.
  EXPECT_EQ(image.getPixel(1, 1), NColor8(7, 6, 5, 8));
  EXPECT_EQ(image.getPixel(0, 0), NColor8(7, 6, 5, 8));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(11, 10, 9, 12));

  // The same skip without packets: if the one id byte were kept, 'z' would become the first
  // pixel's blue. The image still holds the 2 x 2 picture, so the decode also has to replace an
  // earlier one.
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
  // With a width of 1 each pixel is a row, so the 0x81 run spans two rows and the origin must be
  // honoured across a packet. The runs hold 1, 2, 2 in file order: bottom-left puts the 1 at the
  // bottom, top-left puts it on top.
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
    // Byte 17 is the last of the header. Bit 0x20 says the first file row is the top one, and the
    // low four bits count alpha bits, so 0x28 must give the same order as 0x20.
    bytes[17] = c.descriptor;
    NImage image;
    ASSERT_TRUE(image.decodeTGA(bytes.data(), bytes.size(), c.what));
    EXPECT_EQ(image.getPixel(0, 0).b, c.top);
    EXPECT_EQ(image.getPixel(0, 1).b, c.middle);
    EXPECT_EQ(image.getPixel(0, 2).b, c.bottom);
  }
}

// A 16-bit picture is accepted, keeps its size and reads as zero in all four channels, with one
// log line naming the file. Alpha is 0 here, unlike the 255 that the blank grey picture in the
// next test gives.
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

TEST(NImage, TGAOtherTypesStayBlank) {
  // Type 3 is uncompressed grey. No pixel bytes follow the header, and the decode still succeeds
  // because the pixels are not read.
  Bytes b = TGAHeader(3, 2, 2, 8);
  NImage image;
  ASSERT_TRUE(image.decodeTGA(b.data(), b.size(), "grey"));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.getPixel(1, 1), NColor8(0, 0, 0, 255));
  // As large as a header alone or the data's run packets could stand for.
  Bytes packet = TGAHeader(3, 128, 1, 8);
  ASSERT_TRUE(image.decodeTGA(packet.data(), packet.size(), "one packet"));
  // 64 x 8 is 512 pixels. Eight bytes can hold four packets of one count byte and one 8-bit pixel,
  // and four runs of at most 128 pixels also make 512.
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
  // The first two rows bring enough bytes for their one pixel, so the depth alone is at fault. In
  // the packet rows 0x82 asks for three pixels where two fit, and 0x01 for two where one fits. A
  // grey picture of 129 pixels is one more than the longest run, just past the 128 accepted above.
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
    // A fresh marked image for each case, since a refused decode must leave the earlier picture as
    // it was.
    NImage image = Sentinel();
    EXPECT_FALSE(image.decodeTGA(c.bytes.data(), c.bytes.size(), c.what));
    ExpectUnchanged(image);
  }
  // The 18 header bytes are followed by a run of two (4 bytes) and a raw packet of two (7 bytes),
  // 29 in all. Cuts therefore fall inside the header, between the packets and inside each of them.
  Bytes valid = with(TGAHeader(10, 4, 1, 24), {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9});
  for (size_t cut = 0; cut < valid.size(); ++cut) {
    SCOPED_TRACE(cut);
    NImage image = Sentinel();
    EXPECT_FALSE(image.decodeTGA(valid.data(), cut, "cut"));
    ExpectUnchanged(image);
  }
}
