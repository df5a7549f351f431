// Dialog text markup: "[name:format]" expressions and "{group:name}"
// references, over a fake source of values and bound inputs; then the same
// passes as a provider runs them against the logic's variables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/gameplay/NDialogMarkup.h"
#include "engine/ui/NLocProxyComponent.h"
#include "tests/engine/gameplay/DialogTestSupport.h"

namespace {

using dialog_test::Str;
using gameplay_test::H;
using gameplay_test::Node;

// Answers the markup passes from maps and fixed control names, so they run without logic or bound
// input. A test may change values, patterns or live between two parses, because the passes ask the
// source afresh.
class FakeSource : public NDialogVariableSource {
 public:
  FakeSource() {
    values["Coins"] = GenericData::MakeInt(7);
    values["Score"] = GenericData::MakeInt(14);
    values["Zero"] = GenericData::MakeInt(0);
    // 3725.5 seconds is 1 * 3600 + 2 * 60 + 5.5; the time format drops the half and gives
    // "1:02:05".
    values["Time"] = GenericData::MakeFloat(3725.5f);
    values["Ratio"] = GenericData::MakeFloat(0.5f);
    values["Flag"] = GenericData::MakeBool(true);
    values["Tag"] = GenericData::MakeHashedString(H("Door"));
    values["Pos"] = GenericData::MakeVec3(NVec3(1, 2, 3));
    values["Nested"] = GenericData::MakeString("[Coins]");
    values["Control"] = GenericData::MakeString("{Menus:Accept}");
    // The separators belong to the patterns: "1:", "02:" and "05" are written one after the other.
    patterns["Hours"] = "%d:";
    patterns["Minutes"] = "%02d:";
    patterns["Seconds"] = "%02d";
  }

  bool CanEvaluate() override { return live; }
  void Evaluate(const NString& name, GenericData& out) override {
    auto it = values.find(Str(name));
    // As the logic answers: a word it does not know is itself.
    out = it != values.end() ? it->second : GenericData::MakeString(name);
  }
  NString Localised(const NString& name) override { return NString("loc:") + name; }
  // operator[] adds an empty pattern for an unknown key, so a lookup cannot fail here.
  NString TimePattern(const NHashedString& key) override {
    return NString(patterns[key.getString()].c_str());
  }
  // isPad is written just for the pad glyph; otherwise it keeps the caller's value. An unknown
  // pair gives empty text, which is why "{Menus:Missing}" disappears from the result.
  NString ControlString(bool& isPad, const NHashedString& group, const NHashedString& control) override {
    if (group == H("Menus") && control == H("Accept")) return NString("Enter");
    if (group == H("Pad") && control == H("Jump")) {
      isPad = true;
      return NString("<img>Pad:A<img>");
    }
    return NString();
  }

  bool live = true;
  std::map<std::string, GenericData> values;
  std::map<std::string, std::string> patterns;
};

std::string Parsed(const char* text, FakeSource& source) {
  NString parsed(text);
  NDialogMarkup::ParseVariables(parsed, source);
  return Str(parsed);
}

// Builds the expected bytes with the same resolver the text goes through, so the tables need not
// spell out the escape's layout.
std::string Image(const char* set, const char* glyph) {
  return Str(NString::ResolveMarkup(NString("<img>") + set + ":" + glyph + "<img>"));
}

// Fixture for the tests that need a real provider and listener. The table tests use another suite
// name because gtest does not allow TEST and TEST_F to share one.
class DialogMarkup : public dialog_test::DialogTest {};

}  // namespace

