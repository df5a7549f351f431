// The text behind a menu text field: whole characters within the byte
// limit, typed text from SDL's events, the editing keys on the shared repeat
// rule, pasting the first useful line, and its place among the game's text
// receivers.
#include "engine/ui/NTextEntryBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/core/NTimer.h"
#include "engine/input/NInputHandler.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/FakeClock.h"

namespace text_entry_backend_test {

using namespace ui_test;

std::string Text(const NTextEntryBackend& b) {
  const NString t = b.GetText();
  return std::string(t.text, size_t(t.length));
}

class TextEntryBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = NCore::Instance;
    NCore::Instance = &game;
    gTimer->init();
    gTimer->update();
  }
  void TearDown() override {
    NInputHandler::DestroyInstance();
    NCore::Instance = previous;
  }

  // One input poll: these keys held now, the repeat delay counted down by
  // the frame's time, the clock moved on.
  void Frame(std::initializer_list<int> keys, float delta = 0.02f) {
    NInputHandler* in = NInputHandler::GetInstance();
    in->previousState = in->currentState;
    std::memset(in->currentState.keys, 0, sizeof in->currentState.keys);
    for (int k : keys) in->currentState.keys[k] = 1;
    in->currentState.repeatDelay = std::max(0.0f, in->currentState.repeatDelay - delta);
    clock.advanceSeconds(delta);
    gTimer->update();
  }

  trov_test::FakeClock clock;
  NBaseGame game;
  NCore* previous = nullptr;
};

