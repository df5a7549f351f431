// The in-game console without a window: its scrollback and banner, the
// memory file, typing and the editing keys with their repeat, submitting and
// browsing the remembered lines, Tab completion and the ranking of matches,
// what a frame queues on the font, and opening and closing.
#include "engine/ui/NGameConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NStartup.h"
#include "engine/core/NTimer.h"
#include "engine/present2d/NConsoleBackdrop.h"
#include "tests/engine/ui/MenuTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace game_console_test {

using namespace ui_test;

// Where the frame's console entries lead during a test.
NGameConsole* gConsole = nullptr;
std::vector<std::string> gRan;

// A command run records its line here. Commands are registered under names
// of the tests' own: a name shows in the spelling it was first interned in,
// and the engine's settings hold "ShowFPS".
void Record(NUtilVector<char*>& args, void*) {
  std::string line;
  for (char* a : args) line += std::string(line.empty() ? "" : " ") + a;
  gRan.push_back(line);
}

class ConsoleTest : public menu_test::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    gTimer->init();
    gRan.clear();
    console = std::make_unique<NGameConsole>();
    gConsole = console.get();
    NAppServices::ConsoleLog = [](const char* line) { gConsole->ConsoleLog(line); };
    NAppServices::ConsoleIsOpen = [] { return gConsole->open; };
    backdrop = std::make_unique<NConsoleBackdrop>();
    console->backdrop = backdrop.get();
  }
  void TearDown() override {
    NAppServices::Reset();
    game.textInputReceivers.clear();
    game.defaultConsoleFont = nullptr;
    console.reset();
    gConsole = nullptr;
    backdrop.reset();
    MenuTest::TearDown();
  }

  void Type(const char* text) {
    SDL_TextInputEvent event = {};
    std::strncpy(event.text, text, sizeof event.text - 1);
    console->InputText(event);
  }
  // Opens the console's text input without a key press to drop.
  void StartTyping() {
    console->Open();
    console->skipNextText = false;
  }
  // One frame of dt seconds with these keys held, as the program runs it:
  // the console reads the held key's repeat, then the frame hands it the
  // presses of the keys newly down, in the order given.
  void Frame(std::initializer_list<int> keys, float dt = 1.0f / 64.0f) {
    NInputHandler* in = NInputHandler::GetInstance();
    in->previousState = in->currentState;
    std::memset(in->currentState.keys, 0, sizeof in->currentState.keys);
    for (int k : keys) in->currentState.keys[k] = 1;
    in->currentState.repeatDelay = std::fmax(0.0f, in->currentState.repeatDelay - dt);
    console->ReadInput();
    for (int k : keys)
      if (!in->previousState.keys[k]) console->PressKey(k, 0);
  }
  // A key pressed in one frame and released in the next.
  void Tap(int key) {
    Frame({key});
    Frame({});
  }
  void Remember(int slot, const char* line) { std::strcpy(console->memory[slot], line); }
  std::vector<std::string> MatchNames() {
    std::vector<std::string> names;
    for (const ConsoleCommandMatch& m : console->matches) names.push_back(m.command.getString());
    return names;
  }

  trov_test::FakeClock clock;
  std::unique_ptr<NGameConsole> console;
  std::unique_ptr<NConsoleBackdrop> backdrop;
};

