/*
 * Checks that typed values go to a file low byte first and come back the same, and how streams
 * share, land and lose their file. The file holds no type marks, so a reader has to ask for the
 * values in the order they were written. Copies of a stream share one counted file, and what was
 * written appears under its name only when the last copy lets go, which is why the tests end the
 * writer's block before they read the file. Reading opens its path through the NStreamMgr
 * singleton, which is destroyed after each test.
 */
#include "engine/core/NStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "engine/core/NStreamMgr.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

using trov_test::Bytes;
using trov_test::PutU32;
using trov_test::ReadFileBytes;
using trov_test::WriteFileBytes;

namespace {

constexpr uint32_t kType = 0x6B706E2Eu;  // ".npk" in file order

class StreamTest : public ::testing::Test {
 protected:
  // A pack added to the singleton would otherwise still be searched when the next test opens a
  // file for reading.
  void TearDown() override { NStreamMgr::DestroyInstance(); }
  std::string At(const char* name) const { return folder.root() + "/" + name; }
  trov_test::TempUserFolder folder;
};

TEST_F(StreamTest, WritesTheFixedEncodingsAndReadsThemBack) {
  const std::string path = At("values.bin");
  {
    NStream s(path.c_str(), StreamMode_Write);
    ASSERT_NE(s.GetFile(), nullptr);
    s.WriteInt(-2);
    s.WriteShort(-2);
    s.WriteFloat(1.0f);
    s.WriteString("abc");
    // A handle puts no byte in the file and reads back as null; the 5 after it would come back
    // wrong if writing or reading one moved the position.
    s.WriteHandle(NHandle(7));
    s.WriteInt(5);
    s.WriteUInt(0xA1B2C3D4u);
    s.WriteUShort(0xBEEF);
    s.WriteByte(0x7F);
    s.WriteBool(true);
    s.WriteBool(false);
    s.WriteVec2(NVec2(1.0f, -2.0f));
    s.WriteVec3(NVec3(0.5f, 0.0f, 2.0f));
    s.WriteVec4(NVec4(1.0f, 1.0f, 1.0f, 1.0f));
    s.WriteHashedString(NHashedString("Tag"));
    s.WriteString(NString("x\0y", 3));  // counts up to the first NUL
    s.WriteHeader(NFileHeader(kType, 1, 6));
  }
  const Bytes expected = {
      0xFE, 0xFF, 0xFF, 0xFF,                          // int -2
      0xFE, 0xFF,                                      // short -2
      0x00, 0x00, 0x80, 0x3F,                          // 1.0f
      0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c',           // "abc"
      0x05, 0x00, 0x00, 0x00,                          // the handle wrote nothing; 5
      0xD4, 0xC3, 0xB2, 0xA1,                          // uint
      0xEF, 0xBE,                                      // ushort
      0x7F, 0x01, 0x00,                                // byte, true, false
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,  // (1, -2)
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // (0.5, 0, 2)
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,
      0x03, 0x00, 0x00, 0x00, 'T', 'a', 'g',           // hashed string as its text
      0x01, 0x00, 0x00, 0x00, 'x',                     // "x"
      '.', 'n', 'p', 'k', 0x01, 0x00, 0x06, 0x00,      // header 1.6
  };
  EXPECT_EQ(ReadFileBytes(path), expected);

  NStream s(path.c_str(), StreamMode_Read);  // plain path through the stream manager
  ASSERT_NE(s.GetFile(), nullptr);
  EXPECT_EQ(s.GetMode(), StreamMode_Read);
  EXPECT_EQ(s.ReadInt(), -2);
  EXPECT_EQ(s.ReadShort(), -2);
  EXPECT_EQ(s.ReadFloat(), 1.0f);
  EXPECT_STREQ(s.ReadString().text, "abc");
  EXPECT_TRUE(s.ReadHandle().IsNull());
  EXPECT_EQ(s.ReadInt(), 5);
  EXPECT_EQ(s.ReadUInt(), 0xA1B2C3D4u);
  EXPECT_EQ(s.ReadUShort(), 0xBEEF);
  EXPECT_EQ(s.ReadByte(), 0x7F);
  EXPECT_TRUE(s.ReadBool());
  EXPECT_FALSE(s.ReadBool());
  const NVec2 v2 = s.ReadVec2();
  EXPECT_EQ(v2.x, 1.0f);
  EXPECT_EQ(v2.y, -2.0f);
  const NVec3 v3 = s.ReadVec3();
  EXPECT_EQ(v3.z, 2.0f);
  const NVec4 v4 = s.ReadVec4();
  EXPECT_EQ(v4.w, 1.0f);
  EXPECT_EQ(s.ReadHashedString(), NHashedString("TAG"));
  EXPECT_STREQ(s.ReadString().text, "x");
  const NFileHeader h = s.ReadHeader();
  EXPECT_TRUE(h.IsFileType(kType));
  EXPECT_TRUE(h.IsExactlyVersion(1, 6));
  // At the end every read gives zero.
  EXPECT_EQ(s.ReadInt(), 0);
  EXPECT_FALSE(s.ReadBool());
  EXPECT_STREQ(s.ReadString().text, "");
}

TEST_F(StreamTest, HeaderVersionTests) {
  const NFileHeader h(kType, 1, 6);
  struct Case {
    int16_t major, minor;
    bool atLeast, atMost, exactly;
  };
  // The major number is compared first, the minor only when the majors are equal: 0.9 is below 1.6
  // although 9 is more than 6, and so is -1.100. Each flag is asked from the header's side, so
  // atLeast for 1.5 means that 1.6 is at least 1.5.
  const Case kCases[] = {
      {1, 5, true, false, false}, {1, 6, true, true, true},  {0, 9, true, false, false},
      {1, 7, false, true, false}, {2, 0, false, true, false}, {-1, 100, true, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    EXPECT_EQ(h.IsVersion(c.major, c.minor), c.atLeast);
    EXPECT_EQ(h.IsAtLeastVersion(c.major, c.minor), c.atLeast);
    EXPECT_EQ(h.IsAtMostVersion(c.major, c.minor), c.atMost);
    EXPECT_EQ(h.IsExactlyVersion(c.major, c.minor), c.exactly);
  }
  EXPECT_TRUE(h.IsBetweenVersionsInclusive(1, 0, 1, 6));
  EXPECT_FALSE(h.IsBetweenVersionsInclusive(1, 7, 2, 0));
  EXPECT_FALSE(h.IsFileType(0x2E6B706Eu));
  const NFileHeader zero;
  EXPECT_EQ(zero.type, 0u);
  EXPECT_TRUE(zero.IsExactlyVersion(0, 0));
}

TEST_F(StreamTest, CopiesShareOneFileAndCloseItOnce) {
  const std::string path = At("shared.bin");
  Bytes bytes;
  PutU32(bytes, 11);
  PutU32(bytes, 22);
  PutU32(bytes, 33);
  ASSERT_TRUE(WriteFileBytes(path, bytes));

  NStream a(path.c_str(), StreamMode_Read);
  // This raw pointer holds no count of its own, so it may be read only while some stream still has
  // the file; after the last Close below only a's own holder is asked.
  const RefCtdFile* holder = a.GetHolder();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->refCount, 1);
  {
    NStream b(a);
    EXPECT_EQ(b.GetHolder(), holder);
    EXPECT_EQ(holder->refCount, 2);
    EXPECT_EQ(b.ReadInt(), 11);
    EXPECT_EQ(a.ReadInt(), 22);  // one shared position
    NStream c;
    c = b;
    EXPECT_EQ(holder->refCount, 3);
    c = c;  // keeps its holder
    EXPECT_EQ(holder->refCount, 3);
    // b gives up its share at once, 3 to 2, and its destructor must not count it down again; the
    // end of the block drops c's share, which leaves 1 for a.
    b.Close();
    EXPECT_EQ(b.GetFile(), nullptr);
    EXPECT_EQ(holder->refCount, 2);
  }
  EXPECT_EQ(holder->refCount, 1);
  EXPECT_EQ(a.ReadInt(), 33);
  a.Close();
  EXPECT_EQ(a.GetHolder(), nullptr);

  RefCtdFile manual;
  manual.file = std::fopen(path.c_str(), "rb");
  // Counted by hand from 1: IncRefCt makes 2, the first DecRefCt leaves 1 with the file open, the
  // second reaches 0 and closes it. The file pointer is then null, so a further call has nothing
  // to close a second time.
  manual.refCount = 1;
  EXPECT_EQ(manual.IncRefCt(), &manual);
  manual.DecRefCt();
  EXPECT_NE(manual.file, nullptr);
  manual.DecRefCt();
  EXPECT_EQ(manual.file, nullptr);
  manual.DecRefCt();  // already 0: nothing
  EXPECT_EQ(manual.refCount, 0);
}

TEST_F(StreamTest, StreamsWithoutAFileGiveZerosAndWriteNothing) {
  struct Case {
    const char* what;
    std::string path;
    EStreamMode mode;
  };
  const std::vector<Case> kCases = {
      {"default", "", StreamMode_None},
      {"missing file", At("missing.bin"), StreamMode_Read},
      {"no mode", At("x.bin"), StreamMode_None},
      {"unwritable", At("no/folder/x.bin"), StreamMode_Write},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    NStream s;
    // Only the default case skips Open, so the calls below also meet a stream that was never
    // opened. Open itself answers 0 for each of the others.
    if (c.mode != StreamMode_None || !c.path.empty()) {
      EXPECT_EQ(s.Open(c.path.c_str(), c.mode), 0);
    }
    EXPECT_EQ(s.GetFile(), nullptr);
    EXPECT_EQ(s.ReadInt(), 0);
    EXPECT_EQ(s.ReadFloat(), 0.0f);
    EXPECT_EQ(s.ReadVec3().x, 0.0f);
    EXPECT_STREQ(s.ReadString().text, "");
    EXPECT_EQ(s.ReadHashedString(), NHashedString(""));
    EXPECT_EQ(s.ReadHeader().type, 0u);
    s.WriteInt(1);
    s.WriteString("abc");
  }
}

TEST_F(StreamTest, StringReadsTrustNoStoredLength) {
  const std::string path = At("strings.bin");
  Bytes bytes;
  // The stored 5 covers all of "ab\0cd": the text ends at the NUL, but all five bytes are
  // consumed, so the next length is read from the right place.
  PutU32(bytes, 5);
  trov_test::PutText(bytes, std::string("ab\0cd", 5));  // text ends at the NUL
  PutU32(bytes, 0xFFFFFFF0u);                           // far more than remains
  trov_test::PutText(bytes, "tail");
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  NStream s(path.c_str(), StreamMode_Read);
  EXPECT_STREQ(s.ReadString().text, "ab");
  // A length of 0xFFFFFFF0 meets only four remaining bytes, so the read gives just those and
  // leaves the stream at its end.
  EXPECT_STREQ(s.ReadString().text, "tail");
  EXPECT_EQ(s.ReadInt(), 0);
}

TEST_F(StreamTest, ReadsThroughAPackEntryStopAtItsEnd) {
  Bytes first, second;
  PutU32(first, 1);
  PutU32(second, 2);
  const std::string pack = At("Data.npk");
  ASSERT_TRUE(WriteFileBytes(pack, trov_test::PackImage({{"first", std::string(first.begin(), first.end())},
                                                         {"second", std::string(second.begin(), second.end())}})));
  NStreamMgr::GetInstance()->AddSourcePack(pack.c_str());
  NStream s;
  EXPECT_EQ(NStreamMgr::GetInstance()->sopen(s, "FIRST"), 0);
  ASSERT_NE(s.GetFile(), nullptr);
  EXPECT_EQ(s.ReadInt(), 1);
  EXPECT_EQ(s.ReadInt(), 0);  // not the neighbour's 2
}

// A written file takes its place whole once the last copy of the stream
// closes it, replacing a link at its name instead of writing through it.
TEST_F(StreamTest, AWrittenFileLandsWholeOnTheLastCloseAndNeverThroughALink) {
  const std::string path = At("linked.bin");
  const std::string victim = At("victim.bin");
  ASSERT_TRUE(WriteFileBytes(victim, Bytes{7, 7}));
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
  {
    NStream s(path.c_str(), StreamMode_Write);
    NStream copy = s;
    s.WriteByte(1);
    // Closing s drops one of two shares, so copy still writes behind the first byte; the file
    // lands when copy goes out of scope.
    s.Close();
    copy.WriteByte(2);
    EXPECT_TRUE(trov_test::IsLink(path));  // nothing in place before the last close
  }
  EXPECT_FALSE(trov_test::IsLink(path));
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2}));
  EXPECT_EQ(ReadFileBytes(victim), (Bytes{7, 7}));
}

