/*
 * Exercises NPackFile by writing, reading, editing, saving and damaging packs in a temporary
 * folder, then judging the outcome by exact file bytes, by lookup or by the logged text. The
 * current form is a 16-byte header, the entry bytes, then a directory of 256-byte records, each a
 * 248-byte name field followed by a 32-bit offset and a 32-bit size; most of the numbers below
 * follow from that. A session runs from an Open call to Close or SaveAs: lookups see an edit at
 * once, while the source file keeps its bytes until the session ends. Tests that swap standard
 * error or meet a fifo run in a child process and report back as text. The fsync defined between
 * the two anonymous namespaces shares two globals with the one test that checks the order of
 * syncs.
 */
#include "engine/core/NPack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/core/NRunInputs.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

using trov_test::Bytes;
using trov_test::PackImage;
using trov_test::PackRecord;
using trov_test::PutU32;
using trov_test::ReadFileBytes;
using trov_test::WriteFileBytes;

namespace {

// GoogleTest builds a new fixture object for each test, so the folder and the file names in it are
// not shared between tests.
class PackTest : public ::testing::Test {
 protected:
  // Only joins the path and creates nothing, so it also serves for files that must be absent or
  // that the pack itself is to create.
  std::string At(const char* name) const { return folder.root() + "/" + name; }
  // Uses EXPECT because ASSERT needs a function returning void. A failed write is therefore
  // recorded, but the path still comes back and the test goes on.
  std::string Write(const char* name, const Bytes& bytes) {
    const std::string p = At(name);
    EXPECT_TRUE(WriteFileBytes(p, bytes));
    return p;
  }
  // Turns an entry into a string for comparing. GetEntry hands over an array the caller must
  // delete[], and the string is built from the size, so zero bytes inside an entry survive. A
  // failed lookup gives "<missing>", which keeps it apart from an empty entry.
  static std::string Entry(const NPackFile& pack, const char* name) {
    uint8_t* data = nullptr;
    int size = -1;
    if (!pack.GetEntry(name, data, size)) return "<missing>";
    std::string s(reinterpret_cast<char*>(data), size_t(size));
    delete[] data;
    return s;
  }
  trov_test::TempUserFolder folder;
};

// Pins the file format byte by byte, so a change to the header, the record layout or the order of
// entries shows up here.
TEST_F(PackTest, WriterProducesTheExactImage) {
  const std::string path = At("out.npk");
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("a.txt", "abc", 3));
  // The third byte is zero, so the entry is whole only if the writer goes by the size given and
  // not by a terminator.
  ASSERT_TRUE(pack.AddEntryFromData("Sub\\B.bin", "\x01\x02\x00\x04\x05", 5));
  ASSERT_TRUE(pack.Close());
  EXPECT_FALSE(pack.IsOpen());

