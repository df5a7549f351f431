#include "engine/core/NFileIO.h"

#include "tests/engine/core/CoreTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using trov_test::ScopedCore;
using trov_test::TempUserFolder;

namespace {
using core_test::Str;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(trov_test::WriteFileBytes(path, bytes)) << path;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) { return trov_test::ReadFileBytes(path); }

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

using trov_test::Exists;
using trov_test::IsFolder;

std::vector<std::string> Names(const NUtilVector<NString>& v) {
  std::vector<std::string> out;
  for (const NString& s : v) {
    out.push_back(Str(s));
  }
  return out;
}
}  // namespace

TEST(NFileIO, IsVersionMeansAtLeast) {
  struct Case {
    int major, minor, reqMajor, reqMinor;
    bool expected;
  };
  const Case kCases[] = {{2, 0, 1, 9, true}, {1, 9, 1, 9, true}, {1, 8, 1, 9, false},
                         {0, 99, 1, 0, false}, {1, 10, 1, 9, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " vs " << c.reqMajor << "."
                                    << c.reqMinor);
    EXPECT_EQ(IsVersion(c.major, c.minor, c.reqMajor, c.reqMinor), c.expected);
  }
}

TEST(NFileIO, ChecksumIsXorOfLittleEndianWords) {
  TempUserFolder temp;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t expected;
  };
  const Case kCases[] = {
      {"empty", {}, 0},
      {"one word", {0x01, 0x02, 0x03, 0x04}, 0x04030201u},
      {"same word twice", {0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04}, 0},
      {"tail byte", {0x01, 0x02, 0x03, 0x04, 0xAA}, 0x040302ABu},
      {"tail of three", {0x00, 0x00, 0x00, 0x80, 0x11, 0x22, 0x33}, 0x80332211u},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string path = temp.root() + "/sum.bin";
    WriteBytes(path, c.bytes);
    uint32_t sum = 0xDEADBEEF;
    EXPECT_TRUE(GetChecksum(path.c_str(), sum));
    EXPECT_EQ(sum, c.expected);
  }
  uint32_t sum = 7;
  EXPECT_FALSE(GetChecksum((temp.root() + "/missing").c_str(), sum));
  EXPECT_EQ(sum, 0u);
  EXPECT_FALSE(GetChecksum(nullptr, sum));
  EXPECT_FALSE(GetChecksum("", sum));
}

TEST(NFileIO, MoveAndCopyFollowTheOverwriteRule) {
  TempUserFolder temp;
  const std::string src = temp.root() + "/src.txt";
  const std::string dst = temp.root() + "/dst.txt";

  // Existing destination, overwrite clear: nothing changes.
  WriteText(src, "new");
  WriteText(dst, "old");
  EXPECT_FALSE(XMoveFile(src.c_str(), dst.c_str(), false));
  EXPECT_EQ(ReadText(src), "new");
  EXPECT_EQ(ReadText(dst), "old");
  EXPECT_FALSE(XCopyFile(src.c_str(), dst.c_str(), false));
  EXPECT_EQ(ReadText(dst), "old");

  // Overwrite set: replaced; a move takes the source away, a copy keeps it.
  EXPECT_TRUE(XCopyFile(src.c_str(), dst.c_str(), true));
  EXPECT_EQ(ReadText(dst), "new");
  EXPECT_TRUE(FileExists(src.c_str()));
  WriteText(dst, "old");
  EXPECT_TRUE(XMoveFile(src.c_str(), dst.c_str(), true));
  EXPECT_EQ(ReadText(dst), "new");
  EXPECT_FALSE(FileExists(src.c_str()));

  // Rename is the same as move.
  EXPECT_TRUE(XRenameFile(dst.c_str(), src.c_str(), false));
  EXPECT_EQ(ReadText(src), "new");
  EXPECT_FALSE(FileExists(dst.c_str()));

  // A missing source, or an empty name, changes nothing.
  EXPECT_FALSE(XCopyFile((temp.root() + "/missing").c_str(), dst.c_str(), true));
  EXPECT_FALSE(Exists(dst));
  EXPECT_FALSE(XMoveFile(src.c_str(), "", true));
  EXPECT_FALSE(XCopyFile(src.c_str(), nullptr, true));
  EXPECT_FALSE(XMoveFile(nullptr, dst.c_str(), true));
  EXPECT_EQ(ReadText(src), "new");

  // A file copied or moved onto itself survives.
  const std::string alias = temp.root() + "/./src.txt";
  EXPECT_FALSE(XCopyFile(src.c_str(), alias.c_str(), true));
  EXPECT_FALSE(XMoveFile(src.c_str(), alias.c_str(), true));
  EXPECT_EQ(ReadText(src), "new");

  EXPECT_TRUE(XDeleteFile(src.c_str()));
  EXPECT_FALSE(FileExists(src.c_str()));
  EXPECT_FALSE(XDeleteFile(src.c_str()));
  EXPECT_FALSE(XDeleteFile(""));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(FolderExists(temp.root().c_str()));  // never tested, always false
}

