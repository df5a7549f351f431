// The engine's confirmation and message box: their widgets, the safe answer
// selected at open, which answer calls which callback (and only with an
// argument), the order of the queued closes, the panel refitted to the text,
// and a mouse click on Yes.
#include "engine/ui/NDefaultConfirmationMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuQuads.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace confirmation_menu_test {

using namespace menu_test;

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
void OnAccept(NGameMenu*) { Calls().push_back("accept"); }
void OnReject(NGameMenu*) { Calls().push_back("reject"); }
// Closes the asker as well: a second close behind the dialog's own.
void OnAcceptClosingAsker(NGameMenu*) {
  Calls().push_back("accept");
  NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}

// An asker whose accept asks a question the way the engine's menus do, or
// tells something in a message box.
void AskOnAccept(RecordingMenu& asker, EMenuMessage message) {
  if (message == MenuMsg_Accept)
    menu_build::AskConfirmation(false, NString("Sure?"), &asker, &OnAccept, &OnReject);
}
void TellOnAccept(RecordingMenu& asker, EMenuMessage message) {
  if (message != MenuMsg_Accept) return;
  auto* box = new NDefaultMessageBoxMenu();
  box->SetConfirmationText(NString("Saved."));
  box->ClosedCallback = &OnAccept;
  box->CallbackArg = &asker;
  NMenuMgr::GetInstance()->OpenMenu(box, MenuNav_Forward);
}

class ConfirmationTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    Calls().clear();
    asker = new RecordingMenu("asker");
    Open(asker);
  }
  NDefaultConfirmationMenu* Ask(bool withCancel, bool withArg = true) {
    auto* c = new NDefaultConfirmationMenu(withCancel);
    c->SetConfirmationText(NString("Sure?"));
    c->AcceptCallback = &OnAccept;
    c->RejectCallback = &OnReject;
    if (withArg) c->CallbackArg = asker;
    Open(c);
    return c;
  }
  RecordingMenu* asker = nullptr;
};

TEST_F(ConfirmationTest, WidgetsStandInPlaceAndTheSafeAnswerIsSelected) {
  struct Case {
    bool withCancel;
    std::vector<std::string> texts;
    std::vector<float> xs;
    int selected;
  };
  const Case kCases[] = {{false, {"Yes", "No"}, {320, 704}, 1}, {true, {"Yes", "No", "Cancel"}, {256, 512, 768}, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.withCancel);
    NDefaultConfirmationMenu* menu = Ask(c.withCancel);
    ASSERT_EQ(menu->Buttons.size(), c.texts.size() + 1);
    for (unsigned i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(Text(menu->Buttons[i]), c.texts[i]);
      EXPECT_EQ(menu->Buttons[i]->Location, NVec2(c.xs[i], 440));
    }
    EXPECT_EQ(menu->Buttons[unsigned(c.texts.size())], menu->TextLabel);
    EXPECT_EQ(menu->TextLabel->Location, NVec2(512, 328));
    EXPECT_EQ(Text(menu->TextLabel), "Sure?");
    EXPECT_EQ(menu->SelectedIndex, c.selected);
    Mgr()->CloseMenu(MenuNav_Back);
    Settle();
  }
}