TEST_F(ConsoleTest, TheScrollbackKeepsTheNewest24LinesUnderTheBanner) {
  console->Init();
  for (int i = 0; i < 20; ++i) EXPECT_STREQ(console->scrollback[i], "") << i;
  EXPECT_EQ(std::string(console->scrollback[20]), std::string("TROV Base Game ") + game.GetProjectVersion());
  EXPECT_EQ(std::string(console->scrollback[21]), std::string("VELM Game Engine ") + game.GetEngineVersion());
  // The notice and the author's name make one line that names the maker once.
  const std::string notice = console->scrollback[22];
  EXPECT_EQ(notice, "All rights reserved. Copyright \xC2\xA9 Hollowbrine");
  EXPECT_EQ(notice.find("Hollowbrine"), notice.rfind("Hollowbrine"));
  EXPECT_STREQ(console->scrollback[23], " ");
  char fresh[NGameConsole::kScrollbackLines][NGameConsole::kScrollbackWidth + 1];
  std::memcpy(fresh, console->scrollback, sizeof fresh);

  console->ConsoleLog("a\nb");
  EXPECT_STREQ(console->scrollback[22], "a");
  EXPECT_STREQ(console->scrollback[23], "b");
  EXPECT_STREQ(console->scrollback[21], " ");
  const std::string wide(300, 'w');
  console->ConsoleLog(wide.c_str());
  EXPECT_EQ(std::string(console->scrollback[23]), wide.substr(0, 256));
  // Thirty lines in one go leave their last 24.
  std::string many;
  for (int i = 0; i < 30; ++i) many += (i ? "\n" : "") + std::to_string(i);
  console->ConsoleLog(many.c_str());
  EXPECT_STREQ(console->scrollback[0], "6");
  EXPECT_STREQ(console->scrollback[23], "29");

  console->ClearMemory();
  for (int i = 0; i < NGameConsole::kScrollbackLines; ++i)
    EXPECT_STREQ(console->scrollback[i], fresh[i]) << i;
}

TEST_F(ConsoleTest, TheMemoryFileKeepsTheRememberedLinesOldestFirst) {
  trov_test::TempUserFolder folder;
  const std::string path = folder.root() + "/ConsoleMemory.txt";
  Remember(20, "set Video VSync false");
  Remember(21, "showfps");
  Remember(22, "version");
  Remember(23, "cls");
  ASSERT_TRUE(console->SaveMemory(path.c_str()));
  const trov_test::Bytes bytes = trov_test::ReadFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  for (const char* entry : {"MemoryLine00: set Video VSync false\r\n", "MemoryLine01: showfps\r\n",
                            "MemoryLine02: version\r\n", "MemoryLine03: cls\r\n"})
    EXPECT_NE(text.find(entry), std::string::npos) << entry << " in\n" << text;
  EXPECT_EQ(text.find("MemoryLine04"), std::string::npos);

  NGameConsole loaded;
  ASSERT_TRUE(loaded.LoadMemory(path.c_str()));
  const char* want[4] = {"set Video VSync false", "showfps", "version", "cls"};
  for (int i = 0; i < 24; ++i) EXPECT_STREQ(loaded.memory[i], i < 4 ? want[i] : "") << i;

  // A line longer than a slot is cut to 64; other slots keep what they hold.
  const std::string longLine(100, 'x');
  ASSERT_TRUE(trov_test::WriteFileText(path, "MemoryLine05: " + longLine + "\r\n"));
  ASSERT_TRUE(loaded.LoadMemory(path.c_str()));
  EXPECT_EQ(std::string(loaded.memory[5]), longLine.substr(0, 64));
  EXPECT_STREQ(loaded.memory[0], "set Video VSync false");

  EXPECT_FALSE(loaded.LoadMemory((folder.root() + "/missing.txt").c_str()));
  EXPECT_FALSE(console->SaveMemory((folder.root() + "/no/such/folder/ConsoleMemory.txt").c_str()));
}

// A fifo at the memory file's name is refused at once with one line naming
// it, the remembered lines kept, and stays a fifo: the save after a command
// fails at once instead of waiting for a reader.
TEST_F(ConsoleTest, AFifoAtTheMemoryFileIsRefusedAndLeftInPlace) {
  trov_test::TempUserFolder folder;
  const std::string path = folder.root() + "/ConsoleMemory.txt";
  ASSERT_TRUE(trov_test::MakeFifo(path));
  Remember(23, "version");
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    trov_test::LoggedOutput log;
    if (console->LoadMemory(path.c_str())) wrong += "loaded\n";
    if (std::string(console->memory[23]) != "version") wrong += "memory changed\n";
    const std::string line = "INI file " + path + ": not read (it is a fifo, not a plain file)";
    if (log.Lines(line.c_str()) != 1) wrong += "logged:\n" + log.Text();
    if (console->SaveMemory(path.c_str())) wrong += "saved into a fifo with no reader\n";
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(trov_test::IsFifo(path));
}