// A copy or a move never removes a folder or a device standing at the
// destination, and a copy replaces a link there instead of writing through it.
TEST(NFileIO, CopyAndMoveLeaveAFolderAndReplaceALinkAtTheDestination) {
  TempUserFolder temp;
  const std::string src = temp.root() + "/src.txt";
  const std::string folder = temp.root() + "/folder";
  const std::string victim = temp.root() + "/victim";
  const std::string linked = temp.root() + "/linked";
  const std::string device = temp.root() + "/null";
  WriteText(src, "new");
  WriteText(victim, "not yours");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(victim.c_str(), linked.c_str()), 0);
  EXPECT_FALSE(XCopyFile(src.c_str(), folder.c_str(), true));
  EXPECT_FALSE(XMoveFile(src.c_str(), folder.c_str(), true));
  EXPECT_TRUE(IsFolder(folder));
  if (trov_test::MakeNullDevice(device)) {  // only with the right to make one
    EXPECT_FALSE(XMoveFile(src.c_str(), device.c_str(), true));
    EXPECT_TRUE(trov_test::IsCharDevice(device));
  }
  EXPECT_TRUE(FileCopy(src.c_str(), linked.c_str()));
  EXPECT_FALSE(trov_test::IsLink(linked));
  EXPECT_EQ(ReadText(linked), "new");
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_EQ(ReadText(src), "new");
}

// A folder of its own under the temporary root, so logging's files stay out.
std::string OwnFolder(const TempUserFolder& temp) {
  const std::string own = temp.root() + "/own";
  std::filesystem::create_directory(own);
  return own;
}