TEST(DialogMarkupPasses, ExpressionsAndReferencesAreReplacedByType) {
  struct Case {
    const char* text;
    // Owns its text because Image() returns a temporary; a pointer into that would dangle once the
    // table is built.
    std::string expected;
  };
  const Case kCases[] = {
      {"You have [Coins:%03d] coins. Press {Menus:Accept}.", "You have 007 coins. Press Enter."},
      {"[Coins]", "7"},
      {"[Score:ROMAN]", "XIV"},
      {"[Score:roman]", "XIV"},
      {"[Zero:Roman]", ""},
      {"[Time:time]", "1:02:05"},
      {"[Time:TIME]", "1:02:05"},
      {"[Ratio]", "0.500000"},
      {"[Ratio:%.2f]", "0.50"},
      {"[Ratio:%lf]", "0.500000"},
      {"[Flag:%d]", "true"},
      {"[Tag]", "Door"},
      {"[Pos]", "['Pos' not found]"},
      {"[Gold]", "Gold"},
      {"[Gold:loc]", "loc:Gold"},
      {"[Gold:LOC]", "loc:Gold"},
      {"[a[b]]", "a[b]"},
      {"[Coins:%d%%]", "7%"},
      {"left [open", "left [open"},
      {"[Coins] and [open", "7 and [open"},
      {"left {open", "left {open"},
      {"[Coins] {open", "7 {open"},
      {"{Menus:Missing}|{nocolon}|{}", "||"},
      // Inserted text is not scanned again by the same pass ...
      {"[Nested]", "[Coins]"},
      // ... but a reference a value brings in is seen by the controls pass.
      {"[Control]", "Enter"},
      {"{img:Icons:Heart}", Image("Icons", "Heart")},
      {"{img:Icons}", Image("", "")},
      {"{img:Icons:Heart:no}", Image("Icons", "Heart:no")},
      {"{Pad:Jump}!", Image("Pad", "A") + "!"},
  };
  // One source serves the whole table, which works because parsing a row changes none of its
  // values.
  FakeSource source;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parsed(c.text, source), c.expected);
  }
}

// A refused format is dropped as a whole and the value is written in its default form: 7 for the
// integer, 0.500000 for the float. Length modifiers, "*", positional arguments and huge widths or
// precisions are refused, since they could make a printf-style call read arguments that were not
// passed or write far too much. Repeated flags are accepted: "%#-#5x" gives "0x7" padded on the
// right to five characters.
TEST(DialogMarkupPasses, AFormatIsUsedOnlyWithExactlyOneConversionOfTheValuesType) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case kCases[] = {
      {"[Coins:%s]", "7"},        {"[Coins:%n]", "7"},
      {"[Coins:%d %d]", "7"},     {"[Coins:%*d]", "7"},
      {"[Coins:%1$d]", "7"},      {"[Coins:%ld]", "7"},
      {"[Coins:%f]", "7"},        {"[Coins:%p]", "7"},
      {"[Coins:%c]", "7"},        {"[Coins:%#d]", "7"},
      {"[Coins:%#x]", "0x7"},     {"[Coins:%#-#5x]", "0x7  "},
      {"[Coins:%99999d]", "7"},   {"[Coins:no conversion]", "7"},
      {"[Coins:%]", "7"},         {"[Ratio:%d]", "0.500000"},
      {"[Ratio:%s]", "0.500000"}, {"[Ratio:%.99999f]", "0.500000"},
      {"[Coins:%+5d]", "   +7"},  {"[Coins:%x]", "7"},
      {"[Coins:(%i)]", "(7)"},    {"[Ratio:%e]", "5.000000e-01"},
  };
  FakeSource source;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parsed(c.text, source), c.expected);
  }
  // Patterns from the string files are held to the same rule.
  source.patterns["Hours"] = "%s";
  source.patterns["Minutes"] = "%n";
  source.patterns["Seconds"] = "[%02d]";
  // The hours and minutes patterns are refused, so plain "1" and "2" come out; the seconds pattern
  // is valid and gives "[05]". Those brackets stay, because inserted text is not scanned again.
  EXPECT_EQ(Parsed("[Time:time]", source), "12[05]");
}

// The fraction is cut, not rounded, so 59.9 stays at 59 seconds. For -3725 the divisions also
// truncate: -1 hour leaves -125, which is -2 minutes and -5 seconds, and "%02d" prints "-2"
// because the sign fills the width. Hours do not wrap at 24: 360000 / 3600 is 100.
TEST(DialogMarkupPasses, TimeSplitsWholeSecondsTowardZero) {
  struct Case {
    float seconds;
    const char* expected;
  };
  const Case kCases[] = {{3725.5f, "1:02:05"},
                         {59.9f, "0:00:59"},
                         {0.0f, "0:00:00"},
                         {-3725.5f, "-1:-2:-5"},
                         {360000.0f, "100:00:00"}};
  FakeSource source;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    source.values["Time"] = GenericData::MakeFloat(c.seconds);
    EXPECT_EQ(Parsed("[Time:time]", source), c.expected);
  }
}