// The memory file is written only as a plain file: whatever else stands at
// its name is left in place and never written into.
TEST_F(ConsoleTest, TheMemoryIsWrittenOnlyAsAPlainFile) {
  trov_test::TempUserFolder folder;
  Remember(23, "version");
  EXPECT_EQ(trov_test::SaveLeavesWhatIsNoPlainFile(folder.root() + "/ConsoleMemory.txt", "INI file",
                                                   [&](const std::string& at) { return console->SaveMemory(at.c_str()); }),
            "");
}

TEST_F(ConsoleTest, TypedTextGoesInAtTheCursorUpTo64Characters) {
  console->Open();
  // The key that opened the console types its own character: dropped.
  Type("`");
  EXPECT_STREQ(console->input, "");
  Type("helo");
  Tap(kLeft);
  Type("l");
  EXPECT_STREQ(console->input, "hello");
  EXPECT_EQ(console->cursor, 4);
  // UTF-8 goes in byte by byte.
  Tap(kEnd);
  Type("\xC3\xA9");
  EXPECT_STREQ(console->input, "hello\xC3\xA9");
  EXPECT_EQ(console->inputLength, 7);

  const std::string fill(57, 'f');
  Type(fill.substr(0, 30).c_str());
  Type(fill.substr(30).c_str());
  EXPECT_EQ(console->inputLength, 64);
  Type("z");
  EXPECT_EQ(console->inputLength, 64);
  EXPECT_EQ(std::strchr(console->input, 'z'), nullptr);
}

TEST_F(ConsoleTest, EditingKeysMoveAndDeleteAroundTheCursor) {
  StartTyping();
  struct Case {
    std::vector<int> keys;
    const char* input;
    int cursor;
  };
  const Case cases[] = {
      {{kHome, kDelete}, "ello", 0},           {{kEnd, kBackspace}, "hell", 4},
      {{kHome, kBackspace}, "hello", 0},       {{kEnd, kDelete}, "hello", 5},
      {{kLeft, kLeft, kBackspace}, "helo", 2}, {{kHome, kLeft, kEnd, 79}, "hello", 5},
  };
  for (const Case& c : cases) {
    Frame({});
    std::strcpy(console->input, "hello");
    console->inputLength = console->cursor = 5;
    for (int key : c.keys) Tap(key);
    EXPECT_STREQ(console->input, c.input);
    EXPECT_EQ(console->cursor, c.cursor);
    EXPECT_EQ(console->inputLength, int(std::strlen(c.input)));
  }
}

TEST_F(ConsoleTest, AHeldKeyRepeatsAfterAQuarterSecondThenEveryTwentiethOfASecond) {
  StartTyping();
  Type("abcdefghijklmnopqrstuvwxyz");
  std::vector<int> deletedAt;
  for (int frame = 0; frame < 30; ++frame) {
    const int before = console->inputLength;
    Frame({kBackspace});
    if (console->inputLength < before) deletedAt.push_back(frame);
  }
  // Frames of 1/64 s: at once, at 16/64 s, then every fourth frame (the
  // first frame whose time passes the twentieth of a second).
  EXPECT_EQ(deletedAt, (std::vector<int>{0, 16, 20, 24, 28}));
}

TEST_F(ConsoleTest, ReturnRunsTheLineAndRemembersItOnceAsTheNewest) {
  game.RegisterConsoleCommand(H("help"), &Record, NString(""), false);
  StartTyping();
  // An empty line runs nothing.
  Tap(kReturn);
  EXPECT_TRUE(gRan.empty());

  struct Case {
    const char* what;
    std::vector<int> filled;  // slots holding "l<slot>"
    int helpSlot;             // -1: "help" not remembered
    std::vector<std::pair<int, std::string>> after;
  };
  const Case cases[] = {
      {"remembered in slot 10: it moves to 23 and the gap closes",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
       10,
       {{9, "l9"}, {10, "l11"}, {22, "l23"}, {23, "HELP"}}},
      {"one line so far: the empty slots shrink from the front",
       {23},
       -1,
       {{21, ""}, {22, "l23"}, {23, "HELP"}}},
      {"a full memory drops its oldest line",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
       -1,
       {{0, "l1"}, {22, "l23"}, {23, "HELP"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(console->memory, 0, sizeof console->memory);
    for (int slot : c.filled) Remember(slot, ("l" + std::to_string(slot)).c_str());
    if (c.helpSlot >= 0) Remember(c.helpSlot, "help");
    gRan.clear();
    Type("HELP");
    Tap(kReturn);
    for (const auto& [slot, line] : c.after) EXPECT_EQ(std::string(console->memory[slot]), line) << slot;
    EXPECT_EQ(gRan, (std::vector<std::string>{"HELP"}));
    EXPECT_STREQ(console->scrollback[23], "> HELP");
    EXPECT_STREQ(console->input, "");
    EXPECT_EQ(console->browsePosition, -1);
  }
}

TEST_F(ConsoleTest, UpAndDownBrowseTheRememberedLinesAndWrap) {
  StartTyping();
  Tap(kUp);
  EXPECT_STREQ(console->input, "");
  Remember(21, "first");
  Remember(22, "second");
  Remember(23, "third");
  console->browsePosition = -1;
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    Tap(kUp);
    shown.push_back(console->input);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"third", "second", "first", "third"}));
  EXPECT_EQ(console->cursor, 5);
  console->browsePosition = -1;
  Tap(kDown);
  EXPECT_STREQ(console->input, "first");
  Tap(kDown);
  EXPECT_STREQ(console->input, "second");
}