// The line names the file with the control bytes of its name escaped.
TEST_F(StreamTest, AWriteThatCannotLandSaysWhyAndLeavesTheFileAsItWas) {
  const std::string path = At("limited\x1b[2J.bin");
  ASSERT_TRUE(WriteFileBytes(path, Bytes{7, 7}));
  // The escape byte in the name must reach the log as the four visible characters \x1B, since a
  // raw one could drive the terminal that shows the log.
  const std::string line = "Stream " + At("limited\\x1B[2J.bin") + ": writing failed (File too large)";
  // The limit stops the stream's bytes but leaves room for the log's line.
  const int status = trov_test::RunInChild([] { trov_test::LimitFileSize(4096); }, [&] {
    trov_test::CapturedLog log;
    {
      NStream s(path.c_str(), StreamMode_Write);
      // 8192 bytes are twice the limit of 4096, so the file cannot be completed, whatever part of
      // it is still buffered.
      for (int i = 0; i < 8192; ++i) s.WriteByte(1);
    }
    const std::string text = log.take();
    return text.find(line) != std::string::npos && text.find('\x1b') == std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(path), (Bytes{7, 7}));
}

TEST_F(StreamTest, RawBlocksAreNotWritten) {
  const std::string path = At("raw.bin");
  {
    NStream s(path.c_str(), StreamMode_Write);
    // The block leaves no byte in the file, so the 9 is its whole content. Read likewise leaves
    // the buffer at 1 and the position at the start, or ReadByte would not give 9.
    s.Write("abcd", 4);
    s.WriteByte(9);
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{9}));
  NStream s(path.c_str(), StreamMode_Read);
  char buffer[4] = {1, 1, 1, 1};
  s.Read(buffer, 4);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(s.ReadByte(), 9);
}

}  // namespace
