#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"

#include "tests/engine/core/CoreTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A copy or a move never removes a folder standing at the destination, and
// a copy replaces a link there instead of writing through it.
TEST(NFileIO, CopyAndMoveLeaveAFolderAndReplaceALinkAtTheDestination) {
  TempUserFolder temp;
  const std::string src = temp.root() + "/src.txt";
  const std::string folder = temp.root() + "/folder";
  const std::string victim = temp.root() + "/victim";
  const std::string linked = temp.root() + "/linked";
  WriteText(src, "new");
  WriteText(victim, "not yours");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(victim.c_str(), linked.c_str()), 0);
  EXPECT_FALSE(XCopyFile(src.c_str(), folder.c_str(), true));
  EXPECT_FALSE(XMoveFile(src.c_str(), folder.c_str(), true));
  EXPECT_TRUE(IsFolder(folder));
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

// A socket bound at path, as a program listening there would leave it; -1
// when none can be made.
int BindSocketAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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
  const int listening = BindSocketAt(own + "/socket");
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

using trov_test::FolderNames;


TEST(NFileIO, ReplacingWriteReplacesTheFileWhole) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/settings.ini";
  WriteText(path, "old contents, longer than the new");
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), "new", 3, "Test file"));
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(FolderNames(own), std::vector<std::string>{"settings.ini"});
  // Nothing to write still replaces the file.
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), nullptr, 0, "Test file"));
  EXPECT_EQ(ReadText(path), "");

  trov_test::LoggedOutput log;
  EXPECT_FALSE(WriteFileReplacing(nullptr, "x", 1, "Test file"));
  EXPECT_FALSE(WriteFileReplacing("", "x", 1, "Test file"));
  EXPECT_EQ(log.Lines("Test file: no path given to write"), 2);
}

TEST(NFileIO, ReplacingWriteFailingAtAnyStepKeepsTheOldFileAndLogsOneLine) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/save.bin";
  WriteText(path, "previous");
  // Every step the write takes, in order: each of the three bytes, the
  // sync and the rename.
  static std::vector<std::string> steps;
  static size_t failAt;
  const SafeWriteHook hook = [](ESafeWriteStep step, size_t done) {
    const char* names[] = {"write", "sync", "rename"};
    steps.push_back(std::string(names[step]) + " " + std::to_string(done));
    return steps.size() - 1 != failAt;
  };
  const std::vector<std::string> kSteps = {"write 0", "write 1", "write 2", "sync 3", "rename 3"};
  for (failAt = 0; failAt < kSteps.size(); ++failAt) {
    SCOPED_TRACE(kSteps[failAt]);
    steps.clear();
    trov_test::LoggedOutput log;
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "abc", 3, "Test file", hook));
    EXPECT_EQ(steps, std::vector<std::string>(kSteps.begin(), kSteps.begin() + long(failAt) + 1));
    EXPECT_EQ(ReadText(path), "previous");
    EXPECT_EQ(FolderNames(own), std::vector<std::string>{"save.bin"});
    EXPECT_EQ(log.Lines(("Test file " + path + ":").c_str()), 1);
    EXPECT_EQ(log.Lines("left as it was"), 1);
  }
  steps.clear();
  failAt = kSteps.size();
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), "abc", 3, "Test file", hook));
  EXPECT_EQ(steps, kSteps);
  EXPECT_EQ(ReadText(path), "abc");
}