TEST_F(ConsoleTest, TabCyclesThroughTheMatchesKeepingWhatWasTyped) {
  for (const char* name : {"drawfps", "fpsmax", "quit"})
    game.RegisterConsoleCommand(H(name), &Record, NString("[n]"), false);
  StartTyping();
  Type("fps");
  Frame({});
  EXPECT_EQ(MatchNames(), (std::vector<std::string>{"fpsmax", "drawfps"}));
  EXPECT_STREQ(console->suggestionHead, "");
  EXPECT_STREQ(console->suggestionTail, "max");
  std::vector<std::string> completed;
  for (int i = 0; i < 3; ++i) {
    Tap(kTab);
    completed.push_back(console->input);
  }
  EXPECT_EQ(completed, (std::vector<std::string>{"fpsmax", "drawfps", "fpsmax"}));

  // An edit ends the cycle; a word inside a name keeps the case it was typed in.
  Tap(kHome);
  for (int i = 0; i < 6; ++i) Frame({kDelete}), Frame({});
  Type("wFPS");
  Frame({});
  EXPECT_STREQ(console->suggestionHead, "dra");
  Tap(kTab);
  EXPECT_STREQ(console->input, "drawFPS");
  EXPECT_EQ(console->cursor, 7);
}

// Typed text and the editing keys reach the line in the order they were
// made, however many fall between two frames: SDL's events go through the
// frame's pump, the input poll, the console's frame and the hand-over of
// what the pump kept, as the program runs them.
TEST_F(ConsoleTest, TypedTextAndEditingKeysOfOneFrameActInTheOrderMade) {
  for (const char* name : {"gofast", "god", "good", "hello"})
    game.RegisterConsoleCommand(H(name), &Record, NString(""), false);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  sdlEvents = true;
  NInputHandler* in = NInputHandler::GetInstance();
  in->poll(0, HLD_KeyboardMouse);  // the handler starts watching
  // A key and the text it types, or an editing key alone.
  struct Typed {
    int key;
    const char* text;
  };
  auto frame = [&](const std::vector<Typed>& typed) {
    for (const Typed& t : typed) {
      SDL_Event e = trov_test::MakeKeyEvent({t.key, true});
      SDL_PushEvent(&e);
      if (t.text) {
        SDL_zero(e);
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, t.text, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
      }
      e = trov_test::MakeKeyEvent({t.key, false});
      SDL_PushEvent(&e);
    }
    game.isRunning();
    in->poll(1.0f / 10, HLD_KeyboardMouse);
    console->ReadInput();
    game.DispatchCachedSDLEvents();
  };
  constexpr int kG = SDL_SCANCODE_G, kO = SDL_SCANCODE_O, kX = SDL_SCANCODE_X;
  struct Case {
    const char* what;
    std::vector<Typed> typed;
    const char* line;
  };
  const Case kCases[] = {
      {"g o Tab: the matches of \"go\"", {{kG, "g"}, {kO, "o"}, {kTab, nullptr}}, "god"},
      {"x Backspace g o d", {{kX, "x"}, {kBackspace, nullptr}, {kG, "g"}, {kO, "o"}, {SDL_SCANCODE_D, "d"}}, "god"},
      {"g d Left o", {{kG, "g"}, {SDL_SCANCODE_D, "d"}, {kLeft, nullptr}, {kO, "o"}}, "god"},
      {"g o Tab Tab: the second match", {{kG, "g"}, {kO, "o"}, {kTab, nullptr}, {kTab, nullptr}}, "good"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    StartTyping();
    console->input[0] = 0;
    console->inputLength = console->cursor = 0;
    frame({});
    frame(c.typed);
    frame({});
    EXPECT_STREQ(console->input, c.line);
    console->Close();
    frame({});
  }
}

TEST_F(ConsoleTest, CompletionNeverMakesTheLineLongerThan64) {
  // The typed word sits in the middle of a 64-character name, and the line
  // holds it after 62 spaces: head, line and tail would make 126 bytes.
  const std::string name = std::string(31, 'a') + "zz" + std::string(31, 'b');
  const std::string longer = std::string(40, 'c') + "zz" + std::string(100, 'd');
  game.RegisterConsoleCommand(H(name.c_str()), &Record, NString(""), false);
  game.RegisterConsoleCommand(H(longer.c_str()), &Record, NString(""), false);
  StartTyping();
  // Text events carry at most 31 bytes each.
  Type(std::string(31, ' ').c_str());
  Type(std::string(31, ' ').c_str());
  Type("zz");
  Frame({});
  EXPECT_LE(std::strlen(console->suggestionTail), 64u);
  Tap(kTab);
  EXPECT_EQ(console->inputLength, 64);
  EXPECT_EQ(std::string(console->input), std::string(31, 'a') + std::string(33, ' '));
  Tap(kTab);
  EXPECT_EQ(console->inputLength, 64);
  Tap(kReturn);
  EXPECT_EQ(std::strlen(console->memory[23]), 64u);
}

TEST_F(ConsoleTest, PrefixMatchesComeFirstThenRecentlyUsedThenShortest) {
  for (const char* name : {"setfps", "drawfps", "fpsmax", "fpsinfo", "fpsgraphs", "drawfpsextra"})
    game.RegisterConsoleCommand(H(name), &Record, NString(""), false);
  Remember(20, "fpsinfo 2");
  Remember(22, "drawfps");
  Remember(23, "fpsmax 60");
  StartTyping();
  Type("fps");
  Frame({});
  EXPECT_EQ(MatchNames(), (std::vector<std::string>{"fpsmax", "fpsinfo", "fpsgraphs", "drawfps", "setfps",
                                                    "drawfpsextra"}));
}

TEST_F(ConsoleTest, AFrameQueuesTheOutputTheInputLineAndTheMatchesBelowThePanel) {
  game.defaultConsoleFont = font.get();  // line height 16, 8 a character
  game.RegisterConsoleCommand(H("drawfps"), &Record, NString("[on|off]"), false);
  for (int i = 0; i < 5; ++i) console->ConsoleLog(("line " + std::to_string(i)).c_str());
  StartTyping();
  Type("drawf");
  Tap(kLeft);
  console->Draw();
  EXPECT_FLOAT_EQ(backdrop->placement.m[5], -16.0f * 8);

  auto find = [this](const std::string& text) -> const NFont::QueuedString* {
    for (const NFont::QueuedString& q : font->queue)
      if (std::string(q.text, size_t(q.length)) == text && q.colour.r != 0) return &q;
    return nullptr;
  };
  const NFont::QueuedString* output = find("line 0\nline 1\nline 2\nline 3\nline 4\n");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->x, 16.0f);
  EXPECT_EQ(output->y, 16.0f);
  const NFont::QueuedString* prompt = find("> ");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->y, 16.0f * 6);
  const NFont::QueuedString* input = find("drawf");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->x, 16.0f + 16);
  // The cursor shows at once after an edit, after "> draw".
  const NFont::QueuedString* cursor = find("_");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->x, 16.0f + 6 * 8);
  const NFont::QueuedString* tail = find("ps");
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->x, 16.0f + 16 + 5 * 8);
  EXPECT_EQ(tail->colour, NColor8(128, 128, 128, 255));
  const NFont::QueuedString* match = find("drawfps");
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->y, 16.0f * 9);
  EXPECT_EQ(match->colour, NColor8(192, 192, 192, 255));
  const NFont::QueuedString* usage = find("[on|off]");
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(usage->x, 16.0f + 8 * 8);

  // A quarter second on, the cursor is in the off half of its blink.
  font->queue.clear();
  font->charactersUsed = 0;
  clock.advanceSeconds(0.25);
  gTimer->update();
  console->Draw();
  EXPECT_EQ(find("_"), nullptr);
}

