/*
 * Checks the DDS converter at two depths: the builder that turns an image in memory into DDS
 * bytes, and the command line that works from file to file. A small picture whose channels follow
 * from the pixel position lets expected bytes be worked out by hand. The results are read back
 * with the engine's own DDS parser, so writer and reader must agree on the layout. The
 * command-line tests run the tool inside the test process on files in a temporary folder, and tell
 * status 1, for a file that can't be converted or written, from status 2, for wrong usage.
 */
#include "tools/ddsconv/DDSConv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/renderer/NDDSFile.h"
#include "engine/renderer/NImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/ToolRun.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 4 x 2: red is 10 * x + y, green 100 + y, blue 7, alpha 50 * x.
NImage Picture(int bpp) {
  NImage image;
  image.init(4, 2, bpp, -1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) image.setPixel(x, y, NColor8(uint8_t(10 * x + y), uint8_t(100 + y), 7, uint8_t(50 * x)));
  return image;
}

}  // namespace

TEST(DDSConv, WritesRGBAWithABoxMeanMipChain) {
  Bytes dds;
  ASSERT_TRUE(ddsconv::BuildDDS(Picture(4), ddsconv::Format::Auto, true, dds));
  NDDSInfo info;
  ASSERT_TRUE(NParseDDS(dds.data(), dds.size(), info, "built"));
  EXPECT_EQ(info.format, NTextureFormat_RGBA);
  // Fatal on a mismatch, because the checks below index levels 1 and 2.
  ASSERT_EQ(info.levelCount, 3);
  // The levels fill the file to its last byte: at 4 bytes a pixel they take 32, 8 and 4 bytes.
  EXPECT_EQ(info.levels.back().offset + info.levels.back().size, dds.size());

  // Level 0, top row first, blue green red alpha.
  const uint8_t* l0 = dds.data() + info.levels[0].offset;
  const uint8_t kFirst[8] = {7, 100, 0, 0, 7, 100, 10, 50};
  EXPECT_EQ(Bytes(l0, l0 + 8), Bytes(kFirst, kFirst + 8));
  // A row is 4 pixels of 4 bytes, so offset 16 starts row 1, and red is the third byte of a pixel.
  EXPECT_EQ(l0[16 + 2], 1) << "second row starts with red 1";
  // Level 1 (2 x 1): means of 2 x 2 blocks. Reds 0,10,1,11 -> 5; alphas 0,50 -> 25.
  const uint8_t* l1 = dds.data() + info.levels[1].offset;
  // Means round down: the second block's reds 20, 30, 21, 31 give 25.5, stored as 25, and greens
  // 100 and 101 give 100.
  const uint8_t kSecond[8] = {7, 100, 5, 25, 7, 100, 25, 125};
  EXPECT_EQ(Bytes(l1, l1 + 8), Bytes(kSecond, kSecond + 8));
  // Level 2 (1 x 1): mean of level 1.
  const uint8_t* l2 = dds.data() + info.levels[2].offset;
  // Reds 5 and 25 give 15; alphas 25 and 125 give 75.
  EXPECT_EQ(l2[2], 15);
  EXPECT_EQ(l2[3], 75);
}

TEST(DDSConv, WritesRGBWithoutMips) {
  Bytes dds;
  ASSERT_TRUE(ddsconv::BuildDDS(Picture(4), ddsconv::Format::RGB, false, dds));
  NDDSInfo info;
  ASSERT_TRUE(NParseDDS(dds.data(), dds.size(), info, "rgb"));
  EXPECT_EQ(info.format, NTextureFormat_RGB);
  EXPECT_EQ(info.levelCount, 1);
  // The 128 bytes are the DDS magic and header; the pixels follow at 3 bytes each, with no row
  // padding.
  EXPECT_EQ(dds.size(), 128u + 4 * 2 * 3);
  const uint8_t kFirst[6] = {7, 100, 0, 7, 100, 10};
  EXPECT_EQ(Bytes(dds.begin() + 128, dds.begin() + 134), Bytes(kFirst, kFirst + 6));

  // A palette picture is expanded through its palette.
  NImage indexed;
  indexed.init(1, 1, 1, 8);
  indexed.palette[3] = NPaletteEntry{1, 2, 3, 0};
  indexed.setPixel(0, 0, uint8_t(3));
  // The buffer still holds the previous file, so the builder must replace its contents. Mips are
  // asked for, but a 1 x 1 picture has only its one level, which leaves three bytes after the
  // header.
  ASSERT_TRUE(ddsconv::BuildDDS(indexed, ddsconv::Format::Auto, true, dds));
  EXPECT_EQ(Bytes(dds.begin() + 128, dds.end()), (Bytes{1, 2, 3}));

  // Never given a size or pixels, so there is nothing to build from.
  NImage empty;
  EXPECT_FALSE(ddsconv::BuildDDS(empty, ddsconv::Format::Auto, false, dds));
}