// Whatever stands at a path, reading it never waits: a plain file, or a link
// to one, is read; a fifo with no writer, a device, a socket or a folder is
// refused at once with one line naming it; a missing file says ENOENT and
// logs nothing. The probes answer the same without a word. Run in a child,
// so that a reader that would wait fails instead of holding the suite.
TEST(NFileIO, ReadingOpensOnlyPlainFilesAndNeverWaits) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  WriteText(own + "/plain", "abc");
  ASSERT_EQ(::symlink((own + "/plain").c_str(), (own + "/to-plain").c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(own + "/fifo"));
  ASSERT_EQ(::symlink((own + "/fifo").c_str(), (own + "/to-fifo").c_str()), 0);
  ASSERT_EQ(::mkdir((own + "/folder").c_str(), 0755), 0);
  const int listening = trov_test::BindSocketAt(own + "/socket");
  ASSERT_GE(listening, 0);

  struct Case {
    std::string path;
    const char* read;  // the bytes read; null: refused
    const char* kind;  // the kind named in the log line; null: none logged
    int error;         // errno when refused
  };
  const Case kCases[] = {
      {own + "/plain", "abc", nullptr, 0},
      {own + "/to-plain", "abc", nullptr, 0},
      {own + "/missing", nullptr, nullptr, ENOENT},
      {own + "/fifo", nullptr, "a fifo", EINVAL},
      {own + "/to-fifo", nullptr, "a fifo", EINVAL},
      {own + "/folder", nullptr, "a folder", EINVAL},
      {"/dev/null", nullptr, "a character device", EINVAL},
      {own + "/socket", nullptr, "a socket", EINVAL},
  };
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    for (const Case& c : kCases) {
      trov_test::LoggedOutput log;
      errno = 0;
      FILE* f = OpenPlainFileForReading(c.path.c_str(), "Test file");
      const int error = errno;
      std::string got = "<refused>";
      if (f) {
        char buffer[8] = {};
        got.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
      }
      uint32_t checksum = 0;
      const bool exists = FileExists(c.path.c_str());
      const bool summed = GetChecksum(c.path.c_str(), checksum);
      const std::string line =
          c.kind ? "Test file " + c.path + ": not read (it is " + c.kind + ", not a plain file)" : "not read";
      const std::string whole = log.Text();
      if (got != (c.read ? c.read : "<refused>")) wrong += c.path + ": read " + got + "\n";
      if (!c.read && error != c.error) wrong += c.path + ": errno " + std::to_string(error) + "\n";
      if (exists != (c.read != nullptr)) wrong += c.path + ": FileExists wrong\n";
      if (summed != (c.read != nullptr)) wrong += c.path + ": GetChecksum wrong\n";
      // One line from the named open, one from the checksum's; none from FileExists.
      if (log.Lines(line.c_str()) != (c.kind ? 1 : 0) || log.Lines(": not read (") != (c.kind ? 2 : 0))
        wrong += c.path + ": logged\n" + whole;
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(trov_test::IsFifo(own + "/fifo"));
  EXPECT_TRUE(IsFolder(own + "/folder"));
  ::close(listening);
}

// A pseudo-terminal pair whose terminal side has never been opened: its
// controlling side sees a hang-up once something opens and closes it.
struct FreshTerminal {
  int controller = -1;
  std::string terminal;
  FreshTerminal() {
    controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) return;
    if (const char* name = ::ptsname(controller)) terminal = name;
  }
  ~FreshTerminal() {
    if (controller >= 0) ::close(controller);
  }
  bool Opened() const {
    pollfd watch{controller, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLHUP);
  }
};

// How many descriptors of this process lead to path.
int DescriptorsOnto(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) ++count;
  }
  return count;
}

