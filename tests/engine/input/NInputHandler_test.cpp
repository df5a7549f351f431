// The input handler without devices: snapshots, repeat delay, presses
// between two polls, rumble bookkeeping, device recognition from GUID bytes,
// choosing by id, glyphs.
#include "engine/input/NInputHandler.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/KeyEvents.h"

using input_test::InputTest;
using input_test::N;

namespace {

class InputHandler : public InputTest {};

TEST_F(InputHandler, PollKeepsThePreviousReadingWholeAndCountsTheRepeatDelayDown) {
  CompleteInputState& s = handler->currentState;
  s.keys[7] = 1;
  s.repeatKey = 42;
  s.repeatDelay = 0.25f;
  s.joyAxes.setSize(3);
  s.joyAxes[2].value = -5;
  s.controllerButtons.setSize(15);
  handler->poll(0.1f, HLD_None);
  const CompleteInputState& p = handler->previousState;
  EXPECT_EQ(p.keys[7], 1);
  EXPECT_EQ(p.repeatKey, 42);
  EXPECT_FLOAT_EQ(p.repeatDelay, 0.25f);
  ASSERT_EQ(p.joyAxes.size(), 3u);
  EXPECT_EQ(p.joyAxes[2].value, -5);
  EXPECT_EQ(p.controllerButtons.size(), 15u);
  // No device open: the device vectors are emptied in the new reading.
  EXPECT_EQ(s.joyAxes.size(), 0u);
  EXPECT_EQ(s.controllerButtons.size(), 0u);
  EXPECT_FLOAT_EQ(handler->invFrameDelta, 10.0f);
  EXPECT_NEAR(s.repeatDelay, 0.15f, 1e-6f);
  handler->poll(0.1f, HLD_None);
  handler->poll(0.1f, HLD_None);
  EXPECT_FLOAT_EQ(s.repeatDelay, 0.0f);
  handler->poll(0, HLD_None);
  EXPECT_FLOAT_EQ(handler->invFrameDelta, 0.0f);
  EXPECT_FLOAT_EQ(s.repeatDelay, 0.0f);
}

// At a low frame rate a quick tap goes down and up between two polls, so
// SDL's key state never shows it. SDL's events are pushed as its pump queues
// them; the pushed events leave its key state alone, as such a tap does.
TEST_F(InputHandler, APressLetGoBetweenTwoPollsReadsAsHeldForOnePoll) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  handler->poll(0, HLD_None);
  auto push = [](SDL_Event event) {
    SDL_PushEvent(&event);
    SDL_Event drained;
    while (SDL_PollEvent(&drained)) {
    }
  };
  auto key = [](Uint32 type, SDL_Scancode code, Uint8 repeat) {
    return trov_test::MakeKeyEvent({code, type == SDL_KEYDOWN, repeat != 0});
  };
  auto button = [](Uint32 type, Uint8 which) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = which;
    return e;
  };
  const CompleteInputState& s = handler->currentState;
  struct Case {
    const char* what;
    std::vector<SDL_Event> between;
    bool returnHeld, leftButtonHeld;
  };
  const Case kCases[] = {
      {"Return tapped", {key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0), key(SDL_KEYUP, SDL_SCANCODE_RETURN, 0)}, true,
       false},
      {"left button clicked", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)},
       false, true},
      // A repeat is no new press: the key was down at the poll before.
      {"Return repeating", {key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 1)}, false, false},
      {"nothing", {}, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const SDL_Event& e : c.between) push(e);
    handler->poll(0.18f, HLD_None);
    EXPECT_EQ(s.keys[SDL_SCANCODE_RETURN] != 0, c.returnHeld);
    EXPECT_EQ((s.mouse.buttons & SDL_BUTTON_LMASK) != 0, c.leftButtonHeld);
    // Let go by the next poll: one frame's press, so one down edge.
    handler->poll(0.18f, HLD_None);
    EXPECT_EQ(s.keys[SDL_SCANCODE_RETURN], 0);
    EXPECT_EQ(s.mouse.buttons & SDL_BUTTON_LMASK, 0u);
  }
  // A destroyed handler takes its watch with it: a later press writes into
  // no freed handler, and the next handler starts with nothing noted.
  NInputHandler::DestroyInstance();
  push(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0));
  handler = NInputHandler::GetInstance();
  handler->poll(0.18f, HLD_None);
  EXPECT_EQ(handler->currentState.keys[SDL_SCANCODE_RETURN], 0);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A key can change more than once between two slow polls: each poll takes