TEST(DDSConv, CommandLineConvertsFiles) {
  trov_test::TempUserFolder folder;
  // The capital ending checks that the file type is matched without regard to case.
  const std::string bmp = folder.root() + "/tile.BMP";
  const std::string dds = folder.root() + "/tile.dds";
  ASSERT_TRUE(Picture(3).saveBMP(bmp.c_str()));

  const char* args[] = {"ddsconv", "--mips", bmp.c_str(), dds.c_str()};
  ASSERT_EQ(ddsconv::Run(4, args), 0);
  std::FILE* f = std::fopen(dds.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes bytes(1024);
  // Shrinks the buffer to what was read, so the parser sees the file's true size; three RGB levels
  // need 128 + 24 + 6 + 3 = 161 bytes, well under 1024.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  NDDSInfo info;
  ASSERT_TRUE(NParseDDS(bytes.data(), bytes.size(), info, "converted"));
  EXPECT_EQ(info.format, NTextureFormat_RGB);
  EXPECT_EQ(info.levelCount, 3);

  const std::string missing = folder.root() + "/none.png";
  const std::string text = folder.root() + "/notes.txt";
  const char* noSource[] = {"ddsconv", missing.c_str(), dds.c_str()};
  const char* badEnding[] = {"ddsconv", text.c_str(), dds.c_str()};
  const char* tooFew[] = {"ddsconv", bmp.c_str()};
  // The argument count is right here, so only the flag can cause the refusal.
  const char* unknownFlag[] = {"ddsconv", "--dxt", bmp.c_str(), dds.c_str()};
  EXPECT_EQ(ddsconv::Run(3, noSource), 1);
  EXPECT_EQ(ddsconv::Run(3, badEnding), 1);
  EXPECT_EQ(ddsconv::Run(2, tooFew), 2);
  EXPECT_EQ(ddsconv::Run(4, unknownFlag), 2);
}

// Every refusal says why on standard error, naming the file, with nothing a
// terminal would obey in it; no refusal writes the target.
TEST(DDSConv, RefusalsSayWhyAndNameTheFile) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  // The temporary stream closes at the end of its statement, so the bytes are on disk before the
  // tool runs.
  const auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(at + name, std::ios::binary) << bytes;
  };
  const unsigned seed = 77;
  std::srand(seed);
  std::string garbage(300, '\0');
  for (char& c : garbage) c = char(std::rand());
  put("empty.png", "");
  put("garbage.bmp", garbage);
  // The name holds the escape sequence that clears a terminal, then U+009B in UTF-8, a
  // one-character form of the escape that opens such sequences. The message must show these bytes
  // as \x1B and \xC2\x9B.
  put("gar\x1b[2Jbage\xc2\x9b.tga", garbage);
  // Just the eight-byte PNG signature: the type is recognisable but no picture follows.
  put("cut.png", "\x89PNG\r\n\x1a\n");
  put("notes.txt", "not a picture");
  std::filesystem::create_directory(at + "folder.png");
  ASSERT_TRUE(Picture(3).saveBMP((at + "fine.bmp").c_str()));
  struct Case {
    // Without the program's name, which is passed to the runner separately.
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // parts of standard error
  };
  const std::string target = at + "out.dds";
  const Case kCases[] = {
      {{at + "none.png", target},
       1,
       {"ddsconv: cannot read \"" + at + "none.png\": No such file or directory"}},
      {{at + "folder.png", target}, 1, {"ddsconv: cannot read \"" + at + "folder.png\": Is a directory"}},
      {{at + "empty.png", target},
       1,
       {"ddsconv: \"" + at + "empty.png\" is not a picture it can read", "PNG "}},
      {{at + "cut.png", target}, 1, {"ddsconv: \"" + at + "cut.png\" is not a picture it can read"}},
      {{at + "garbage.bmp", target},
       1,
       {"ddsconv: BMP ", "ddsconv: \"" + at + "garbage.bmp\" is not a picture"}},
      {{at + "gar\x1b[2Jbage\xc2\x9b.tga", target},
       1,
       {"\"" + at + "gar\\x1B[2Jbage\\xC2\\x9B.tga\" is not a picture"}},
      {{at + "notes.txt", target},
       1,
       {"ddsconv: \"" + at + "notes.txt\" is not a .bmp, .png or .tga picture"}},
      {{at + "fine.bmp", at + "no/such/folder/out.dds"},
       1,
       {"ddsconv: cannot write \"" + at + "no/such/folder/out.dds\""}},
      {{at + "fine.bmp"}, 2, {"usage: ddsconv"}},
      {{"--dxt", at + "fine.bmp", target}, 2, {"usage: ddsconv"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.args[0] << " (seed " << seed << ")");
    const trov_test::ToolRun run = trov_test::RunInProcess(ddsconv::Run, "ddsconv", c.args);
    trov_test::ExpectRefusal(run, c.status, c.said);
    // The cases share one target path, so a file left by one would fail the later ones too.
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}
