// The menu manager: scripted sequences of requests and updates checked
// against the messages every menu gets, the fades and the backdrop, the
// refusal of requests made while the update runs, and input turned into
// messages from injected key presses.
#include "engine/ui/NMenuMgr.h"

#include <gtest/gtest.h>

#include "engine/app/NConfigFile.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/present2d/NConsoleBackdrop.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/ui/NUIServices.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"
#include "tests/engine/ui/MenuTestSupport.h"

namespace menu_mgr_test {

using namespace menu_test;

using Lines = std::vector<std::string>;

class MenuMgrTest : public MenuTest {
 protected:
  // A menu whose Accept closes every menu, open and at rest.
  void OpenMenuClosingAllOnAccept() {
    RecordingMenu* a = new RecordingMenu("A");
    a->onMessage = [](RecordingMenu&, EMenuMessage m) {
      if (m == MenuMsg_Accept) NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
    };
    Mgr()->OpenMenu(a, MenuNav_Forward);
    RunFrames(1, 0.3f);
  }
};

TEST_F(MenuMgrTest, TheFirstMenuOpensAtOnceFadesInAndPausesTheGame) {
  RecordingMenu* a = new RecordingMenu("A");
  Mgr()->OpenMenu(a, MenuNav_Forward);
  EXPECT_FALSE(Mgr()->Empty());  // counted as open from the request on
  EXPECT_TRUE(Mgr()->IsAnyMenuOpening());
  EXPECT_TRUE(game.pauses.empty());

  Mgr()->Update(10.0f);
  EXPECT_EQ(Log(), Lines({"A:14"}));
  EXPECT_EQ(game.pauses, std::vector<bool>({true}));
  EXPECT_TRUE(Mgr()->Backdrop->visible);
  EXPECT_EQ(Mgr()->State, MenuState_FadingIn);
  EXPECT_EQ(a->frames, 1);
  EXPECT_EQ(a->SelectedIndex, 0);  // selects the first widget, even of none

  Mgr()->Update(10.125f);
  EXPECT_FLOAT_EQ(Mgr()->Opacity, 0.5f);
  EXPECT_EQ(Mgr()->Color.a, 127);           // cut toward zero
  EXPECT_FLOAT_EQ(Mgr()->Offset, 0.0625f);  // (1 - 0.5)^4, coming in from the positive side
  EXPECT_EQ(Log(), Lines({"A:14"}));

  Mgr()->Update(10.3f);
  EXPECT_EQ(Log(), Lines({"A:14", "A:18"}));
  EXPECT_EQ(Mgr()->State, MenuState_Ready);
  EXPECT_EQ(Mgr()->Color, NColor8(255, 255, 255, 255));
  EXPECT_EQ(Mgr()->Offset, 0.0f);
  EXPECT_EQ(a->frames, 3);
}

TEST_F(MenuMgrTest, ASecondMenuWaitsForTheFirstToFadeOut) {
  RecordingMenu* a = new RecordingMenu("A");
  OpenAndSettle(a);
  Log().clear();
  RecordingMenu* b = new RecordingMenu("B");
  Mgr()->OpenMenu(b, MenuNav_Forward);
  Mgr()->Update(5.0f);
  EXPECT_EQ(Mgr()->State, MenuState_FadingOut);
  EXPECT_EQ(Mgr()->TopMenu(), a);
  Mgr()->Update(5.2f);
  EXPECT_LT(Mgr()->Offset, 0.0f);  // the old menu leaves to the negative side
  EXPECT_TRUE(Log().empty());
  Mgr()->Update(5.3f);
  EXPECT_EQ(Log(), Lines({"A:17", "A:19", "B:14"}));
  EXPECT_EQ(Mgr()->TopMenu(), b);
  EXPECT_EQ(Mgr()->State, MenuState_FadingIn);
  Mgr()->Update(5.6f);
  EXPECT_EQ(Log(), Lines({"A:17", "A:19", "B:14", "B:18"}));
  EXPECT_EQ(game.pauses, std::vector<bool>({true}));  // paused once
}

TEST_F(MenuMgrTest, RequestsQueuedTogetherAreAppliedInOrder) {
  struct Case {
    const char* what;
    int open;              // menus already open and at rest (A, B, ...)
    const char* requests;  // o: open the next menu, c: close, x: close all
    Lines expected;
    const char* top;
  };
  const Case kCases[] = {
      {"two opens: the first only passes through",
       0,
       "oo",
       {"A:14", "A:18", "A:17", "A:19", "B:14", "B:18"},
       "B"},
      {"close then open: the uncovered menu fades out again",
       2,
       "co",
       {"B:17", "B:15", "A:16", "A:17", "A:19", "C:14"},
       "C"},
      {"close all: each closes in turn, none is uncovered",
       3,
       "x",
       {"C:17", "C:15", "B:15", "A:15"},
       nullptr},
      {"close on an empty stack only resumes", 0, "c", {}, nullptr},
  };
  const char* names[] = {"A", "B", "C", "D"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NMenuMgr::DestroyInstance();
    game.pauses.clear();
    int next = 0;
    for (; next < c.open; ++next) OpenAndSettle(new RecordingMenu(names[next]));
    Log().clear();
    for (const char* r = c.requests; *r; ++r) {
      if (*r == 'o') Mgr()->OpenMenu(new RecordingMenu(names[next++]), MenuNav_Forward);
      if (*r == 'c') Mgr()->CloseMenu(MenuNav_Back);
      if (*r == 'x') Mgr()->CloseAll(MenuNav_Back);
    }
    Mgr()->Update(clock);
    Mgr()->Update(clock + 0.3f);  // past any fade-out
    EXPECT_EQ(Log(), c.expected);
    RecordingMenu* top = static_cast<RecordingMenu*>(Mgr()->TopMenu());
    if (c.top) {
      ASSERT_NE(top, nullptr);
      EXPECT_EQ(top->name, c.top);
      EXPECT_TRUE(Mgr()->Backdrop->visible);
    } else {
      EXPECT_EQ(top, nullptr);
      EXPECT_FALSE(Mgr()->Backdrop->visible);
      EXPECT_FALSE(game.GamePaused());
      EXPECT_EQ(game.pauseCount, 0);
    }
  }
}

TEST_F(MenuMgrTest, RequestsDuringTheUpdateAreRefusedAndAMenuRefusedIsDeleted) {
  // A menu that asks for another as it opens, and again every frame.
  static bool refusedDeleted = false;
  static bool acceptedDeleted = false;
  RecordingMenu* a = new RecordingMenu("A");
  a->onMessage = [](RecordingMenu& self, EMenuMessage m) {
    if (m == MenuMsg_Opened) {
      RecordingMenu* extra = new RecordingMenu("refused");
      extra->deleted = &refusedDeleted;
      NMenuMgr::GetInstance()->OpenMenu(extra, MenuNav_Back);
      NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
      NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
    }
    if (m == MenuMsg_Frame && self.frames == 1) {
      RecordingMenu* next = new RecordingMenu("B");
      next->deleted = &acceptedDeleted;
      NMenuMgr::GetInstance()->OpenMenu(next, MenuNav_Forward);
    }
  };
  Mgr()->OpenMenu(a, MenuNav_Forward);
  Mgr()->Update(0);
  EXPECT_TRUE(refusedDeleted);
  EXPECT_EQ(Mgr()->Navigation, MenuNav_Forward);  // unchanged by the refusals
  ASSERT_EQ(Mgr()->Queue.size(), 1u);             // the one made while drawing
  EXPECT_FALSE(acceptedDeleted);
  Mgr()->Update(1);
  Mgr()->Update(1.3f);
  EXPECT_EQ(static_cast<RecordingMenu*>(Mgr()->TopMenu())->name, "B");
}

TEST_F(MenuMgrTest, ANullMenuIsARequestThatSetsTheWayAndOpensNothing) {
  static int preOpens = 0;
  preOpens = 0;
  Mgr()->PreOpenMenuDelegate.add([] { ++preOpens; });

  // On an empty stack: counted as opening until the update skips it.
  Mgr()->OpenMenu(nullptr, MenuNav_Back);
  EXPECT_EQ(Mgr()->Navigation, MenuNav_Back);
  EXPECT_EQ(preOpens, 1);
  EXPECT_TRUE(Mgr()->IsAnyMenuOpening());
  EXPECT_FALSE(Mgr()->Empty());
  Mgr()->Update(1.0f);
  EXPECT_TRUE(Mgr()->Empty());
  EXPECT_EQ(Mgr()->TopMenu(), nullptr);
  EXPECT_FALSE(Mgr()->Backdrop->visible);
  EXPECT_TRUE(game.pauses.empty());

  // Over an open menu: it fades out for the request and, nothing being
  // pushed, fades back in and takes input again.
  RecordingMenu* a = new RecordingMenu("A");
  OpenAndSettle(a);
  Log().clear();
  preOpens = 0;
  Mgr()->OpenMenu(nullptr, MenuNav_Forward);
  EXPECT_EQ(Mgr()->Navigation, MenuNav_Forward);
  EXPECT_EQ(preOpens, 1);
  Mgr()->Update(20.0f);
  EXPECT_EQ(Mgr()->State, MenuState_FadingOut);
  Mgr()->Update(20.3f);
  EXPECT_EQ(Mgr()->TopMenu(), a);
  EXPECT_EQ(Mgr()->Queue.size(), 0u);
  EXPECT_EQ(Mgr()->State, MenuState_FadingIn);
  Mgr()->Update(20.6f);
  EXPECT_EQ(Log(), Lines({"A:17", "A:18"}));
  EXPECT_TRUE(Mgr()->AcceptingInput());
  EXPECT_EQ(Mgr()->Stack.size(), 1u);
}

TEST_F(MenuMgrTest, MenusWithoutFadesApplyTheQueueAtOnce) {
  RecordingMenu* a = new RecordingMenu("A", 0, 0);
  Mgr()->OpenMenu(a, MenuNav_Forward);
  Mgr()->Update(0);
  EXPECT_EQ(Mgr()->State, MenuState_Ready);
  EXPECT_TRUE(Mgr()->AcceptingInput());
  Mgr()->OpenMenu(new RecordingMenu("B", 0, 0), MenuNav_Forward);
  Mgr()->Update(0);
  EXPECT_EQ(Log(), Lines({"A:14", "A:17", "A:19", "B:14"}));
  EXPECT_EQ(Mgr()->State, MenuState_Ready);
  Mgr()->CloseMenu(MenuNav_Back);
  Mgr()->Update(0);
  EXPECT_EQ(static_cast<RecordingMenu*>(Mgr()->TopMenu())->name, "A");
}

TEST_F(MenuMgrTest, TheBackdropFadesOnlyWithTheFirstAndLastMenuThatAllowIt) {
  EXPECT_EQ(Mgr()->GetOpacityForBackdrop(), 0.0f);
  RecordingMenu* a = new RecordingMenu("A");
  a->fadesBackdrop = true;
  Mgr()->OpenMenu(a, MenuNav_Forward);
  Mgr()->Update(0);
  Mgr()->Update(0.125f);
  EXPECT_FLOAT_EQ(Mgr()->GetOpacityForBackdrop(), 0.5f);
  Mgr()->Update(1);
  EXPECT_EQ(Mgr()->GetOpacityForBackdrop(), 1.0f);

  // A second menu covers the first: the backdrop stays.
  RecordingMenu* b = new RecordingMenu("B");
  b->fadesBackdrop = true;
  Mgr()->OpenMenu(b, MenuNav_Forward);
  Mgr()->Update(2);
  Mgr()->Update(2.125f);
  EXPECT_EQ(Mgr()->GetOpacityForBackdrop(), 1.0f);
  Mgr()->Update(2.3f);
  Mgr()->Update(2.4f);
  EXPECT_EQ(Mgr()->GetOpacityForBackdrop(), 1.0f);  // two menus open

  // Closing everything: the last one takes the backdrop with it.
  Mgr()->Update(3);
  Mgr()->CloseAll(MenuNav_Back);
  Mgr()->Update(4);
  Mgr()->Update(4.125f);
  EXPECT_FLOAT_EQ(Mgr()->GetOpacityForBackdrop(), 0.5f);
  Mgr()->Update(4.3f);
  EXPECT_EQ(Mgr()->GetOpacityForBackdrop(), 0.0f);
  EXPECT_FALSE(Mgr()->Backdrop->visible);
}

TEST_F(MenuMgrTest, QuestionsAboutTheStack) {
  RecordingMenu* title = new RecordingMenu("T");
  title->title = true;
  OpenAndSettle(new RecordingMenu("A"));
  EXPECT_FALSE(Mgr()->IsTitleScreenOpen());
  OpenAndSettle(title);
  Mgr()->Update(clock + 1);
  EXPECT_TRUE(Mgr()->IsTitleScreenOpen());
  Mgr()->CloseAll(MenuNav_Back);
  EXPECT_TRUE(Mgr()->IsClosingAll());
  RecordingMenu* queued = new RecordingMenu("Q");
  Mgr()->OpenMenu(queued, MenuNav_Forward);
  Mgr()->FakeContinuity(true, true);
  EXPECT_TRUE(queued->KeepBackdrop);
  EXPECT_TRUE(queued->KeepPosition);
  EXPECT_EQ(queued->FadeSkips, 1);
  EXPECT_EQ(Mgr()->HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame(), 1.0f);

  // Shut-down: everything goes without a message.
  static bool gone = false;
  queued->deleted = &gone;
  Log().clear();
  Mgr()->PrepareForShutdown();
  EXPECT_TRUE(gone);
  EXPECT_TRUE(Mgr()->Empty());
  EXPECT_TRUE(Log().empty());
}

TEST_F(MenuMgrTest, TheLastMenusCloseWhenTheManagerGoes) {
  OpenAndSettle(new RecordingMenu("A"));
  OpenAndSettle(new RecordingMenu("B"));
  Mgr()->Update(clock + 1);
  Log().clear();
  NMenuMgr::DestroyInstance();
  EXPECT_EQ(Log(), Lines({"B:15", "A:15"}));
  EXPECT_EQ(game.pauseCount, 0);
}

TEST_F(MenuMgrTest, KeysAndTheMouseBecomeMessagesToTheTopMenu) {
  OpenAndSettle(new RecordingMenu("A"));
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
    Lines expected;
  };
  const Case kCases[] = {
      {"down", {kDown}, {"A:5"}},
      {"up and right together: right first", {kUp, kRight}, {"A:7", "A:4"}},
      {"accept and cancel", {kReturn, kEscape}, {"A:9", "A:10"}},
      {"Alt+Enter is no accept", {kLeftAlt, kReturn}, {}},
      {"Tab is next", {kTab}, {"A:8"}},
      {"Shift+Tab is no next", {kLeftShift, kTab}, {}},
      {"nothing pressed", {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Press({});  // everything released first
    Log().clear();
    Press(c.keys);
    Mgr()->DoInput();
    // Cancel closed the menu's way out; the request is simply dropped here.
    Mgr()->Queue.clear();
    EXPECT_EQ(Log(), c.expected);
  }

  // A click without a window lands at the screen's corner.
  Press({});
  Log().clear();
  Press({}, true);
  Mgr()->DoInput();
  EXPECT_EQ(Log(), Lines({"A:11"}));
  Log().clear();
  Press({}, true);  // held: no message without movement
  Mgr()->DoInput();
  EXPECT_TRUE(Log().empty());
  Press({}, false);
  Mgr()->DoInput();
  EXPECT_EQ(Log(), Lines({"A:11"}));

  // With a pad as the primary device the mouse is not read at all.
  NControlConfig::GetInstance()->primaryDevice = HLD_GameController;
  Log().clear();
  Mgr()->ProcessMouseInput(NVec2(3, 4), NVec2(0, 0), false, false, false);
  EXPECT_TRUE(Log().empty());
  Press({}, true);
  NControlConfig::GetInstance()->primaryDevice = HLD_GameController;
  Mgr()->DoInput();
  EXPECT_TRUE(Log().empty());
}

TEST_F(MenuMgrTest, NoNavigationWhileFading) {
  Mgr()->OpenMenu(new RecordingMenu("A"), MenuNav_Forward);
  Mgr()->Update(0);
  Log().clear();
  Press({kDown});
  Mgr()->DoInput();
  EXPECT_TRUE(Log().empty());
  // The mouse position is still kept, so the first movement after the fade
  // counts from the last frame.
  Mgr()->LastMousePos = NVec2(50, 50);
  Mgr()->DoInput();
  EXPECT_EQ(Mgr()->LastMousePos.x, 0.0f);
}

// A press made while a menu fades in is not sent then, but neither is it
// lost: it reaches the menu, in order and once, on the first input frame
// after the fade-in, before that frame's own presses.
TEST_F(MenuMgrTest, PressesDuringAFadeInReachTheMenuOnceItHasFadedIn) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> during;  // one frame of keys each, while fading in
    std::vector<int> after;                // the keys of the first frame at rest
    Lines expected;
  };
  const Case kCases[] = {
      {"a move", {{kDown}}, {}, {"A:5"}},
      {"an accept", {{kReturn}}, {}, {"A:9"}},
      {"several, in the order pressed", {{kDown}, {}, {kTab}, {kReturn}}, {}, {"A:5", "A:8", "A:9"}},
      {"one frame's keys, in the order they are sent", {{kUp, kRight, kEscape}}, {}, {"A:7", "A:4", "A:10"}},
      {"before the frame's own", {{kUp}}, {kDown}, {"A:4", "A:5"}},
      {"Alt+Enter is still no accept", {{kLeftAlt, kReturn}}, {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NMenuMgr::DestroyInstance();
    Press({});
    Mgr()->OpenMenu(new RecordingMenu("A"), MenuNav_Forward);
    Mgr()->Update(0);
    ASSERT_EQ(Mgr()->State, MenuState_FadingIn);
    Log().clear();
    for (const std::vector<int>& keys : c.during) {
      Press({});
      Press(keys);
      Mgr()->DoInput();
    }
    EXPECT_TRUE(Log().empty()) << "nothing is sent while the menu fades in";
    Mgr()->Update(0.3f);  // the fade-in ends
    Log().clear();
    Press({});
    Press(c.after);
    Mgr()->DoInput();
    Mgr()->Queue.clear();  // cancel's request is not applied here
    EXPECT_EQ(Log(), c.expected);
    // Sent once.
    Log().clear();
    Press({});
    Mgr()->DoInput();
    EXPECT_TRUE(Log().empty());
  }
}

// The navigation messages (up to cancel) the menus got, in order.
Lines Presses() {
  Lines out;
  for (const std::string& line : Log()) {
    const int message = std::stoi(line.substr(line.find(':') + 1));
    if (message >= MenuMsg_Up && message <= MenuMsg_Cancel) out.push_back(line);
  }
  return out;
}

// A key press comes with the modifiers held as it was made: Return made
// with Alt held (the window mode's switch) is no accept, Tab made with
// Shift held no next, even where the modifier was let go before the frame
// read them; the same keys made alone are.
TEST_F(MenuMgrTest, APressMadeWithARefusedModifierHeldIsNone) {
  OpenAndSettle(new RecordingMenu("A"));
  RunFrame({}, 0.1f);
  struct Case {
    const char* what;
    int key;
    Uint16 modifiers;
    Lines expected;
  };
  const Case kCases[] = {{"Alt+Return", kReturn, KMOD_LALT, {}},
                         {"Shift+Tab", kTab, KMOD_RSHIFT, {}},
                         {"Ctrl+Return", kReturn, KMOD_LCTRL, {"A:9"}},
                         {"Return", kReturn, KMOD_NONE, {"A:9"}},
                         {"Tab", kTab, KMOD_NONE, {"A:8"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Log().clear();
    SDL_Event down = trov_test::MakeKeyEvent({c.key, true});
    down.key.keysym.mod = c.modifiers;
    SDL_PushEvent(&down);
    RunFrame({{c.key, false}}, 0.1f);
    Mgr()->Queue.clear();
    EXPECT_EQ(Presses(), c.expected);
    RunFrame({}, 0.1f);
  }
}

// A press made after the one that asks for a menu is meant for that menu,
// however the frames fall: in the same frame, while the asking menu fades
// out, while the new one fades in. It acts once the new menu is at rest. A
// press made before it, in the same frame too, acts on the asking menu.
TEST_F(MenuMgrTest, APressAfterTheOneThatOpensAMenuActsOnTheNewMenu) {
  using trov_test::Taps;
  struct Case {
    const char* what;
    std::vector<std::vector<trov_test::KeyEvent>> frames;  // the key events before each frame
    Lines expected;
  };
  const Case kCases[] = {
      {"Return then Down in one frame", {Taps({kReturn, kDown})}, {"A:9", "B:5"}},
      {"Down then Return in one frame", {Taps({kDown, kReturn})}, {"A:5", "A:9"}},
      {"Down in the next frame", {Taps({kReturn}), Taps({kDown})}, {"A:9", "B:5"}},
      {"Down two frames on", {Taps({kReturn}), {}, Taps({kDown})}, {"A:9", "B:5"}},
      {"three more, one a frame",
       {Taps({kReturn}), Taps({kDown}), Taps({kTab}), Taps({kEscape})},
       {"A:9", "B:5", "B:8", "B:10"}},
      // A key pressed twice in a frame presses twice, each in its place.
      {"Down twice then Return in one frame", {Taps({kDown, kDown, kReturn})}, {"A:5", "A:5", "A:9"}},
      {"Down, Return, Down in one frame", {Taps({kDown, kReturn, kDown})}, {"A:5", "A:9", "B:5"}},
      {"Return, then Down twice and Tab in the next frame",
       {Taps({kReturn}), Taps({kDown, kDown, kTab})},
       {"A:9", "B:5", "B:5", "B:8"}},
  };
  // A quick frame rate, and frames slower than a fade.
  for (float dt : {1.0f / 60, 0.3f}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dt) + " s a frame");
      NMenuMgr::DestroyInstance();
      RecordingMenu* a = new RecordingMenu("A");
      a->onMessage = [](RecordingMenu&, EMenuMessage m) {
        if (m == MenuMsg_Accept) NMenuMgr::GetInstance()->OpenMenu(new RecordingMenu("B"), MenuNav_Forward);
      };
      Mgr()->OpenMenu(a, MenuNav_Forward);
      RunFrames(1, dt);
      ASSERT_TRUE(Mgr()->AcceptingInput());
      Log().clear();
      for (const auto& events : c.frames) RunFrame(events, dt);
      RunFrames(1, dt);
      EXPECT_EQ(Presses(), c.expected);
    }
  }
}

// A menu that takes no held presses (a question) takes neither a key nor a
// click read while it fades in or in the frame it comes to rest: those were
// made before it showed at rest. From the next frame on it takes both.
TEST_F(MenuMgrTest, AQuestionTakesOnlyInputReadOnceItHasShownAtRest) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    bool click;
    Lines expected;
  };
  const Case kCases[] = {{"a key", {kDown}, false, {"Q:5"}}, {"a click", {}, true, {"Q:11"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NMenuMgr::DestroyInstance();
    RecordingMenu* question = new RecordingMenu("Q");
    question->TakesHeldPresses = false;
    Mgr()->OpenMenu(question, MenuNav_Forward);
    Lines sent;
    for (float clock : {0.0f, 0.3f, 0.4f}) {  // fading in, coming to rest, at rest
      Mgr()->Update(clock);
      Press({});
      Log().clear();
      Press(c.keys, c.click);
      Mgr()->DoInput();
      sent.insert(sent.end(), Log().begin(), Log().end());
    }
    EXPECT_EQ(sent, c.expected);
  }
}

TEST_F(MenuMgrTest, PressesHeldForAMenuThatGivesWayAreDropped) {
  // Pressed while A fades in; another menu is asked for, not by a press,
  // before A's fade-in ends: C does not get A's presses.
  OpenAndSettle(new RecordingMenu("A"));
  OpenAndSettle(new RecordingMenu("B"));
  clock += 1;
  Mgr()->CloseMenu(MenuNav_Back);
  Mgr()->Update(clock);
  Mgr()->Update(clock + 0.3f);  // A uncovered, fading in
  ASSERT_EQ(Mgr()->State, MenuState_FadingIn);
  Press({});
  Press({kDown});
  Mgr()->DoInput();
  Mgr()->OpenMenu(new RecordingMenu("C"), MenuNav_Forward);
  Mgr()->Update(clock + 0.35f);  // A fades out at once for C
  Mgr()->Update(clock + 0.7f);
  Mgr()->Update(clock + 1.0f);
  ASSERT_EQ(static_cast<RecordingMenu*>(Mgr()->TopMenu())->name, "C");
  ASSERT_TRUE(Mgr()->AcceptingInput());
  Log().clear();
  Press({});
  Mgr()->DoInput();
  EXPECT_TRUE(Log().empty());
}

// A menu that comes to rest by a movement of its own, after its fade-in.
class SettlingMenu : public RecordingMenu {
 public:
  SettlingMenu() : RecordingMenu("S") {}
  bool IsSettling() override { return settling; }
  bool settling = true;
};

// What is pressed while the top menu settles waits for it, and then goes to
// it in the order pressed, before the presses of the frame it takes them in.
TEST_F(MenuMgrTest, PressesWhileTheTopMenuSettlesWaitForIt) {
  using trov_test::Taps;
  auto* menu = new SettlingMenu();
  Mgr()->OpenMenu(menu, MenuNav_Forward);
  RunFrames(1, 0.3f);
  ASSERT_TRUE(Mgr()->AcceptingInput());
  Log().clear();
  RunFrame(Taps({kDown, kReturn}), 0.3f);
  RunFrame(Taps({kTab}), 0.3f);
  RunFrames(1, 0.3f);
  EXPECT_TRUE(Presses().empty());
  menu->settling = false;
  RunFrame(Taps({kUp}), 0.3f);
  EXPECT_EQ(Presses(), (Lines{"S:5", "S:9", "S:8", "S:4"}));
}

// Presses held for the menus a request closes go, once none is left, to
// whatever the game shows next: it may take them in the frame the menus
// went, oldest first, and no later. A close that leaves a menu gives them
// to that menu instead.
TEST_F(MenuMgrTest, PressesHeldWhenTheLastMenuGoesAreLeftForTheGameForAFrame) {
  using trov_test::Taps;
  struct Case {
    const char* what;
    bool underneath;
    std::vector<int> leftOver;
    Lines sentBelow;
  };
  const Case kCases[] = {
      {"the last menu goes", false, {MenuMsg_Down, MenuMsg_Up}, {}},
      {"a menu is left", true, {}, {"B:5", "B:4"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NMenuMgr::DestroyInstance();
    if (c.underneath) OpenAndSettle(new RecordingMenu("B"));
    RecordingMenu* a = new RecordingMenu("A");
    a->onMessage = [](RecordingMenu&, EMenuMessage m) {
      if (m == MenuMsg_Accept) NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
    };
    Mgr()->OpenMenu(a, MenuNav_Forward);
    RunFrames(1, 0.3f);
    Log().clear();
    // Return closes A; Down after it, and Up while A fades out, are held.
    RunFrame(Taps({kReturn, kDown}), 0.1f);
    RunFrame(Taps({kUp}), 0.1f);
    // Up to the frame the last menu went, or for a while with one left.
    for (int frames = 0; frames < 10 && Mgr()->TopMenu(); ++frames) RunFrame({}, 0.1f);
    std::vector<int> taken;
    int32_t message = 0;
    while (Mgr()->TakeLeftOverPress(message)) taken.push_back(int(message));
    EXPECT_EQ(taken, c.leftOver);
    RunFrames(1, 0.3f);
    Lines below;
    for (const std::string& line : Presses())
      if (line.rfind("B:", 0) == 0) below.push_back(line);
    EXPECT_EQ(below, c.sentBelow);
  }
  // Not taken in its frame, it is dropped.
  NMenuMgr::DestroyInstance();
  OpenMenuClosingAllOnAccept();
  RunFrame(Taps({kReturn, kDown}), 0.3f);
  RunFrames(1, 0.3f);
  ASSERT_TRUE(Mgr()->Empty());
  int32_t message = 0;
  EXPECT_FALSE(Mgr()->TakeLeftOverPress(message));
}

// A screen that is no menu holds its own presses after what the last menu
// left over, and they wait through the updates it keeps them in; an update
// it did not keep them through drops them.
TEST_F(MenuMgrTest, PressesHeldForAScreenWaitThroughTheUpdatesItKeepsThem) {
  using trov_test::Taps;
  constexpr int32_t kScreensOwn = 100;
  struct Case {
    const char* what;
    int keptUpdates;  // updates the screen keeps them through
    int updates;      // updates before it takes them
    std::vector<int> taken;
  };
  const Case kCases[] = {
      {"kept through every update", 3, 3, {MenuMsg_Down, kScreensOwn, MenuMsg_Up}},
      {"taken in the frame held", 0, 0, {MenuMsg_Down, kScreensOwn, MenuMsg_Up}},
      {"not kept through the last update", 2, 3, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NMenuMgr::DestroyInstance();
    // Return closes the last menu; Down after it is left over.
    OpenMenuClosingAllOnAccept();
    RunFrame(Taps({kReturn, kDown}), 0.1f);
    for (int frames = 0; frames < 10 && Mgr()->TopMenu(); ++frames) RunFrame({}, 0.1f);
    ASSERT_TRUE(Mgr()->Empty());
    Mgr()->HoldForScreen(kScreensOwn);
    Mgr()->HoldForScreen(MenuMsg_Up);
    for (int i = 0; i < c.updates; ++i) {
      Mgr()->Update(Mgr()->Clock + 0.1f);
      // Holding keeps them through the first update; keeping, through the next.
      if (i + 1 < c.keptUpdates) Mgr()->KeepForScreen();
    }
    std::vector<int> taken;
    int32_t press = 0;
    while (Mgr()->TakeLeftOverPress(press)) taken.push_back(int(press));
    EXPECT_EQ(taken, c.taken);
  }
}

// The engine's own menus, as the game object's factories make them.
class EngineMenusFadeInTest : public EngineMenuTest {};

TEST_F(EngineMenusFadeInTest, AMoveWhileAnyMenuFadesInActsOnceItHas) {
  NBaseGame& g = game;
  const struct {
    const char* name;
    std::function<NGameMenu*()> make;
    int key;
  } kMenus[] = {
      {"pause", [&g] { return g.GetPauseMenu(); }, kDown},
      {"options", [&g] { return g.GetOptionsMenu(); }, kDown},
      {"video", [&g] { return g.GetVideoMenu(); }, kDown},
      {"audio", [&g] { return g.GetAudioMenu(); }, kDown},
      {"controls", [&g] { return g.GetTopLevelControlsMenu(); }, kDown},
      {"text entry", [&g] { return g.GetTextEntryMenu(true); }, kDown},
  };
  for (const auto& m : kMenus) ExpectMoveDuringFadeInActs(m.name, m.make, m.key);
}

// The menus as the frame reaches them once the interface folder is installed.
class MenuServicesTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    NUIServices::Install();
    NAppServices::PlaySound = [](NHashedString) { ++sounds(); };
  }
  void TearDown() override {
    for (int step : {4, 22}) {
      if (NShutdown::Steps[step]) NShutdown::Steps[step]();
      NShutdown::SetStep(step, nullptr);
    }
    NAppServices::Reset();
    NLocServices::Reset();
    NInterfaceAssets::NewControllerGlyphs = nullptr;
    NConfigFile::DestroyInstance();
    MenuTest::TearDown();
  }
};

NGameMenu* NewPauseMenu() { return new RecordingMenu("P"); }

TEST_F(MenuServicesTest, PauseOpensTheGamesPauseMenuWhoseInputTheFrameThenDrives) {
  // No menu asked for yet: none is made, the game runs.
  NAppServices::UpdateMenus(0);
  EXPECT_EQ(NMenuMgr::Instance, nullptr);
  EXPECT_FALSE(game.GamePaused());

  // Escape is "General" "Pause": the frame asks the game for its pause menu.
  game.pauseMenu = &NewPauseMenu;
  Press({kEscape});
  game.suppressPauseMenu = true;
  game.update_engine();
  EXPECT_EQ(NMenuMgr::Instance, nullptr);  // the pause lock holds
  EXPECT_FALSE(game.suppressPauseMenu) << "for one frame only";
  game.update_engine();
  EXPECT_TRUE(game.GamePaused());
  NAppServices::UpdateMenus(1);
  NAppServices::UpdateMenus(2);
  EXPECT_EQ(Log(), std::vector<std::string>({"P:14", "P:18"}));
  EXPECT_EQ(game.pauseCount, 1);

  // While paused the frame sends the controls to the menu, unless the
  // console is open.
  Press({});
  Press({kDown});
  game.update_engine();
  EXPECT_EQ(Log().back(), "P:5");
  NAppServices::ConsoleIsOpen = [] { return true; };
  Press({});
  Press({kDown});
  game.update_engine();
  EXPECT_EQ(Log().back(), "P:5");
  EXPECT_EQ(Log().size(), 3u);
  NAppServices::ConsoleIsOpen = nullptr;

  // Cancel closes it and the game runs again.
  Press({});
  Press({kEscape});
  game.update_engine();
  NAppServices::UpdateMenus(3);
  NAppServices::UpdateMenus(4);
  EXPECT_TRUE(NAppServices::MenusEmpty());
  EXPECT_FALSE(game.GamePaused());
  EXPECT_EQ(game.pauseCount, 0);
}

// The presses of the pause key's frame, in play: those after the key act
// on the pause menu once it shows, each in its place, a key pressed twice
// twice; a press before the key is play's.
TEST_F(MenuServicesTest, PressesAfterThePauseKeyInItsFrameActOnThePauseMenuInOrder) {
  using trov_test::Taps;
  game.pauseMenu = &NewPauseMenu;
  struct Case {
    const char* what;
    std::vector<trov_test::KeyEvent> frame;
    Lines expected;
    bool paused;  // the cancel closes the menu again
  };
  const Case kCases[] = {
      {"Escape Down Down Return", Taps({kEscape, kDown, kDown, kReturn}), {"P:5", "P:5", "P:9"}, true},
      {"Escape Escape: the second cancels", Taps({kEscape, kEscape}), {"P:10"}, false},
      {"Down Escape Down", Taps({kDown, kEscape, kDown}), {"P:5"}, true},
  };
  for (float dt : {1.0f / 60, 0.3f}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dt) + " s a frame");
      NMenuMgr::DestroyInstance();
      ASSERT_FALSE(game.GamePaused());
      RunFrames(0.5f, dt);
      Log().clear();
      RunFrame(c.frame, dt);
      RunFrames(1, dt);
      EXPECT_EQ(game.GamePaused(), c.paused);
      EXPECT_EQ(Presses(), c.expected);
    }
  }
}

