#include "engine/core/NLogger.h"

#include "engine/core/NTimer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using trov_test::FakeClock;
using trov_test::ScopedCore;
using trov_test::TempUserFolder;

namespace {
std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    return out;
  }
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    out += static_cast<char>(c);
  }
  std::fclose(f);
  return out;
}

class NLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NLogger::DestroyInstance();
    gTimer->init();
  }
  void TearDown() override { NLogger::DestroyInstance(); }

  std::string LogPath() const { return temp.prefPath("Hollowbrine", "LoggerTest") + "Logs/Log.txt"; }

  TempUserFolder temp;
  FakeClock clock{1000000};
  ScopedCore core{"LoggerTest", true};
};
}  // namespace

TEST_F(NLoggerTest, SecondRunReplacesTheFirstAndLinesAreStampedAndVerbatim) {
  NLogger::GetInstance()->SafeWrite("first run");
  NLogger::DestroyInstance();
  ASSERT_EQ(ReadFile(LogPath()), "00000.0000: first run\r\n");

  testing::internal::CaptureStdout();
  clock.advanceSeconds(12.5);
  gTimer->update();
  NLog("second run %d", 2);

  gTimer->init();
  clock.advanceSeconds(3.14159);
  gTimer->update();
  NLog("%s", "50% of %d and %s");
  NLogger::GetInstance()->SafeWrite("100%");  // the file alone
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(ReadFile(LogPath()),
            "00012.5000: second run 2\r\n"
            "00003.1416: 50% of %d and %s\r\n"
            "00003.1416: 100%\r\n");
  EXPECT_EQ(out,
            "00012.5000: second run 2\r\n"
            "00003.1416: 50% of %d and %s\r\n");
}

TEST_F(NLoggerTest, LinesAfterShutDownStillLand) {
  NLogger* logger = NLogger::GetInstance();
  logger->SafeWrite("before");
  EXPECT_TRUE(logger->ShutDown());
  logger->SafeWrite("after");
  EXPECT_EQ(ReadFile(LogPath()), "00000.0000: before\r\n00000.0000: after\r\n");
}

TEST_F(NLoggerTest, LoggingSwitchedOffWritesNothing) {
  core.SetDoLogging(false);
  testing::internal::CaptureStdout();
  NLog("quiet %d", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadFile(LogPath()), "");
}

TEST_F(NLoggerTest, LongLinesAreWrittenWhole) {
  const std::string text(5000, 'L');
  NLog("%s|", text.c_str());
  EXPECT_EQ(ReadFile(LogPath()), "00000.0000: " + text + "|\r\n");
}

TEST_F(NLoggerTest, NoPerUserFolderStillEchoes) {
  // A plain file where the data folder should be: SDL cannot make the folder.
  const std::string blocker = temp.root() + "/blocker";
  FILE* f = std::fopen(blocker.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);

  testing::internal::CaptureStdout();
  NLog("still %s", "here");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "00000.0000: still here\r\n");
}