// one change of it, in the order SDL reported them, so every press makes
// its own down edge, a poll late at worst; and the keys a poll finds
// pressed are numbered in the order they went down. Until the last change
// has reached a poll, the handler says it holds some ("+").
TEST_F(InputHandler, EveryPressBetweenTwoPollsReachesAPollInTheOrderMade) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  handler->poll(0, HLD_None);
  using trov_test::KeyEvent;
  static constexpr int kReturn = SDL_SCANCODE_RETURN, kDown = SDL_SCANCODE_DOWN;
  // Return and Down as one poll reads them: "Return:1" is held and pressed
  // first in this poll, "Return:0" held from before.
  auto reading = [this] {
    std::string out;
    for (const auto& [name, code] : {std::pair<const char*, int>{"Return", kReturn}, {"Down", kDown}}) {
      if (!handler->currentState.keys[code]) continue;
      if (!out.empty()) out += " ";
      out += std::string(name) + ":" + std::to_string(handler->keyPressOrder[code]);
    }
    if (handler->HoldsKeyChanges()) out += out.empty() ? "+" : " +";
    return out;
  };
  struct Step {
    std::vector<KeyEvent> between;  // before this poll
    std::string expected;
  };
  struct Case {
    const char* what;
    std::vector<Step> polls;
  };
  const Case kCases[] = {
      {"Return then Down tapped", {{trov_test::Taps({kReturn, kDown}), "Return:1 Down:2 +"}, {{}, ""}}},
      {"Down then Return tapped", {{trov_test::Taps({kDown, kReturn}), "Return:2 Down:1 +"}, {{}, ""}}},
      {"Return let go and pressed again",
       {{{{kReturn, true}}, "Return:1"}, {{{kReturn, false}, {kReturn, true}}, "+"}, {{}, "Return:1"}}},
      {"Return tapped twice",
       {{trov_test::Taps({kReturn, kReturn}), "Return:1 +"}, {{}, "+"}, {{}, "Return:1 +"}, {{}, ""}}},
      {"Down pressed while Return's second tap waits",
       {{{{kReturn, true}, {kReturn, false}, {kReturn, true}, {kDown, true}, {kDown, false}},
         "Return:1 Down:2 +"},
        {{}, "+"},
        {{}, "Return:1"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < c.polls.size(); ++i) {
      SCOPED_TRACE(i);
      trov_test::PushKeyEvents(c.polls[i].between, true);
      handler->poll(0.3f, HLD_None);
      EXPECT_EQ(reading(), c.polls[i].expected);
    }
    // Nothing left over for the next case.
    trov_test::PushKeyEvents({{kReturn, false}, {kDown, false}}, true);
    for (int i = 0; i < 3; ++i) handler->poll(0.3f, HLD_None);
    ASSERT_EQ(reading(), "");
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A change still waiting for a later poll tells its key and when SDL
// reported it: the polls are counted, and a change reported after the n-th
// poll began waits "from" any later poll. "Return@1" reads: the oldest
// waiting change of Return was reported after the first poll of the test.
TEST_F(InputHandler, AWaitingKeyChangeTellsItsKeyAndThePollItCameAfter) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  using trov_test::KeyEvent;
  static constexpr int kReturn = SDL_SCANCODE_RETURN, kDown = SDL_SCANCODE_DOWN;
  const uint32_t start = handler->PollCount();
  auto waiting = [this, start] {
    std::string out;
    for (const auto& [name, code] : {std::pair<const char*, int>{"Return", kReturn}, {"Down", kDown}}) {
      // The first poll from which a change waits is one past the poll it
      // came after.
      for (uint32_t poll = start; poll <= handler->PollCount(); ++poll) {
        if (!handler->HoldsKeyChangeFrom(code, poll + 1)) continue;
        if (!out.empty()) out += " ";
        out += std::string(name) + "@" + std::to_string(poll - start);
        break;
      }
    }
    return out;
  };
  struct Step {
    std::vector<KeyEvent> between;  // before this poll
    std::string expected;
  };
  const Step kPolls[] = {
      {{}, ""},
      // Return's first change reaches this poll, the rest wait.
      {trov_test::Taps({kReturn, kReturn}), "Return@1"},
      {trov_test::Taps({kDown}), "Return@1 Down@2"},
      {{}, "Return@1"},
      {{}, ""},
  };
  for (size_t i = 0; i < std::size(kPolls); ++i) {
    SCOPED_TRACE(i + 1);
    trov_test::PushKeyEvents(kPolls[i].between, true);
    handler->poll(0.3f, HLD_None);
    EXPECT_EQ(handler->PollCount(), start + uint32_t(i + 1));
    EXPECT_EQ(waiting(), kPolls[i].expected);
  }
  EXPECT_FALSE(handler->HoldsKeyChanges());
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(InputHandler, AControllerThatFailedToOpenReadsAsNothingPressed) {
  // A game controller that failed to open leaves the slot set: the vectors
  // are sized and read as released.
  handler->controllerSlot = 0;
  handler->poll(1.0f / 60, HLD_None);
  ASSERT_EQ(handler->currentState.controllerAxes.size(), 6u);
  ASSERT_EQ(handler->currentState.controllerButtons.size(), 15u);
  for (int16_t a : handler->currentState.controllerAxes) EXPECT_EQ(a, 0);
  for (uint8_t b : handler->currentState.controllerButtons) EXPECT_EQ(b, 0);
}

TEST_F(InputHandler, TextKeysShareOneRepeatThatTheLastRepeatingPressTakes) {
  CompleteInputState& now = handler->currentState;
  auto frame = [&](std::initializer_list<int> keys) {
    handler->previousState = now;
    std::memset(now.keys, 0, sizeof now.keys);
    for (int k : keys) now.keys[k] = 1;
    now.repeatDelay = now.repeatDelay > 0.1f ? now.repeatDelay - 0.1f : 0.0f;
  };
  // Backspace (42) repeats, Home (74) does not; both held from the same frame.
  std::string acted;
  for (int i = 0; i < 6; ++i) {
    frame({42, 74});
    acted += handler->TextKeyActs(42, true) ? "B" : "-";
    acted += handler->TextKeyActs(74, false) ? "H" : "-";
  }
  // Pressed, then again once the first delay has run out (three frames of
  // 0.1 s), then each frame the next delay has run out.
  EXPECT_EQ(acted, "BH----B-B-B-");
  EXPECT_EQ(now.repeatKey, 42);
  // Another repeating key's press takes the record over.
  frame({42, 74, 80});
  EXPECT_TRUE(handler->TextKeyActs(80, true));
  frame({42, 74, 80});
  EXPECT_FALSE(handler->TextKeyActs(42, true));
  EXPECT_EQ(now.repeatKey, 80);
  for (int outside : {-1, 256}) EXPECT_FALSE(handler->TextKeyActs(outside, true));
}

// A key let go and pressed again does not repeat on the old record before
// its new press reaches the editor (after the poll that reads it down): the
// new press starts the whole first delay.
TEST_F(InputHandler, AKeyPressedAgainRepeatsOnlyFromItsNewPress) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  handler->poll(0, HLD_None);
  constexpr int kBackspace = SDL_SCANCODE_BACKSPACE;
  trov_test::PushKeyboardEvents({{kBackspace, true}}, true);
  handler->poll(0.1f, HLD_None);
  handler->TextKeyPressed(kBackspace, true);
  for (int i = 0; i < 3; ++i) handler->poll(0.1f, HLD_None);
  EXPECT_TRUE(handler->TextKeyRepeats(kBackspace)) << "held past the first delay";
  for (int i = 0; i < 3; ++i) handler->poll(0.1f, HLD_None);
  // Let go and pressed again between two polls: one poll reads it up, the
  // next down again, and only then does its press arrive.
  trov_test::PushKeyboardEvents({{kBackspace, false}, {kBackspace, true}}, true);
  handler->poll(0.1f, HLD_None);
  EXPECT_FALSE(handler->TextKeyRepeats(kBackspace));
  handler->poll(0.1f, HLD_None);
  EXPECT_FALSE(handler->TextKeyRepeats(kBackspace)) << "before its press has reached the editor";
  handler->TextKeyPressed(kBackspace, true);
  handler->poll(0.1f, HLD_None);
  EXPECT_FALSE(handler->TextKeyRepeats(kBackspace)) << "within the first delay of the new press";
  trov_test::PushKeyboardEvents({{kBackspace, false}}, true);
  handler->poll(0.1f, HLD_None);
  trov_test::ClearKeyboardState();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Every key press SDL reports between two polls is in the second poll's
// list, in the order made, a key pressed twice twice, with the modifiers it
// came with; the poll after has none of them. SDL's repeats and releases
// are no presses.
TEST_F(InputHandler, APollListsEveryKeyPressSinceThePollBeforeInTheOrderMade) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  handler->poll(0, HLD_None);
  using trov_test::KeyEvent;
  static constexpr int kReturn = SDL_SCANCODE_RETURN, kDown = SDL_SCANCODE_DOWN, kEscape = SDL_SCANCODE_ESCAPE;
  auto listed = [this] {
    std::string out;
    for (int i = 0; i < handler->PollPressCount(); ++i)
      out += (out.empty() ? "" : " ") + std::to_string(handler->PollPress(i).scancode);
    return out;
  };
  const std::string esc = std::to_string(kEscape), down = std::to_string(kDown), ret = std::to_string(kReturn);
  struct Case {
    const char* what;
    std::vector<KeyEvent> between;
    std::string expected;
  };
  const Case kCases[] = {
      {"Escape Down Down Return", trov_test::Taps({kEscape, kDown, kDown, kReturn}),
       esc + " " + down + " " + down + " " + ret},
      {"Down held and repeating, then Return", {{kDown, true}, {kDown, true, true}, {kReturn, true}},
       down + " " + ret},
      {"releases only", {{kDown, false}, {kReturn, false}}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    trov_test::PushKeyEvents(c.between, true);
    handler->poll(0.3f, HLD_None);
    EXPECT_EQ(listed(), c.expected);
    handler->poll(0.3f, HLD_None);
    EXPECT_EQ(listed(), "");
    for (int i = 0; i < 4; ++i) handler->poll(0.3f, HLD_None);
  }
  // The modifiers held with a press come with it.
  SDL_Event e = trov_test::MakeKeyEvent({kReturn, true});
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  trov_test::PushKeyEvents({{kReturn, false}}, true);
  handler->poll(0.3f, HLD_None);
  ASSERT_EQ(handler->PollPressCount(), 1);
  EXPECT_EQ(handler->PollPress(0).modifiers, KMOD_LALT);
  // A frame with more presses than the list holds keeps its first.
  std::vector<int> many(NInputHandler::kMaxPollPresses + 5, kDown);
  many.front() = kEscape;
  std::vector<KeyEvent> taps;
  for (int code : many) taps.push_back({code, true}), taps.push_back({code, false});
  trov_test::PushKeyEvents(taps, true);
  handler->poll(0.3f, HLD_None);
  ASSERT_EQ(handler->PollPressCount(), NInputHandler::kMaxPollPresses);
  EXPECT_EQ(handler->PollPress(0).scancode, kEscape);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A press that opens a menu over play keeps what follows it in its frame
// from play: the poll's reading goes back to how the keys stood just after
// that press, and the later changes reach the next poll in their order; the
// frame's list of presses stays whole. A reading is "E" for Escape down,
// "D" for Down down, "-" for neither, one for each poll.
TEST_F(InputHandler, KeysCanBeKeptAsTheyStoodAtAPressOfThePoll) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  using trov_test::KeyEvent;
  static constexpr int kEscape = SDL_SCANCODE_ESCAPE, kDown = SDL_SCANCODE_DOWN;
  auto reading = [this] {
    const uint8_t* keys = handler->currentState.keys;
    std::string out = std::string(keys[kEscape] ? "E" : "") + (keys[kDown] ? "D" : "");
    return out.empty() ? std::string("-") : out;
  };
  struct Case {
    const char* what;
    std::vector<KeyEvent> before;  // in the poll before
    std::vector<KeyEvent> frame;
    int place;  // the press kept to, 1 first
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"Escape then Down: Down comes a poll later",
       {},
       trov_test::Taps({kEscape, kDown}),
       1,
       {"E", "D", "-"}},
      {"Down then Escape: both as made", {}, trov_test::Taps({kDown, kEscape}), 2, {"ED", "-", "-"}},
      {"Down held, Escape, Down let go: Down held at Escape",
       {{kDown, true}},
       {{kEscape, true}, {kDown, false}, {kEscape, false}},
       1,
       {"ED", "-", "-"}},
      {"Escape, Down twice: both Down presses follow",
       {},
       trov_test::Taps({kEscape, kDown, kDown}),
       1,
       {"E", "D", "-", "D", "-"}},
      {"a place past the list changes nothing", {}, trov_test::Taps({kEscape, kDown}), 3, {"ED", "-", "-"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    trov_test::PushKeyEvents(c.before, true);
    handler->poll(0.3f, HLD_None);
    trov_test::PushKeyEvents(c.frame, true);
    handler->poll(0.3f, HLD_None);
    const int presses = handler->PollPressCount();
    handler->KeepKeysAsOfPress(c.place);
    EXPECT_EQ(handler->PollPressCount(), presses);
    std::vector<std::string> seen = {reading()};
    // A change kept from play waits as one made before this poll began.
    if (c.place == 1) {
      EXPECT_TRUE(handler->HoldsKeyChangeFrom(kDown, handler->PollCount()));
    }
    while (seen.size() < c.expected.size()) {
      handler->poll(0.3f, HLD_None);
      seen.push_back(reading());
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_FALSE(handler->HoldsKeyChanges());
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(InputHandler, TranslatedCharactersAreAlwaysZero) {
  handler->InitTransChars();
  for (int key = 0; key < 256; ++key)
    for (int flags = 0; flags < 4; ++flags)
      ASSERT_EQ(handler->GetTranslatedChar(uint8_t(key), flags & 1, flags & 2), 0) << key;
}

TEST_F(InputHandler, RumbleWavesAreKeptAndDroppedByTheirEnds) {
  handler->rumbleClock = 2;
  handler->playRumble(0.5f, 1, 2, 3, 0.25f, 4, 5, 6);
  ASSERT_EQ(handler->rumbleWaves.size(), 1u);
  const NInputHandler::NRumbleWave& w = handler->rumbleWaves[0];
  const float expected[9] = {2, 0.5f, 3, 5, 8, 0.25f, 6, 11, 17};
  const float got[9] = {w.start,          w.leftStrength,   w.leftAttackEnd,
                        w.leftHoldEnd,    w.leftReleaseEnd, w.rightStrength,
                        w.rightAttackEnd, w.rightHoldEnd,   w.rightReleaseEnd};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;

  handler->holdRumble(N("Engine"), 1, 1, 1, 2);
  EXPECT_FLOAT_EQ(handler->heldRumbleWaves[N("Engine")].leftReleaseEnd, 3 + 86400);
  handler->releaseRumble(N("Engine"), 1, 1, 0.5f, 0.5f);
  const NInputHandler::NRumbleWave& held = handler->heldRumbleWaves[N("Engine")];
  EXPECT_FLOAT_EQ(held.start, 0);
  EXPECT_FLOAT_EQ(held.leftAttackEnd, 0);
  EXPECT_FLOAT_EQ(held.leftReleaseEnd, 4);
  EXPECT_FLOAT_EQ(held.rightReleaseEnd, 3);

  // Without a game controller nothing is updated; with one, finished waves go.
  handler->rumbleClock = 20;
  handler->updateRumble();
  EXPECT_EQ(handler->rumbleWaves.size(), 1u);
  handler->controllerSlot = 0;
  handler->playRumble(1, 10, 0, 0, 1, 0, 0, 0);  // left ends at 30: still running
  handler->updateRumble();
  EXPECT_EQ(handler->rumbleWaves.size(), 1u);
  EXPECT_FLOAT_EQ(handler->rumbleWaves[0].leftReleaseEnd, 30);
  EXPECT_TRUE(handler->heldRumbleWaves.empty());
  handler->stopRumble();
  EXPECT_TRUE(handler->rumbleWaves.empty());
}

// SDL's Linux joystick GUID: vendor at bytes 4-5, product at 8-9.
AvailableEnumedJoystick Configure(NInputHandler& h, uint16_t vendor, uint16_t product) {
  unsigned char guid[16] = {};
  guid[0] = 0x03;
  guid[4] = uint8_t(vendor);
  guid[5] = uint8_t(vendor >> 8);
  guid[8] = uint8_t(product);
  guid[9] = uint8_t(product >> 8);
  AvailableEnumedJoystick entry;
  h.ConfigureDeviceFromGUID(guid, entry);
  return entry;
}

TEST_F(InputHandler, RecognisesPadsByVendorAndProduct) {
  struct Case {
    uint16_t vendor, product;
    int xboxIndex;
    const char* glyphs;
    const char* model;
    const char* id;
  };
  // In one enumeration: Xbox indices count up over the recognised pads only.
  const Case kCases[] = {
      {0x045E, 0x028E, 0, "xbox", "Xbox360", "045e028e_00"},
      {0x045E, 0x028F, 1, "xbox", "Xbox360", "045e028f_01"},
      {0x054C, 0x05C4, -1, "ps", "DualShock4", "054c05c4_ff"},
      {0x054C, 0x0268, -1, "ps", "DualShock3", "054c0268_ff"},
      {0x054C, 0x09CC, -1, "ps", "", "054c09cc_ff"},
      {0x045E, 0x02D1, 2, "xbox", "XboxOne", "045e02d1_02"},
      {0x0000, 0x0000, 3, "xbox", "XboxUnk", "045e0000_03"},
      {0x045E, 0x0000, 4, "xbox", "XboxUnk", "045e0000_04"},
      {0x045E, 0x0719, -1, "gen", "", "045e0719_ff"},
      {0x0000, 0x1234, -1, "gen", "", "00001234_ff"},
      {0x1234, 0x5678, -1, "gen", "", "12345678_ff"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const AvailableEnumedJoystick e = Configure(*handler, c.vendor, c.product);
    EXPECT_EQ(e.xboxIndex, c.xboxIndex);
    // Names are interned ignoring case: "xbox" is the id of "Xbox".
    EXPECT_EQ(e.glyphSetName, N(c.glyphs));
    EXPECT_EQ(e.model, N(c.model));
    EXPECT_STREQ(e.id.getString(), c.id);
  }
  EXPECT_EQ(handler->xboxDeviceCounter, 5);
}

TEST_F(InputHandler, SelectingByIdIgnoresCaseAndReportsAMiss) {
  for (uint16_t product : {0x028E, 0x028E}) handler->joysticks.push(Configure(*handler, 0x045E, product));
  handler->joysticks.push(Configure(*handler, 0x054C, 0x05C4));

  bool notFound = false;
  handler->SelectJoystickByGUID(nullptr, "045E028E_01", notFound);
  EXPECT_FALSE(notFound);
  EXPECT_EQ(handler->selectedIndex, 1);
  EXPECT_EQ(handler->controllerSlot, 1);
  EXPECT_EQ(handler->GetSelectedJoystickGUID(), N("045e028e_01"));

  handler->SelectJoystickByGUID(nullptr, "054c05c4_ff", notFound);
  EXPECT_EQ(handler->selectedIndex, 2);
  EXPECT_EQ(handler->controllerSlot, -1);

  handler->SelectJoystickByGUID(nullptr, "", notFound);
  EXPECT_FALSE(notFound);
  handler->SelectJoystickByGUID(nullptr, "0000_ff", notFound);
  EXPECT_TRUE(notFound);
  EXPECT_EQ(handler->selectedIndex, 2);
  // The flag is only ever set.
  handler->SelectJoystickByGUID(nullptr, "045e028e_00", notFound);
  EXPECT_TRUE(notFound);
  EXPECT_EQ(handler->selectedIndex, 0);

  handler->CreateAvailableEnumedJoystick(nullptr, 3);
  EXPECT_EQ(handler->selectedIndex, -1);
  EXPECT_EQ(handler->controllerSlot, -1);
  EXPECT_EQ(handler->GetSelectedJoystickGUID(), gNullStr);
  EXPECT_EQ(handler->GetSelectedJoystickName(), gEmptyStr);

  handler->joysticks.clear();
  bool emptyList = false;
  handler->SelectJoystickByGUID(nullptr, "045e028e_00", emptyList);
  EXPECT_TRUE(emptyList);
}

TEST_F(InputHandler, GenericGlyphNamesFollowTheOpenDevice) {
  AvailableEnumedJoystick mapped;  // SDL has a mapping, vendor unknown
  mapped.glyphSetName = N("xbox");
  handler->joysticks.push(mapped);
  handler->joysticks.push(Configure(*handler, 0x054C, 0x05C4));
  struct Case {
    const char* name;
    int selected;
    const char* expected;
  };
  const Case kCases[] = {{"Gen", 0, "xbox"}, {"PS", 0, "xbox"},   {"Xbox", 1, "ps"}, {"Gen", -1, "Gen"},
                         {"Gen", 5, "Gen"},  {"Keys", 1, "Keys"}, {"gen", 1, "ps"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.selected);
    handler->selectedIndex = c.selected;
    NHashedString name = N(c.name);
    handler->OverrideGlyphSetName(name);
    EXPECT_EQ(name, N(c.expected));
  }
}

}  // namespace