// The frame asks before play's steps which of its key presses first opens
// something over play, so that play reads the keys as they stood there.
TEST_F(MenuServicesTest, TheFirstPressThatOpensThePauseMenuOrTheConsoleIsFound) {
  using trov_test::Taps;
  game.pauseMenu = &NewPauseMenu;
  struct Case {
    const char* what;
    std::vector<trov_test::KeyEvent> frame;
    bool suppressed;  // gameplay took the pause key's press this frame
    int expected;
  };
  const Case kCases[] = {
      {"Down Escape Down", Taps({kDown, kEscape, kDown}), false, 2},
      {"back-quote then a letter", Taps({kGrave, kA}), false, 1},
      {"Down, back-quote, Escape", Taps({kDown, kGrave, kEscape}), false, 2},
      {"no opening key", Taps({kDown, kReturn}), false, 0},
      {"Escape that a dialog took", Taps({kDown, kEscape}), true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PollKeys(c.frame, 0.3f);
    game.suppressPauseMenu = c.suppressed;
    EXPECT_EQ(game.FirstPressOpeningOverPlay(), c.expected);
    game.suppressPauseMenu = false;
  }
  // Nothing opens over play while a menu is open.
  OpenAndSettle(new RecordingMenu("A"));
  PollKeys(Taps({kDown, kEscape}), 0.3f);
  EXPECT_EQ(NAppServices::PauseMenuOpeningPress(), 0);
}

TEST_F(MenuServicesTest, MaterialsSeeTheMenusThroughTheLayerAndTheLayerGoesWithTheManager) {
  EXPECT_EQ(NMenuLayerInterface::Get().GetOpacityForBackdrop(), 0.0f);
  Mgr()->OpenMenu(new RecordingMenu("A"), MenuNav_Forward);
  Mgr()->Update(0);
  Mgr()->Update(0.125f);
  EXPECT_FLOAT_EQ(NMenuLayerInterface::Get().GetSlideOffset(), 0.0625f);
  EXPECT_EQ(NDefaultTitleScreenMaterial::GetMenuColor().a, 127);
  EXPECT_EQ(NMenuLayerInterface::Get().GetMenuColor().a, 127);
  EXPECT_FLOAT_EQ(NDefaultTitleScreenMaterial::GetMenuSlideOffset(), 0.0625f);
  EXPECT_EQ(NMenuLayerInterface::Get().GetOpacityForBackdrop(), 1.0f);

  NAppServices::PrepareMenusForShutdown();
  EXPECT_TRUE(NAppServices::MenusEmpty());
  NShutdown::Steps[4]();
  EXPECT_EQ(NMenuMgr::Instance, nullptr);
  EXPECT_EQ(NAppServices::UpdateMenus, nullptr);
  EXPECT_EQ(NAppServices::UpdateMenuInput, nullptr);
  EXPECT_EQ(NMenuLayerInterface::Instance, nullptr);
  EXPECT_EQ(NDefaultTitleScreenMaterial::GetMenuColor, nullptr);
  // The game object's factories make no menu from here on.
  EXPECT_EQ(game.GetPauseMenu(), nullptr);
  EXPECT_EQ(game.GetOptionsMenu(), nullptr);
  EXPECT_EQ(game.GetVideoMenu(), nullptr);
  EXPECT_EQ(game.GetConfirmationMenu(true), nullptr);
}

}  // namespace menu_mgr_test