// Nothing standing at a name the writer might take for its temporary file
// is opened, followed or changed: not at the fixed "<name>.tmp" of old, and
// not at the very names the writer draws (handed to it here), where it must
// find the name taken and draw again.
TEST(NFileIO, ReplacingWriteNeverOpensWhatIsPlantedAtATemporaryName) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string victim = temp.root() + "/victim";
  WriteText(victim, "not yours");
  const std::string linked = own + "/linked.ndd";
  const std::string fifoed = own + "/fifoed.ndd";
  ASSERT_EQ(::symlink(victim.c_str(), (linked + ".tmp").c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(fifoed + ".tmp"));
  ASSERT_EQ(::symlink(victim.c_str(), (own + "/planted-link").c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(own + "/planted-fifo"));
  WriteText(own + "/planted-file", "kept");

  struct Case {
    const char* what;
    std::string path;
    const char* (*names)(int attempt);
  };
  const Case kCases[] = {
      {"a link at <name>.tmp", linked, nullptr},
      {"a fifo at <name>.tmp", fifoed, nullptr},
      {"a link, a fifo and a file at the names drawn", own + "/drawn.ndd", [](int attempt) -> const char* {
         const char* planted[] = {"planted-link", "planted-fifo", "planted-file"};
         return attempt < 3 ? planted[attempt] : nullptr;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.path;
    const auto names = c.names;
    // In a child: a writer that opened the fifo would wait for ever.
    EXPECT_EQ(trov_test::RunInChild(nullptr,
                                    [&] {
                                      NOutputFile::TemporaryNameHook = names;
                                      return WriteFileReplacing(path.c_str(), "cooked", 6, "Test file") ? 0 : 1;
                                    }),
              0);
    EXPECT_EQ(ReadText(path), "cooked");
  }
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_TRUE(trov_test::IsLink(linked + ".tmp"));
  EXPECT_TRUE(trov_test::IsFifo(fifoed + ".tmp"));
  EXPECT_TRUE(trov_test::IsLink(own + "/planted-link"));
  EXPECT_TRUE(trov_test::IsFifo(own + "/planted-fifo"));
  EXPECT_EQ(ReadText(own + "/planted-file"), "kept");
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

// A folder is refused and left; a device or fifo, or a link to an open
// descriptor, is written into and stays what it was.
TEST(NFileIO, ReplacingWriteRefusesAFolderAndWritesIntoDevices) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  ASSERT_EQ(::mkdir((own + "/folder").c_str(), 0755), 0);
  const bool madeDevice = trov_test::MakeNullDevice(own + "/null");
  ASSERT_TRUE(trov_test::MakeFifo(own + "/unread"));
  ASSERT_TRUE(trov_test::MakeFifo(own + "/read"));
  const int fifoReader = ::open((own + "/read").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifoReader, 0);
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK), 0);  // a read finding nothing fails at once
  const std::string descriptor = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
  ASSERT_EQ(::symlink(descriptor.c_str(), (own + "/stdout").c_str()), 0);

  struct Case {
    std::string path;
    bool written;
    const char* reason;  // when not written
    int reader;          // where the bytes can be read back; -1: nowhere
  };
  const Case kCases[] = {
      {own + "/folder", false, "it is a folder", -1},
      {own + "/folder/", false, "it is a folder", -1},
      {own + "/unread", false, "it is a fifo with no reader", -1},
      {"/dev/null", true, "", -1},
      {own + "/null", madeDevice, "", -1},
      {own + "/read", true, "", fifoReader},
      {own + "/stdout", true, "", pipeEnds[0]},
      {"/dev/fd/" + std::to_string(pipeEnds[1]), true, "", pipeEnds[0]},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    if (c.path == own + "/null" && !madeDevice) continue;  // no right to make a device node here
    trov_test::LoggedOutput log;
    NOutputFile out;
    const bool written = out.Open(c.path.c_str(), "Test file") && out.Write("bytes", 5) && out.Commit();
    EXPECT_EQ(written, c.written);
    if (!c.written) {
      EXPECT_EQ(out.Reason(), c.reason);
      EXPECT_EQ(log.Lines(("Test file " + c.path + ": refused").c_str()) +
                    log.Lines(("Test file " + c.path + ": opening failed").c_str()),
                1)
          << log.Text();
    }
    if (c.reader >= 0) {
      char back[16] = {};
      EXPECT_EQ(::read(c.reader, back, sizeof back), 5);
      EXPECT_STREQ(back, "bytes");
    }
  }
  EXPECT_TRUE(IsFolder(own + "/folder"));
  EXPECT_TRUE(FolderNames(own + "/folder").empty());
  EXPECT_TRUE(trov_test::IsCharDevice("/dev/null"));
  if (madeDevice) {
    EXPECT_TRUE(trov_test::IsCharDevice(own + "/null"));
  }
  EXPECT_TRUE(trov_test::IsFifo(own + "/unread"));
  EXPECT_TRUE(trov_test::IsFifo(own + "/read"));
  EXPECT_TRUE(trov_test::IsLink(own + "/stdout"));
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
  ::close(fifoReader);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

// A link at the target is replaced by the new file, whatever it leads to;
// nothing is written through it.
TEST(NFileIO, ReplacingWriteReplacesALinkAndNeverWritesThroughIt) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string victim = temp.root() + "/victim";
  WriteText(victim, "not yours");
  ASSERT_EQ(::symlink(victim.c_str(), (own + "/to-file").c_str()), 0);
  ASSERT_EQ(::symlink((temp.root() + "/missing").c_str(), (own + "/dangling").c_str()), 0);
  for (const char* name : {"/to-file", "/dangling"}) {
    SCOPED_TRACE(name);
    const std::string path = own + name;
    EXPECT_TRUE(WriteFileReplacing(path.c_str(), "new", 3, "Test file"));
    EXPECT_FALSE(trov_test::IsLink(path));
    EXPECT_EQ(ReadText(path), "new");
  }
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_FALSE(Exists(temp.root() + "/missing"));
}

// A new file is made as fopen makes one; a replaced one keeps its rights.
TEST(NFileIO, ReplacingWriteKeepsTheRightsOfTheFileItReplaces) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const mode_t mask = ::umask(027);
  const std::string fresh = own + "/fresh";
  const std::string kept = own + "/kept";
  WriteText(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
  EXPECT_TRUE(WriteFileReplacing(fresh.c_str(), "new", 3, "Test file"));
  EXPECT_TRUE(WriteFileReplacing(kept.c_str(), "new", 3, "Test file"));
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadText(kept), "new");
}