// A device is judged before it is opened: a reader (or the log's own
// opener) pointed at a terminal, or at a link to one, refuses it without
// ever opening it, so the terminal sees no open and no hang-up, and no
// descriptor onto it is left behind.
TEST(NFileIO, ADeviceIsRefusedWithoutBeingOpened) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  struct Case {
    const char* what;
    bool viaLink;
    bool (*refuses)(const std::string& path);
  };
  const Case kCases[] = {
      {"reading", false,
       [](const std::string& path) {
         const int fd = OpenPlainFileDescriptorForReading(path.c_str(), "Test file");
         if (fd >= 0) ::close(fd);
         return fd < 0 && errno == EINVAL;
       }},
      {"reading through a link", true,
       [](const std::string& path) {
         FILE* f = OpenPlainFileForReading(path.c_str(), "Test file");
         if (f) std::fclose(f);
         return !f && errno == EINVAL;
       }},
      {"the existence probe", false, [](const std::string& path) { return !FileExists(path.c_str()); }},
      {"the log's appending open", false,
       [](const std::string& path) {
         FILE* f = OpenPlainFile(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, "ab");
         if (f) std::fclose(f);
         return !f && errno == EINVAL;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FreshTerminal pair;
    if (pair.terminal.empty()) GTEST_SKIP() << "no pseudo-terminal to be had";
    ASSERT_FALSE(pair.Opened());
    const std::string path = c.viaLink ? own + "/to-terminal" : pair.terminal;
    if (c.viaLink) {
      std::filesystem::remove(path);
      ASSERT_EQ(::symlink(pair.terminal.c_str(), path.c_str()), 0);
    }
    const std::string line = "Test file " + path + ": not read (it is a character device, not a plain file)";
    bool refused = false;
    int lines = 0;
    std::string logged;
    {
      trov_test::LoggedOutput log;
      refused = c.refuses(path);
      lines = log.Lines(line.c_str());
      logged = log.Text();
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(pair.Opened());
    EXPECT_EQ(DescriptorsOnto(pair.terminal), 0);
    // Only the named opens log; the probe and the log's own opener are silent.
    EXPECT_EQ(lines, std::string(c.what).rfind("reading", 0) == 0 ? 1 : 0) << logged;
  }
}

// Where no /proc is mounted (a bare chroot) the object judged cannot be
// opened through its descriptor: the name is opened again, still never
// waiting, and what it gave checked to be what was judged.
TEST(NFileIO, ReadingNeedsNoProc) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  WriteText(own + "/plain", "abc");
  ASSERT_EQ(::symlink((own + "/plain").c_str(), (own + "/to-plain").c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(own + "/fifo"));
  const std::string log = own + "/made.log";
  const std::string report = trov_test::ReportFromChild([&]() -> std::string {
    if (!trov_test::EnterOwnMounts() || ::umount2("/proc", MNT_DETACH) != 0)
      return "<no /proc to take away>";
    if (Exists("/proc/self/fd")) return "/proc is still there";
    std::string wrong;
    for (const std::string& path : {own + "/plain", own + "/to-plain"}) {
      FILE* f = OpenPlainFileForReading(path.c_str(), "Test file");
      char buffer[8] = {};
      if (!f || std::fread(buffer, 1, sizeof buffer, f) != 3 || std::string(buffer) != "abc")
        wrong += path + ": not read\n";
      if (f) std::fclose(f);
    }
    if (OpenPlainFileForReading((own + "/fifo").c_str(), "Test file") || errno != EINVAL) wrong += "fifo: read\n";
    for (int round = 0; round < 2; ++round) {
      FILE* f = OpenPlainFile(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | (round ? 0 : O_TRUNC), "ab");
      if (!f || std::fputs("line\n", f) < 0) wrong += "log: not written\n";
      if (f) std::fclose(f);
    }
    return wrong;
  });
  if (report == "<no /proc to take away>") GTEST_SKIP() << "no mount namespace of our own here";
  EXPECT_EQ(report, "");
  EXPECT_EQ(ReadText(log), "line\nline\n");
}

// A copy or a move never puts a file where a fifo or device stands, and a
// delete leaves them too; none of them waits on the fifo.
TEST(NFileIO, CopyMoveAndDeleteLeaveAFifoOrDeviceAtTheDestination) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  WriteText(own + "/src", "new");
  ASSERT_TRUE(trov_test::MakeFifo(own + "/fifo"));
  ASSERT_EQ(::symlink("/dev/null", (own + "/to-null").c_str()), 0);
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    for (const std::string& target : {own + "/fifo", own + "/to-null"}) {
      trov_test::LoggedOutput log;
      for (bool overwrite : {false, true}) {
        if (XCopyFile((own + "/src").c_str(), target.c_str(), overwrite)) wrong += target + ": copied\n";
        if (XMoveFile((own + "/src").c_str(), target.c_str(), overwrite)) wrong += target + ": moved\n";
      }
      if (XDeleteFile(target.c_str())) wrong += target + ": deleted\n";
      if (FileCopy(target.c_str(), (own + "/copy").c_str())) wrong += target + ": copied from\n";
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(trov_test::IsFifo(own + "/fifo"));
  EXPECT_TRUE(trov_test::IsLink(own + "/to-null"));
  EXPECT_TRUE(trov_test::IsCharDevice("/dev/null"));
  EXPECT_EQ(ReadText(own + "/src"), "new");
  EXPECT_FALSE(Exists(own + "/copy"));
}

TEST(NFileIO, CopyCarriesEveryChunkAndTheRemainder) {
  TempUserFolder temp;
  std::vector<uint8_t> bytes(8192 * 2 + 123);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  }
  const std::string src = temp.root() + "/big.bin";
  const std::string dst = temp.root() + "/copy.bin";
  WriteBytes(src, bytes);
  EXPECT_TRUE(FileCopy(src.c_str(), dst.c_str()));
  EXPECT_EQ(ReadBytes(dst), bytes);
  EXPECT_FALSE(FileCopy(src.c_str(), (temp.root() + "/no/such/folder/x").c_str()));
}

TEST(NFileIO, WholeFileReadsAndFolders) {
  TempUserFolder temp;
  const std::string path = temp.root() + "/text.txt";
  WriteText(path, "hello");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetFileSize(f), 5);
  char* buffer = nullptr;
  EXPECT_EQ(ReadFileToBuffer(f, buffer), 5);
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "hello");
  delete[] buffer;
  EXPECT_EQ(ReadFileToBuffer(f, buffer, true), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  delete[] buffer;
  std::fclose(f);

  const std::string folder = temp.root() + "/made";
  EXPECT_EQ(XCreateFolder(folder.c_str()), 0);
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_NE(XCreateFolder(folder.c_str()), 0);  // exists already
  EXPECT_NE(XCreateFolder(""), 0);
}

