/*
 * Exercises NMessageBox through its style mapping, its replaceable sink and its headless check, so
 * that no test waits for a click. A RecordingMessageBoxSink becomes the current sink when built
 * and gives the previous one back when destroyed, so boxes shown in between land in its list. The
 * last test removes the sink and relies on TROV_HEADLESS instead. Since the current sink outlives
 * a single test, each test has to leave it as it found it.
 */
#include "engine/core/NMessageBox.h"

#include "engine/core/NLogger.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

#include <SDL2/SDL_messagebox.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using trov_test::RecordingMessageBoxSink;

TEST(NMessageBox, StylesMapToSdlIcons) {
  struct Case {
    int style;
    uint32_t flags;
  };
  // The values 7 and -1 must give no icon flag, as MBStyle_Plain does, rather than reach SDL as
  // stray bits.
  const Case kCases[] = {{MBStyle_Plain, 0},
                         {MBStyle_Error, SDL_MESSAGEBOX_ERROR},
                         {MBStyle_Warning, SDL_MESSAGEBOX_WARNING},
                         {MBStyle_Information, SDL_MESSAGEBOX_INFORMATION},
                         {7, 0},
                         {-1, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(NMessageBox::GetFlags(static_cast<NMessageBoxStyle>(c.style)), c.flags);
  }
}

TEST(NMessageBox, SinkRecordsBoxesAndAnswersForTheUser) {
  // The answer 5 differs from the 0 of a headless box and the -1 of null text, so getting it back
  // proves that the sink answered.
  RecordingMessageBoxSink sink(5);
  EXPECT_EQ(NMessageBox::GetSink(), &sink);
  EXPECT_EQ(NMessageBox::Show("Font rendering exceeded maximum characters per frame.", "Dev Error",
                              MBStyle_Error),
            5);
  EXPECT_EQ(NMessageBox::Show("100% sure", "Warning", MBStyle_Warning), 5);
  ASSERT_EQ(sink.boxes.size(), 2u);
  EXPECT_EQ(sink.boxes[0].message, "Font rendering exceeded maximum characters per frame.");
  EXPECT_EQ(sink.boxes[0].title, "Dev Error");
  EXPECT_EQ(sink.boxes[0].style, MBStyle_Error);
  EXPECT_EQ(sink.boxes[1].message, "100% sure");
  EXPECT_EQ(sink.boxes[1].style, MBStyle_Warning);
}

TEST(NMessageBox, RecordedBoxesAreLogged) {
  trov_test::TempUserFolder temp;
  trov_test::ScopedCore core("MessageBoxTest", true);
  RecordingMessageBoxSink sink;
  testing::internal::CaptureStdout();
  NMessageBox::Show("Map has 100% of nothing", "Warning", MBStyle_Warning);
  const std::string out = testing::internal::GetCapturedStdout();
  // Ends the logger while the core and the temporary folder still stand, so that later tests do
  // not inherit it.
  NLogger::DestroyInstance();
  // Searched for rather than compared whole, because a time stamp precedes the text. The "% o" in
  // it would be altered if the message were used as a format.
  EXPECT_NE(out.find("Message box \"Warning\" (style 2): Map has 100% of nothing\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(sink.boxes.size(), 1u);
}

TEST(NMessageBox, NullTextShowsNothing) {
  RecordingMessageBoxSink sink;
  // Either text being null is enough for -1, and the sink must not be called.
  EXPECT_EQ(NMessageBox::Show(nullptr, "Error", MBStyle_Error), -1);
  EXPECT_EQ(NMessageBox::Show("text", nullptr, MBStyle_Error), -1);
  EXPECT_TRUE(sink.boxes.empty());
}

TEST(NMessageBox, SinksNestAndRestoreThePreviousOne) {
  NMessageBoxSink* before = NMessageBox::GetSink();
  {
    RecordingMessageBoxSink outer;
    {
      RecordingMessageBoxSink inner;
      NMessageBox::Show("a", "b", MBStyle_Plain);
      EXPECT_EQ(inner.boxes.size(), 1u);
      EXPECT_TRUE(outer.boxes.empty());
    }
    EXPECT_EQ(NMessageBox::GetSink(), &outer);
  }
  EXPECT_EQ(NMessageBox::GetSink(), before);
}

using trov_test::ScopedEnv;

TEST(NMessageBox, HeadlessWhenNobodyCouldAnswerABox) {
  struct Case {
    const char* headless;
    const char* driver;
    const char* display;
    const char* wayland;
    bool expected;
  };
  // A null entry leaves the variable unset. An empty display name counts as none, and "0" does not
  // force headless, while "1" wins even over a usable display.
  const Case kCases[] = {
      {nullptr, nullptr, ":99", nullptr, false},
      {nullptr, nullptr, nullptr, "wayland-0", false},
      {nullptr, nullptr, nullptr, nullptr, true},
      {nullptr, nullptr, "", "", true},
      {"1", nullptr, ":99", nullptr, true},
      {"0", nullptr, ":99", nullptr, false},
      {nullptr, "dummy", ":99", nullptr, true},
      {nullptr, "offscreen", ":99", nullptr, true},
      {nullptr, "x11", ":99", nullptr, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.headless ? c.headless : "-") << " "
                                    << (c.driver ? c.driver : "-") << " "
                                    << (c.display ? c.display : "-") << " "
                                    << (c.wayland ? c.wayland : "-"));
    // All four are set for every case, so the machine's own environment cannot decide the result.
    ScopedEnv a("TROV_HEADLESS", c.headless);
    ScopedEnv b("SDL_VIDEODRIVER", c.driver);
    ScopedEnv d("DISPLAY", c.display);
    ScopedEnv w("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(NMessageBox::IsHeadless(), c.expected);
  }
}

TEST(NMessageBox, HeadlessWithoutSinkReturnsAtOnce) {
  ScopedEnv a("TROV_HEADLESS", "1");
  // Nothing restores this sink automatically, so the check below is an EXPECT, which lets the
  // restoring call run even on failure.
  NMessageBoxSink* previous = NMessageBox::SetSink(nullptr);
  EXPECT_EQ(NMessageBox::Show("nobody is watching", "Error", MBStyle_Error), 0);
  NMessageBox::SetSink(previous);
}
