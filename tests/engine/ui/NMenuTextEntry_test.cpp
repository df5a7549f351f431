// A menu's text field: its brackets, hint and cursor in the layout and the
// drawing, and an edit driven through the menu from accept to commit or
// cancel, with typed text arriving as SDL events.
#include "engine/ui/NMenuTextEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ui/NGameConsole.h"
#include "tests/engine/ui/MenuTestSupport.h"

namespace menu_text_entry_test {

using namespace menu_test;

class MenuTextEntryTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // A menu is open, so the game counts as paused.
    NAppServices::MenusEmpty = [] { return false; };
  }
  void TearDown() override {
    NAppServices::MenusEmpty = nullptr;
    MenuTest::TearDown();
  }

  NMenuTextEntry* MakeField(const char* text) {
    NMenuTextEntry* f = new NMenuTextEntry();
    f->Font = font.get();
    f->SetText(NString(text));
    f->SetLocation(Pin_TopLeft, 100, 200);
    return f;
  }

  // One frame as the game runs it: input polled, the menus' update (whose
  // frame message edits the text), then the menus' input.
  void Frame(std::initializer_list<int> keys) {
    Press(keys);
    clock += 1.0f / 60.0f;
    Mgr()->Update(clock);
    Mgr()->DoInput();
  }

  std::string Caption(NMenuButton* b) { return std::string(b->Caption.text, size_t(b->Caption.length)); }
};

TEST_F(MenuTextEntryTest, TheBoxHoldsTheBracketsTheShownTextAndTheCursor) {
  struct Case {
    const char* name;
    const char* text;
    const char* hint;
    bool editing;
    float width;
  };
  // Every character is 8 wide: "[ " and " ]" 16 each, the cursor 8.
  const Case kCases[] = {{"text", "abc", "", false, 56},
                         {"text while editing", "abc", "", true, 64},
                         {"hint while idle", "", "type", false, 64},
                         {"no hint while editing", "", "type", true, 40}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<NMenuTextEntry> f(MakeField(c.text));
    f->SetHintText(NString(c.hint));
    f->SetEditing(c.editing);
    EXPECT_EQ(f->Bounds.width, c.width);
    EXPECT_EQ(f->Bounds.height, 16.0f);
    f->SetEditing(false);
  }

  // Wider than its maximum: the scale shrinks once and stays smaller.
  std::unique_ptr<NMenuTextEntry> f(MakeField(""));
  f->MaxWidth = 100;
  f->SetText(NString("twenty characters!!!"));  // 16 + 160 + 16 = 192 at scale 1
  EXPECT_FLOAT_EQ(f->Scale, 100.0f / 192.0f);
  EXPECT_FLOAT_EQ(f->Bounds.width, 100.0f);
  f->SetText(NString("a"));
  EXPECT_FLOAT_EQ(f->Scale, 100.0f / 192.0f);
}

TEST_F(MenuTextEntryTest, TheCursorStandsAfterTheCharactersBeforeItAndBlinks) {
  font->glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(0xE9));  // é, 8 wide
  std::unique_ptr<NMenuTextEntry> f(
      MakeField("a\xC3\xA9"
                "b"));
  f->SetEditing(true);
  f->Backend.SetCursorPos(3);  // after the é: two characters, three bytes
  f->Draw(NColor8(255, 255, 255, 255), NColor8(255, 255, 255, 255), false);
  // The shadows are black; the parts themselves white.
  std::vector<std::pair<std::string, float>> parts;
  for (const NFont::QueuedString& q : font->queue)
    if (q.colour.r == 255) parts.push_back({std::string(q.text, size_t(q.length)), q.x});
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], std::make_pair(std::string("[ "), 100.0f));
  EXPECT_EQ(parts[1], std::make_pair(std::string("a\xC3\xA9"
                                                 "b"),
                                     116.0f));
  EXPECT_EQ(parts[2], std::make_pair(std::string("_"), 132.0f));  // an edit just now: shown
  EXPECT_EQ(parts[3], std::make_pair(std::string(" ]"), 148.0f));
  f->SetEditing(false);

  // cos(8 t) > 0: shown for the first fifth of a second, hidden until about
  // 0.59 s, shown again past it (period 2 pi / 8).
  struct Case {
    float t;
    bool shown;
  };
  const Case kCases[] = {{0, true},     {0.15f, true}, {0.25f, false},
                         {0.5f, false}, {0.65f, true}, {0.8f, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(NMenuTextEntry::CursorVisible(c.t), c.shown);
  }
}