TEST(NFileIO, LengthPrefixedStringsMatchTheirByteImage) {
  TempUserFolder temp;
  const std::string path = temp.root() + "/strings.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(WriteString(f, "abcdef", 3));
  EXPECT_TRUE(WriteString(f, NString("Hi")));
  EXPECT_TRUE(WriteString(f, NHashedString("Tag")));
  EXPECT_TRUE(WriteString(f, NString()));
  std::fclose(f);

  const std::vector<uint8_t> kImage = {3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 'H', 'i',
                                       3, 0, 0, 0, 'T', 'a', 'g', 0, 0, 0, 0};
  EXPECT_EQ(ReadBytes(path), kImage);

  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Str(ReadString(f)), "abc");
  EXPECT_EQ(Str(ReadString(f)), "Hi");
  EXPECT_EQ(ReadHashedString(f, false), NHashedString("tag"));
  EXPECT_EQ(Str(ReadString(f)), "");
  EXPECT_EQ(std::ftell(f), static_cast<long>(kImage.size()));
  EXPECT_EQ(Str(ReadString(f)), "");  // a failed length read counts as 0
  std::fclose(f);
}

TEST(NFileIO, OverlongStringsKeepWhatFitsAndTheFileStaysInStep) {
  TempUserFolder temp;
  const std::string path = temp.root() + "/long.bin";
  const std::string longText(2000, 'x');
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  WriteString(f, longText.c_str(), static_cast<int>(longText.size()));
  WriteString(f, "next", 4);
  WriteString(f, longText.c_str(), 1500);
  WriteString(f, "Last", 4);
  WriteString(f, "hello", 5);
  std::fclose(f);

  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Str(ReadString(f)), std::string(1023, 'x'));
  EXPECT_EQ(Str(ReadString(f)), "next");
  NHashedString cut = ReadHashedString(f, false);
  EXPECT_EQ(std::string(cut.getString()), std::string(255, 'x'));  // the table's own limit
  EXPECT_EQ(ReadHashedString(f, false), NHashedString("last"));
  char small[4];
  EXPECT_EQ(ReadCharArray(f, small, sizeof(small)), 3);
  EXPECT_STREQ(small, "hel");
  EXPECT_EQ(std::fgetc(f), EOF);  // the position moved past the whole string
  std::fclose(f);
}