// Expressions keep their brackets and format when the source cannot evaluate, while control
// references are still replaced. The scan has to move past an expression it leaves in place, or it
// would find the same bracket again without end.
TEST(DialogMarkupPasses, WithNothingToAskExpressionsStayAndThePassEnds) {
  FakeSource source;
  source.live = false;
  EXPECT_EQ(Parsed("[Coins] and [Gold:%d] {Menus:Accept} [open", source),
            "[Coins] and [Gold:%d] Enter [open");
}

TEST(DialogMarkupPasses, BracketBytesInsideAnImageAreNotMarkup) {
  FakeSource source;
  // An image escape whose ids happen to hold '[' ']' '{' '}' bytes.
  const char escape[NString::ImageEscapeSize] = {
      char(NString::ImageEscapeByte), '[', 'x', ']', '{', 'y', '}', 0, 0, 0, 0, 0, 0};
  // The length is given explicitly because the escape holds zero bytes, at which a C string would
  // end. The same goes for the NString built below.
  std::string text(escape, sizeof(escape));
  text += "[Coins]";
  // Brackets around an image are no expression: its bytes would make a name.
  const std::string around =
      "[" + std::string(escape, sizeof(escape)) + "]{x:" + std::string(escape, sizeof(escape)) + "}";
  text += around;
  NString parsed(text.data(), int(text.size()));
  NDialogMarkup::ParseVariables(parsed, source);
  EXPECT_EQ(Str(parsed), std::string(escape, sizeof(escape)) + "7" + around);
}

// The same provider is asked twice, first with its listener alive and then without it. With no
// partner the expressions stay exactly as written, even those whose format would have been
// refused.
TEST_F(DialogMarkup, AProviderReadsItsSpeakersVariablesWhileItHasAPartner) {
  NDialogProviderComponent* provider =
      Speaker(dialog_test::Conversation({}),
              {Node("Data", {}, {Node("Datum", {{"Name", "Coins"}, {"Type", "int"}, {"Value", "7"}})})});
  struct Case {
    const char* text;
    const char* withPartner;
    const char* without;
  };
  const Case kCases[] = {{"[Coins:%03d]", "007", "[Coins:%03d]"},
                         {"[Gold]", "Gold", "[Gold]"},
                         {"[Self]", "['Self' not found]", "[Self]"},
                         {"[Coins:%s%n]", "7", "[Coins:%s%n]"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    NString text(c.text);
    provider->ParseVariables(text);
    EXPECT_EQ(Str(text), c.withPartner);
  }
  // Must come after the first loop: from here the provider's partner is gone, though its own
  // variables still exist.
  Destroy(listener->Owner);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    NString text(c.text);
    provider->ParseVariables(text);
    EXPECT_EQ(Str(text), c.without);
  }
}

TEST_F(DialogMarkup, ALocalisedExpressionFindsItsSectionThroughTheSpeakersProxy) {
  class LocGame : public gameplay_test::TestGame {
   public:
    NString ResolveLocSource(const char* source, NHashedString section, NHashedString key) override {
      // A missing section leaves the middle part empty, so it shows as a double slash in the
      // expected text.
      return NString(source) + "/" + (section == gNullStr ? "" : section.getString()) + "/" + key.getString();
    }
  } locGame;
  // Has to precede the speakers, whose "LocProxy" element can become a component only once its
  // class is registered.
  NDefaultCreationCallbacks::RegisterComponentClass<NLocProxyComponent>();
  NDialogProviderComponent* plain = Speaker(dialog_test::Conversation({}));
  NDialogProviderComponent* proxied =
      Speaker(dialog_test::Conversation({}),
              {Node("LocProxy", {{"Key", "Gold"}, {"Text", "x"}, {"Section", "Shop"}})});
  NString text("[Gold:loc] [Silver:loc]");
  plain->ParseVariables(text);
  // Without a proxy both keys go to the string source with no section. The proxied speaker below
  // changes this for "Gold" alone, as its proxy names no other key.
  EXPECT_EQ(Str(text), "Strings//Gold Strings//Silver");
  text = "[Gold:loc] [Silver:loc]";
  proxied->ParseVariables(text);
  EXPECT_EQ(Str(text), "Strings/Shop/Gold Strings//Silver");
  // Registration goes through static calls and would outlast this test, so the handler is set back
  // to null.
  NDefaultCreationCallbacks::RegisterHandler(NLocProxyComponent::StaticGetClassName(), nullptr);
}