TEST_F(ConfirmationTest, EachAnswerClosesTheDialogAndCallsItsCallback) {
  struct Case {
    const char* what;
    bool withCancel;
    int selected;  // -1: cancel pressed
    bool withArg;
    std::vector<std::string> calls;
  };
  const Case kCases[] = {
      {"Yes", false, 0, true, {"accept"}},
      {"No", false, 1, true, {"reject"}},
      {"cancel means No", false, -1, true, {"reject"}},
      {"Yes with Cancel offered", true, 0, true, {"accept"}},
      {"No with Cancel offered", true, 1, true, {"reject"}},
      {"Cancel", true, 2, true, {}},
      {"cancel pressed with Cancel offered", true, -1, true, {}},
      {"Yes without an argument", false, 0, false, {}},
      {"cancel without an argument", false, -1, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Calls().clear();
    NDefaultConfirmationMenu* menu = Ask(c.withCancel, c.withArg);
    if (c.selected >= 0) {
      menu->Select(c.selected);
      Send(MenuMsg_Accept);
    } else {
      Send(MenuMsg_Cancel);
    }
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(Mgr()->TopMenu(), asker);
  }
}

TEST_F(ConfirmationTest, ACallbackClosingTheAskerQueuesItsCloseBehindTheDialogs) {
  NDefaultConfirmationMenu* menu = Ask(false);
  menu->AcceptCallback = &OnAcceptClosingAsker;
  menu->Select(0);
  Mgr()->MessageTopMenu(MenuMsg_Accept, nullptr);
  // Both closes wait in the queue while the dialog is still on top.
  EXPECT_EQ(Mgr()->TopMenu(), menu);
  ASSERT_EQ(Mgr()->Queue.size(), 2u);
  EXPECT_EQ(Mgr()->Queue[0].Type, NMenuMgr::APIMsg_Close);
  EXPECT_EQ(Mgr()->Queue[1].Type, NMenuMgr::APIMsg_Close);
  Settle();
  EXPECT_TRUE(Mgr()->Empty());
  EXPECT_EQ(Calls(), std::vector<std::string>{"accept"});
}

TEST_F(ConfirmationTest, ALongQuestionWidensThePanelUpToTheMenuSpaceAndTheButtonsStay) {
  // The test font at scale 0.75 x 56 / 16: 21 units a character, space
  // included. A line may be 1024 - 2 x 80 = 864 wide: 41 characters.
  const std::string word(10, 'x');  // 210
  std::string twelveWords = word;
  for (int i = 1; i < 12; ++i) twelveWords += " " + word;
  struct Case {
    const char* what;
    std::string text;
    float labelWidth;
    int lines;
  };
  const Case kCases[] = {
      {"a longer question widens the panel", std::string(30, 'x'), 630, 1},
      {"a question wider than the menu space breaks between words", twelveWords, 3 * 210 + 2 * 21, 4},
      {"a word wider than the menu space is cut", std::string(120, 'x'), 41 * 21, 3},
  };
  NDefaultConfirmationMenu* menu = Ask(false);
  ASSERT_EQ(menu->Underlays.size(), 1u);
  const float shortWidth = menu->Underlays[0]->Bounds.width;
  EXPECT_TRUE(menu->Underlays[0]->Instance->visible);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    menu->SetConfirmationText(NString(c.text.c_str()));
    ASSERT_EQ(menu->Underlays.size(), 1u);
    const NMenuBounds& panel = menu->Underlays[0]->Bounds;
    const NMenuBounds& label = menu->TextLabel->Bounds;
    EXPECT_FLOAT_EQ(label.width, c.labelWidth);
    EXPECT_FLOAT_EQ(label.height, float(c.lines) * 42);
    EXPECT_FLOAT_EQ(panel.width, c.labelWidth + 2 * 80);
    EXPECT_GT(panel.width, shortWidth);
    EXPECT_GE(panel.left, 0);
    EXPECT_LE(panel.left + panel.width, 1024);
    // Refitted while showing: the new panel shows too.
    EXPECT_TRUE(menu->Underlays[0]->Instance->visible);
    EXPECT_EQ(menu->Buttons[0]->Location, NVec2(320, 440));
    EXPECT_EQ(menu->Buttons[1]->Location, NVec2(704, 440));
  }
}

TEST_F(ConfirmationTest, AClickOnYesAcceptsWithYesSelected) {
  // One game pixel per menu unit.
  game.pixelToInterfaceX = game.pixelToInterfaceY = 1;
  game.pixelOffsetX = game.pixelOffsetY = 0;
  NDefaultConfirmationMenu* menu = Ask(false);
  const NMenuBounds& yes = menu->Buttons[0]->Bounds;
  Mgr()->ProcessMouseInput(NVec2(yes.left + 2, yes.top + 2), NVec2(0, 0), true, false, false);
  Settle();
  EXPECT_EQ(Calls(), std::vector<std::string>{"accept"});
  EXPECT_EQ(Mgr()->TopMenu(), asker);
}