// On a screen the text keeps the safe margin (3.5% of each side, when that
// is more than a line), a line wider than the screen goes on over further
// lines, and the list of matches ends above the bottom margin.
TEST_F(ConsoleTest, OnAScreenTheTextKeepsClearOfTheEdges) {
  game.defaultConsoleFont = font.get();  // line height 16, 8 a character
  game.screenWidth = 1024;
  game.screenHeight = 768;
  for (int i = 0; i < 60; ++i)
    game.RegisterConsoleCommand(H(("cmd" + std::to_string(i)).c_str()), &Record, NString(""), false);
  // 952 of the 1024 columns are left: 119 characters a line.
  console->ConsoleLog(std::string(200, 'w').c_str());
  StartTyping();
  Type("cmd");
  Frame({});
  console->Draw();

  auto find = [this](const std::string& text) -> const NFont::QueuedString* {
    for (const NFont::QueuedString& q : font->queue)
      if (std::string(q.text, size_t(q.length)) == text && q.colour.r != 0) return &q;
    return nullptr;
  };
  const NFont::QueuedString* output = find(std::string(119, 'w') + "\n" + std::string(81, 'w') + "\n");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->x, 36.0f);  // 3.5% of 1024, rounded up
  EXPECT_EQ(output->y, 27.0f);  // 3.5% of 768, rounded up
  const NFont::QueuedString* prompt = find("> ");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->x, 36.0f);
  EXPECT_EQ(prompt->y, 27.0f + 2 * 16);
  // The margin, two lines of output, the input line and one more.
  EXPECT_FLOAT_EQ(backdrop->placement.m[5], -(27.0f + 4 * 16));
  // Matches from 91 + 16 on, a line each, the last ending by 768 - 27.
  float lowest = 0;
  unsigned names = 0;
  for (const NFont::QueuedString& q : font->queue)
    if (std::strncmp(q.text, "cmd", 3) == 0 && q.colour.r == 192) {
      ++names;
      lowest = std::max(lowest, q.y);
    }
  EXPECT_EQ(names, 39u);
  EXPECT_LE(lowest + 16, 768.0f - 27);
}

