// Entry point of the dialog text markup: dialog lines, definition texts and
// string files all reach the two passes, so any text, with any formats in
// its expressions, must come out in bounded time and size, and text without
// markup must come out unchanged.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/gameplay/NDialogMarkup.h"
#include "fuzz/FuzzEntries.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz dialog_markup: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define MARKUP_CHECK(condition)           \
  do {                                    \
    if (!(condition)) Broken(#condition); \
  } while (0)

// Values of every printable type and a few that print as "not found",
// chosen by the name's first byte, with the ends of each range; hostile
// time patterns; control names that are glyph markup or brackets again.
class FakeSource : public NDialogVariableSource {
 public:
  bool CanEvaluate() override { return live; }
  void Evaluate(const NString& name, GenericData& out) override {
    const unsigned char first = name.length > 0 ? static_cast<unsigned char>(name.text[0]) : 0;
    const int length = name.length;
    switch (first % 9) {
      case 0:
        out = GenericData::MakeInt(length);
        break;
      case 1:
        out = GenericData::MakeInt(first & 1 ? std::numeric_limits<int32_t>::min() : 3999);
        break;
      case 2:
        out = GenericData::MakeFloat(float(length) * 1234.5f - 600.0f);
        break;
      case 3: {
        const float kEnds[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
        out = GenericData::MakeFloat(kEnds[length % 4]);
        break;
      }
      case 4:
        out = GenericData::MakeBool(length % 2 == 0);
        break;
      case 5:
        out = GenericData::MakeHashedString(name.GetHashed());
        break;
      case 6:
        out = GenericData::MakeVec3(NVec3(1, 2, 3));
        break;
      case 7:
        break;
      default:
        out = GenericData::MakeString(name);
        break;
    }
  }
  NString Localised(const NString& name) override { return NString("{loc:") + name + "}"; }
  NString TimePattern(const NHashedString& key) override {
    static const char* const kPatterns[] = {"%d:", "%s%n", "%999d", "%02d"};
    return NString(kPatterns[unsigned(key.getID()) % 4]);
  }
  NString ControlString(bool& isPad, const NHashedString& group, const NHashedString& control) override {
    if (group.getID() % 2) {
      isPad = true;
      return NString("<img>pad:") + control + "<img>";
    }
    return NString("[") + control + "]";
  }

  bool live = true;
};

bool HasMarkupByte(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == NString::ImageEscapeByte) {
      i += NString::ImageEscapeSize - 1;
      continue;
    }
    if (c == 0) break;
    if (c == '[' || c == '{') return true;
  }
  return false;
}

}  // namespace

int FuzzDialogMarkup(const uint8_t* data, size_t size) {
  // Bounded, as the definition reader builds its texts: a stray image escape
  // byte must not carry the length past the end.
  const NString input(reinterpret_cast<const char*>(data), int(size));
  const std::string before(input.text, size_t(input.length));
  FakeSource source;
  for (bool live : {true, false}) {
    source.live = live;
    NString text = input;
    NDialogMarkup::ParseVariables(text, source);
    MARKUP_CHECK(text.length >= 0);
    // The widest replacement is a float of 39 digits with 999 decimals, for
    // an expression of a few bytes.
    MARKUP_CHECK(size_t(text.length) <= 1100 * (size + 1));
    if (!HasMarkupByte(before)) MARKUP_CHECK(std::string(text.text, size_t(text.length)) == before);
  }
  return 1;
}