TEST_F(ConfirmationTest, TheMessageBoxCallsBackOnOKAndOnCancelAlike) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    Calls().clear();
    auto* box = new NDefaultMessageBoxMenu();
    box->SetConfirmationText(NString("Saved."));
    box->ClosedCallback = &OnAccept;
    box->CallbackArg = asker;
    Open(box);
    ASSERT_EQ(box->Buttons.size(), 2u);
    EXPECT_EQ(Text(box->Buttons[0]), "OK");
    EXPECT_EQ(box->Buttons[0]->Location, NVec2(512, 496));
    EXPECT_EQ(box->Buttons[1], box->TextLabel);
    EXPECT_EQ(Text(box->TextLabel), "Saved.");
    EXPECT_EQ(box->SelectedIndex, 0);
    Send(cancel ? MenuMsg_Cancel : MenuMsg_Accept);
    EXPECT_EQ(Calls(), std::vector<std::string>{"accept"});
    EXPECT_EQ(Mgr()->TopMenu(), asker);
  }
}

// A dialog takes only presses made once it shows at rest: the second press
// of a double press, made while the asker fades out or while the dialog
// fades in, neither answers it nor moves its choice, at any frame rate. The
// dialog shows and waits, and a press at rest answers it.
TEST_F(ConfirmationTest, ADialogTakesNoPressMadeBeforeItShows) {
  using trov_test::KeyEvent;
  using trov_test::Taps;
  const struct {
    const char* name;
    void (*ask)(RecordingMenu&, EMenuMessage);
    int32_t safeChoice;
    const char* answer;  // the callback a press of Return at rest calls
  } kDialogs[] = {{"confirmation", &AskOnAccept, 1, "reject"}, {"message box", &TellOnAccept, 0, "accept"}};
  // The first Return, then the frames after it to the second press.
  auto later = [](int frames, const std::vector<KeyEvent>& second) {
    std::vector<std::vector<KeyEvent>> out{Taps({kReturn})};
    out.resize(size_t(frames) + 1);
    out.push_back(second);
    return out;
  };
  struct Timing {
    const char* what;
    float dt;
    std::vector<std::vector<KeyEvent>> frames;
  };
  const Timing kTimings[] = {
      {"Return twice in one frame", 0.3f, {Taps({kReturn, kReturn})}},
      {"Return again as the asker fades out", 0.3f, later(0, Taps({kReturn}))},
      {"Return again as the dialog fades in", 0.3f, later(1, Taps({kReturn}))},
      {"Return again, read as the dialog comes to rest", 0.3f, later(2, Taps({kReturn}))},
      {"Escape as the dialog fades in", 0.3f, later(1, Taps({kEscape}))},
      {"a move, then Return, as the dialog fades in", 0.3f, later(1, Taps({kLeft, kReturn}))},
      {"Return again as the asker fades out, at 60 frames a second", 1.0f / 60, later(8, Taps({kReturn}))},
      {"Return again as the dialog fades in, at 60 frames a second", 1.0f / 60, later(20, Taps({kReturn}))},
  };
  for (const auto& dialog : kDialogs) {
    asker->onMessage = dialog.ask;
    for (const Timing& t : kTimings) {
      SCOPED_TRACE(std::string(dialog.name) + ": " + t.what);
      Calls().clear();
      for (const auto& events : t.frames) RunFrame(events, t.dt);
      RunFrames(1, t.dt);
      NGameMenu* shown = Mgr()->TopMenu();
      ASSERT_NE(shown, asker) << "answered";
      EXPECT_TRUE(Mgr()->AcceptingInput());
      EXPECT_EQ(shown->SelectedIndex, dialog.safeChoice);
      EXPECT_TRUE(Calls().empty());

      RunFrame(Taps({kReturn}), t.dt);
      RunFrames(1, t.dt);
      EXPECT_EQ(Mgr()->TopMenu(), asker);
      EXPECT_EQ(Calls(), std::vector<std::string>{dialog.answer});
    }
  }
}

}  // namespace confirmation_menu_test