  Bytes expected = {'.', 'n', 'p', 'k', 0x02, 0x00, 0x00, 0x00,  // magic, 2.0
                    0x18, 0x00, 0x00, 0x00,                      // directory at 24
                    0x00, 0x02, 0x00, 0x00,                      // two records
                    'a',  'b',  'c',  0x01, 0x02, 0x00, 0x04, 0x05};
  // The first entry starts right after the 16-byte header and the second at 16 + 3 = 19. The
  // directory then starts at 19 + 5 = 24, and two records of 256 bytes give the size 0x200.
  const Bytes r1 = PackRecord("a.txt", 16, 3);
  const Bytes r2 = PackRecord("Sub\\B.bin", 19, 5);
  expected.insert(expected.end(), r1.begin(), r1.end());
  expected.insert(expected.end(), r2.begin(), r2.end());
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(PackTest, ReadsHandMadeImageAndLooksUpIgnoringCaseAndSeparator) {
  // The third record repeats the first name in another case, so lookups must show which of the two
  // they take. The last entry is empty.
  const std::string path = Write("in.npk", PackImage({{"Splash.ndd", "splash"},
                                                     {"Levels\\One.ndd", "one"},
                                                     {"SPLASH.NDD", "second copy"},
                                                     {"empty.bin", ""}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  EXPECT_EQ(pack.GetHeader().major, 2);
  EXPECT_EQ(pack.GetEntryCount(), 4);

  struct Case {
    const char* name;
    int index;
    const char* content;
  };
  // An index of -1 stands for a name that must not be found. "Levels\\One.nd" and "One.ndd" are a
  // prefix and a tail of a stored name, so only a match of the whole path counts.
  const Case kCases[] = {
      {"Splash.ndd", 0, "splash"},      {"SPLASH.NDD", 0, "splash"},  // first match wins
      {"splash.ndd", 0, "splash"},      {"levels/one.ndd", 1, "one"}, {"LEVELS\\ONE.NDD", 1, "one"},
      {"Levels\\One.nd", -1, "<missing>"}, {"One.ndd", -1, "<missing>"},  {"", -1, "<missing>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pack.Find(c.name), c.index);
    EXPECT_EQ(pack.FileExistsP(c.name), c.index >= 0);
    EXPECT_EQ(Entry(pack, c.name), c.content);
    // The contents in this table hold no zero bytes, so strlen gives the entry size. A missing
    // name has the size -1, which differs from the 0 of an empty entry.
    EXPECT_EQ(pack.GetFileSizeP(c.name), c.index >= 0 ? int(std::strlen(c.content)) : -1);
  }
  EXPECT_EQ(pack.Find(nullptr), -1);

  int64_t size = 0, offset = 0;
  const char* where = nullptr;
  ASSERT_TRUE(pack.GetFileInfo("levels\\ONE.ndd", size, offset, where));
  EXPECT_EQ(size, 3);
  // The offset counts from the start of the file: 16 bytes of header plus the 6 bytes of "splash".
  EXPECT_EQ(offset, 16 + 6);
  EXPECT_STREQ(where, path.c_str());
  // The three outputs still hold values from the call before, so the checks that follow prove that
  // a failed lookup resets each of them.
  EXPECT_FALSE(pack.GetFileInfo("nothing", size, offset, where));
  EXPECT_EQ(size, -1);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(where, nullptr);
  EXPECT_TRUE(pack.Close());
  EXPECT_FALSE(pack.FileExistsP("Splash.ndd"));
}

// Entry offsets are 32-bit unsigned in the file: one past 2 GiB (and one
// near 4 GiB) is reported whole, not as a negative number, and reads from
// there. The packs are sparse.
TEST_F(PackTest, OffsetsPast2GiBAreReportedWhole) {
  // Both values have the top bit set and would turn negative in a signed 32-bit offset. 0x80000010
  // is 2 GiB plus 16, and 0xFFFFFF00 lies 256 bytes below 4 GiB.
  const uint32_t kOffsets[] = {0x80000010u, 0xFFFFFF00u};
  for (const uint32_t at : kOffsets) {
    SCOPED_TRACE(at);
    const std::string path = At("far.npk");
    ASSERT_TRUE(trov_test::WriteSparsePack(path, "Far\\Tune.nm2", "far away", at));
    NPackFile pack;
    ASSERT_TRUE(pack.OpenForRead(path.c_str()));
    int64_t size = -1, offset = -1;
    const char* where = nullptr;
    ASSERT_TRUE(pack.GetFileInfo("far/tune.nm2", size, offset, where));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(offset, int64_t(at));
    EXPECT_STREQ(where, path.c_str());
    EXPECT_EQ(Entry(pack, "Far\\Tune.nm2"), "far away");
    FILE* f = nullptr;
    // A return of 0 does not by itself mean there is a stream, since popen also gives 0 when it
    // cannot reopen the pack, so the pointer is checked as well.
    ASSERT_EQ(pack.popen(&f, "Far\\Tune.nm2"), 0);
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    // Asks for 16 bytes and must get 8, because the stream ends with the entry although the
    // directory still follows in the file. The buffer starts zeroed, so the text is terminated for
    // the comparison.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 8u);
    EXPECT_STREQ(buffer, "far away");
    std::fclose(f);
    ASSERT_TRUE(pack.Close());
    std::remove(path.c_str());
  }
}

TEST_F(PackTest, SizeZeroEntryGivesOneNulByte) {
  const std::string path = Write("zero.npk", PackImage({{"a", "x"}, {"zero", ""}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  uint8_t* data = nullptr;
  int size = -1;
  // An empty entry counts as found: the call succeeds with size 0 and still gives an array, whose
  // single byte is zero. A caller can thus treat the data as text, and must delete[] it as usual.
  ASSERT_TRUE(pack.GetEntry("ZERO", data, size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data[0], 0);
  delete[] data;
}

// GetEntry by index returns the index of the next record, or 0 after the last, so the loop must
// test at its end; index 0 is also where it starts. With three records the returns are 1, 2 and 0.
TEST_F(PackTest, WalkingByIndexVisitsEveryRecordOnce) {
  const std::string path = Write("walk.npk", PackImage({{"a", "1"}, {"b", "22"}, {"c", "333"}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  std::vector<std::string> seen;
  int i = 0;
  do {
    uint8_t* data = nullptr;
    int size = -1;
    const int next = pack.GetEntry(i, data, size);
    ASSERT_NE(data, nullptr);
    seen.emplace_back(reinterpret_cast<char*>(data), size_t(size));
    delete[] data;
    char* name = nullptr;
    // GetEntryDetails must step through the pack just as GetEntry does. Its name is a separate
    // array that the caller frees.
    EXPECT_EQ(pack.GetEntryDetails(i, name, size), next);
    ASSERT_NE(name, nullptr);
    seen.back() = std::string(name) + "=" + seen.back();
    delete[] name;
    i = next;
  } while (i != 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=22", "c=333"}));

  // A pointer that is neither null nor valid shows that the call itself clears the output. Index 3
  // is one past the last record and -1 lies before the first; both return 0, the same value that
  // ends a walk.
  uint8_t* data = reinterpret_cast<uint8_t*>(1);
  int size = 0;
  EXPECT_EQ(pack.GetEntry(3, data, size), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(pack.GetEntry(-1, data, size), 0);
}

// A pattern filters only when it starts with a star, and then the rest is compared with the end of
// the name, ignoring case. Thus "*.xpk" leaves out "xpk", which lacks the dot, while "a*.xpk" does
// not start with a star and lists everything.
TEST_F(PackTest, ListFilesFiltersBySuffixOnlyForStarPatterns) {
  const std::string path =
      Write("list.npk", PackImage({{"a.xpk", ""}, {"B.XPK", ""}, {"c.npk", ""}, {"xpk", ""}, {".xpk", ""}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Names are expected in directory order, and the vectors are compared whole, so a sorted listing
  // would fail.
  const std::vector<std::string> all = {"a.xpk", "B.XPK", "c.npk", "xpk", ".xpk"};
  const Case kCases[] = {
      {"*.xpk", {"a.xpk", "B.XPK", ".xpk"}},
      {"*.XpK", {"a.xpk", "B.XPK", ".xpk"}},
      {"*", all},
      {"", all},
      {nullptr, all},
      {"a*.xpk", all},
      {"*k", {"a.xpk", "B.XPK", "c.npk", "xpk", ".xpk"}},
      {"*.none", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern ? c.pattern : "(null)");
    NUtilVector<NString> names;
    pack.ListFiles(names, c.pattern);
    std::vector<std::string> got;
    for (const NString& n : names) got.emplace_back(n.text);
    EXPECT_EQ(got, c.names);
  }
}

TEST_F(PackTest, ListedNamesEndAtTheirTerminatorEvenAfterAnEscapeByte) {
  // An image escape byte right before the terminator must not carry the
  // length past the stored name.
  const std::string name = std::string(246, 'n') + "\x7F";
  const std::string path = Write("escape.npk", PackImage({{name, "x"}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  NUtilVector<NString> names;
  pack.ListFiles(names, nullptr);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(std::string(names[0].text), name);
  EXPECT_EQ(names[0].length, 247);
}

TEST_F(PackTest, ReadsTheLegacyHeader) {
  // "npk." then directory offset and size at once; data from byte 12.
  Bytes image = {'n', 'p', 'k', '.'};
  // The header is 12 bytes here, so the five bytes of "hello" put the directory at 17. The size
  // 256 that follows is a single record.
  PutU32(image, 12 + 5);
  PutU32(image, 256);
  trov_test::PutText(image, "hello");
  const Bytes rec = PackRecord("Old.txt", 12, 5);
  image.insert(image.end(), rec.begin(), rec.end());
  const std::string path = Write("old.npk", image);

  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  // The older header carries no version, so both numbers read as 0, which is how a caller can tell
  // the forms apart besides the magic.
  EXPECT_EQ(pack.GetHeader().magic, kPackMagicLegacy);
  EXPECT_EQ(pack.GetHeader().major, 0);
  EXPECT_EQ(pack.GetHeader().minor, 0);
  EXPECT_EQ(pack.GetHeader().directoryOffset, 17u);
  EXPECT_EQ(Entry(pack, "old.TXT"), "hello");
  EXPECT_TRUE(pack.Close());

  // Edited and closed, it comes out in the current form with the block moved to 16.
  ASSERT_TRUE(pack.OpenForEdit(path.c_str()));
  // The current header is four bytes longer than the older one, so on closing "hello" has to move
  // from 12 to 16 and its record must be rewritten to match.
  ASSERT_TRUE(pack.AddEntryFromData("new", "!", 1));
  ASSERT_TRUE(pack.Close());
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  EXPECT_EQ(pack.GetHeader().magic, kPackMagic);
  EXPECT_EQ(pack.GetHeader().major, 2);
  EXPECT_EQ(pack.GetContent(0).offset, 16u);
  EXPECT_EQ(Entry(pack, "Old.txt"), "hello");
  EXPECT_EQ(Entry(pack, "new"), "!");
}

// The game reads a file of any other magic as the older form; an edit, which
// would turn it into a pack on closing, and a tool's known-form read refuse it.
TEST_F(PackTest, AnUnknownMagicIsTheOlderFormOnlyForReading) {
  // The smallest pack of the older form: the directory offset 12 points just past the header and
  // the size 0 means no records.
  Bytes older = {'n', 'p', 'k', '.'};
  PutU32(older, 12);
  PutU32(older, 0);
  struct Case {
    const char* what;
    Bytes bytes;
    bool reads;           // OpenForRead, taking any magic as the older form
    const char* refusal;  // logged by the known-form read and the edit; null: both open
  };
  // The zero bytes and the text both give directory offset 0 and size 0 when taken as the older
  // form, so OpenForRead accepts them as empty packs. Three bytes cannot hold even a magic and are
  // refused by all the ways of opening.
  const std::vector<Case> kCases = {
      {"4096 zero bytes", Bytes(4096, 0), true, " is no pack: its magic is 00 00 00 00, neither \".npk\""},
      {"text", {'t', 'e', 'x', 't', 0, 0, 0, 0, 0, 0, 0, 0}, true, " is no pack: its magic is 74 65 78 74"},
      {"three bytes", {'.', 'n', 'p'}, false, " is no pack: it is 3 bytes long, too short to hold a magic"},
      {"the older form", older, true, nullptr},
      {"the current form", PackImage({{"a", "1"}}), true, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("magic.npk", c.bytes);
    NPackFile pack;
    EXPECT_EQ(pack.OpenForRead(path.c_str()), c.reads);
    if (c.reads && !c.refusal) {
      // The two known forms differ in their first byte, a dot or an "n", which is enough to choose
      // the expected magic.
      EXPECT_EQ(pack.GetHeader().magic, c.bytes[0] == '.' ? kPackMagic : kPackMagicLegacy);
    } else if (c.reads) {
      EXPECT_EQ(pack.GetEntryCount(), 0);
    }
    // The same object is used for the next opens, and a pack that is still open refuses to open
    // again. The result is ignored because closing is also reached after a refused open, where it
    // returns false.
    pack.Close();
    for (const bool edit : {false, true}) {
      SCOPED_TRACE(edit ? "edit" : "known-form read");
      trov_test::CapturedLog log;
      const bool opened = edit ? pack.OpenForEdit(path.c_str()) : pack.OpenForReadKnownForm(path.c_str());
      const std::string text = log.take();
      EXPECT_EQ(opened, c.refusal == nullptr) << text;
      if (c.refusal) {
        EXPECT_NE(text.find("\"" + path + "\"" + c.refusal), std::string::npos) << text;
        EXPECT_FALSE(pack.IsOpen());
        // After a refused edit there is no session to add to, so the later Close cannot turn the
        // file into a pack.
        EXPECT_FALSE(pack.AddEntryFromData("b", "2", 1));
      }
      pack.Close();
      if (c.refusal) {
        // The refusal has to come before any writing: the file must hold the same bytes after the
        // edit attempt and the Close.
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
      }
    }
  }
}

// Records may cover the same bytes: such a pack reads, and an edit keeps the
// bytes shared while it closes the pack up.
TEST_F(PackTest, RecordsThatShareBytesReadAndStayShared) {
  // "whole" and "again" both cover bytes 16 to 19, and "tail" covers the last two of them, so the
  // data is 4 bytes long though the sizes add up to 10.
  const std::string path = Write(
      "shared.npk", trov_test::PackImageOver("ABCD", {{"whole", 16, 4}, {"again", 16, 4}, {"tail", 18, 2}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForReadKnownForm(path.c_str()));
  EXPECT_EQ(Entry(pack, "whole"), "ABCD");
  EXPECT_EQ(Entry(pack, "again"), "ABCD");
  EXPECT_EQ(Entry(pack, "tail"), "CD");
  ASSERT_TRUE(pack.Close());

  ASSERT_TRUE(pack.OpenForEdit(path.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("new", "e", 1));
  ASSERT_TRUE(pack.Close());
  // The new entry lands at 20, right after the shared block. Copying each record on its own would
  // give 10 bytes of data before it and different offsets.
  EXPECT_EQ(ReadFileBytes(path),
            trov_test::PackImageOver("ABCDe",
                                     {{"whole", 16, 4}, {"again", 16, 4}, {"tail", 18, 2}, {"new", 20, 1}}));
}

TEST_F(PackTest, DeletingTheFirstOfThreeCompactsExactly) {
  const std::string path = Write("three.npk", PackImage({{"first", "1111111"}, {"second", "22"}, {"third", "333"}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForEdit(path.c_str()));
  ASSERT_TRUE(pack.DeleteEntry("FIRST"));
  // The name is gone for lookups as soon as the first delete returns, before the pack is closed.
  EXPECT_FALSE(pack.DeleteEntry("first"));
  // The header in memory follows each edit: two records remain, 2 * 256 = 512.
  EXPECT_EQ(pack.GetHeader().directorySize, 512u);
  ASSERT_TRUE(pack.Close());

  // Header, the two remaining entries of 2 and 3 bytes, and two records: 533 bytes. The 7 bytes of
  // the deleted entry leave no gap.
  EXPECT_EQ(ReadFileBytes(path).size(), 16u + 2 + 3 + 512);
  EXPECT_EQ(ReadFileBytes(path), PackImage({{"second", "22"}, {"third", "333"}}));
}

// An empty record shares its offset with the entry after it, so compaction cannot rely on offsets
// being distinct.
TEST_F(PackTest, CompactionClosesGapsAroundZeroSizedRecords) {
  const std::string path = At("gaps.npk");
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("a", "aaa", 3));  // 16..19
  ASSERT_TRUE(pack.AddEntryFromData("b", "", 0));     // 19, empty
  ASSERT_TRUE(pack.AddEntryFromData("c", "cccc", 4)); // 19..23
  ASSERT_TRUE(pack.AddEntryFromData("d", "dd", 2));   // 23..25
  EXPECT_EQ(pack.GetContent(2).offset, 19u);
  EXPECT_EQ(pack.GetHeader().directoryOffset, 25u);
  ASSERT_TRUE(pack.DeleteEntry("a"));
  ASSERT_TRUE(pack.DeleteEntry("c"));
  // Runs the compaction before closing so that the new offsets can be looked at. With "a" and "c"
  // gone, "b" moves to 16 and takes no room, "d" also starts at 16, and the directory follows at
  // 18.
  pack.OptimizeContents();
  EXPECT_EQ(pack.GetContent(0).offset, 16u);  // b
  EXPECT_EQ(pack.GetContent(1).offset, 16u);  // d
  EXPECT_EQ(pack.GetHeader().directoryOffset, 18u);
  ASSERT_TRUE(pack.Close());
  EXPECT_EQ(ReadFileBytes(path), PackImage({{"b", ""}, {"d", "dd"}}));
}

// Adding does not replace: a name that differs only in case becomes a further record, hidden
// behind the first until that one is deleted. A caller who wants to replace an entry has to delete
// the old one first.
TEST_F(PackTest, RepeatedNameAddsASecondRecordAndLookupKeepsTheFirst) {
  const std::string path = At("dup.npk");
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("Name", "one", 3));
  ASSERT_TRUE(pack.AddEntryFromData("NAME", "two", 3));
  EXPECT_EQ(pack.GetEntryCount(), 2);
  EXPECT_EQ(Entry(pack, "name"), "one");
  ASSERT_TRUE(pack.DeleteEntry("name"));
  EXPECT_EQ(Entry(pack, "name"), "two");
  ASSERT_TRUE(pack.Close());
}

// Every record a lookup would take for the name goes at once, whatever its
// case or separator; the others keep their order and bytes.
TEST_F(PackTest, DeletingEveryRecordOfANameKeepsTheOthers) {
  // "a" matches records 0, 2 and 5, which are not next to each other, so removing one must not
  // make the scan skip another. "Dir\\x" and "dir/X" are one name to a lookup.
  const std::string path = Write(
      "names.npk",
      PackImage({{"a", "1"}, {"Dir\\x", "22"}, {"A", "333"}, {"b", "4"}, {"dir/X", "55"}, {"a", "666"}}));
  struct Case {
    const char* name;
    int removed;
    Bytes after;  // the pack once closed
  };
  const Case kCases[] = {
      {"a", 3, PackImage({{"Dir\\x", "22"}, {"b", "4"}, {"dir/X", "55"}})},
      {"DIR/x", 2, PackImage({{"a", "1"}, {"A", "333"}, {"b", "4"}, {"a", "666"}})},
      {"c", 0, PackImage({{"a", "1"}, {"Dir\\x", "22"}, {"A", "333"}, {"b", "4"}, {"dir/X", "55"}, {"a", "666"}})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Closing rewrites the file, so each case edits a fresh copy and the source pack stays the
    // same for the next one.
    const std::string copy = Write("copy.npk", ReadFileBytes(path));
    NPackFile pack;
    ASSERT_TRUE(pack.OpenForEdit(copy.c_str()));
    EXPECT_EQ(pack.DeleteEntries(c.name), c.removed);
    // DeleteEntry would leave later records of the name to be found; after DeleteEntries a lookup
    // must find none, and "b", which no case deletes, must still read.
    EXPECT_EQ(pack.Find(c.name), -1);
    EXPECT_EQ(Entry(pack, "b"), "4");
    ASSERT_TRUE(pack.Close());
    EXPECT_EQ(ReadFileBytes(copy), c.after);
  }
  NPackFile reading;
  ASSERT_TRUE(reading.OpenForRead(path.c_str()));
  EXPECT_EQ(reading.DeleteEntries("a"), 0);  // not writable
}

// Each refused call must return false and change nothing, both for a pack opened only for reading
// and for a name too long to store.
TEST_F(PackTest, WriterRefusalsLeaveThePackAsItWas) {
  const std::string path = Write("ro.npk", PackImage({{"a", "1"}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  EXPECT_FALSE(pack.OpenForRead(path.c_str()));  // already open
  EXPECT_FALSE(pack.AddEntryFromData("b", "2", 1));
  EXPECT_FALSE(pack.DeleteEntry("a"));
  ASSERT_TRUE(pack.Close());
  // Only the first Close ends a session; on a pack that is already closed it reports false.
  EXPECT_FALSE(pack.Close());
  EXPECT_EQ(ReadFileBytes(path), PackImage({{"a", "1"}}));

  ASSERT_TRUE(pack.OpenForEdit(path.c_str()));
  // 248 characters would fill the name field and leave no byte for the terminator. Dropping one
  // character gives 247, which is the limit.
  const std::string longName(248, 'n');
  {
    trov_test::CapturedLog log;
    EXPECT_FALSE(pack.AddEntryFromData(longName.c_str(), "x", 1));
    EXPECT_NE(log.take().find("longer than 247"), std::string::npos);
  }
  EXPECT_TRUE(pack.AddEntryFromData(longName.substr(1).c_str(), "x", 1));  // 247 fits
  ASSERT_TRUE(pack.Close());
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  EXPECT_EQ(Entry(pack, longName.substr(1).c_str()), "x");

  NPackFile missing;
  EXPECT_FALSE(missing.OpenForRead(At("none.npk").c_str()));
  EXPECT_FALSE(missing.IsOpen());
  // A pack that failed to open still answers queries, as one without entries, so a caller may ask
  // without checking IsOpen first.
  EXPECT_FALSE(missing.FileExistsP("a"));
  EXPECT_EQ(missing.GetFileSizeP("a"), -1);
  FILE* f = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(missing.popen(&f, "a"), 0);  // a closed pack does nothing
  EXPECT_FALSE(missing.OpenForWrite(At("no/such/folder/x.npk").c_str()));
}

// SaveAs ends the session as Close does but writes the edited pack to another path, so the source
// keeps even the entry that was deleted.
TEST_F(PackTest, SaveAsLeavesTheSourceUntouched) {
  const Bytes original = PackImage({{"a", "1111"}, {"b", "22"}});
  const std::string source = Write("src.npk", original);
  const std::string target = At("dst.npk");
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForEdit(source.c_str()));
  ASSERT_TRUE(pack.DeleteEntry("a"));
  ASSERT_TRUE(pack.AddEntryFromData("c", "333", 3));
  EXPECT_EQ(ReadFileBytes(source), original);  // nothing written before closing
  // The record order in the target is what the edits left: "b" moves up to the front and the added
  // "c" comes last.
  ASSERT_TRUE(pack.SaveAs(target.c_str()));
  EXPECT_FALSE(pack.IsOpen());
  EXPECT_EQ(ReadFileBytes(source), original);
  EXPECT_EQ(ReadFileBytes(target), PackImage({{"b", "22"}, {"c", "333"}}));
}

// A save that fails must not cost the user any work: the pack stays open on its first path, and a
// later Close still writes the edits there.
TEST_F(PackTest, FailedSaveKeepsThePackOpenAndItsEdits) {
  const Bytes original = PackImage({{"a", "1"}});
  const std::string source = Write("keep.npk", original);
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForEdit(source.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("b", "2", 1));
  {
    trov_test::CapturedLog log;
    // The folder in the path does not exist, so the target cannot be created.
    EXPECT_FALSE(pack.SaveAs(At("missing/folder/x.npk").c_str()));
    EXPECT_NE(log.take().find("missing/folder/x.npk"), std::string::npos);
  }
  EXPECT_TRUE(pack.IsOpen());
  EXPECT_STREQ(pack.GetPath(), source.c_str());
  EXPECT_EQ(ReadFileBytes(source), original);
  EXPECT_EQ(Entry(pack, "a"), "1");
  ASSERT_TRUE(pack.Close());
  EXPECT_EQ(ReadFileBytes(source), PackImage({{"a", "1"}, {"b", "2"}}));
}

// Opening /dev/full works but writing to it fails for lack of space, so the failure comes only
// when the pack is closed.
TEST_F(PackTest, AFailedWriteIntoADeviceLeavesOtherFilesAlone) {
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForWrite("/dev/full"));
  ASSERT_TRUE(pack.AddEntryFromData("a", "1", 1));
  {
    trov_test::CapturedLog log;
    EXPECT_FALSE(pack.Close());  // the device takes no bytes
  }
  // Descriptors the failure let go of go to the files opened next; later
  // edits of the pack must never land in them.
  std::vector<int> bystanders;
  // The system gives out the lowest free descriptor number, so these files take over any numbers
  // the failed Close released. A pack that still used an old number would then write into one of
  // them.
  for (int n = 0; n < 4; ++n) {
    const std::string p = At(("bystander" + std::to_string(n)).c_str());
    bystanders.push_back(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  }
  {
    trov_test::CapturedLog log;
    // Both results are ignored: whether the pack takes the edit does not matter here, only that
    // the four files stay empty.
    pack.AddEntryFromData("b", "22", 2);
    pack.Close();
  }
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(ReadFileBytes(At(("bystander" + std::to_string(n)).c_str())).empty());
    ::close(bystanders[size_t(n)]);
  }
}

// The middle entry has neighbours on both sides, so a stream that ran past the entry would pick up
// bytes of "third", and one with a wrong start would pick up "first".
TEST_F(PackTest, PopenReadsStopAtTheEntryEnd) {
  const std::string path = Write("pop.npk", PackImage({{"a", "first"}, {"b", "second"}, {"c", "third"}}));
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  FILE* f = nullptr;
  ASSERT_EQ(pack.popen(&f, "B"), 0);
  ASSERT_NE(f, nullptr);
  char buffer[64] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof(buffer), f), 6u);
  EXPECT_STREQ(buffer, "second");
  EXPECT_TRUE(std::feof(f));
  // Seeking is relative to the entry, so sizing by seeking to the end works.
  ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
  // The position counts from the start of the entry: the end is 6 for "second", although the entry
  // begins at 21 in the file.
  EXPECT_EQ(std::ftell(f), 6);
  ASSERT_EQ(std::fseek(f, 2, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), 'c');
  // The read left the position at 3, so ten back would be before the start of the entry. The seek
  // must fail and not reach the bytes of the entry before it.
  EXPECT_NE(std::fseek(f, -10, SEEK_CUR), 0);
  std::fclose(f);

  f = reinterpret_cast<FILE*>(1);
  // A missing name gives a nonzero result and leaves the pointer alone, so a caller must look at
  // the return value before using the stream.
  EXPECT_EQ(pack.popen(&f, "missing"), 2);
  EXPECT_EQ(f, reinterpret_cast<FILE*>(1));  // untouched

  // An entry added in an edit session reads from the staging file the same way.
  ASSERT_TRUE(pack.Close());
  ASSERT_TRUE(pack.OpenForEdit(path.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("d", "fourth", 6));
  ASSERT_EQ(pack.popen(&f, "d"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(buffer, 1, sizeof(buffer), f), 6u);
  std::fclose(f);
}

// A fifo standing where a pack or an entry's source should be is refused at
// once with a line naming it: opening, reopening an entry after the pack's
// name was taken by a fifo, and adding from a fifo never wait on a writer.
TEST_F(PackTest, AFifoWhereAPackOrASourceShouldBeIsRefusedAtOnce) {
  const std::string fifo = At("fifo.npk");
  ASSERT_TRUE(trov_test::MakeFifo(fifo));
  const std::string swapped = Write("swapped.npk", PackImage({{"a", "first"}}));
  // A failed check inside the child would not reach this process, so the child gathers its
  // complaints in a string and the parent expects an empty one.
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    const std::string refusal = fifo + ": not read (it is a fifo, not a plain file)";
    // The three ways of opening must all refuse, each with its own pack and log, so that one line
    // cannot stand in for another.
    for (int how = 0; how < 3; ++how) {
      NPackFile pack;
      trov_test::CapturedLog log;
      const bool opened = how == 0   ? pack.OpenForRead(fifo.c_str())
                          : how == 1 ? pack.OpenForReadKnownForm(fifo.c_str())
                                     : pack.OpenForEdit(fifo.c_str());
      const std::string text = log.take();
      if (opened || pack.IsOpen()) wrong += "opened a fifo as a pack\n";
      if (text.find("pack " + refusal) == std::string::npos) wrong += "not logged: " + text;
    }
    NPackFile pack;
    // The pack is opened while its name is still a plain file, and only then is the name given to
    // a fifo. The reopening that popen does must check the kind of file again.
    if (!pack.OpenForRead(swapped.c_str())) return std::string("the pack does not open");
    ::unlink(swapped.c_str());
    if (!trov_test::MakeFifo(swapped)) return std::string("no fifo");
    {
      trov_test::CapturedLog log;
      FILE* f = reinterpret_cast<FILE*>(1);
      // Failure to reopen is told by a null pointer with a return of 0, unlike a missing name,
      // which returns 2 and leaves the pointer untouched.
      if (pack.popen(&f, "a") != 0 || f) wrong += "reopened the fifo for an entry\n";
      const std::string text = log.take();
      if (text.find(swapped + ": not read (it is a fifo") == std::string::npos) wrong += "not logged: " + text;
    }
    NPackFile out;
    if (!out.OpenForWrite(At("out.npk").c_str())) return std::string("no pack to write");
    trov_test::CapturedLog log;
    if (out.AddEntryFromFile(fifo.c_str(), "fifo")) wrong += "added a fifo's bytes\n";
    const std::string text = log.take();
    if (text.find(refusal) == std::string::npos) wrong += "not logged: " + text;
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(trov_test::IsFifo(fifo));
}

using trov_test::FolderNames;

// Covers three endings: a pack dropped unclosed, one whose final rename fails, and one that
// closes. The folder is listed after the first and the last.
TEST_F(PackTest, BuildingLeavesNoTemporaryFileWhateverTheEnding) {
  // A folder of its own: logging may add files beside the others.
  const std::string own = At("own");
  ASSERT_TRUE(std::filesystem::create_directory(own));
  const std::string path = own + "/built.npk";
  {
    // Leaving the scope destroys the pack while it is open, which must discard what was added
    // without creating the target file.
    NPackFile pack;  // dropped without closing: nothing stays behind
    ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
    ASSERT_TRUE(pack.AddEntryFromData("a", "1", 1));
  }
  EXPECT_TRUE(FolderNames(own).empty());

  NPackFile pack;
  ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("a", "1", 1));
  ASSERT_TRUE(pack.AddEntryFromData("b", "22", 2));
  // A folder in the pack's place makes the final rename fail: the pack stays
  // open with its entries, and closes once the way is clear.
  ASSERT_TRUE(std::filesystem::create_directory(path));
  {
    trov_test::CapturedLog log;
    EXPECT_FALSE(pack.Close());
    EXPECT_NE(log.take().find("built.npk"), std::string::npos);
  }
  EXPECT_TRUE(pack.IsOpen());
  EXPECT_EQ(Entry(pack, "b"), "22");
  // The failed Close must leave a working session, so another entry is added before the retry, and
  // the finished file has to hold all three.
  ASSERT_TRUE(pack.AddEntryFromData("c", "333", 3));
  // The obstacle is an empty folder, which remove takes away; the second Close can then rename
  // onto a free name.
  std::filesystem::remove(path);
  ASSERT_TRUE(pack.Close());
  EXPECT_EQ(ReadFileBytes(path), PackImage({{"a", "1"}, {"b", "22"}, {"c", "333"}}));
  EXPECT_EQ(FolderNames(own), std::vector<std::string>{"built.npk"});
}

// What the pack writer asks the system to put on disk: every fsync of this
// program goes through here on its way to the kernel, noting the file or
// folder it was for and what `gWatchedPath` named at that moment.
struct FsyncRecord {
  bool folder;
  ino_t inode;
  ino_t watchedInode;  // 0: nothing there
};
// Null means nothing is recorded. It points at a vector owned by the test, so it has to be cleared
// before that vector goes away.
std::vector<FsyncRecord>* gFsyncs = nullptr;
// Borrowed from the test's path string. It is set together with gFsyncs and cleared with it.
const char* gWatchedPath = nullptr;

}  // namespace

// Defined in the program, so calls to fsync bind here and not to the C library's. It has to stand
// outside the anonymous namespace, where it would have internal linkage and replace nothing.
extern "C" int fsync(int fd) {
  struct stat st {};
  if (gFsyncs && ::fstat(fd, &st) == 0) {
    struct stat watched {};
    const bool there = gWatchedPath && ::stat(gWatchedPath, &watched) == 0;
    // The watched path is looked up at the time of each call, which is what lets the test tell a
    // sync before the rename from one after it.
    gFsyncs->push_back({S_ISDIR(st.st_mode), st.st_ino, there ? watched.st_ino : 0});
  }
  // Goes straight to the kernel, since calling fsync by name would come back into this function
  // without end.
  return int(::syscall(SYS_fsync, fd));
}

namespace {

// The rename that puts a pack in place is durable only once its folder is
// synced: the folder is synced after the pack stands under its name, whether
// it was built in place or copied into a fresh file.
TEST_F(PackTest, WritingAPackSyncsItsFolderAfterTheRename) {
  const std::string own = At("own");
  ASSERT_TRUE(std::filesystem::create_directory(own));
  struct stat folderStat {};
  ASSERT_EQ(::stat(own.c_str(), &folderStat), 0);
  const std::string path = own + "/synced.npk";
  struct Case {
    const char* what;
    bool edit;  // a delete makes the writer copy into a fresh file
  };
  // The order matters: the second case opens the pack that the first one left and deletes "a" from
  // it, so only "b" is in the file at the end.
  const Case kCases[] = {{"built by adds alone", false}, {"edited", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NPackFile pack;
    if (c.edit) {
      ASSERT_TRUE(pack.OpenForEdit(path.c_str()));
      ASSERT_TRUE(pack.DeleteEntry("a"));
    } else {
      ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
      ASSERT_TRUE(pack.AddEntryFromData("a", "1", 1));
      ASSERT_TRUE(pack.AddEntryFromData("b", "22", 2));
    }
    std::vector<FsyncRecord> fsyncs;
    // Recording covers Close alone, so syncs made while opening or adding do not count.
    gFsyncs = &fsyncs;
    gWatchedPath = path.c_str();
    const bool closed = pack.Close();
    // Cleared before the assertion below, because a failing ASSERT returns at once and would leave
    // both globals pointing at destroyed locals.
    gFsyncs = nullptr;
    gWatchedPath = nullptr;
    ASSERT_TRUE(closed);
    struct stat packStat {};
    ASSERT_EQ(::stat(path.c_str(), &packStat), 0);
    // The pack's own bytes were synced before it took the name...
    const auto file = std::find_if(fsyncs.begin(), fsyncs.end(), [&](const FsyncRecord& r) {
      return !r.folder && r.inode == packStat.st_ino && r.watchedInode != packStat.st_ino;
    });
    ASSERT_NE(file, fsyncs.end());
    // ...and its folder after it had.
    EXPECT_NE(std::find_if(file, fsyncs.end(),
                           [&](const FsyncRecord& r) {
                             // The search starts from the record found above, so a folder sync
                             // that came before the file's own sync does not count.
                             return r.folder && r.inode == folderStat.st_ino && r.watchedInode == packStat.st_ino;
                           }),
              fsyncs.end());
  }
  EXPECT_EQ(ReadFileBytes(path), PackImage({{"b", "22"}}));
}

TEST_F(PackTest, AddsAfterDeletesLandInTheFinalLayout) {
  const std::string own = At("own");
  ASSERT_TRUE(std::filesystem::create_directory(own));
  const std::string path = own + "/mixed.npk";
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
  // The entries lie at 16 to 20, 20 to 22 and 22 to 25, where the second number is the start of
  // the next. Deleting "c" makes 22 the end of the data, so "d" starts there.
  ASSERT_TRUE(pack.AddEntryFromData("a", "aaaa", 4));
  ASSERT_TRUE(pack.AddEntryFromData("b", "bb", 2));
  ASSERT_TRUE(pack.AddEntryFromData("c", "ccc", 3));
  ASSERT_TRUE(pack.DeleteEntry("c"));
  // The next entry goes where the largest remaining record ends.
  ASSERT_TRUE(pack.AddEntryFromData("d", "d", 1));
  EXPECT_EQ(pack.GetContent(2).offset, 22u);
  // Leaves a hole at the front while "d" and then "e" are in place. Both must read correctly
  // before closing, and closing then moves "b" to 16, "d" to 18 and "e" to 19.
  ASSERT_TRUE(pack.DeleteEntry("a"));
  ASSERT_TRUE(pack.AddEntryFromData("e", "eeeee", 5));
  EXPECT_EQ(Entry(pack, "d"), "d");
  EXPECT_EQ(Entry(pack, "e"), "eeeee");
  ASSERT_TRUE(pack.Close());
  EXPECT_EQ(ReadFileBytes(path), PackImage({{"b", "bb"}, {"d", "d"}, {"e", "eeeee"}}));
  EXPECT_EQ(FolderNames(own), std::vector<std::string>{"mixed.npk"});
}

TEST_F(PackTest, AddEntryFromFileCopiesLargeFilesWhole) {
  // Larger than the copy chunk, and not a multiple of it.
  Bytes big((size_t(5) << 19) + 77);
  // The bytes vary with their position, since a uniform fill would not show a stretch copied to
  // the wrong place.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t((i * 2654435761u) >> 13);
  const std::string source = Write("big.bin", big);
  const Bytes before = ReadFileBytes(source);
  const std::string path = At("big.npk");
  NPackFile pack;
  ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
  ASSERT_TRUE(pack.AddEntryFromData("small", "s", 1));
  ASSERT_TRUE(pack.AddEntryFromFile(source.c_str(), "Big.bin"));
  // A missing file and a folder are both refused without leaving a half-made record, so the count
  // stays at 2 and the pack can still be closed.
  EXPECT_FALSE(pack.AddEntryFromFile(At("missing.bin").c_str(), "missing"));
  EXPECT_FALSE(pack.AddEntryFromFile(folder.root().c_str(), "folder"));
  EXPECT_EQ(pack.GetEntryCount(), 2);
  ASSERT_TRUE(pack.Close());
  EXPECT_EQ(ReadFileBytes(source), before);

  ASSERT_TRUE(pack.OpenForRead(path.c_str()));
  // The one-byte entry before it puts the large one at 16 + 1 = 17, so its bytes do not sit on any
  // round boundary.
  EXPECT_EQ(pack.GetContent(1).offset, 17u);
  uint8_t* data = nullptr;
  int size = -1;
  ASSERT_TRUE(pack.GetEntry("big.bin", data, size));
  // The size is compared first, so memcmp runs only when both buffers have the same length.
  // Putting it all in one condition also keeps a failure from printing megabytes.
  EXPECT_TRUE(size == int(big.size()) && std::memcmp(data, big.data(), big.size()) == 0);
  delete[] data;
}

// Forged packs: each must be refused with a logged line naming the file.
// In a run that keeps its inputs, a pack or a file to add that standard
// error holds is refused before a byte of it is read, and nothing is said
// into it, even about a file that is no pack (whose reason the engine would
// log); with standard error elsewhere each reads, or is refused with its
// reason. Each case in a child: the refusal is the program's for good.
TEST_F(PackTest, AFileStandardErrorHoldsIsNotReadInARunThatKeepsItsInputs) {
  const std::string pack = Write("p.npk", PackImage({{"a.txt", "a"}}));
  const std::string none = Write("none.npk", {'n', 'o', ' ', 'p', 'a', 'c', 'k', '\n'});
  const std::string added = Write("added.txt", {'a', 'd', 'd', 'e', 'd'});
  const std::string elsewhere = Write("elsewhere", {});
  struct Case {
    const char* what;
    std::string file;  // what the run reads
    std::function<bool(const std::string& file)> read;
  };
  // Covers the ways a run takes in a file: reading and editing a pack, probing a file of unknown
  // form, and adding a plain file. The last one opens its output first, so the refusal has to come
  // from the source.
  const Case kCases[] = {
      {"a pack opened for reading", pack,
       [](const std::string& f) { return NPackFile().OpenForRead(f.c_str()); }},
      {"a pack opened for editing", pack,
       [](const std::string& f) { return NPackFile().OpenForEdit(f.c_str()); }},
      {"a file that is no pack", none,
       [](const std::string& f) { return NPackFile().OpenForReadKnownForm(f.c_str()); }},
      {"a file added", added,
       [this](const std::string& f) {
         NPackFile made;
         return made.OpenForWrite(At("made.npk").c_str()) && made.AddEntryFromFile(f.c_str(), "added.txt");
       }},
  };
  for (const Case& c : kCases) {
    // The second round is the control: the same read with standard error elsewhere must work,
    // which shows that the refusal depends on where standard error goes.
    for (const bool held : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (held ? ", standard error holds it" : ", standard error elsewhere"));
      const Bytes before = ReadFileBytes(c.file);
      const std::string report = trov_test::ReportFromChild([&]() -> std::string {
        // When held, the child's standard error is the very file it is about to read. It is opened
        // for appending, so any line logged there would lengthen the file and fail the comparison
        // with the bytes taken before.
        const std::string error = held ? c.file : elsewhere;
        if (::dup2(::open(error.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC), 2) != 2)
          return "no standard error";
        // As a tool shows the engine's reasons.
        const NLogEcho echo([](const char* text, void*) { std::fprintf(stderr, "%s\n", text); }, nullptr);
        // Has to be in place before the read, as it stands for a run that keeps its inputs.
        const NRunInputs inputs;
        const bool read = c.read(c.file);
        // A read is expected to work only when standard error is elsewhere and the file is a real
        // pack. If the result matches, the report is empty; otherwise it says what happened
        // instead.
        return read == (!held && c.file != none) ? "" : read ? "read" : "refused";
      });
      EXPECT_EQ(report, "");
      EXPECT_EQ(ReadFileBytes(c.file), before);
    }
  }
}

// Each case breaks one rule of an otherwise valid pack and names the part of the log line that
// belongs to that rule, so a refusal for another reason does not pass.
TEST_F(PackTest, DamagedPacksAreRefusedWithALoggedLine) {
  const Bytes good = PackImage({{"alpha", "AAAA"}, {"beta", "BB"}});  // dir at 22, 512 bytes
  auto withU32 = [&good](size_t at, uint32_t v) { return trov_test::WithU32(good, at, v); };
  // The records start at 16 + 4 + 2 = 22, the second 256 bytes later at 278. Within a record the
  // offset is at 248 and the size at 252.
  const size_t rec0 = 22, rec1 = 22 + 256;
  Bytes noTerminator = good;
  // Fills the whole name field of the second record, so no zero byte is left before the offset.
  std::memset(noTerminator.data() + rec1, 'x', 248);
  // The directory would run from 8 to 520, inside the 534 bytes of the file, so only the check
  // against the header can catch it.
  Bytes overlapHeader = withU32(8, 8);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* logged;
  };
  // In the wrapping case the entry is at 20 with size 0xFFFFFFFF, whose 32-bit sum is 19 and would
  // look valid, so the end has to be computed in a wider type. In the case over the directory the
  // end is 20 + 100 = 120, which is within the file but past the directory's start at 22.
  const std::vector<Case> kCases = {
      {"empty file", {}, "shorter than"},
      {"cut header", Bytes(good.begin(), good.begin() + 10), "shorter than"},
      {"cut directory", Bytes(good.begin(), good.end() - 1), "past the end"},
      {"directory offset past the end", withU32(8, 0xFFFFFF00u), "past the end"},
      {"directory size past the end", withU32(12, 0x100000u), "past the end"},
      {"directory size not whole records", withU32(12, 511), "whole number"},
      {"directory overlapping the header", overlapHeader, "overlaps the"},
      {"entry offset past the end", withU32(rec0 + 248, 0xFFFFFFF0u), "past the end"},
      {"entry size past the end", withU32(rec1 + 252, 0x7FFFFFFFu), "past the end"},
      {"entry size wrapping", withU32(rec1 + 252, 0xFFFFFFFFu), "past the end"},
      {"entry inside the header", withU32(rec0 + 248, 4), "overlaps the header"},
      {"entry over the directory", withU32(rec1 + 252, 100), "overlaps the header or the directory"},
      {"name without a terminator", noTerminator, "without a terminator"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("bad.npk", c.bytes);
    NPackFile pack;
    trov_test::CapturedLog log;
    EXPECT_FALSE(pack.OpenForRead(path.c_str()));
    const std::string text = log.take();
    EXPECT_NE(text.find("bad.npk"), std::string::npos) << text;
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    EXPECT_FALSE(pack.IsOpen());
    // A refused pack must also keep none of the records it may have read before the damage was
    // found.
    EXPECT_EQ(pack.GetEntryCount(), 0);
  }
}

// Every line about a pack names the pack and the entry with the control
// bytes of their names escaped: both may be any bytes.
TEST_F(PackTest, ProblemsNameThePackAndTheEntryEscaped) {
  // The hex escape in the literal stops at the bracket, which is no hex digit. The name therefore
  // holds one raw control byte, and the log must show it as the four characters in the string
  // below.
  const std::string path = At("bad\x1b[2J.npk");
  const std::string shown = At("bad\\x1B[2J.npk");
  const std::string entry = "e\x1b[1m";
  const Bytes good = PackImage({{entry, "AAAA"}});  // the record at 20
  // 251 bytes, above the limit of 247, with the control byte at the very end, so the message has
  // to quote the whole name and not a shortened one.
  const std::string overlong = std::string(250, 'n') + "\x1b";
  // Writes the given bytes under the awkward name and expects them to be refused. It returns
  // nothing, as the ASSERT inside requires.
  auto open = [&path](const Bytes& bytes) {
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    NPackFile pack;
    EXPECT_FALSE(pack.OpenForRead(path.c_str()));
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string logged;
  };
  // The cases cover different places where a message is made: checking the directory, opening,
  // adding and reopening for an entry. A size of 255 is one short of a record, and 4096 bytes at
  // 16 go far past the end of the file.
  const std::vector<Case> kCases = {
      {"damaged directory", [&] { open(trov_test::WithU32(good, 12, 255)); },
       "NPackFile: \"" + shown + "\": directory size 255 is not a whole number"},
      {"entry past the end", [&] { open(trov_test::WithU32(good, 20 + 252, 4096)); },
       "NPackFile: \"" + shown + "\": entry \"e\\x1B[1m\" at 16, 4096 bytes, runs past the end"},
      {"missing pack",
       [&] {
         std::remove(path.c_str());
         NPackFile pack;
         EXPECT_FALSE(pack.OpenForRead(path.c_str()));
       },
       "cannot open pack \"" + shown + "\""},
      {"overlong name",
       [&] {
         NPackFile pack;
         ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
         EXPECT_FALSE(pack.AddEntryFromData(overlong.c_str(), "x", 1));
       },
       "the entry \"" + std::string(250, 'n') + "\\x1B\" has a name longer than 247"},
      {"missing source",
       [&] {
         NPackFile pack;
         ASSERT_TRUE(pack.OpenForWrite(path.c_str()));
         EXPECT_FALSE(pack.AddEntryFromFile(At("src\x1b.bin").c_str(), "a"));
       },
       "cannot open \"" + At("src\\x1B.bin") + "\""},
      {"pack gone under an entry",
       [&] {
         ASSERT_TRUE(WriteFileBytes(path, good));
         NPackFile pack;
         ASSERT_TRUE(pack.OpenForRead(path.c_str()));
         std::remove(path.c_str());
         FILE* f = nullptr;
         pack.popen(&f, entry.c_str());
         EXPECT_EQ(f, nullptr);
       },
       "cannot reopen \"" + shown + "\" for \"e\\x1B[1m\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string text;
    {
      trov_test::CapturedLog log;
      c.act();
      text = log.take();
    }
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    // The raw byte must be nowhere in the text, not just outside the expected part, so a further
    // line or a second mention of the name cannot let it through.
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  }
}

// A tool that says a failure in its own words is handed the reason, which
// names neither the pack nor the reader, and nothing is logged; left to the
// pack, the same failure is logged as ever.
TEST_F(PackTest, FailuresLeftToTheCallerAreHandedOverUnlogged) {
  const Bytes good = PackImage({{"alpha", "AAAA"}, {"beta", "BB"}});  // 534 bytes, the directory at 22
  const std::string neither = ", neither \".npk\" nor the older \"npk.\"";
  const std::string full = "/dev/full";
  struct Case {
    const char* what;
    // A setup step that fails makes the action return true, which the test rejects, so it cannot
    // be mistaken for the failure under test.
    std::function<bool(NPackFile&)> act;  // false when it failed
    std::string reason;
    bool written;  // the reason is OutputReason's, not ReadReason's
  };
  // The expected reasons are compared whole, so they must contain neither the path nor a prefix;
  // the caller adds those in its own words.
  const std::vector<Case> kCases = {
      {"missing pack", [&](NPackFile& p) { return p.OpenForReadKnownForm(At("missing.npk").c_str()); },
       "No such file or directory", false},
      {"folder", [&](NPackFile& p) { return p.OpenForReadKnownForm(folder.root().c_str()); },
       "it is a folder, not a plain file", false},
      {"no pack",
       [&](NPackFile& p) { return p.OpenForReadKnownForm(Write("text.npk", {'t', 'e', 'x', 't'}).c_str()); },
       "it is no pack: its magic is 74 65 78 74" + neither, false},
      {"cut directory",
       [&](NPackFile& p) {
         // One byte less than the whole pack: the directory still claims to run from 22 to 534,
         // while the file ends at 533.
         return p.OpenForRead(Write("cut.npk", Bytes(good.begin(), good.end() - 1)).c_str());
       },
       "directory at 22, 512 bytes, runs past the end of the file (533 bytes)", false},
      // Past what the reader buffered of the file as it opened.
      {"entry cut away once open",
       [&](NPackFile& p) {
         const std::string path = Write("gone.npk", PackImage({{"alpha", std::string(65536, 'A')}}));
         // The pack opens while it is whole and is then cut down to its header, so the directory
         // in memory stays valid and the failure appears only when the entry is read.
         if (!p.OpenForRead(path.c_str()) || ::truncate(path.c_str(), 16) != 0) return true;
         uint8_t* data = nullptr;
         int size = 0;
         const bool read = p.GetEntry("alpha", data, size);
         delete[] data;
         return read;
       },
       "its entry \"alpha\" (65536 bytes at 16) does not read", false},
      {"missing source",
       [&](NPackFile& p) {
         return !p.OpenForWrite(At("made.npk").c_str()) || p.AddEntryFromFile(At("none.bin").c_str(), "a");
       },
       "No such file or directory", false},
      {"full device",
       [&](NPackFile& p) {
         return !p.OpenForWrite(full.c_str()) || !p.AddEntryFromData("a", "x", 1) || p.Close();
       },
       "No space left on device", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Both settings are made before the action, which opens the pack itself, so that failures of
    // the opening are covered too.
    NPackFile quiet;
    quiet.LeaveReadFailureToCaller();
    quiet.LeaveOutputFailureToCaller();
    std::string text;
    {
      trov_test::CapturedLog log;
      EXPECT_FALSE(c.act(quiet));
      text = log.take();
    }
    EXPECT_EQ(text, "");
    EXPECT_EQ(c.written ? quiet.OutputReason() : quiet.ReadReason(), c.reason);
    // Read and write failures are kept apart: the one that did not happen must stay empty, so a
    // caller can tell which side failed.
    EXPECT_EQ((c.written ? quiet.ReadReason() : quiet.OutputReason()), "");
    // The same failure on a pack with default settings must be logged and leave ReadReason empty,
    // so a reason is told in one place and not in both.
    NPackFile logged;
    {
      trov_test::CapturedLog log;
      EXPECT_FALSE(c.act(logged));
      text = log.take();
    }
    EXPECT_NE(text, "");
    EXPECT_EQ(logged.ReadReason(), "");
  }
}

TEST_F(PackTest, EveryCutOfAValidPackIsRefused) {
  const Bytes good = PackImage({{"alpha", "AAAA"}, {"beta", "BB"}, {"gamma", ""}});
  const std::string path = Write("cut.npk", good);
  trov_test::CapturedLog log;
  // Runs from one byte short down to an empty file. Going downwards, each truncate only removes
  // bytes from the same file, whereas growing it again would fill in zeros.
  for (size_t length = good.size(); length-- > 0;) {
    SCOPED_TRACE(length);
    ASSERT_EQ(::truncate(path.c_str(), off_t(length)), 0);
    NPackFile pack;
    EXPECT_FALSE(pack.OpenForRead(path.c_str()));
  }
  // One refusal line per cut.
  const std::string text = log.take();
  size_t lines = 0;
  // Counts how often the file name occurs. It must equal the number of cuts, so each refusal names
  // the file exactly once and none is silent.
  for (size_t at = text.find("cut.npk"); at != std::string::npos; at = text.find("cut.npk", at + 1)) ++lines;
  EXPECT_EQ(lines, good.size());
}

// Changes each byte of a small pack in turn. A changed pack may open or be refused, but one that
// opens must keep its records within the file.
TEST_F(PackTest, FlippedBytesNeverLeadOutOfBounds) {
  const Bytes good = PackImage({{"alpha", "AAAA"}, {"beta", "BB"}, {"gamma", ""}});
  const std::string path = Write("flip.npk", good);
  // One byte changed in place at a time, then put back.
  FILE* image = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(image, nullptr);
  // The flush is needed because the pack opens the file on its own and would not see a byte still
  // held in this stream's buffer.
  auto poke = [image](size_t at, uint8_t value) {
    std::fseek(image, long(at), SEEK_SET);
    std::fputc(value, image);
    std::fflush(image);
  };
  // Flips all bits, the lowest or the highest of a byte. In a number the first makes large jumps,
  // the second often gives an error of one, and the third can set the top bit.
  const uint8_t kMasks[] = {0xFF, 0x01, 0x80};
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t mask : kMasks) {
      poke(at, uint8_t(good[at] ^ mask));
      NPackFile pack;
      if (pack.OpenForRead(path.c_str())) {
        // Whatever opened must stay inside the file: read every entry.
        for (int i = 0; i < pack.GetEntryCount(); ++i) {
          const NPackFileContent& c = pack.GetContent(i);
          // The sum is taken in 64 bits, since a 32-bit offset and size could wrap around to a
          // small value and pass.
          ASSERT_LE(uint64_t(c.offset) + c.size, good.size()) << "byte " << at;
          // The last byte of the name field must be zero in a pack that opened, even when that was
          // the byte changed in the file, so the name can be used as a string.
          ASSERT_EQ(c.name[247], 0);
          uint8_t* data = nullptr;
          int size = -1;
          pack.GetEntry(i, data, size);
          // The read has to deliver the full size from the record; a failed read would leave -1 or
          // another size here.
          ASSERT_EQ(size, int(c.size));
          delete[] data;
        }
      }
    }
    // Puts the byte back before moving on, so that exactly one byte differs from the good pack in
    // each round.
    poke(at, good[at]);
  }
  std::fclose(image);
}

}  // namespace