TEST(NFileIO, DamagedStringsReadWhatIsThere) {
  TempUserFolder temp;
  const std::string path = temp.root() + "/damaged.bin";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* expected;
  };
  const Case kCases[] = {
      {"length beyond the end", {10, 0, 0, 0, 'a', 'b', 'c'}, "abc"},
      {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 'q'}, "q"},
      {"cut length", {5, 0}, ""},
      {"nothing", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Str(ReadString(f)), c.expected);
    std::fclose(f);
  }

  // Every cut of a valid image reads cleanly.
  FILE* f = std::fopen(path.c_str(), "wb");
  WriteString(f, "abcdef", 6);
  std::fclose(f);
  std::vector<uint8_t> full = ReadBytes(path);
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteBytes(path, std::vector<uint8_t>(full.begin(), full.begin() + cut));
    f = std::fopen(path.c_str(), "rb");
    NString s = ReadString(f);
    EXPECT_EQ(Str(s), cut <= 4 ? std::string() : std::string("abcdef", cut - 4));
    std::fclose(f);
  }
}

TEST(NFileIO, ListingMatchesThePatternAndRecursesOnlyIntoMatchedFolders) {
  TempUserFolder temp;
  // A folder name with glob characters in it must still be searched literally.
  const std::string root = temp.root() + "/we[ir]d*/";
  ASSERT_EQ(XCreateFolder(root.c_str()), 0);
  WriteText(root + "a.ndd", "");
  WriteText(root + "b.txt", "");
  WriteText(root + ".hidden.ndd", "");
  XCreateFolder((root + "sub.ndd").c_str());
  WriteText(root + "sub.ndd/c.ndd", "");
  XCreateFolder((root + "plain").c_str());
  WriteText(root + "plain/d.ndd", "");
  XCreateFolder((root + "plain/inner").c_str());

  NUtilVector<NString> names;
  ListAllFiles(root.c_str(), "*.ndd", names, true);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"a.ndd", "sub.ndd/c.ndd"}));

  names.clear();
  ListAllFiles(root.c_str(), "*.ndd", names, false);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"a.ndd"}));

  names.clear();
  ListAllFiles(root.c_str(), "*", names, true);
  EXPECT_EQ(Names(names),
            (std::vector<std::string>{"a.ndd", "b.txt", "plain/d.ndd", "sub.ndd/c.ndd"}));

  names.clear();
  ListAllFolders(root.c_str(), "*", names, false);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"plain", "sub.ndd"}));

  names.clear();
  ListAllFolders(root.c_str(), "*", names, true);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"plain", "plain/inner", "sub.ndd"}));

  names.clear();
  ListAllFiles(root.c_str(), "*.ndd", names, false, "plain/");
  EXPECT_EQ(Names(names), (std::vector<std::string>{"plain/d.ndd"}));

  names.clear();
  ListAllFiles((temp.root() + "/missing/").c_str(), "*", names, true);
  EXPECT_EQ(names.size(), 0u);
}

TEST(NFileIO, PerUserPathsLiveUnderTheCoreObjectsNames) {
  TempUserFolder temp;
  ScopedCore core("Cindervale");
  const std::string pref = temp.prefPath("Hollowbrine", "Cindervale");

  EXPECT_EQ(Str(GetLocalAppDataPath("Cindervale", nullptr, false)), pref);
  EXPECT_EQ(Str(GetLocalAppDataPath("Cindervale", "Logs/", true)), pref + "Logs/");
  EXPECT_TRUE(IsFolder(pref + "Logs"));
  EXPECT_EQ(Str(GetLocalAppDataPath("Cindervale", "Config/", false)), pref + "Config/");
  EXPECT_FALSE(Exists(pref + "Config"));

  EXPECT_EQ(Str(GetGameDataPath("Saves\\", PathTarget_Folder)), pref + "Saves/");
  EXPECT_TRUE(IsFolder(pref + "Saves"));
  EXPECT_EQ(Str(GetGameDataPath("TEMP_Attract\\attr_7.nir", PathTarget_File)),
            pref + "TEMP_Attract/attr_7.nir");
  EXPECT_TRUE(IsFolder(pref + "TEMP_Attract"));
  EXPECT_FALSE(Exists(pref + "TEMP_Attract/attr_7.nir"));

  // Names typed at the console must not reach outside the per-user folder.
  const char* kEscapes[] = {"/tmp/evil", "..\\..\\evil", "Saves/../../evil", "~/evil", "C:\\evil",
                            ""};
  for (const char* escape : kEscapes) {
    SCOPED_TRACE(escape);
    EXPECT_EQ(Str(GetGameDataPath(escape, PathTarget_File)), "");
  }
  EXPECT_FALSE(Exists(temp.root() + "/Hollowbrine/evil"));
  EXPECT_FALSE(Exists(temp.root() + "/evil"));
}

