// The dialog box as the player drives it, with a font of fixed metrics
// (every character 8 pixels wide, lines 8 high): paging of a long line,
// typing and the advance delay, the option window, the box's place on the
// screen, closing, and the game time that stands while text shows.
#include "engine/gameplay/NDialogConsumerComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/present2d/NDialogBackdrop.h"
#include "engine/present2d/NRenderableComponent.h"
#include "tests/engine/gameplay/DialogTestSupport.h"
#include "tests/engine/gameplay/FixedFontSupport.h"
#include "tests/support/TestPaths.h"

using dialog_test::Conversation;
using dialog_test::Line;
using dialog_test::Option;
using dialog_test::Say;
using dialog_test::Str;
using dialog_test::With;
using gameplay_test::Event;
using gameplay_test::Node;

namespace {

constexpr int32_t kLine = gameplay_test::FixedFont::kLine;
// A line's step down: a line and a quarter.
constexpr float kLineStep = 1.25f * float(kLine);
using gameplay_test::Drawn;

class DialogBox : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    fixed = std::make_unique<gameplay_test::FixedFont>();
    game.defaultFont = fixed->font.get();
    game.engineDelta = 1.0f / 64.0f;
  }
  void TearDown() override {
    game.ClearPersistentEntities(false);
    DialogTest::TearDown();
    game.defaultFont = nullptr;
    fixed.reset();
  }

  // A listener talking to a speaker of the conversation, as "initdialog"
  // starts it.
  NDialogConsumerComponent* Start(const NDefFileNode& conversation) {
    provider = Speaker(conversation);
    provider->TryInitFromTemplate();
    listener->SetProvider(provider);
    return listener;
  }

  std::vector<Drawn> Frame(int32_t anchor) {
    fixed->Take();
    listener->Render(anchor);
    return fixed->Take();
  }

  static std::string Words(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) {
      if (!text.empty()) text += ' ';
      text += std::string(7, char('a' + i));
    }
    return text;
  }

  std::unique_ptr<gameplay_test::FixedFont> fixed;
  NDialogProviderComponent* provider = nullptr;
};

TEST_F(DialogBox, ALongLineSplitsIntoPagesWithItsOptionsOnlyOnTheLast) {
  // Wrap width 208 - 16 = 192 holds three words of 7; a page holds 5 lines
  // (5.5 lines of 8), so 15 of the 18 words fit the first page.
  const std::string text = Words(0, 18);
  Start(Conversation({Option("yes"), Option("no"), Line(text.c_str())}));
  Frame(DialogAnchor_Top);
  EXPECT_EQ(Str(listener->Overflow), Words(15, 3));
  EXPECT_EQ(listener->GetPageLimit(), 15 * 8);
  EXPECT_TRUE(listener->GetOptions().empty());
  // The breaks are written in where the lines wrap.
  EXPECT_EQ(Str(listener->Text).substr(0, 24), Words(0, 3) + "\n");

  // Typed to the end of the page only.
  game.engineDelta = 10.0f;
  listener->Tick();
  EXPECT_EQ(listener->Shown, 120);
  EXPECT_FALSE(listener->MoveSelectedOption(1));  // the line's options are not here yet

  EXPECT_TRUE(listener->AdvanceDialog());  // the rest, typed from the start
  EXPECT_EQ(Str(listener->Text), Words(15, 3));
  EXPECT_EQ(listener->Shown, 0);
  EXPECT_TRUE(listener->Overflow.length == 0);
  ASSERT_EQ(listener->GetOptions().size(), 2u);
  std::vector<Drawn> drawn = Frame(DialogAnchor_Top);
  EXPECT_TRUE(drawn.empty()) << "nothing typed yet, and the options wait for the page";

  listener->Tick();
  drawn = Frame(DialogAnchor_Top);
  std::vector<std::string> texts;
  for (const Drawn& d : drawn) texts.push_back(d.text);
  EXPECT_EQ(texts, (std::vector<std::string>{Words(15, 3), "\xC2\xBB ", "yes", "no"}));
}

