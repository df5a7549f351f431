// RIFF palette files laid over a picture's palette.
#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>

#include "tests/engine/renderer/ImageTestSupport.h"
#include "tests/support/SourceFolder.h"

namespace {

using namespace image_test;
using trov_test::SourceFolder;

// A palette whose four-byte tag at `at` reads `tag` instead.
Bytes WithTag(Bytes bytes, size_t at, const char* tag) {
  // Exactly four characters are copied, without the string's terminator, so the length stays the
  // same. The refusals below use offsets 0 (the RIFF tag), 8 (the form type) and 12 (the chunk
  // name).
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(tag[i]);
  return bytes;
}

}  // namespace

TEST(NImage, PaletteFileFillsAMatchingPalette) {
  NImage image;
  image.init(2, 2, 1, 8);
  const Bytes full = PAL(256, 256);
  ASSERT_TRUE(image.decodePAL(full.data(), full.size(), "full"));
  // Entry 10 is 10, 11, 245 and entry 0 is 0, 1, 255. The three colours differ in each, so swapped
  // channels show. The new picture's pixels are index 0, which is why getPixel gives entry 0.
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
    // The 10-entry file does hold an entry 1, so a decoder that copied entries before checking the
    // count would overwrite this 42.
    image.palette[1].red = 42;
    EXPECT_FALSE(image.decodePAL(c.bytes.data(), c.bytes.size(), c.what));
    EXPECT_EQ(image.palette[1].red, 42);
    EXPECT_EQ(image.palette[1].blue, 0);
  }
  NImage noPalette;
  // Three-byte pixels come without a palette, so even the well-formed file has nothing to fill.
  noPalette.init(1, 1, 3, -1);
  const Bytes full = PAL(256, 256);
  EXPECT_FALSE(noPalette.decodePAL(full.data(), full.size(), "no palette"));
}