// A file its owner made read-only is refused as opening it for writing
// would be, and stays whole (the writer runs as that owner, not as root).
TEST(NFileIO, ReplacingWriteLeavesAReadOnlyFileOfTheUsersOwn) {
  TempUserFolder temp;
  const std::string own = trov_test::FolderOfNobody(temp.root(), "own");
  const std::string path = own + "/locked.ini";
  WriteText(path, "keep me");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  trov_test::GiveToNobody(path);
  std::string reason;
  EXPECT_EQ(trov_test::RunInChild(&trov_test::BecomeNobody,
                                  [&] {
                                    NOutputFile out;
                                    const bool written = out.Open(path.c_str(), "Test file") &&
                                                         out.Write("new", 3) && out.Commit();
                                    return written ? 1 : out.Reason() == "Permission denied" ? 0 : 2;
                                  }),
            0);
  EXPECT_EQ(ReadText(path), "keep me");
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

TEST(NFileIO, ReplacingWriteTakesTheLongestLegalName) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/" + std::string(251, 'n') + ".ndd";
  ASSERT_EQ(path.size() - own.size() - 1, 255u);
  WriteText(path, "old");
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), "new", 3, "Test file"));
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(FolderNames(own).size(), 1u);
}

// Outputs that belong together land all or none: a rename that fails puts
// back what the renames before it replaced, and leaves no second name.
TEST(NFileIO, OutputsCommittedTogetherLandAllOrNone) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string a = own + "/a.uv", b = own + "/b.uv", c = own + "/c.dds";
  WriteText(a, "old a");
  WriteText(c, "old c");
  static bool failRename;
  const SafeWriteHook failing = [](ESafeWriteStep step, size_t) { return !(failRename && step == SafeWriteStep_Rename); };
  for (failRename = true;; failRename = false) {
    SCOPED_TRACE(failRename ? "the last rename fails" : "every rename succeeds");
    {
      NOutputFile first, second, third(failing);
      ASSERT_TRUE(first.Open(a.c_str(), "Test file") && first.Write("new a", 5));
      ASSERT_TRUE(second.Open(b.c_str(), "Test file") && second.Write("new b", 5));
      ASSERT_TRUE(third.Open(c.c_str(), "Test file") && third.Write("new c", 5));
      NOutputFile* all[] = {&first, &second, &third};
      EXPECT_EQ(NOutputFile::CommitTogether(all, 3), !failRename);
    }
    EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
    if (!failRename) break;
    EXPECT_EQ(ReadText(a), "old a");
    EXPECT_FALSE(Exists(b));
    EXPECT_EQ(ReadText(c), "old c");
  }
  EXPECT_EQ(ReadText(a), "new a");
  EXPECT_EQ(ReadText(b), "new b");
  EXPECT_EQ(ReadText(c), "new c");
}

// What a writer killed before its rename left is known by its name alone
// and removed; nothing else is, whatever its name.
TEST(NFileIO, LeftoversOfAKilledWriteAndOnlyThoseAreRemoved) {
  struct Case {
    const char* name;
    bool leftover;
  };
  const Case kCases[] = {{".trov-abcdefgh2345.tmp", true}, {".trov-abcdefgh234.tmp", false},
                         {".trov-abcdefgh2345.tmpx", false}, {".trov-ABCDEFGH2345.tmp", false},
                         {".trov-abcdefgh2341.tmp", false}, {"packages.nsd.tmp", false}, {"", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsReplacingWriteTemporary(c.name), c.leftover);
  }

  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/packages.nsd";
  EXPECT_EQ(trov_test::RunInChild(nullptr,
                                  [&] {
                                    NOutputFile out;
                                    if (!out.Open(path.c_str(), "Test file") || !out.Write("half", 4)) return 1;
                                    ::_exit(0);  // killed before the rename
                                  }),
            0);
  const std::vector<std::string> left = trov_test::WriteLeftovers(own);
  ASSERT_EQ(left.size(), 1u);
  // Shaped like it but not a plain file of this user's own: kept.
  ASSERT_EQ(::symlink(path.c_str(), (own + "/.trov-aaaaaaaaaaaa.tmp").c_str()), 0);
  ASSERT_EQ(::mkdir((own + "/.trov-bbbbbbbbbbbb.tmp").c_str(), 0755), 0);
  WriteText(own + "/packages.nsd.tmp", "mine");
  EXPECT_EQ(RemoveReplacingWriteLeftovers(own.c_str()), std::vector<std::string>{own + "/" + left[0]});
  EXPECT_EQ(FolderNames(own), (std::vector<std::string>{".trov-aaaaaaaaaaaa.tmp", ".trov-bbbbbbbbbbbb.tmp",
                                                        "packages.nsd.tmp"}));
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