TEST_F(ConsoleTest, AFullScrollbackAndAPageOfMatchesStayWithinTheFontsFrame) {
  game.defaultConsoleFont = font.get();
  const std::string usage(200, 'u');
  for (int i = 0; i < 60; ++i)
    game.RegisterConsoleCommand(H(("cmd" + std::to_string(i)).c_str()), &Record, NString(usage.c_str()),
                                false);
  const std::string wide(256, 'w');
  for (int i = 0; i < 24; ++i) console->ConsoleLog(wide.c_str());
  StartTyping();
  Type("cmd");
  for (int frame = 0; frame < 3; ++frame) {
    font->queue.clear();
    font->charactersUsed = 0;
    console->Draw();
    EXPECT_EQ(font->refusedStrings, 0);
    EXPECT_LE(font->charactersUsed, NFont::kBufferSize);
  }
  // The output and the input line are always there; the list is cut short.
  unsigned names = 0;
  for (const NFont::QueuedString& q : font->queue)
    if (std::strncmp(q.text, "cmd", 3) == 0 && q.colour.r == 192) ++names;
  EXPECT_GT(names, 0u);
  EXPECT_LT(names, 60u);
}

TEST_F(ConsoleTest, OpeningPausesTheGameAndTakesTypedTextUntilClosed) {
  StartTyping();
  Type("keep");
  console->Close();
  console->browsePosition = 3;
  console->Toggle();
  EXPECT_TRUE(console->open);
  EXPECT_TRUE(backdrop->visible);
  EXPECT_EQ(game.pauses, (std::vector<bool>{true}));
  ASSERT_EQ(game.textInputReceivers.size(), 1u);
  EXPECT_EQ(game.textInputReceivers[0], console.get());
  // A line being typed keeps its place in the memory.
  EXPECT_EQ(console->browsePosition, 3);
  SDL_TextInputEvent event = {};
  std::strcpy(event.text, "`");
  game.InputTextInterface(event);
  std::strcpy(event.text, "!");
  game.InputTextInterface(event);
  EXPECT_STREQ(console->input, "keep!");

  console->Toggle();
  EXPECT_FALSE(console->open);
  EXPECT_FALSE(backdrop->visible);
  EXPECT_EQ(game.pauses, (std::vector<bool>{true, false}));
  EXPECT_TRUE(game.textInputReceivers.empty());
  EXPECT_STREQ(console->input, "keep!");
}

