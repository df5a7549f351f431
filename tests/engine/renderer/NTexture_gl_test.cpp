// Textures on a real GL context: made from images and DDS files, drawn, and
// read back through lock.
#include "engine/renderer/NTexture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/renderer/NImage.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/engine/renderer/TextureGLSupport.h"
#include "tests/engine/renderer/TextureTestSupport.h"

using texture_test::Bytes;
using texture_test::DDS;
using texture_test::DDSHeader;
using trov_test::GLContext;

namespace {

using TexturesGL = texture_test::TextureGL;

using renderer_test::kBlue;
using renderer_test::kGreen;
using renderer_test::kRed;
using renderer_test::kWhite;
using renderer_test::Packed;

// A colour that none of the four quadrants has, so a changed pixel cannot be mistaken for a
// misplaced one.
const NColor8 kYellow(255, 255, 0, 255);

// Top row red, green; bottom row blue, white.
NImage Quadrants() {
  NImage image;
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns an image.
  EXPECT_TRUE(image.init(2, 2, 4, -1));
  image.setPixel(0, 0, kRed);
  image.setPixel(1, 0, kGreen);
  image.setPixel(0, 1, kBlue);
  image.setPixel(1, 1, kWhite);
  return image;
}

// Replaces the red of pixel 0, 0 and leaves the other three, so the tests can tell a prepared copy
// from the source image.
void PaintTopLeftYellow(NImage& image) { image.setPixel(0, 0, kYellow); }

// GLEW fills this flag when it is initialised on a live context, so the function gives a
// meaningful answer only after TROV_REQUIRE_GL has passed.
bool HasS3TC() { return GLEW_EXT_texture_compression_s3tc; }

}  // namespace