// The data home follows the XDG rule: an XDG_DATA_HOME that is empty or
// relative counts as unset, and the per-user folder is made under
// $HOME/.local/share, never at the file system's root or in the working
// folder.
TEST(NFileIO, PerUserFolderTakesAnEmptyOrRelativeDataHomeForUnset) {
  TempUserFolder temp;
  ScopedCore core("Cindervale");
  const std::string home = temp.root() + "/home";
  const std::string absolute = temp.root() + "/data";
  struct Case {
    const char* dataHome;  // null: unset
    std::string folder;    // where the per-user folder is
  };
  const Case kCases[] = {
      {"", home + "/.local/share/Hollowbrine/Cindervale/"},
      {"relative/data", home + "/.local/share/Hollowbrine/Cindervale/"},
      {nullptr, home + "/.local/share/Hollowbrine/Cindervale/"},
      {absolute.c_str(), absolute + "/Hollowbrine/Cindervale/"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dataHome ? c.dataHome : "(unset)");
    std::filesystem::remove_all(home);
    ASSERT_TRUE(std::filesystem::create_directory(home));
    trov_test::ScopedEnv homeVariable("HOME", home.c_str());
    trov_test::ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(Str(GetLocalAppDataPath("Cindervale", "Config/", true)), c.folder + "Config/");
    EXPECT_TRUE(IsFolder(c.folder + "Config"));
    EXPECT_EQ(Str(GetGameDataPath("Saves\\slot\\", PathTarget_Folder)), c.folder + "Saves/slot/");
    EXPECT_TRUE(IsFolder(c.folder + "Saves/slot"));
  }
  EXPECT_FALSE(Exists("/Hollowbrine/Cindervale"));
  EXPECT_FALSE(Exists("relative"));

  // With neither a data home nor a home there is no per-user folder.
  trov_test::ScopedEnv noHome("HOME", "");
  trov_test::ScopedEnv emptyDataHome("XDG_DATA_HOME", "");
  EXPECT_EQ(Str(GetLocalAppDataPath("Cindervale", "Config/", true)), "");
  EXPECT_EQ(Str(GetGameDataPath("Saves\\slot\\", PathTarget_Folder)), "");
  EXPECT_FALSE(Exists("/Hollowbrine/Cindervale"));
}

TEST(NFileIO, PerUserPathsHaveNoLengthLimit) {
  TempUserFolder temp;
  ScopedCore core("Cindervale");
  // A home folder far beyond 260 characters.
  const std::string deep = temp.root() + "/" + std::string(200, 'h') + "/" + std::string(200, 'o');
  setenv("XDG_DATA_HOME", deep.c_str(), 1);
  const std::string pref = deep + "/Hollowbrine/Cindervale/";

  EXPECT_EQ(Str(GetLocalAppDataPath("Cindervale", "Config/", true)), pref + "Config/");
  EXPECT_TRUE(IsFolder(pref + "Config"));
  NString save = GetGameDataPath("Saves\\profile\\slot\\", PathTarget_Folder);
  EXPECT_EQ(Str(save), pref + "Saves/profile/slot/");
  EXPECT_TRUE(IsFolder(pref + "Saves/profile/slot"));
  EXPECT_GT(save.length, 450);
}