TEST_F(ConsoleTest, TheConsoleKeyAndPauseToggleItUnlessCapturingOrInDemoMode) {
  NConfigFile::GetInstance()->RegisterConfigVariable(gNullStr, H("DemoMode"), false, nullptr);
  NGameConsole* theConsole = NGameConsole::GetInstance();
  theConsole->backdrop = backdrop.get();
  gConsole = theConsole;
  auto press = [this](int key) {
    Press({key});
    const bool asked = NGameConsole::ReadToggleControls();
    Press({});
    return asked;
  };
  struct Case {
    const char* what;
    bool capturing, demo;
    int key;
    bool asked, open;
  };
  const Case cases[] = {
      {"Escape while closed is the pause menu's", false, false, kEscape, false, false},
      {"the console key opens", false, false, kGrave, true, true},
      {"Escape closes", false, false, kEscape, true, false},
      {"not while a binding is captured", true, false, kGrave, false, false},
      {"open again", false, false, kGrave, true, true},
      {"Escape closes even while capturing", true, false, kEscape, true, false},
      {"demo mode: asked, but nothing opens", false, true, kGrave, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.bindingCapture = c.capturing;
    NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("DemoMode"), c.demo ? "true" : "false");
    EXPECT_EQ(press(c.key), c.asked);
    EXPECT_EQ(theConsole->open, c.open);
  }
  game.bindingCapture = false;
  NGameConsole::Release();
  EXPECT_EQ(NGameConsole::Instance, nullptr);
}

TEST_F(ConsoleTest, TheConsoleFillsTheFramesEntriesAndLetsGoOfThemAtExit) {
  NAppServices::Reset();
  NCommandServices::Reset();
  NGameConsole::Install();
  for (bool filled : {NAppServices::ConsoleIsOpen != nullptr, NAppServices::ToggleConsole != nullptr,
                      NAppServices::ConsoleLog != nullptr, NAppServices::SaveConsoleMemory != nullptr,
                      NAppServices::InitConsole != nullptr, NAppServices::LoadConsoleMemory != nullptr,
                      NAppServices::ReadConsoleToggle != nullptr, NAppServices::DrawConsole != nullptr,
                      NCommandServices::ClearConsole != nullptr})
    EXPECT_TRUE(filled);
  // Command output reaches the console; "cls" brings the banner back.
  NBaseGame::ConsoleLog("hello");
  ASSERT_NE(NGameConsole::Instance, nullptr);
  EXPECT_STREQ(NGameConsole::Instance->scrollback[23], "hello");
  NCommandServices::ClearConsole();
  EXPECT_STREQ(NGameConsole::Instance->scrollback[23], " ");
  EXPECT_STREQ(NGameConsole::Instance->scrollback[19], "");
  NAppServices::ToggleConsole();
  EXPECT_TRUE(NAppServices::ConsoleIsOpen());
  EXPECT_TRUE(game.GamePaused());

  NGameConsole::Release();
  NShutdown::Releases.eraseElement(&NGameConsole::Release);
  EXPECT_EQ(NGameConsole::Instance, nullptr);
  EXPECT_EQ(NAppServices::ConsoleLog, nullptr);
  EXPECT_EQ(NAppServices::DrawConsole, nullptr);
  EXPECT_EQ(NCommandServices::ClearConsole, nullptr);
  EXPECT_TRUE(game.textInputReceivers.empty());
}

}  // namespace game_console_test