TEST_F(DialogBox, AnAcceptWhileTypingCompletesThePageAndTheNextWaitsATenthOfASecond) {
  Start(Conversation({Line("Hello there"), Line("Second")}));
  Frame(DialogAnchor_Top);
  game.DialogCues.clear();
  listener->Tick();  // 1/64 s at 64 characters a second: one character
  EXPECT_EQ(listener->Shown, 1);
  EXPECT_TRUE(listener->CanAdvanceDialog());

  EXPECT_TRUE(listener->AdvanceDialog());
  EXPECT_EQ(listener->Shown, 11);
  EXPECT_EQ(listener->Typed, 11.0f);
  EXPECT_EQ(game.DialogCues, (std::vector<int32_t>{5, 6}));
  EXPECT_FALSE(listener->CanAdvanceDialog());

  // The delay runs on the unscaled frame time, while game time stands.
  game.engineDelta = 1.0f / 16.0f;
  listener->Tick();
  EXPECT_FALSE(listener->CanAdvanceDialog());
  listener->Tick();
  EXPECT_TRUE(listener->CanAdvanceDialog());
  EXPECT_EQ(game.DialogCues.size(), 2u) << "a complete page raises no typing cues";

  EXPECT_TRUE(listener->AdvanceDialog());
  EXPECT_EQ(Str(listener->Text), "Second");
  EXPECT_EQ(listener->Shown, 0);
  EXPECT_TRUE(listener->CanAdvanceDialog());
  listener->AdvanceDialog();  // completes
  EXPECT_FALSE(listener->AdvanceDialog()) << "the conversation ran out";
  EXPECT_EQ(listener->Text.length, 0);
  EXPECT_EQ(static_cast<NRTTIBase*>(listener->Provider), nullptr);
}

TEST_F(DialogBox, NineOptionsScrollAFiveRowWindowAroundTheSelection) {
  std::vector<NDefFileNode> children;
  const char* names[9] = {"o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8"};
  NDefFileNode conversation = Conversation({});
  for (const char* name : names) conversation.AddChild(Option(name));
  conversation.AddChild(Line("Pick"));
  Start(conversation);
  listener->AdvanceDialog();  // typed out
  ASSERT_EQ(listener->GetOptions().size(), 9u);

  struct Case {
    int32_t step;
    int32_t selected, first;
    const char* firstRow;
  };
  listener->Selected = 8;
  const Case kCases[] = {{+1, 0, 0, "o0"}, {-1, 8, 4, "o4"}, {-2, 6, 4, "o4"}, {-3, 3, 1, "o1"}, {+18, 3, 1, "o1"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.step);
    EXPECT_TRUE(listener->MoveSelectedOption(c.step));
    EXPECT_EQ(listener->Selected, c.selected);
    EXPECT_EQ(listener->FirstVisible, c.first);
    const std::vector<Drawn> drawn = Frame(DialogAnchor_Top);
    // The page, then five rows with the marker on the selected one.
    ASSERT_EQ(drawn.size(), 7u);
    std::vector<Drawn> rows;
    const Drawn* marker = nullptr;
    for (size_t i = 1; i < drawn.size(); ++i) {
      if (drawn[i].text == "\xC2\xBB ")
        marker = &drawn[i];
      else
        rows.push_back(drawn[i]);
    }
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, c.firstRow);
    // Rows a step (a line and a quarter) apart, a spare row below the
    // text: page at 64, first row at 64 + 8 + 10.
    EXPECT_EQ(rows[0].y, 82.0f);
    EXPECT_EQ(rows[4].y, 82.0f + 4.0f * kLineStep);
    EXPECT_EQ(marker->y, 82.0f + float(c.selected - c.first) * kLineStep);
    EXPECT_EQ(marker->x, 32.0f);
    EXPECT_EQ(rows[0].x, 32.0f + 16.0f);  // after the marker and its blank
  }
}