// A link planted at the log's name is not written through, and a fifo there
// is not waited on: that run keeps no log file, and the echo still happens.
TEST_F(NLoggerTest, ALinkOrAFifoAtTheLogsNameIsLeftAlone) {
  const std::string logs = temp.prefPath("Hollowbrine", "LoggerTest") + "Logs";
  std::filesystem::create_directories(logs);
  const std::string victim = temp.root() + "/victim";
  ASSERT_TRUE(trov_test::WriteFileText(victim, "not the log's"));
  ASSERT_EQ(::symlink(victim.c_str(), LogPath().c_str()), 0);
  NLogger::GetInstance()->SafeWrite("line");
  NLogger::DestroyInstance();
  EXPECT_EQ(ReadFile(victim), "not the log's");
  EXPECT_TRUE(trov_test::IsLink(LogPath()));

  ASSERT_EQ(std::remove(LogPath().c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(LogPath()));
  // In a child: a logger that opened the fifo would wait for a reader for ever.
  EXPECT_EQ(trov_test::RunInChild(nullptr,
                                  [] {
                                    NLogger::GetInstance()->SafeWrite("line");
                                    return 0;
                                  }),
            0);
  EXPECT_TRUE(trov_test::IsFifo(LogPath()));
}

// A log that cannot be kept as a plain file is told once on standard error,
// the log file and why, however many lines follow; the echo on standard
// output goes on. Each case in a child, whose standard error is a file read
// after.
TEST_F(NLoggerTest, ALogThatCannotBeKeptIsToldOnceOnStandardError) {
  const std::string logs = temp.prefPath("Hollowbrine", "LoggerTest") + "Logs";
  std::filesystem::create_directories(logs);
  const std::string told = temp.root() + "/told";
  struct Case {
    const char* what;
    const char* why;
  };
  const Case kCases[] = {{"a link", "it is a link, not a plain file"},
                         {"a fifo", "it is a fifo, not a plain file"},
                         {"a folder", "it is a folder, not a plain file"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(LogPath());
    const std::string what = c.what;
    if (what == "a link") {
      ASSERT_EQ(::symlink((temp.root() + "/victim").c_str(), LogPath().c_str()), 0);
    } else if (what == "a fifo") {
      ASSERT_TRUE(trov_test::MakeFifo(LogPath()));
    } else {
      ASSERT_TRUE(std::filesystem::create_directory(LogPath()));
    }
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      std::FILE* errors = std::freopen(told.c_str(), "w", stderr);
      if (!errors) return "no standard error";
      testing::internal::CaptureStdout();
      NLog("first");
      NLog("second");
      const std::string out = testing::internal::GetCapturedStdout();
      std::fflush(stderr);
      return out == "00000.0000: first\r\n00000.0000: second\r\n" ? "" : "echoed " + out;
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(ReadFile(told), "Log file " + LogPath() + ": not kept (" + c.why +
                                  "); the log goes to standard output only\n");
    EXPECT_FALSE(std::filesystem::exists(temp.root() + "/victim"));
  }
}

// An echo that standard output no longer takes stops there, said once on
// standard error with the tools' reason, however many lines follow; the log
// file keeps every line. Each case in a child that ignores SIGPIPE, as the
// programs do, whose standard error is a file read after.
TEST_F(NLoggerTest, AnEchoStandardOutputNoLongerTakesStopsAndIsToldOnce) {
  const std::string told = temp.root() + "/told";
  for (const trov_test::StreamFailure& failure : trov_test::StreamFailures()) {
    SCOPED_TRACE(failure.what);
    NLogger::DestroyInstance();
    const int status = trov_test::RunInChild(
        [&] {
          ::signal(SIGPIPE, SIG_IGN);
          if (!std::freopen(told.c_str(), "w", stderr)) ::_exit(126);
          failure.prepare(1);
        },
        [] {
          NLog("first");
          NLog("second");
          NLog("third");
          return std::fflush(stderr) == 0 ? 0 : 3;
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(told), std::string("Log echo on standard output: stopped (") + failure.itself +
                                  "); the log goes on in its file\n");
    EXPECT_EQ(ReadFile(LogPath()), "00000.0000: first\r\n00000.0000: second\r\n00000.0000: third\r\n");
  }
}

TEST_F(NLoggerTest, LinesFromManyThreadsNeverInterleave) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        NLog("thread %d line %d", t, i);
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  testing::internal::GetCapturedStdout();

  std::istringstream log(ReadFile(LogPath()));
  const std::regex kLine("00000\\.0000: thread [0-3] line [0-9]+\r");
  std::vector<int> next(kThreads, 0);
  std::string line;
  int count = 0;
  while (std::getline(log, line)) {
    ASSERT_TRUE(std::regex_match(line, kLine)) << line;
    int t = line[19] - '0';
    EXPECT_EQ(std::stoi(line.substr(26)), next[t]++);  // each thread's lines in order
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// An echo hears every line of its own thread, logging on or off, and the
// innermost of nested echoes hears them; other threads' lines pass it by.
TEST_F(NLoggerTest, AnEchoHearsItsThreadsLinesWhetherLoggingIsOnOrNot) {
  core.SetDoLogging(false);
  const auto collect = [](const char* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
  };
  std::vector<std::string> outer, inner;
  NLog("before any echo");
  {
    NLogEcho outerEcho(collect, &outer);
    NLog("pack %s: %d%%", "a.npk", 50);
    {
      NLogEcho innerEcho(collect, &inner);
      NLog("inner");
      std::thread([] { NLog("another thread"); }).join();
    }
    NLog("outer again");
  }
  NLog("after");
  EXPECT_EQ(outer, (std::vector<std::string>{"pack a.npk: 50%", "outer again"}));
  EXPECT_EQ(inner, std::vector<std::string>{"inner"});
  EXPECT_EQ(ReadFile(LogPath()), "");

  // With logging on the line still reaches the file too.
  core.SetDoLogging(true);
  std::vector<std::string> heard;
  testing::internal::CaptureStdout();
  {
    NLogEcho echo(collect, &heard);
    NLog("both");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "00000.0000: both\r\n");
  EXPECT_EQ(heard, std::vector<std::string>{"both"});
  EXPECT_EQ(ReadFile(LogPath()), "00000.0000: both\r\n");
}
