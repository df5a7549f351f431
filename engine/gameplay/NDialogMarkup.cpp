/*
 * Expands the bracketed expressions of a dialog text in place, variables first and controls
 * second. Each pass works on a std::string copy, replaces from left to right and writes back only
 * when something changed. Values and input names come from the NDialogVariableSource that is
 * passed in. A pattern taken from the text or the source reaches Text only after IsSafeFormat
 * accepted it, which keeps a format from reading arguments that were not passed.
 */
#include "engine/gameplay/NDialogMarkup.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/NText.h"
#include "engine/core/math/NMathFtns.h"

namespace {

// Byte positions in a text that may carry 13-byte image escapes: a search
// steps over an escape whole, so a bracket byte inside its ids is never
// taken for markup.
size_t FindByte(const std::string& text, char wanted, size_t from) {
  // An escape cut short by the end of the text carries i past the size, which ends the search as
  // not found.
  size_t i = from;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == NString::ImageEscapeByte) {
      i += NString::ImageEscapeSize;
      continue;
    }
    if (text[i] == wanted) return i;
    ++i;
  }
  return std::string::npos;
}

std::string Bytes(const NString& text) {
  return text.text && text.length > 0 ? std::string(text.text, size_t(text.length)) : std::string();
}

NString FromBytes(const std::string& bytes) { return NString(bytes.data(), int(bytes.size())); }

// Names are interned and read back as C texts, which must hold neither an
// image escape nor a zero byte: brackets around either are no markup.
bool IsPlainText(const std::string& text) {
  for (char c : text)
    if (c == 0 || static_cast<unsigned char>(c) == NString::ImageEscapeByte) return false;
  return true;
}

// Most texts hold no markup at all; they are left without a copy.
bool MayHold(const NString& text, char c) {
  // A hit may lie inside an image escape, so true only means that FindByte has to look.
  return text.text && text.length > 0 && std::memchr(text.text, c, size_t(text.length)) != nullptr;
}

// Truncation toward zero that saturates, and reads a NaN as 0.
long long Truncated(double value) {
  if (std::isnan(value)) return 0;
  // The bounds lie just inside the range of long long (about 9.22e18); casting a double beyond
  // that range is undefined.
  if (value >= 9.2e18) return 9200000000000000000LL;
  if (value <= -9.2e18) return -9200000000000000000LL;
  return static_cast<long long>(value);
}

NString FormatInt(const NString& format, int value) {
  const char* pattern =
      format.length > 0 && NDialogMarkup::IsSafeFormat(format.text, GenDataType::Int) ? format.text : "%d";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return NString(Text(pattern, value));
#pragma GCC diagnostic pop
}

NString FormatFloat(const NString& format, double value) {
  const char* pattern =
      format.length > 0 && NDialogMarkup::IsSafeFormat(format.text, GenDataType::Float) ? format.text : "%f";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return NString(Text(pattern, value));
#pragma GCC diagnostic pop
}

}  // namespace

// After each accepted conversion p stands on its letter and the loop steps off it. "%02d" passes
// for an Int: the flag loop takes the 0, the digit loop the 2, and d is the one conversion. "%d
// %d" fails at the final count, since Text is given a single value.
bool NDialogMarkup::IsSafeFormat(const char* format, GenDataType type) {
  if (!format) return false;
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    bool alternate = false;
    for (; *p && std::strchr("-+ #0", *p); ++p)
      if (*p == '#') alternate = true;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      ++p;
      if (++digits > 3) return false;
    }
    if (*p == '.') {
      ++p;
      digits = 0;
      while (*p >= '0' && *p <= '9') {
        ++p;
        if (++digits > 3) return false;
      }
    }
    bool longModifier = false;
    if (*p == 'l') {
      longModifier = true;
      ++p;
    }
    // strchr also finds the terminating zero, so a format that ends inside a conversion must be
    // turned away before the letter tests.
    if (!*p) return false;
    const bool isInt = std::strchr("diouxX", *p) != nullptr;
    const bool isFloat = std::strchr("fFeEgGaA", *p) != nullptr;
    // "%lf" is a double; "%ld" would read a long the value is not. An
    // alternate form exists only for octal, hex and the floats.
    if (type == GenDataType::Int ? (!isInt || longModifier) : !isFloat) return false;
    if (alternate && std::strchr("diu", *p)) return false;
    ++conversions;
  }
  // The loop judges every type other than Int by the float letters; those that are not Float
  // either are refused here.
  return conversions == 1 && (type == GenDataType::Int || type == GenDataType::Float);
}