TEST_F(DialogBox, TheAnchorPlacesTheTextAtTheTopOrAboveTheBottomEdge) {
  Start(Conversation({Option("only"), Line("Hi")}));
  listener->AdvanceDialog();
  struct Case {
    int32_t anchor;
    float textY;
  };
  // One line (H 8) and one option (O 20, the option and a spare step): the
  // box is 8 + 20 + 4 steps = 68 high and ends 16 above the view's foot, at
  // 192; anchor 1 puts the text 16 inside its top, at 192 - 68 + 16 = 140,
  // drawn 32 lower.
  const Case kCases[] = {{DialogAnchor_Top, 64.0f}, {DialogAnchor_Bottom, 172.0f}, {7, 32.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.anchor);
    const std::vector<Drawn> drawn = Frame(c.anchor);
    ASSERT_GE(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Hi");
    EXPECT_EQ(drawn[0].x, 32.0f);  // box edge 24 plus a line
    EXPECT_EQ(drawn[0].y, c.textY);
  }
}

// The font fills its 8-pixel line and each text has a shadow a pixel lower:
// lines closer than 10 apart touch, and the box's frame is 4 pixels deep.
TEST_F(DialogBox, EveryLineKeepsAClearRowFromTheNextAndFromTheFrame) {
  NDialogBackdrop* backdrop = new NDialogBackdrop();
  backdrop->InitializeForRenderGroup(NHashedString("HUD Backdrop Group"));
  game.SetPersistentEntity(NDialogBackdrop::PersistentName(), backdrop);
  ASSERT_NE(NDialogBackdrop::QuadOf(backdrop), nullptr);
  DialogBackdropMaterial* material = NDialogBackdrop::QuadOf(backdrop)->GetDialogMaterial();
  // Three lines of three words, and two options.
  const std::string text = Words(0, 9);
  Start(Conversation({Option("yes"), Option("no"), Line(text.c_str())}));
  listener->AdvanceDialog();  // typed out
  for (int32_t anchor : {DialogAnchor_Top, DialogAnchor_Bottom}) {
    SCOPED_TRACE(anchor);
    const std::vector<Drawn> drawn = Frame(anchor);
    ASSERT_EQ(drawn.size(), 4u);  // the page, the marker and the two options
    // The box in the frame's rows: the view starts 32 down, the box keeps 16
    // from its top or its foot and 16 from the left.
    const float height = material->height * 208.0f;
    const float top = anchor == DialogAnchor_Top ? 32.0f + 16.0f : 32.0f + 208.0f - 16.0f - height;
    const float left = 16.0f, right = 16.0f + material->width * 256.0f;
    // Inside the 4-pixel frame with a clear pixel more.
    const float inLeft = left + 5, inRight = right - 5, inTop = top + 5, inBottom = top + height - 5;
    std::vector<float> rowTops;
    for (const Drawn& d : drawn) {
      SCOPED_TRACE(d.text);
      int lines = 1, longest = 0, length = 0;
      for (char c : d.text) {
        if (c == '\n') {
          ++lines;
          length = 0;
        } else if ((c & 0xC0) != 0x80) {
          longest = std::max(longest, ++length);
        }
      }
      const float step = d.lineSpacing * float(kLine);
      EXPECT_GE(step, float(kLine) + 2.0f) << "a line's shadow meets the next line";
      // Its letters and their shadow.
      EXPECT_GE(d.x, inLeft);
      EXPECT_LE(d.x + float(longest * kLine) + 1.0f, inRight);
      EXPECT_GE(d.y, inTop);
      EXPECT_LE(d.y + float(lines - 1) * step + float(kLine) + 1.0f, inBottom);
      if (d.text == "yes" || d.text == "no") rowTops.push_back(d.y);
      if (lines == 3) rowTops.push_back(d.y + 2.0f * step);  // the page's last line
    }
    std::sort(rowTops.begin(), rowTops.end());
    for (size_t i = 1; i < rowTops.size(); ++i) EXPECT_GE(rowTops[i] - rowTops[i - 1], float(kLine) + 2.0f);
  }
}

TEST_F(DialogBox, TheBackdropFollowsTheTextAndAMissingOneIsNeitherUsedNorAdded) {
  Start(Conversation({Line("Hi")}));
  Frame(DialogAnchor_Bottom);
  EXPECT_EQ(game.persistentEntities.size(), 0u) << "looking the backdrop up adds no entry";
  EXPECT_EQ(game.timeScale, 0.0f);

  NDialogBackdrop* backdrop = new NDialogBackdrop();
  backdrop->InitializeForRenderGroup(NHashedString("HUD Backdrop Group"));
  game.SetPersistentEntity(NDialogBackdrop::PersistentName(), backdrop);
  auto* quad = dynamic_cast<DialogBackdropQuad*>(
      backdrop->GetComponent<NRenderableComponent>()->GetRenderableByName(gEmptyStr));
  ASSERT_NE(quad, nullptr);
  quad->visible = false;
  Frame(DialogAnchor_Bottom);
  EXPECT_TRUE(quad->visible);
  EXPECT_FLOAT_EQ(quad->GetDialogMaterial()->width, 0.875f);
  EXPECT_FLOAT_EQ(quad->GetDialogMaterial()->height, (8.0f + 4.0f * kLineStep) / 208.0f);
  EXPECT_EQ(quad->GetDialogMaterial()->anchor, DialogAnchor_Bottom);

  listener->CloseDialog();
  Frame(DialogAnchor_Top);
  EXPECT_FALSE(quad->visible);
  EXPECT_FLOAT_EQ(quad->GetDialogMaterial()->height, 4.0f * kLineStep / 208.0f);
  EXPECT_EQ(game.timeScale, 1.0f);
}

TEST_F(DialogBox, ClosingAfterTheProviderIsGoneRunsOnlyTheDeferredActions) {
  Start(Conversation({Event("OnClosed", {Say("closed")}), Line("Hi")}));
  static int callbacks = 0;
  callbacks = 0;
  listener->ClosedCallbacks += [](NEntity*) { ++callbacks; };
  listener->DeferredActions.push(NString("say later"));
  const NHandle speaker = provider->GetHandle();
  Destroy(provider->Owner);

  listener->CloseDialog();
  ASSERT_EQ(dialog_test::Ran().size(), 1u);
  EXPECT_EQ(dialog_test::Ran()[0].word, "later");
  EXPECT_EQ(dialog_test::Ran()[0].self, speaker);
  EXPECT_EQ(static_cast<NRTTIBase*>(dialog_test::Ran()[0].self), nullptr);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(listener->Text.length, 0);
  EXPECT_TRUE(listener->DeferredActions.empty());

  // With the provider alive the event and the callbacks run as well.
  Start(Conversation({Event("OnClosed", {Say("closed")}), Line("Hi")}));
  listener->ClosedCallbacks += [](NEntity*) { ++callbacks; };
  dialog_test::Ran().clear();
  listener->CloseDialog();
  EXPECT_EQ(dialog_test::RanWords(), (std::vector<std::string>{"closed"}));
  EXPECT_EQ(callbacks, 1);
}

TEST_F(DialogBox, DestroyingAListenerMidConversationClosesItAndLetsGameTimeRun) {
  Start(Conversation({Line("Hi")}));
  listener->DeferredActions.push(NString("say later"));
  Frame(DialogAnchor_Top);
  ASSERT_EQ(game.timeScale, 0.0f);
  Destroy(listener->Owner);
  EXPECT_EQ(game.timeScale, 1.0f);
  EXPECT_EQ(dialog_test::RanWords(), (std::vector<std::string>{"later"}));
  EXPECT_EQ(static_cast<NRTTIBase*>(provider->Partner), nullptr);
}

TEST_F(DialogBox, TheLogicStartsAConversationWithCueZero) {
  provider = Speaker(Conversation({Line("Hi")}));
  NLogicCore::Action(NString("initdialog"), provider->Owner->GetHandle(), listener->Owner->GetHandle());
  EXPECT_EQ(Str(listener->Text), "Hi");
  EXPECT_EQ(static_cast<NRTTIBase*>(listener->Provider), provider);
  EXPECT_EQ(static_cast<NRTTIBase*>(provider->Partner), listener);
  EXPECT_EQ(game.DialogCues, (std::vector<int32_t>{0}));
}

}  // namespace

namespace {

TEST_F(DialogBox, TheShippedGameFontDrawsTheOptionMarker) {
  NFont shipped;
  std::ifstream file(trov_test::RuntimePath("vor_game_font.uv"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(shipped.LoadMappingFromBytes(bytes.data(), bytes.size(), "vor_game_font.uv"));
  const NFontMapping* marker = shipped.glyphMap(uint16_t(0xBB));
  ASSERT_NE(marker, nullptr);
  EXPECT_GT(marker->B, 0.0f) << "the marker has ink";
  // Fixed 8-pixel cells: the marker and its blank are two cells.
  float w = 0, h = 0;
  shipped.MeasureText_Legacy("\xC2\xBB ", -1, w, h, 1, 1, 0, 0, 1, false);
  EXPECT_EQ(w, 16.0f);
}

}  // namespace