TEST_F(MenuTextEntryTest, AnEditShowsTypedTextLiveAndAcceptCommitsWhileCancelRestores) {
  RecordingMenu* menu = new RecordingMenu("T");
  NMenuTextEntry* field = MakeField("old");
  field->SetHintText(NString("name"));
  menu->AddButton(field);
  OpenAndSettle(menu);
  const int soundsBefore = sounds();

  // Accept on the field: editing, and the field is the game's text receiver.
  Frame({kReturn});
  ASSERT_TRUE(field->Editing);
  EXPECT_EQ(menu->GetCurrentInputHandler(), field);
  ASSERT_EQ(game.textInputReceivers.size(), 1u);
  game.InputTextInterface(Typed("new"));
  Frame({});
  EXPECT_EQ(Caption(field), "oldnew");
  EXPECT_EQ(std::string(field->Value.text), "old");
  // Navigation goes to the field, which ignores it.
  Frame({kUp});
  EXPECT_TRUE(field->Editing);

  // Cancel puts the committed text back and ends the edit with the sound.
  Frame({kEscape});
  EXPECT_FALSE(field->Editing);
  EXPECT_TRUE(game.textInputReceivers.empty());
  EXPECT_EQ(Caption(field), "old");
  EXPECT_EQ(menu->EditingIndex, -1);
  EXPECT_TRUE(Mgr()->TopMenu() == menu);  // the cancel ended the edit only
  EXPECT_EQ(sounds(), soundsBefore + 2);  // the accept that began it, the end

  // Removing everything and accepting commits the empty text; the hint
  // shows once the edit is over.
  Frame({kReturn});
  for (int i = 0; i < 3; ++i) {
    Frame({kBackspace});
    Frame({});
  }
  EXPECT_EQ(Caption(field), "");
  EXPECT_EQ(field->GetDisplayText(), field->Caption);
  Frame({kReturn});
  EXPECT_FALSE(field->Editing);
  EXPECT_EQ(field->Value.length, 0);
  EXPECT_EQ(std::string(field->GetDisplayText().text), "name");

  // Typed text is no longer taken.
  game.InputTextInterface(Typed("x"));
  Frame({});
  EXPECT_EQ(field->Value.length, 0);
}

TEST_F(MenuTextEntryTest, AMenuClosedDuringAnEditTakesTheReceiverWithIt) {
  RecordingMenu* menu = new RecordingMenu("T", 0, 0);
  menu->AddButton(MakeField("abc"));
  OpenAndSettle(menu);
  Frame({kReturn});
  ASSERT_EQ(game.textInputReceivers.size(), 1u);
  Mgr()->CloseAll(MenuNav_Back);
  Mgr()->Update(clock);
  EXPECT_TRUE(Mgr()->Stack.empty());
  EXPECT_TRUE(game.textInputReceivers.empty());
}

TEST_F(MenuTextEntryTest, TheConsoleOpenedOverAnEditTakesTheTextAndItsKeyTypesNothingIntoTheField) {
  RecordingMenu* menu = new RecordingMenu("T");
  NMenuTextEntry* field = MakeField("ab");
  menu->AddButton(field);
  OpenAndSettle(menu);
  Frame({kReturn});
  ASSERT_TRUE(field->Editing);

  // The console registers after the field: the key that opened it and what
  // is typed next are the console's.
  NGameConsole* console = NGameConsole::GetInstance();
  Press({kGrave});
  console->Open();
  game.InputTextInterface(Typed("`"));
  game.InputTextInterface(Typed("cd"));
  EXPECT_EQ(std::string(field->Backend.GetText().text), "ab");
  // Closed with the same key: its character reaches the field, which
  // leaves it out.
  Press({});
  Press({kGrave});
  console->Close();
  game.InputTextInterface(Typed("`"));
  Press({});
  game.InputTextInterface(Typed("e"));
  EXPECT_EQ(std::string(field->Backend.GetText().text), "abe");
  NGameConsole::Release();
}

}  // namespace menu_text_entry_test
