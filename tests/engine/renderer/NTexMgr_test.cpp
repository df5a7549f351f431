// Textures and their manager over the recording GL seam: what is made, from
// which file, how names are shared and how bound parameters are cleared.
#include "engine/renderer/NTexMgr.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/engine/renderer/TextureTestSupport.h"
#include "tests/support/PackImage.h"

using texture_test::Bytes;
using texture_test::DDS;
using texture_test::DDSHeader;

namespace {

// Declared apart from its definition because GCC takes the format attribute on a declaration, not
// on a definition. With it the compiler checks the arguments of each expected call against the
// format string.
std::string Call(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Call(const char* format, ...) {
  // vsnprintf cuts the text at 255 characters and still ends it with a zero. An expected call
  // longer than that would lose its tail and match nothing, so the buffer has to grow with longer
  // formats.
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

// The cast is unchecked and does not look at the handle, so the handle must really be a texture's
// GL record. A null handle comes out as a null pointer, which is why the tests check the handle
// before they read through the result.
NGLObjectTexture* Record(const NTexture* t) { return static_cast<NGLObjectTexture*>(t->handle); }

// Fixture for tests that use the texture manager while GL calls are recorded as text in gl.calls.
// Tests clear that list just before the step they look at, so that counts and prefix searches
// cover that step alone.
class Textures : public RecordedRenderer {
 protected:
  void SetUp() override {
    // The recording renderer has to be in place before the manager is fetched. TearDown goes the
    // other way round, so the manager is destroyed while the renderer under it still exists.
    RecordedRenderer::SetUp();
    mgr = NTexMgr::GetInstance();
  }
  void TearDown() override {
    NTexMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // Calls whose text starts with prefix, in order.
  std::vector<std::string> calls(const std::string& prefix) const {
    std::vector<std::string> out;
    // The comparison starts at the first character, so the prefix "TexImage2D" does not pick up
    // "CompressedTexImage2D" calls. A call shorter than the prefix simply fails to match.
    for (const std::string& c : gl.calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }

  NTexMgr* mgr = nullptr;
  // googletest builds a new fixture object for each test, so files written here by one test are
  // not carried over in another test's folder object.
  texture_test::SourceFolder folder;
};

}  // namespace

// The last three rows are values without a GL format, for which -1 is expected.
TEST(NTextureFormats, MapToTheirGLInternalFormats) {
  struct Case {
    int format;
    int gl;
  };
  const Case kCases[] = {
      {NTextureFormat_RGB, GL_RGB},
      {NTextureFormat_RGBA, GL_RGBA},
      {NTextureFormat_RGBA16F, GL_RGBA16F},
      {NTextureFormat_RGBA32F, GL_RGBA32F},
      {NTextureFormat_R16F, GL_R16F},
      {NTextureFormat_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
      {NTextureFormat_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
      {NTextureFormat_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
      {0, -1},
      {6, -1},
      {0x1004, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(NRenderer::GetGLFormat(NTextureFormat(c.format)), c.gl);
    // Whether a format is compressed depends on its value alone, with the border at 4096, which is
    // 0x1000. So 0x1004, or 4100, counts as compressed although it has no GL format, while 6 does
    // not.
    EXPECT_EQ(NIsCompressedFormat(NTextureFormat(c.format)), c.format >= 4096);
  }
}

TEST(NTextureCubeMaps, OptimalSizeIsTheLargestPowerOfTwoWithinTheSmallerSide) {
  struct Case {
    int w, h, size;
  };
  // The smaller side is rounded down to a power of two: 100 x 300 gives 64, and 300 x 255 gives
  // 128 because 255 just misses 256. Zero and negative sides give 1, so a caller does not get an
  // empty size back.
  const Case kCases[] = {{100, 300, 64}, {1, 5, 1}, {256, 256, 256}, {300, 255, 128}, {0, 9, 1}, {-4, 9, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(NTexture::GetOptimalCubeMapSize(c.w, c.h), c.size);
  }
}

TEST_F(Textures, BlankTextureFixesItsLevelRangeOnlyWithoutMips) {
  // The fifth argument asks for mips and the last for a cube map, as the two textures made further
  // down show.
  NTexture* plain = mgr->makeTexture(4, 2, NTextureFormat_RGBA, NHashedString("Plain"), false, false, false);
  ASSERT_NE(plain->handle, nullptr);
  EXPECT_EQ(plain->levelCount, 1);
  EXPECT_EQ(plain->width, 4);
  EXPECT_EQ(plain->height, 2);
  NGLObjectTexture* rec = Record(plain);
  EXPECT_EQ(rec->width, 4);
  EXPECT_EQ(rec->height, 2);
  EXPECT_EQ(rec->format, uint32_t(GL_RGBA));
  EXPECT_EQ(rec->dataType, uint32_t(GL_UNSIGNED_BYTE));
  // 4 x 2 pixels at 4 bytes each make 32 bytes.
  EXPECT_EQ(rec->byteSize, 32);
  EXPECT_EQ(rec->lockBuffer, nullptr);
  // GL's default maximum level is 1000, so a texture with one level counts as incomplete under a
  // mipmapping filter. Setting base and maximum level to 0 makes the single level a complete
  // chain.
  EXPECT_TRUE(gl.has(Call("TexParameteri(0x%x, 0x%x, 0x0)", GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL)));
  EXPECT_TRUE(gl.has(Call("TexParameteri(0x%x, 0x%x, 0x0)", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL)));
  EXPECT_TRUE(gl.has(Call("TexImage2D(0x%x, 0, 0x%x, 4, 2, 0x%x, 0x%x, null)", GL_TEXTURE_2D, GL_RGBA,
                          GL_BGRA, GL_UNSIGNED_BYTE)));
  // The last call unbinds the texture, so later GL work on this target does not change it by
  // accident.
  EXPECT_EQ(gl.calls.back(), Call("BindTexture(0x%x, 0)", GL_TEXTURE_2D));

  gl.clearCalls();
  NTexture* mipped =
      mgr->makeTexture(8, 8, NTextureFormat_RGBA16F, NHashedString("Mipped"), true, false, false);
  // A level count of 0 marks a texture whose chain is left to GL, in contrast to the 1 of the
  // plain texture above.
  EXPECT_EQ(mipped->levelCount, 0);
  EXPECT_EQ(gl.count("TexParameteri"), 0);  // GL's own level range, for generated mips
  EXPECT_EQ(gl.count("TexImage2D"), 1);
  EXPECT_EQ(Record(mipped)->format, uint32_t(GL_RGBA16F));

  // No cube maps here: nothing is made, the level count is what was asked.
  gl.clearCalls();
  NTexture* cube = mgr->makeTexture(64, 32, NTextureFormat_RGBA, NHashedString("Cube"), false, false, true);
  EXPECT_EQ(cube->handle, nullptr);
  EXPECT_TRUE(cube->cubeMap);
  EXPECT_EQ(cube->levelCount, 1);
  EXPECT_EQ(gl.count("GenTexture"), 0);
}

TEST_F(Textures, LockReadsRGBABytesAndUnlockUploadsTheLevelAtItsOwnSize) {
  NTexture* t = mgr->makeTexture(8, 4, NTextureFormat_RGB, NHashedString("Lockable"), true, false, false);
  // The recorder is told to hand back 8 x 4 pixels of 4 bytes, 128 in all, filled with 0x5A. Index
  // 127 below is the last of them, so a buffer sized for 3-byte RGB pixels, 96 bytes, would be too
  // short.
  gl.texImageBytes = 8 * 4 * 4;
  gl.texImageByte = 0x5A;
  gl.clearCalls();
  unsigned char* pixels = t->lock(0);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels, Record(t)->lockBuffer);
  EXPECT_EQ(pixels[127], 0x5A);
  // RGBA bytes whatever the texture holds, so 4 bytes a pixel is what arrives.
  EXPECT_TRUE(gl.has(Call("GetTexImage(0x%x, 0, 0x%x, 0x%x)", GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_BYTE)));
  // Unlocking sends the buffer back with RGBA as the layout of the data, while the internal format
  // stays the RGB the texture was made with. The lock buffer is then dropped, so the pointer from
  // lock must not be used after this.
  t->unlock(0);
  EXPECT_TRUE(gl.has(Call("TexImage2D(0x%x, 0, 0x%x, 8, 4, 0x%x, 0x%x, data)", GL_TEXTURE_2D, GL_RGB, GL_RGBA,
                          GL_UNSIGNED_BYTE)));
  EXPECT_EQ(Record(t)->lockBuffer, nullptr);

  gl.clearCalls();
  // The 128-byte fill set for level 0 is turned off first, because level 2 of an 8 x 4 texture is
  // 2 x 1 and needs just 8 bytes. Its size comes from halving each side twice: 8, 4, 2 and 4, 2,
  // 1.
  gl.texImageBytes = 0;
  ASSERT_NE(t->lock(2), nullptr);
  t->unlock(2);
  EXPECT_TRUE(gl.has(Call("GetTexImage(0x%x, 2, 0x%x, 0x%x)", GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_BYTE)));
  EXPECT_TRUE(gl.has(Call("TexImage2D(0x%x, 2, 0x%x, 2, 1, 0x%x, 0x%x, data)", GL_TEXTURE_2D, GL_RGB, GL_RGBA,
                          GL_UNSIGNED_BYTE)));

  // Unlocking what was never locked uploads nothing.
  gl.clearCalls();
  t->unlock(0);
  EXPECT_EQ(gl.count("TexImage2D"), 0);
}

TEST_F(Textures, DDSLevelsAreUploadedStraightFromTheFile) {
  struct Level {
    // The size of a compressed level counts whole 4 x 4 blocks. At 8 bytes a DXT1 block, 64 x 64
    // is 16 x 16 blocks or 2048 bytes, and 2 x 2 and 1 x 1 still take one block of 8.
    int w, h, bytes;
  };
  struct Case {
    const char* name;
    DDSHeader header;
    // Size of the pixel data behind the header, which is the sum of the levels below. For dxt1.dds
    // the closing 24 stands for the three smallest levels at 8 bytes each.
    size_t dataBytes;
    int levelCount;
    bool compressed;
    uint32_t glFormat;
    uint32_t external;  // uncompressed only
    std::vector<Level> levels;
  };
  // Sides that are not powers of two check the rounding. DXT5 at 5 x 5 rounds up to 2 x 2 blocks
  // of 16 bytes, 64 in all. RGB at 5 x 3 takes 45 bytes, and its next level rounds down to 2 x 1,
  // or 6 bytes.
  const Case kCases[] = {
      {"dxt1.dds",
       DDSHeader().size2D(64, 64).mips(7).compressed(texture_test::kDXT1),
       2048 + 512 + 128 + 32 + 24,
       7,
       true,
       GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
       0,
       {{64, 64, 2048}, {32, 32, 512}, {16, 16, 128}, {8, 8, 32}, {4, 4, 8}, {2, 2, 8}, {1, 1, 8}}},
      // Without the mip-map-count flag the count in the header is not read.
      {"nomipflag.dds",
       [] {
         DDSHeader h = DDSHeader().size2D(64, 64).compressed(texture_test::kDXT1);
         // The count is written to the field directly and not through mips(), so the flag stays
         // unset. The file holds data for one level only, and reading the count of 7 would ask for
         // more than is there.
         h.mipCount = 7;
         return h;
       }(),
       2048,
       1,
       true,
       GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
       0,
       {{64, 64, 2048}}},
      {"dxt3.dds",
       DDSHeader().size2D(8, 4).mips(2).compressed(texture_test::kDXT3),
       32 + 16,
       2,
       true,
       GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
       0,
       {{8, 4, 32}, {4, 2, 16}}},
      {"dxt5.dds",
       DDSHeader().size2D(5, 5).compressed(texture_test::kDXT5),
       64,
       1,
       true,
       GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
       0,
       {{5, 5, 64}}},
      {"rgb24.dds",
       DDSHeader().size2D(5, 3).mips(2).rgb(24),
       45 + 6,
       2,
       false,
       GL_RGB,
       GL_BGR,
       {{5, 3, 45}, {2, 1, 6}}},
      {"rgba32.dds", DDSHeader().size2D(2, 2).rgb(32), 16, 1, false, GL_RGBA, GL_BGRA, {{2, 2, 16}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The bytes are a plain filler, as this test looks at sizes, formats and order. Whether pixels
    // decode correctly cannot be seen through recorded calls.
    folder.write(c.name, DDS(c.header, Bytes(c.dataBytes, 0x11)));
    gl.clearCalls();
    NTexture* t = mgr->loadTexture(c.name, NHashedString(c.name), nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->handle, nullptr);
    EXPECT_EQ(t->width, int(c.header.width));
    EXPECT_EQ(t->height, int(c.header.height));
    EXPECT_EQ(t->levelCount, c.levelCount);
    EXPECT_FALSE(t->cubeMap);
    EXPECT_EQ(Record(t)->format, c.glFormat);
    // The expected uploads are built in level order and compared as a whole list, so a missing,
    // extra or swapped level fails as well as a wrong size.
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.levels.size(); ++i) {
      const Level& l = c.levels[i];
      if (c.compressed)
        expected.push_back(Call("CompressedTexImage2D(0x%x, %zu, 0x%x, %d, %d, %d)", GL_TEXTURE_2D, i,
                                c.glFormat, l.w, l.h, l.bytes));
      else
        expected.push_back(Call("TexImage2D(0x%x, %zu, 0x%x, %d, %d, 0x%x, 0x%x, data)", GL_TEXTURE_2D, i,
                                c.glFormat, l.w, l.h, c.external, GL_UNSIGNED_BYTE));
    }
    EXPECT_EQ(calls(c.compressed ? "CompressedTexImage2D" : "TexImage2D"), expected);
    // The maximum level is the last level in the file, so GL does not wait for levels that were
    // not supplied: 7 levels give 6, and a single level gives 0.
    if (c.levelCount == 1)
      EXPECT_TRUE(gl.has(Call("TexParameteri(0x%x, 0x%x, 0x0)", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL)));
    else
      EXPECT_TRUE(gl.has(
          Call("TexParameteri(0x%x, 0x%x, 0x%x)", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, c.levelCount - 1)));
    // Rows of 3-byte pixels are packed in the file, not padded to 4 bytes.
    EXPECT_TRUE(gl.has(Call("PixelStorei(0x%x, 1)", GL_UNPACK_ALIGNMENT)));
  }
}

TEST_F(Textures, CubeMapDDSIsReadAsA2DTextureAndReleasedLikeOne) {
  DDSHeader h = DDSHeader().size2D(4, 4).rgb(32);
  h.caps2 = 0x200 | 0xFC00;
  // Six faces of 4 x 4 pixels at 4 bytes make 384 bytes. One TexImage2D call is expected for the
  // whole file, so the other five faces are not uploaded.
  folder.write("sky.dds", DDS(h, Bytes(4 * 4 * 4 * 6, 0x22)));
  NTexture* t = mgr->loadTexture("sky.dds", NHashedString("Sky"), nullptr);
  ASSERT_NE(t->handle, nullptr);
  EXPECT_TRUE(t->cubeMap);
  EXPECT_EQ(gl.count("TexImage2D"), 1);
  // The GL name is taken before the unload, because the record that holds it goes away with the
  // texture.
  const uint32_t name = static_cast<NGLObject*>(t->handle)->glName;
  gl.clearCalls();
  mgr->unloadTexture(NHashedString("Sky"));
  EXPECT_TRUE(gl.has(Call("DeleteTexture(%u)", name)));
}

TEST_F(Textures, MalformedDDSIsRefusedWithALogLineAndMakesNoTexture) {
  // A correct file that the cases below damage in one place at a time, so that each refusal has a
  // single cause. DXT1 at 8 x 8 takes 32 bytes, and the levels 4, 2 and 1 take 8 bytes each.
  const Bytes good =
      DDS(DDSHeader().size2D(8, 8).mips(4).compressed(texture_test::kDXT1), Bytes(32 + 8 * 3, 0));
  struct Case {
    const char* name;
    Bytes bytes;
    const char* logged;
  };
  // Overwrites four bytes of a copy of the good file, lowest byte first as DDS stores its numbers.
  // The offset counts from the start of the file, so the header size, behind the 4 magic bytes, is
  // at 4.
  auto with = [&](size_t offset, uint32_t value) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[offset + size_t(i)] = uint8_t(value >> (8 * i));
    return b;
  };
  // An 8 x 8 texture has at most four levels (8, 4, 2, 1), so a count of 5 is refused. The magic
  // and header take 128 bytes together, so the file cut to 100 fails before its fields matter,
  // while the one missing its last byte fails on the data size.
  const Case kCases[] = {
      {"magic.dds", with(0, 0x20534443), "bad magic"},
      {"headersize.dds", with(4, 128), "header size"},
      {"zerowidth.dds", with(16, 0), "refused size"},
      {"huge.dds", with(12, 0x40000000), "refused size"},
      {"mips.dds", with(28, 5), "mip levels"},
      {"fourcc.dds", with(84, 0x32545844), "not supported"},
      {"bits.dds",
       [&] {
         // Two fields have to change together here, because the bit count matters once the pixel
         // format is switched from compressed to plain.
         Bytes b = with(80, 0x40);
         for (int i = 0; i < 4; ++i) b[88 + size_t(i)] = uint8_t(16 >> (8 * i));
         return b;
       }(),
       "bit count"},
      {"short.dds", Bytes(good.begin(), good.end() - 1), "the file has"},
      {"header.dds", Bytes(good.begin(), good.begin() + 100), "shorter than"},
      {"empty.dds", Bytes(), "shorter than"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    folder.write(c.name, c.bytes);
    gl.clearCalls();
    trov_test::CapturedLog log;
    NTexture* t = mgr->loadTexture(c.name, NHashedString(c.name), nullptr);
    const std::string out = log.take();
    ASSERT_NE(t, nullptr);  // held by name, without a GPU texture
    EXPECT_EQ(t->handle, nullptr);
    // A refused file leaves -1 as its level count, which differs from the 0 of a texture with
    // generated mips and from real counts of 1 and up.
    EXPECT_EQ(t->levelCount, -1);
    EXPECT_EQ(gl.count("GenTexture"), 0);
    // The log line has to name both the file and the reason, so that a bad asset can be found from
    // the log alone.
    EXPECT_NE(out.find(c.name), std::string::npos) << out;
    EXPECT_NE(out.find(c.logged), std::string::npos) << out;
  }
  trov_test::CapturedLog log;
  NTexture* missing = mgr->loadTexture("nowhere.dds", NHashedString("Nowhere"), nullptr);
  EXPECT_NE(log.take().find("nowhere.dds: no pack or folder source holds it"), std::string::npos);
  EXPECT_EQ(missing->handle, nullptr);
  // Freeing a texture that never got a GPU side touches no GL name.
  gl.clearCalls();
  // The manager still holds a texture for each refused name, so this run over them meets nothing
  // but null handles.
  mgr->freeAll();
  EXPECT_EQ(gl.count("DeleteTexture"), 0);
}

TEST_F(Textures, OnlyExactLowerCaseEndingsChooseAReader) {
  // The file exists and is well formed, so its null handle can come only from the ending not being
  // recognised. If endings were compared without regard to case, this one would load.
  folder.write("upper.DDS", DDS(DDSHeader().rgb(32), Bytes(64, 0)));
  const char* kPaths[] = {"upper.DDS", "picture.png", "dds", "x.Bmp", ""};
  for (const char* path : kPaths) {
    SCOPED_TRACE(path);
    gl.clearCalls();
    NTexture* t = mgr->loadTexture(path, NHashedString(path), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->handle, nullptr);
    EXPECT_EQ(gl.count("GenTexture"), 0);
  }
  // A null path is treated differently from an unknown ending: it returns null and the name is not
  // held, so there is nothing to unload afterwards.
  EXPECT_EQ(mgr->loadTexture(nullptr, NHashedString("Null"), nullptr), nullptr);
  EXPECT_FALSE(mgr->isLoaded(NHashedString("Null")));
}

namespace {
// The callback is a plain function with no state of its own, so it leaves what it saw in these
// globals. A test that counts calls has to set gPrepareCalls to zero first.
int gPrepareCalls = 0;
int gPreparedWidth = -1;
void Prepare(NImage& image) {
  ++gPrepareCalls;
  gPreparedWidth = image.width;
  // An image without pixels also reaches the callback, and it has no pixel at 0, 0 to write.
  if (image.width > 0) image.setPixel(0, 0, NColor8(9, 8, 7, 6));
}
}  // namespace

TEST_F(Textures, PrepareCallbackSeesBitmapsAndCopiesButNotDDSFiles) {
  NImage picture;
  ASSERT_TRUE(picture.init(3, 2, 4, -1));
  ASSERT_TRUE(picture.saveBMP(folder.at("picture.bmp").c_str()));
  folder.write("plain.dds", DDS(DDSHeader().rgb(32), Bytes(64, 0)));

  gPrepareCalls = 0;
  NTexture* fromFile = mgr->loadTexture("picture.bmp", NHashedString("FromFile"), &Prepare);
  EXPECT_EQ(gPrepareCalls, 1);
  EXPECT_EQ(gPreparedWidth, 3);
  EXPECT_EQ(fromFile->width, 3);
  EXPECT_EQ(fromFile->height, 2);
  EXPECT_EQ(fromFile->levelCount, 1);

  // This overload works on a copy of the image. The callback writes 9, 8, 7, 6 into pixel 0, 0 of
  // that copy, so the caller's pixel must still read 0, 0, 0, 0 below.
  NTexture* fromImage = mgr->makeTexture(picture, NHashedString("FromImage"), &Prepare);
  EXPECT_EQ(gPrepareCalls, 2);
  EXPECT_EQ(fromImage->width, 3);
  EXPECT_EQ(picture.getPixel(0, 0), NColor8(0, 0, 0, 0));  // the caller's image is untouched

  mgr->loadTexture("plain.dds", NHashedString("Plain"), &Prepare);
  // The count stays at 2, as DDS levels go to GL straight from the file and there is no NImage to
  // hand to the callback.
  EXPECT_EQ(gPrepareCalls, 2);

  // An unreadable bitmap still reaches the callback, as an empty image.
  trov_test::CapturedLog log;
  NTexture* broken = mgr->loadTexture("missing.bmp", NHashedString("Broken"), &Prepare);
  log.take();
  EXPECT_EQ(gPrepareCalls, 3);
  EXPECT_EQ(gPreparedWidth, 0);
  EXPECT_EQ(broken->width, 0);
  EXPECT_EQ(broken->height, 0);
}

TEST_F(Textures, NamesAreSharedWithCountsAndUnloadedByTheLastHolder) {
  const NHashedString name("Shared");
  folder.write("a.dds", DDS(DDSHeader().rgb(32), Bytes(64, 0)));
  NTexture* first = mgr->loadTexture("a.dds", name, nullptr);
  gl.clearCalls();
  NTexture* second = mgr->loadTexture("other.bmp", name, &Prepare);  // path and callback ignored
  EXPECT_EQ(second, first);
  EXPECT_EQ(gl.count("GenTexture"), 0);
  EXPECT_EQ(mgr->textures(name)->count, 2);
  // Making a texture under a held name behaves like loading one: the size and format asked for are
  // ignored, the existing texture comes back and its count goes up. A caller that needs its own
  // texture has to use its own name.
  EXPECT_EQ(mgr->makeTexture(1, 1, NTextureFormat_RGB, name, false, false, false), first);
  EXPECT_EQ(mgr->textures(name)->count, 3);
  EXPECT_EQ(mgr->get(name), first);  // looking up counts nothing
  EXPECT_EQ(mgr->textures(name)->count, 3);

  // Unloading an unknown name must leave the count of the held one alone. The two unloads after it
  // take the count from 3 to 1, which keeps the texture and its GL name.
  mgr->unloadTexture(NHashedString("NotHeld"));
  mgr->unloadTexture(name);
  mgr->unloadTexture(name);
  EXPECT_TRUE(mgr->isLoaded(name));
  EXPECT_EQ(mgr->get(name), first);
  EXPECT_EQ(gl.count("DeleteTexture"), 0);
  // Read while one holder is left, because the next unload deletes the record.
  const uint32_t glName = Record(first)->glName;
  mgr->unloadTexture(name);
  EXPECT_FALSE(mgr->isLoaded(name));
  EXPECT_EQ(mgr->get(name), nullptr);
  EXPECT_TRUE(gl.has(Call("DeleteTexture(%u)", glName)));
  mgr->unloadTexture(name);  // once more: nothing left to do
}

TEST_F(Textures, FreeAllDeletesEveryTextureWhateverItsCount) {
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("A"), false, false, false);
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("A"), false, false, false);
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("B"), false, false, false);
  gl.clearCalls();
  mgr->freeAll();
  // A is held twice but is a single texture, so with B there are two deletions for three
  // makeTexture calls.
  EXPECT_EQ(gl.count("DeleteTexture"), 2);
  EXPECT_TRUE(mgr->textures.empty());
}

namespace {

// Two shaders, one current, each with a technique pass owning texture parameters.
class Bindings : public Textures {
 protected:
  void SetUp() override {
    Textures::SetUp();
    // The shader is given a handle by hand, so that it can be made current without an effect being
    // loaded from none.fxo.
    activeShader.shaderHandle = &fakeEffect;
    activePass->owner = &activeShader;
    // This shader is not made current in these tests, so parameters owned by its pass are reported
    // as belonging to an inactive shader. The owner is the link from a pass to the shader name in
    // the warning.
    idlePass->owner = &idleShader;
    r->setShader(&activeShader);
  }
  void TearDown() override {
    // The handle points at a member of this fixture, so it is cleared before the shader is
    // destroyed and cannot be released through it.
    activeShader.shaderHandle = nullptr;
    NGLObjMgr::ReleaseObject(activePass);
    NGLObjMgr::ReleaseObject(idlePass);
    // fakeEffect was not made with new, so it is taken out of the object list instead of being
    // released like the two passes. Left in, the list would keep a pointer to a dead fixture
    // member.
    NGLObjMgr::GetInstance()->objects.eraseElement(&fakeEffect);
    Textures::TearDown();
  }

  NGLObjectShader fakeEffect;
  NShader activeShader{"none.fxo", NHashedString("Sprites")};
  NShader idleShader{"none.fxo", NHashedString("Tiles")};
  // The passes are made with new because ReleaseObject ends their life in TearDown.
  NGLObjectTechniquePass* activePass = new NGLObjectTechniquePass("P0");
  NGLObjectTechniquePass* idlePass = new NGLObjectTechniquePass("P0");
};

}  // namespace

TEST_F(Bindings, ParametersRecordTheTextureTheyNameUntilRebound) {
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("Grass"), false, false, false);
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("Stone"), false, false, false);
  NShaderParamMapping diffuse("Diffuse", activePass, ShaderParam_Texture, 1);
  diffuse.SetStringValue(NHashedString("Grass"));
  // The lookup gives a pointer to the stored texture pointer, or null where the parameter has no
  // record. That is why the result is dereferenced once more to get the texture.
  ASSERT_NE(mgr->bindings(&diffuse), nullptr);
  EXPECT_EQ(*mgr->bindings(&diffuse), mgr->get(NHashedString("Grass")));
  diffuse.SetStringValue(NHashedString("Stone"));
  EXPECT_EQ(*mgr->bindings(&diffuse), mgr->get(NHashedString("Stone")));
  // Binding again replaces the record of that parameter instead of adding another.
  EXPECT_EQ(mgr->bindings.size(), 1u);
  // Naming a texture that is not loaded removes the old record, so the parameter does not go on
  // pointing at Stone.
  diffuse.SetStringValue(NHashedString("NotLoaded"));
  EXPECT_EQ(mgr->bindings(&diffuse), nullptr);
  diffuse.SetStringValue(NHashedString("Grass"));
  diffuse.Clear();
  EXPECT_EQ(mgr->bindings(&diffuse), nullptr);
  {
    // The inner scope ends the mapping while the manager lives on. Its record is keyed by the
    // mapping's address, which would dangle if the destructor did not remove it.
    NShaderParamMapping shortLived("Normal", activePass, ShaderParam_Texture, 1);
    shortLived.SetStringValue(NHashedString("Stone"));
    EXPECT_EQ(mgr->bindings.size(), 1u);
  }
  EXPECT_TRUE(mgr->bindings.empty());  // a deleted mapping leaves no record
}

TEST_F(Bindings, DeletingABoundTextureClearsEachParameterWithAWarning) {
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("Grass"), false, false, false);
  // The second call raises the count to 2, so the first unload below leaves the texture and both
  // bindings in place.
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("Grass"), false, false, false);
  NShaderParamMapping onActive("Diffuse", activePass, ShaderParam_Texture, 1);
  NShaderParamMapping onIdle("Detail", idlePass, ShaderParam_Texture, 1);
  onActive.SetStringValue(NHashedString("Grass"));
  onIdle.SetStringValue(NHashedString("Grass"));

  trov_test::CapturedLog log;
  mgr->unloadTexture(NHashedString("Grass"));  // count 2 -> 1: nothing cleared
  EXPECT_EQ(mgr->bindings.size(), 2u);
  mgr->unloadTexture(NHashedString("Grass"));
  const std::string out = log.take();
  EXPECT_TRUE(mgr->bindings.empty());
  const std::string warningActive =
      "WARNING: Texture 'Grass' pending deletion is referenced by param 'Diffuse' in active shader 'Sprites'";
  const std::string warningIdle =
      "WARNING: Texture 'Grass' pending deletion is referenced by param 'Detail' in inactive shader 'Tiles'";
  EXPECT_NE(out.find(warningActive), std::string::npos) << out;
  EXPECT_NE(out.find(warningIdle), std::string::npos) << out;
  // Looks for a third warning behind the second and must not find it, so each bound parameter is
  // reported once.
  EXPECT_EQ(out.find("WARNING", out.find("WARNING", out.find("WARNING") + 1) + 1), std::string::npos) << out;
}

TEST_F(Bindings, WarningsNameRenderTargetTexturesAndStayQuietWithoutLogging) {
  // Made with new so that it can be deleted inside the scope that captures the log. Its texture is
  // held under the target's name, which is how the parameter can bind it.
  NRenderTarget* target = new NRenderTarget(NHashedString("Scene"), 4, 4, NTextureFormat_RGBA, false, true);
  NShaderParamMapping param("Screen", idlePass, ShaderParam_Texture, 1);
  param.SetStringValue(NHashedString("Scene"));
  ASSERT_EQ(mgr->bindings.size(), 1u);
  {
    trov_test::CapturedLog log;
    delete target;
    EXPECT_NE(
        log.take().find("WARNING: Render target texture 'Scene' pending deletion is referenced by param "
                        "'Screen' in inactive shader 'Tiles'"),
        std::string::npos);
  }
  EXPECT_TRUE(mgr->bindings.empty());

  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("Quiet"), false, false, false);
  param.SetStringValue(NHashedString("Quiet"));
  // The log capture has ended with its scope, so logging is off here. The unload must print
  // nothing, yet still clear the binding, so the clean-up cannot depend on the warning being
  // written.
  testing::internal::CaptureStdout();
  mgr->unloadTexture(NHashedString("Quiet"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(mgr->bindings.empty());
}

TEST_F(Textures, RenderTargetTextureReplacesAHeldNameKeepingItsCountAndBindings) {
  NTexture* loaded =
      mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("Screen"), false, false, false);
  mgr->makeTexture(2, 2, NTextureFormat_RGBA, NHashedString("Screen"), false, false, false);
  const uint32_t loadedName = Record(loaded)->glName;
  // A parameter without a pass still gets its texture recorded, which is all this test needs.
  NShaderParamMapping param("Screen", nullptr, ShaderParam_Texture, 1);
  param.SetStringValue(NHashedString("Screen"));
  gl.clearCalls();
  NRenderTarget target(NHashedString("Screen"), 8, 8, NTextureFormat_RGBA, false, false);
  EXPECT_TRUE(gl.has(Call("DeleteTexture(%u)", loadedName)));  // the plain texture owned its GPU side
  NTexture* wrapped = mgr->get(NHashedString("Screen"));
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->renderTarget, &target);
  EXPECT_EQ(wrapped->handle, target.colourTexture);
  // The wrapping texture does not copy the 8 x 8 of its target: width, height and level count all
  // stay at -1. Code that needs the size has to ask the render target.
  EXPECT_EQ(wrapped->width, -1);
  EXPECT_EQ(wrapped->height, -1);
  EXPECT_EQ(wrapped->levelCount, -1);
  // The two holders from before still count, so their later unloads stay balanced although the
  // texture behind the name was exchanged.
  EXPECT_EQ(mgr->textures(NHashedString("Screen"))->count, 2);
  // The record now points at the new texture. Had it kept the old pointer, the parameter would
  // refer to a deleted object.
  EXPECT_EQ(*mgr->bindings(&param), wrapped);
  mgr->unloadTexture(NHashedString("Screen"));  // the target's own unload takes the last count
}