TEST_F(TextEntryBackendTest, SetTextKeepsWholeCharactersWithinTheLimit) {
  const std::string twentyThree(23, 'x');
  const char escape[13] = {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  const Case kCases[] = {
      {"short", "abc", "abc"},
      {"thirty bytes", std::string(30, 'q'), std::string(24, 'q')},
      // A two-byte letter that would end past byte 24 is left out whole.
      {"letter across the limit", twentyThree + "\xC3\xA9", twentyThree},
      {"letter at the limit", std::string(22, 'x') + "\xC3\xA9", std::string(22, 'x') + "\xC3\xA9"},
      {"image across the limit", std::string(12, 'x') + std::string(escape, 13), std::string(12, 'x')},
      {"image within", std::string(11, 'x') + std::string(escape, 13),
       std::string(11, 'x') + std::string(escape, 13)},
      {"empty", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NTextEntryBackend b;
    b.SetText(NString(c.text.data(), int(c.text.size())));
    EXPECT_EQ(Text(b), c.kept);
    EXPECT_EQ(b.GetCursorPos(), int(c.kept.size()));
    EXPECT_EQ(b.GetLength(), int(c.kept.size()));
  }
}

TEST_F(TextEntryBackendTest, NothingGoesInPastTheLimitOrThatIsNoCharacter) {
  NTextEntryBackend b(4);
  EXPECT_TRUE(b.TryInsertChar('a'));
  // Control bytes, the image escape byte and lone high bytes are refused.
  for (char c : {'\n', '\t', '\x7F', '\xC3', '\x80'}) EXPECT_FALSE(b.TryInsertChar(c));
  // Invalid sequences and controls are skipped, the rest goes in.
  EXPECT_TRUE(
      b.InsertText("\xFF"
                   "b\x01\x7F",
                   4));
  EXPECT_EQ(Text(b), "ab");
  // A letter needing two bytes goes in only while two are free.
  EXPECT_TRUE(b.InsertText("\xC3\xA9", 2));
  EXPECT_EQ(Text(b), "ab\xC3\xA9");
  EXPECT_FALSE(b.InsertText("c", 1));
  EXPECT_FALSE(b.TryInsertChar('c'));
  b.SetText(NString("abc"));
  EXPECT_FALSE(b.InsertText("\xC3\xA9", 2));
  EXPECT_EQ(Text(b), "abc");

  // A dropped buffer reads empty and takes nothing until made again.
  b.FreeBuffer();
  EXPECT_EQ(Text(b), "");
  EXPECT_FALSE(b.TryInsertChar('a'));
  b.SetText(NString("a"));
  b.InputText(Typed("a"));
  Frame({kBackspace});
  EXPECT_FALSE(b.TickInput());
  b.CreateBuffer();
  EXPECT_TRUE(b.TryInsertChar('z'));
  EXPECT_EQ(Text(b), "z");
}

TEST_F(TextEntryBackendTest, TypedTextArrivesAsEventsAtTheCursorAndTheNextTickReportsIt) {
  NTextEntryBackend b;
  b.SetText(NString("ad"));
  Frame({kLeft});
  b.TickInput();
  ASSERT_EQ(b.GetCursorPos(), 1);
  Frame({});
  EXPECT_FALSE(b.TickInput());

  // One key, a pasted run in one event, a letter of two bytes.
  b.InputText(Typed("b"));
  b.InputText(Typed("c, "));
  b.InputText(Typed("\xC3\xA9"));
  EXPECT_EQ(Text(b),
            "abc, \xC3\xA9"
            "d");
  EXPECT_EQ(b.GetCursorPos(), 7);
  Frame({});
  EXPECT_TRUE(b.TickInput());
  EXPECT_FALSE(b.TickInput());

  // What the console key types belongs to the console.
  Frame({kGrave});
  b.InputText(Typed("`"));
  EXPECT_EQ(Text(b),
            "abc, \xC3\xA9"
            "d");
  EXPECT_FALSE(b.TickInput());

  // A run longer than the room left stops at the last whole letter.
  b.SetText(NString(std::string(22, 'x').c_str()));
  Frame({});
  b.InputText(Typed("y\xC3\xA9z"));
  EXPECT_EQ(Text(b), std::string(22, 'x') + "y");
}

TEST_F(TextEntryBackendTest, HeldEditingKeysActAtOnceThenAfterAQuarterSecondThenEveryTwentiethAtFiftyFrames) {
  NTextEntryBackend b(40);
  b.SetText(NString(std::string(40, 'x').c_str()));
  // Frames at which Backspace held from frame 0 removes a byte.
  std::string acted;
  for (int frame = 0; frame < 26; ++frame) {
    const int before = b.GetLength();
    Frame({kBackspace});
    b.TickInput();
    if (b.GetLength() != before) acted += std::to_string(frame) + " ";
  }
  EXPECT_EQ(acted, "0 13 16 19 22 25 ");

  // Another repeating key takes the repeat over; the first one stops.
  b.SetText(NString("abcdef"));
  Frame({});
  b.TickInput();
  for (int frame = 0; frame < 5; ++frame) {
    Frame({kBackspace});
    b.TickInput();
  }
  for (int frame = 0; frame < 20; ++frame) {
    Frame({kBackspace, kLeft});
    b.TickInput();
  }
  EXPECT_EQ(Text(b), "abcde");     // only Backspace's press
  EXPECT_EQ(b.GetCursorPos(), 1);  // Left's press and its repeats 13, 16 and 19 frames later
}

TEST_F(TextEntryBackendTest, EditingKeysMoveAndRemoveWholeCharacters) {
  struct Case {
    const char* name;
    int key;
    int cursorBefore;
    const char* text;
    int cursor;
  };
  // "a" "é" "b": bytes 0, 1-2, 3.
  const Case kCases[] = {
      {"backspace after the letter", kBackspace, 3, "ab", 1},
      {"backspace at the start", kBackspace, 0,
       "a\xC3\xA9"
       "b",
       0},
      {"delete before the letter", kDelete, 1, "ab", 1},
      {"delete at the end", kDelete, 4,
       "a\xC3\xA9"
       "b",
       4},
      {"left over the letter", kLeft, 3,
       "a\xC3\xA9"
       "b",
       1},
      {"left at the start", kLeft, 0,
       "a\xC3\xA9"
       "b",
       0},
      {"right over the letter", kRight, 1,
       "a\xC3\xA9"
       "b",
       3},
      {"right at the end", kRight, 4,
       "a\xC3\xA9"
       "b",
       4},
      {"home", kHome, 3,
       "a\xC3\xA9"
       "b",
       0},
      {"end", kEnd, 1,
       "a\xC3\xA9"
       "b",
       4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NTextEntryBackend b;
    b.SetText(
        NString("a\xC3\xA9"
                "b"));
    b.SetCursorPos(c.cursorBefore);
    Frame({});
    b.TickInput();
    clock.advanceSeconds(1);
    gTimer->update();
    Frame({c.key});
    b.TickInput();
    EXPECT_EQ(Text(b), c.text);
    EXPECT_EQ(b.GetCursorPos(), c.cursor);
    // Every acting key restarts the blink, even one with nothing to do.
    EXPECT_FLOAT_EQ(b.GetCursorBlinkOffset(), b.GetCursorBlinkBase());
  }

  // A cursor put inside a letter goes back to its start.
  NTextEntryBackend b;
  b.SetText(
      NString("a\xC3\xA9"
              "b"));
  b.SetCursorPos(2);
  EXPECT_EQ(b.GetCursorPos(), 1);
  b.SetCursorPos(99);
  EXPECT_EQ(b.GetCursorPos(), 4);

  // Home and End act once per press, however long they are held.
  b.SetCursorPos(2);
  for (int i = 0; i < 30; ++i) {
    Frame({kHome});
    b.TickInput();
    if (i == 0) b.SetCursorPos(4);
  }
  EXPECT_EQ(b.GetCursorPos(), 4);
}

TEST_F(TextEntryBackendTest, KeysThroughTheTranslationTableTypeOneCharacterAFrameUnlessCtrlOrAltIsHeld) {
  NInputHandler* in = NInputHandler::GetInstance();
  in->transChars[kA][0] = 'a';
  in->transChars[kB][0] = 'b';
  NTextEntryBackend b;
  // Two keys down together: the lower one types, the other takes the repeat.
  Frame({kA, kB});
  EXPECT_TRUE(b.TickInput());
  EXPECT_EQ(Text(b), "a");
  EXPECT_EQ(in->currentState.repeatKey, kB);
  for (int k : {kLeftCtrl, kLeftAlt}) {
    Frame({});
    b.TickInput();
    Frame({k, kA});
    b.TickInput();
    EXPECT_EQ(Text(b), "a");
  }
  // Backspace still works with them held.
  Frame({kLeftCtrl});
  b.TickInput();
  Frame({kLeftCtrl, kBackspace});
  EXPECT_TRUE(b.TickInput());
  EXPECT_EQ(Text(b), "");
}

TEST_F(TextEntryBackendTest, PasteTakesTheFirstNonBlankLineTrimmed) {
  struct Case {
    const char* name;
    const char* clipboard;
    const char* before;
    const char* after;
  };
  const Case kCases[] = {
      {"second line", "\n   \nabc\nxyz", "", "abc"},
      {"inner blanks kept", "  a b  ", "", "a b"},
      {"line ends and tabs", "\r\n\t x y\t\r\nzzz", "", "x y"},
      {"all blank", " \n\t\r\n", "q", "q"},
      {"empty", "", "q", "q"},
      {"cut at the limit", "0123456789abcdefghijklmnopq", "xx", "xx0123456789abcdefghijkl"},
      {"a letter that does not fit", "\xC3\xA9\xC3\xA9", "0123456789abcdefghijkl1",
       "0123456789abcdefghijkl1"},
      {"no image escapes",
       "a\x7F"
       "b",
       "", "ab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NTextEntryBackend b;
    b.SetText(NString(c.before));
    b.PasteText(NString(c.clipboard, int(std::strlen(c.clipboard))));
    EXPECT_EQ(Text(b), c.after);
  }
}

TEST_F(TextEntryBackendTest, CopyAndPasteKeysReportAChange) {
  NTextEntryBackend b;
  b.SetText(NString("abc"));
  Frame({kLeftCtrl});
  EXPECT_FALSE(b.TickInput());
  // Ctrl+C copies nothing and changes nothing, but says it acted.
  Frame({kLeftCtrl, kC});
  EXPECT_TRUE(b.TickInput());
  Frame({kLeftCtrl, kC});
  EXPECT_FALSE(b.TickInput());
  EXPECT_EQ(Text(b), "abc");
  // Ctrl+V with nothing on the clipboard: acted, nothing inserted.
  Frame({kLeftCtrl, kV});
  EXPECT_TRUE(b.TickInput());
  EXPECT_EQ(Text(b), "abc");
}

TEST_F(TextEntryBackendTest, AnActiveBackendIsTheGamesTextReceiverUntilItEndsOrGoes) {
  auto b = std::make_unique<NTextEntryBackend>();
  b->Activate();
  b->Activate();
  EXPECT_EQ(game.textInputReceivers.size(), 1u);
  game.InputTextInterface(Typed("hi"));
  EXPECT_EQ(Text(*b), "hi");
  b->Deactivate();
  EXPECT_TRUE(game.textInputReceivers.empty());
  game.InputTextInterface(Typed("!"));
  EXPECT_EQ(Text(*b), "hi");

  // A field destroyed while editing leaves no receiver behind.
  b->Activate();
  b.reset();
  EXPECT_TRUE(game.textInputReceivers.empty());
  game.InputTextInterface(Typed("!"));
}

}  // namespace text_entry_backend_test