TEST_F(TexturesGL, TextureFromAnImageIsDrawnAndReadBackTopRowFirst) {
  TROV_REQUIRE_GL(ctx);
  const NImage image = Quadrants();
  NTexture* t = r->makeTexture(image, NHashedString("Picture"), nullptr);
  ASSERT_NE(t->handle, nullptr);
  EXPECT_EQ(t->levelCount, 1);

  unsigned char* bytes = t->lock(0);
  ASSERT_NE(bytes, nullptr);
  // Four bytes a pixel in R, G, B, A order: red and green form the first row, blue and white the
  // second. Four different colours reveal a swapped channel as well as a flipped row or column.
  const uint8_t kRows[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(std::memcmp(bytes, kRows, sizeof(kRows)), 0);
  t->unlock(0);

  // Row 0 of the texture sits at t = 0, the bottom of the drawn quad.
  fullViewport();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  drawTexture(NHashedString("Picture"));
  // The drawing is 64 x 64 pixels, so 8 and 56 lie well inside the quadrants, away from the
  // borders at 32 where filtering or rounding could mix two colours.
  EXPECT_EQ(ctx.pixel(8, 8), Packed(kRed));
  EXPECT_EQ(ctx.pixel(56, 8), Packed(kGreen));
  EXPECT_EQ(ctx.pixel(8, 56), Packed(kBlue));
  EXPECT_EQ(ctx.pixel(56, 56), Packed(kWhite));

  // The callback works on a copy: the drawn picture changes, the image not.
  NTexture* prepared = r->makeTexture(image, NHashedString("Prepared"), &PaintTopLeftYellow);
  ASSERT_NE(prepared->handle, nullptr);
  EXPECT_EQ(image.getPixel(0, 0), kRed);
  drawTexture(NHashedString("Prepared"));
  EXPECT_EQ(ctx.pixel(8, 8), Packed(kYellow));
  EXPECT_EQ(ctx.pixel(56, 8), Packed(kGreen));

  // Unloading the drawn name leaves nothing to draw: the quad stays as it was.
  r->unloadTexture(NHashedString("Prepared"));
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  drawTexture(NHashedString("Picture"));
  // Red instead of yellow shows that the first texture was untouched both by the callback and by
  // the unload of the other one.
  EXPECT_EQ(ctx.pixel(8, 8), Packed(kRed));
}

TEST_F(TexturesGL, LockedLevelsRoundTripAsRGBABytesInEveryFormat) {
  TROV_REQUIRE_GL(ctx);
  struct Case {
    const char* what;
    NTextureFormat format;
    int w, h;
    // False for RGB, which stores no alpha: GL then returns full alpha, read back as 255 whatever
    // was written.
    bool keepsAlpha;
  };
  // The float formats belong here because lock hands out bytes for them too. A byte becomes a
  // fraction of 255 on upload and has to come back as the same byte, for which even 16-bit floats
  // have enough precision.
  const Case kCases[] = {
      {"RGBA 4 x 2", NTextureFormat_RGBA, 4, 2, true},
      {"RGB 3 x 2 (rows not a multiple of 4 bytes)", NTextureFormat_RGB, 3, 2, false},
      {"RGBA16F 2 x 2", NTextureFormat_RGBA16F, 2, 2, true},
      {"RGBA32F 3 x 1", NTextureFormat_RGBA32F, 3, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The description doubles as the texture's name. It has to differ between cases, since a name
    // already held would return the earlier texture with its size and format.
    NTexture* t = mgr->makeTexture(c.w, c.h, c.format, NHashedString(c.what), false, false, false);
    const size_t size = size_t(c.w * c.h * 4);
    unsigned char* bytes = t->lock(0);
    ASSERT_NE(bytes, nullptr);
    std::vector<uint8_t> written(size);
    // Gives 3, 20, 37, 54 and so on, wrapping at 256. As 17 is odd, no value repeats within the 32
    // bytes of the largest case, so a shifted row or swapped channel cannot pass unnoticed.
    for (size_t i = 0; i < size; ++i) written[i] = uint8_t(17 * i + 3);
    std::memcpy(bytes, written.data(), size);
    t->unlock(0);
    // Unlocking dropped the first buffer, so this lock fetches the pixels from GL again instead of
    // showing the bytes just written.
    const unsigned char* back = t->lock(0);
    ASSERT_NE(back, nullptr);
    for (size_t i = 0; i < size; ++i) {
      const bool alpha = i % 4 == 3;
      // Every fourth byte is alpha. In the RGB case byte 3 was written as 54 but must read 255.
      const uint8_t expected = alpha && !c.keepsAlpha ? 255 : written[i];
      ASSERT_EQ(back[i], expected) << "byte " << i;
    }
    t->unlock(0);
  }
}

TEST_F(TexturesGL, DDSFilesDecodeToTheirPixels) {
  TROV_REQUIRE_GL(ctx);
  texture_test::SourceFolder folder;
  // One 4 x 4 block of a single colour: colour 0 with every index 0.
  const Bytes kRedBlock = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  const Bytes kGreenBlock = {0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
  const Bytes kBlueBlock = {0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
  const Bytes kOpaqueExplicit(8, 0xFF);
  const Bytes kOpaqueInterpolated = {0xFF, 0x00, 0, 0, 0, 0, 0, 0};
  // Puts blocks one after another in file order. A DXT3 or DXT5 block is 16 bytes with the 8 bytes
  // of alpha in front of the 8 of colour, so the alpha part has to be passed first.
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    DDSHeader header;
    Bytes data;
    bool compressed;
    // Which level is read back. The data of dxt1mips.dds is blue in its last block alone, so
    // reading blue from level 3 proves that the offsets of the levels before it were added up
    // correctly.
    unsigned level;
    std::vector<NColor8> pixels;  // of the level, row 0 first
  };
  // The second row of rgb24.dds starts at byte 9, directly behind the first. If rows were taken as
  // padded to 12 bytes, it would start at 40 instead of 10. The bytes 10, 20, 30 are blue, green,
  // red and so give the colour 30, 20, 10.
  const Case kCases[] = {
      // B, G, R bytes, rows of 9 bytes one after another.
      {"rgb24.dds",
       DDSHeader().size2D(3, 2).rgb(24),
       {0, 0, 255, 0, 255, 0, 255, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90},
       false,
       0,
       {kRed, kGreen, kBlue, NColor8(30, 20, 10, 255), NColor8(60, 50, 40, 255), NColor8(90, 80, 70, 255)}},
      {"rgba32.dds",
       DDSHeader().size2D(2, 1).rgb(32),
       {0, 0, 255, 128, 30, 20, 10, 0},
       false,
       0,
       {NColor8(255, 0, 0, 128), NColor8(10, 20, 30, 0)}},
      {"dxt1.dds", DDSHeader().size2D(4, 4).compressed(texture_test::kDXT1), kRedBlock, true, 0,
       std::vector<NColor8>(16, kRed)},
      {"dxt3.dds", DDSHeader().size2D(4, 4).compressed(texture_test::kDXT3),
       join({kOpaqueExplicit, kGreenBlock}), true, 0, std::vector<NColor8>(16, kGreen)},
      {"dxt5.dds", DDSHeader().size2D(4, 4).compressed(texture_test::kDXT5),
       join({kOpaqueInterpolated, kBlueBlock}), true, 0, std::vector<NColor8>(16, kBlue)},
      // 8 x 8 in four levels: 4 blocks, then one block for each of 4 x 4, 2 x 2, 1 x 1.
      {"dxt1mips.dds",
       DDSHeader().size2D(8, 8).mips(4).compressed(texture_test::kDXT1),
       join({kRedBlock, kRedBlock, kRedBlock, kRedBlock, kGreenBlock, kGreenBlock, kBlueBlock}),
       true,
       3,
       {kBlue}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.compressed && !HasS3TC()) {
      // A driver without S3TC makes the test fail, but the loop goes on so that the uncompressed
      // cases are still checked.
      ADD_FAILURE() << "the GL driver offers no S3TC textures";
      continue;
    }
    folder.write(c.name, DDS(c.header, c.data));
    NTexture* t = r->loadTexture(c.name, NHashedString(c.name), nullptr);
    ASSERT_NE(t->handle, nullptr);
    const unsigned char* bytes = t->lock(c.level);
    ASSERT_NE(bytes, nullptr);
    // The number of expected pixels sets how far the locked buffer is read, so a case must not
    // list more pixels than its level has. Level 3 of an 8 x 8 texture is one pixel, hence the
    // single colour there.
    for (size_t i = 0; i < c.pixels.size(); ++i) {
      const NColor8 got(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]);
      EXPECT_EQ(Packed(got), Packed(c.pixels[i])) << "pixel " << i;
    }
    t->unlock(c.level);
    r->unloadTexture(NHashedString(c.name));
  }
}

TEST_F(TexturesGL, MipmappedDDSIsSampledFromItsSmallerLevels) {
  TROV_REQUIRE_GL(ctx);
  if (!HasS3TC()) GTEST_SKIP() << "the GL driver offers no S3TC textures";
  texture_test::SourceFolder folder;
  // A 256 x 256 DXT1 chain stopped at 16 x 16 (5 levels): level 0 red, the rest green.
  Bytes data;
  const Bytes kRedBlock = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  const Bytes kGreenBlock = {0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
  // 256 pixels make 64 blocks a side, so level 0 takes 64 x 64 red blocks.
  for (int i = 0; i < 64 * 64; ++i) data.insert(data.end(), kRedBlock.begin(), kRedBlock.end());
  for (int level = 1; level < 5; ++level) {
    // Halves the blocks a side with each level: 32 x 32 for level 1 down to 4 x 4 for level 4,
    // which is 16 x 16 pixels. The loop has to stop where the count of 5 in the header does.
    const int blocks = (64 >> level) * (64 >> level);
    for (int i = 0; i < blocks; ++i) data.insert(data.end(), kGreenBlock.begin(), kGreenBlock.end());
  }
  folder.write("chain.dds", DDS(DDSHeader().size2D(256, 256).mips(5).compressed(texture_test::kDXT1), data));
  NTexture* t = r->loadTexture("chain.dds", NHashedString("Chain"), nullptr);
  ASSERT_NE(t->handle, nullptr);
  EXPECT_EQ(t->levelCount, 5);
  // Drawn at 64 x 64 the sampler's point mip filter picks level 2; a chain
  // that stops short must still count as complete.
  fullViewport();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  drawTexture(NHashedString("Chain"));
  // Green can come only from a level below the first: 256 texels on 64 pixels is a ratio of 4, two
  // halvings, so level 2. Red would mean that level 0 was sampled, and an incomplete chain would
  // not give the stored colour.
  EXPECT_EQ(ctx.pixel(32, 32), GLContext::rgba(0, 255, 0));
}