NString NDialogMarkup::FormatValue(const NString& name, const GenericData& value, const NString& format,
                                   NDialogVariableSource& source) {
  switch (value.type) {
    case GenDataType::Int: {
      if (format ^ "roman") return RomanNumeral(value.data.intValue);
      return FormatInt(format, value.data.intValue);
    }
    case GenDataType::Float: {
      if (format ^ "time") {
        // For 3725.9 the parts are 1, 62 % 60 = 2 and 3725 % 60 = 5. The remainder keeps the sign,
        // so -65 gives 0, -1 and -5. Only the hours can reach the clamp.
        const double v = value.data.floatValue;
        static const NHashedString hours("Hours"), minutes("Minutes"), seconds("Seconds");
        NString out = FormatInt(source.TimePattern(hours),
                                int(Clamp<long long>(Truncated(v / 60.0 / 60.0), INT32_MIN, INT32_MAX)));
        out += FormatInt(source.TimePattern(minutes),
                         int(Clamp<long long>(Truncated(v / 60.0) % 60, INT32_MIN, INT32_MAX)));
        out += FormatInt(source.TimePattern(seconds),
                         int(Clamp<long long>(Truncated(v) % 60, INT32_MIN, INT32_MAX)));
        return out;
      }
      return FormatFloat(format, double(value.data.floatValue));
    }
    case GenDataType::Bool:
      return NString(value.data.boolValue ? "true" : "false");
    case GenDataType::String:
      return value.data.string;
    case GenDataType::HashedString:
      return NString(value.data.hashedString);
    default:
      return NString("['") + name + "' not found]";
  }
}

void NDialogMarkup::ParseVariables(NString& text, NDialogVariableSource& source) {
  if (!MayHold(text, '[')) {
    ParseControls(text, source);
    return;
  }
  std::string bytes = Bytes(text);
  bool changed = false;
  size_t scan = 0;
  for (;;) {
    const size_t open = FindByte(bytes, '[', scan);
    if (open == std::string::npos) break;
    // The first closing bracket ends the expression: "[a[b]" asks for the name "a[b".
    const size_t close = FindByte(bytes, ']', open);
    if (close == std::string::npos) break;
    if (!source.CanEvaluate()) {
      // Nobody to ask: the expression stays as written and the scan moves
      // past it.
      scan = close + 1;
      continue;
    }
    const std::string inside = bytes.substr(open + 1, close - open - 1);
    if (!IsPlainText(inside)) {
      scan = close + 1;
      continue;
    }
    // Only the first colon splits, so "[gold:%d:x]" has the format "%d:x"; without a colon the
    // whole inside is the name.
    const size_t colon = inside.find(':');
    const NString name = FromBytes(inside.substr(0, colon));
    const NString format = colon == std::string::npos ? NString() : FromBytes(inside.substr(colon + 1));
    NString replacement;
    if (format ^ "loc") {
      replacement = source.Localised(name);
    } else {
      GenericData value;
      source.Evaluate(name, value);
      replacement = FormatValue(name, value, format, source);
    }
    const std::string inserted = Bytes(replacement);
    bytes.replace(open, close - open + 1, inserted);
    // The scan must resume behind the insertion: a name without a value becomes "['gold' not
    // found]", which is bracketed itself and would otherwise be looked up and grow again without
    // end.
    scan = open + inserted.size();
    changed = true;
  }
  if (changed) text = FromBytes(bytes);
  // This pass reads the inserted values too, so a variable holding "{Context:Control}" is still
  // expanded.
  ParseControls(text, source);
}

void NDialogMarkup::ParseControls(NString& text, NDialogVariableSource& source) {
  if (!MayHold(text, '{')) return;
  std::string bytes = Bytes(text);
  bool changed = false;
  bool markup = false;
  size_t scan = 0;
  for (;;) {
    const size_t open = FindByte(bytes, '{', scan);
    if (open == std::string::npos) break;
    const size_t close = FindByte(bytes, '}', open);
    if (close == std::string::npos) break;
    const std::string inside = bytes.substr(open + 1, close - open - 1);
    if (!IsPlainText(inside)) {
      scan = close + 1;
      continue;
    }
    // Without a colon both parts stay empty; the source is asked all the same and its answer
    // replaces the brackets.
    const size_t colon = inside.find(':');
    const std::string group = colon == std::string::npos ? std::string() : inside.substr(0, colon);
    const std::string name = colon == std::string::npos ? std::string() : inside.substr(colon + 1);
    std::string inserted;
    if (NHashedString(group.c_str()) == NHashedString("img")) {
      const size_t split = name.find(':');
      const std::string set = split == std::string::npos ? std::string() : name.substr(0, split);
      const std::string glyph = split == std::string::npos ? std::string() : name.substr(split + 1);
      // For "{img:Set:Glyph}" name is "Set:Glyph" here, and the result is "<img>Set:Glyph<img>",
      // which stays plain text until ResolveMarkup runs below.
      inserted = "<img>" + set + ":" + glyph + "<img>";
      markup = true;
    } else {
      bool isPad = false;
      inserted =
          Bytes(source.ControlString(isPad, NHashedString(group.c_str()), NHashedString(name.c_str())));
      markup = markup || isPad;
    }
    bytes.replace(open, close - open + 1, inserted);
    scan = open + inserted.size();
    changed = true;
  }
  if (changed) text = FromBytes(bytes);
  // Resolved once, after the last replacement, so the loop above never has to step over escapes it
  // made itself. Tags already in the text are resolved along with the new ones, but not when no
  // replacement brought markup.
  if (markup) text = NString::ResolveMarkup(text);
}
