/*
 * Builds, measures, cuts, parses and tokenizes text held in one buffer per string. New text
 * arrives through assignBytes (copies bytes) or adopt (takes over a finished buffer), and both set
 * the byte length but leave the perceived length of non-empty text to their caller. Empty strings
 * share one static byte instead of owning a buffer, so release compares pointers before it
 * deletes. Byte walks that must respect image escapes jump 13 bytes at each 0x7F, because an id
 * inside may look like a letter, a separator or the terminator. Tokenize cuts the text into chunks
 * at unquoted whitespace and passes each to the HandleToken readers, which share a moving cursor.
 * Operators are matched against the static symbol list, so a Seed call has to come before
 * tokenizing for them to appear.
 */
#include "engine/core/NString.h"

#include <strings.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/NHashedString.h"
#include "engine/core/NQuickSort.h"
#include "engine/core/NText.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/core/math/NVecMath.h"

namespace {

// The address is what marks a string as empty: release and SafeStringDelete skip this pointer. The
// byte must stay zero, since every empty string reads it.
char s_emptyText[1] = {0};

// Space plus codes 9 to 13 (tab to carriage return). These tests take unsigned char so that UTF-8
// bytes compare as 128 and up rather than as negatives, and they do not depend on the locale.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isWordStart(unsigned char c) { return isAlpha(c) || c == '_'; }
bool isWordByte(unsigned char c) { return isAlpha(c) || isDigit(c) || c == '_'; }
unsigned char toLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
unsigned char toUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Like StrLen, but never looks at byte maxBytes or beyond (maxBytes < 0: no
// limit).
int boundedStrLen(const char* source, int maxBytes) {
  if (maxBytes < 0) return NString::StrLen(source);
  int i = 0;
  while (i < maxBytes) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (c == NString::ImageEscapeByte) {
      i += NString::ImageEscapeSize;
    } else if (c == 0) {
      break;
    } else {
      ++i;
    }
  }
  // An escape near the limit can carry i past it. With maxBytes 5 and a 0x7F at byte 3, i becomes
  // 16 and the result is cut back to 5.
  return i < maxBytes ? i : maxBytes;
}

// Lets the code below treat a string after free(), whose text is null, as an empty one.
const char* textOf(const NString& s) { return s.text ? s.text : NString::text_null; }

// Appends one token of byteCount bytes without a temporary string: the new
// slot is filled in place.
void pushToken(NUtilVector<NString>& out, const char* bytes, int byteCount) {
  out.setSize(out.count + 1);
  // The slot is found again through data after setSize, not through an earlier pointer. Move
  // assignment releases what the slot holds, so the slot must already be a constructed string.
  out.data[out.count - 1] = NString(bytes, byteCount);
}

// Takes the bytes from cursor up to tokenEnd as a token and moves past them;
// an empty match skips one byte so the scan always moves on.
void takeToken(NUtilVector<NString>& out, const char*& cursor, const char* tokenEnd) {
  if (tokenEnd == cursor) {
    ++cursor;
    return;
  }
  pushToken(out, cursor, int(tokenEnd - cursor));
  cursor = tokenEnd;
}

}  // namespace

// Initialised from a constant address, hence set before any static constructor runs; strings built
// as globals elsewhere can rely on it.
char* NString::text_null = s_emptyText;
// Empty until seeded; until then HandleTokenSymbol finds no match and skips operators without a
// token.
NUtilVector<NString> NString::Symbols;
uint32_t NString::SymbolsGeneration = 0;

// ---------------------------------------------------------------------------
// Construction and release

NString::NString() { init_empty(); }

// A null source gives the empty string whatever maxBytes says. The perceived length is computed
// last because CalcPercLen reads the text and length that assignBytes has just set.
NString::NString(const char* source, int maxBytes) {
  init_empty();
  if (!source) return;
  const int n = boundedStrLen(source, maxBytes);
  assignBytes(source, n);
  perceivedLength = CalcPercLen();
}

// Copying a freed string gives an ordinary empty one, not another null. The perceived length is
// counted afresh, so a copy of a Left or Mid result has a real count where the source has -1.
NString::NString(const NString& other) {
  init_empty();
  assignBytes(textOf(other), other.text ? other.length : 0);
  perceivedLength = CalcPercLen();
  encoding = other.encoding;
}

// Takes the buffer and leaves the source a usable empty string; without that reset both
// destructors would delete the same text. A perceived length of -1 moves along unchanged.
NString::NString(NString&& other) noexcept {
  text = other.text;
  length = other.length;
  perceivedLength = other.perceivedLength;
  encoding = other.encoding;
  if (!text) init_empty();
  other.init_empty();
}

namespace {

// A name's text as a string. The table keeps names as plain C texts (bytes
// up to their first zero), so the length is the C length: a stray 0x7F near
// the end of a name read from a file must not carry the escape walk past its
// terminator.
NString NameText(const NHashedString& hashed) {
  const char* text = hashed.getString();
  // For a null text the -1 is never used, as the constructor returns before measuring.
  return NString(text, text ? int(std::strlen(text)) : -1);
}

}  // namespace

NString::NString(const NHashedString& hashed) : NString(NameText(hashed)) {}

NString::~NString() { release(); }

// Clearing the pointer makes a second call, or the destructor afterwards, harmless.
void NString::free() {
  release();
  text = nullptr;
  length = -1;
  perceivedLength = -1;
}

// Overwrites the pointer without looking at it, so on a string that still owns a buffer it would
// leak. The moves call it on the source once the buffer has a new owner.
void NString::init_empty() {
  text = text_null;
  length = 0;
  perceivedLength = 0;
  encoding = EncodingUnknown;
}

// Leaves text pointing at the deleted buffer, so each caller must set text straight afterwards,
// except the destructor.
void NString::release() {
  if (text && text != text_null) delete[] text;
}

// The buffer must be complete before the call, since the old text it may have been built from is
// released first. Sets neither perceivedLength nor encoding; callers follow up with CalcPercLen.
void NString::adopt(char* buffer, int byteCount) {
  release();
  if (!buffer || byteCount <= 0) {
    // An empty result goes back to the shared text, so no string here keeps a buffer of its own
    // for zero bytes.
    delete[] buffer;
    text = text_null;
    length = 0;
  } else {
    text = buffer;
    length = byteCount;
  }
}

// The perceived length is set only in the empty case; for other input the caller computes it or
// marks it -1. The encoding is left untouched in both.
void NString::assignBytes(const char* source, int byteCount) {
  if (byteCount <= 0 || !source) {
    release();
    text = text_null;
    length = 0;
    perceivedLength = 0;
    return;
  }
  // Copy before releasing: source may point into our own text.
  char* buffer = new char[byteCount + 1];
  // Copies by count, because an escape's ids may hold zero bytes that would stop a C string copy.
  std::memcpy(buffer, source, size_t(byteCount));
  buffer[byteCount] = 0;
  adopt(buffer, byteCount);
}

// ---------------------------------------------------------------------------
// Assignment and joining

NString& NString::operator=(const NString& other) {
  if (this == &other) return *this;
  assignBytes(textOf(other), other.text ? other.length : 0);
  perceivedLength = CalcPercLen();
  encoding = other.encoding;
  return *this;
}

NString& NString::operator=(NString&& other) noexcept {
  // Needed here, not just a shortcut: moving a string onto itself would delete its buffer and then
  // keep the pointer to it.
  if (this == &other) return *this;
  release();
  text = other.text;
  length = other.length;
  perceivedLength = other.perceivedLength;
  encoding = other.encoding;
  if (!text) init_empty();
  other.init_empty();
  return *this;
}

NString& NString::operator=(const char* source) {
  // The source may point into this string's own text: it is measured and copied before the old
  // buffer goes.
  assignBytes(source, source ? StrLen(source) : 0);
  perceivedLength = CalcPercLen();
  encoding = EncodingUnknown;
  return *this;
}

NString& NString::operator=(const NHashedString& hashed) { return *this = NameText(hashed); }

NString& NString::operator+=(const NString& other) {
  if (!other.text || other.length <= 0) return *this;
  const int own = text ? length : 0;
  const int32_t keepEncoding = encoding;
  // The joined buffer and the new length are worked out as arguments, before adopt releases the
  // old text, so appending a string to itself works. StringCat must hand back an array-new buffer,
  // as adopt takes ownership.
  adopt(StringCat(textOf(*this), own, other.text, other.length), own + other.length);
  perceivedLength = CalcPercLen();
  // The left side's encoding stays as it was; appended bytes are not examined. Call ResolveAll to
  // set it from the whole text.
  encoding = keepEncoding;
  return *this;
}

NString& NString::operator+=(const char* source) {
  if (!source) return *this;
  const int n = StrLen(source);
  if (n <= 0) return *this;
  const int own = text ? length : 0;
  const int32_t keepEncoding = encoding;
  adopt(StringCat(textOf(*this), own, source, n), own + n);
  perceivedLength = CalcPercLen();
  encoding = keepEncoding;
  return *this;
}

NString& NString::operator+=(const NHashedString& hashed) { return *this += NameText(hashed); }

// Neither operand changes, and the result's encoding is unknown even when both sides had theirs
// resolved.
NString NString::operator+(const NString& other) const {
  NString result;
  const int own = text ? length : 0;
  const int theirs = other.text ? other.length : 0;
  result.adopt(StringCat(textOf(*this), own, textOf(other), theirs), own + theirs);
  result.perceivedLength = result.CalcPercLen();
  return result;
}

NString NString::operator+(const char* source) const {
  if (!source) return NString(*this);
  NString result;
  const int own = text ? length : 0;
  const int theirs = StrLen(source);
  result.adopt(StringCat(textOf(*this), own, source, theirs), own + theirs);
  result.perceivedLength = result.CalcPercLen();
  return result;
}

NString NString::operator+(const NHashedString& hashed) const { return *this + NameText(hashed); }

// ---------------------------------------------------------------------------
// Comparison

bool NString::operator==(const NString& other) const {
  // Through textOf a freed string equals an empty one.
  return std::strcmp(textOf(*this), textOf(other)) == 0;
}
bool NString::operator==(const char* other) const {
  // A null pointer counts as empty text, so comparing an empty string with null gives true.
  return std::strcmp(textOf(*this), other ? other : "") == 0;
}
bool NString::operator==(const NHashedString& other) const { return *this == other.getString(); }
bool NString::operator!=(const NString& other) const { return !(*this == other); }
bool NString::operator!=(const char* other) const { return !(*this == other); }
bool NString::operator!=(const NHashedString& other) const { return !(*this == other); }
// In C++ ^ binds more loosely than == and !=, so a test such as (a ^ b) == false needs its
// parentheses.
bool NString::operator^(const NString& other) const { return strcasecmp(textOf(*this), textOf(other)) == 0; }
bool NString::operator^(const char* other) const {
  return strcasecmp(textOf(*this), other ? other : "") == 0;
}
bool NString::operator^(const NHashedString& other) const { return *this ^ other.getString(); }

// ---------------------------------------------------------------------------
// Lengths

int NString::StrLen(const char* source) {
  if (!source) return 0;
  int i = 0;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (c == ImageEscapeByte) {
      // The jump passes over zero bytes in the ids. For "A", one escape and "B", i goes 0, 1, 14,
      // 15 and the result is 15.
      i += ImageEscapeSize;
    } else if (c == 0) {
      return i;
    } else {
      ++i;
    }
  }
}

// The limit is in bytes, and a character or escape that starts before it counts whole. For the
// bytes C3 A9 61 ("é", "a") the full count is 2, and a limit of 1 gives 1. A negative or too large
// limit means the whole text.
int NString::CalcPercLen(int maxBytes) const {
  if (!text) return 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  const int size = length;
  const int limit = (maxBytes < 0 || maxBytes > size) ? size : maxBytes;
  int count = 0;
  int i = 0;
  while (i < limit) {
    const unsigned char c = bytes[i];
    if (c < ImageEscapeByte) {
      ++i;
    } else if (c == ImageEscapeByte) {
      i += ImageEscapeSize;
    } else {
      // A lead byte takes all following bytes of the form 10xxxxxx with it. The inner loop checks
      // size, not limit, so a sequence cut by the limit is still passed over as one.
      ++i;
      while (i < size && (bytes[i] & 0xC0) == 0x80) ++i;
    }
    ++count;
  }
  return count;
}

// The reverse of CalcPercLen: the number of bytes that hold the first count characters. For C3 A9
// 61 a count of 1 gives 2. A negative count means the whole text, and a count past the end gives
// the full length.
int NString::PercToRealLen(int count) const {
  if (!text) return 0;
  if (count < 0) return length;
  if (count < 1) return 0;
  // Walk rather than trust perceivedLength, which may not have been computed.
  int i = 0;
  int seen = 0;
  while (i < length && seen < count) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      ++i;
      while (i < length && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    } else if (c == ImageEscapeByte) {
      i += ImageEscapeSize;
    } else {
      ++i;
    }
    ++seen;
  }
  // An escape cut short at the end of the text would carry i past it, so the result is capped.
  return i < length ? i : length;
}

// ---------------------------------------------------------------------------
// Parts of the text

NString NString::Left(int n) const {
  NString result;
  const int own = text ? length : 0;
  // A negative n leaves out that many bytes at the end: Left(-2) of "hello" turns n into 3 and
  // gives "hel". If n is still negative after adding the length, the result is empty.
  if (n < 0) n += own;
  if (n > own) n = own;
  if (n > 0) result.assignBytes(text, n);
  // n counts bytes and may fall inside a character, so no count is offered here. To cut by
  // characters, take n from PercToRealLen.
  result.perceivedLength = -1;
  return result;
}

NString NString::Right(int n) const {
  NString result;
  const int own = text ? length : 0;
  // A negative n leaves out that many bytes at the front: Right(-2) of "hello" gives "llo".
  if (n < 0) n += own;
  if (n > own) n = own;
  if (n > 0) result.assignBytes(text + own - n, n);
  result.perceivedLength = -1;
  return result;
}

NString NString::Mid(unsigned start, unsigned n) const {
  NString result;
  const unsigned own = text ? unsigned(length) : 0u;
  // Clamping start first keeps own - start from wrapping below zero, and comparing n with that
  // difference avoids an overflowing start + n. Mid(2, 0xFFFFFFFF) of "hello" is therefore "llo".
  if (start > own) start = own;
  if (n > own - start) n = own - start;
  if (n > 0) result.assignBytes(text + start, int(n));
  result.perceivedLength = -1;
  return result;
}

int NString::Find(const NString& sub, int start) const {
  if (!text || !sub.text || sub.length <= 0) return -1;
  if (start < 0) start = 0;
  // Checked before strlen so that text + start stays inside the buffer. The result counts from the
  // beginning of the text, not from start: "bc" in "abcabc" from 2 is found at 4.
  if (start >= length) return -1;
  // Byte search up to the first zero byte, like strstr.
  const int own = int(std::strlen(text + start)) + start;
  const int n = int(std::strlen(sub.text));
  if (n == 0) return -1;
  for (int i = start; i + n <= own; ++i) {
    if (text[i] == sub.text[0] && std::memcmp(text + i, sub.text, size_t(n)) == 0) return i;
  }
  return -1;
}

// Works from both ends without walking escapes: an escape begins with 0x7F and ends with zero
// padding, neither of which is a space, so a whole one is not cut. Text of spaces alone gives an
// empty string.
NString NString::Trimmed() const {
  NString result;
  if (text && length > 0) {
    int first = 0;
    int last = length;
    while (first < last && isSpace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) --last;
    result.assignBytes(text + first, last - first);
  }
  result.perceivedLength = -1;
  return result;
}

bool NString::NeedsTrimming() const {
  if (!text || length <= 0) return false;
  return isSpace(static_cast<unsigned char>(text[0])) ||
         isSpace(static_cast<unsigned char>(text[length - 1]));
}

namespace {

// Maps every byte outside image escapes; the escapes' ids stay as they are.
template <typename Map>
NString mapBytes(const NString& source, Map map) {
  // Edits a copy in place. For empty text the length is 0, so the loop never writes to the shared
  // empty byte. The copied perceived length stays right as long as map keeps ASCII as ASCII and
  // leaves other bytes alone.
  NString result(source);
  for (int i = 0; i < result.length;) {
    unsigned char& c = reinterpret_cast<unsigned char&>(result.text[i]);
    if (c == NString::ImageEscapeByte) {
      i += NString::ImageEscapeSize;
    } else {
      c = map(c);
      ++i;
    }
  }
  return result;
}

// True when no byte outside escapes satisfies the test.
template <typename Test>
bool noByte(const NString& source, Test test) {
  // With nothing to object to the answer is true, so empty text and text such as "123" pass both
  // IsUpper and IsLower.
  if (!source.text) return true;
  for (int i = 0; i < source.length;) {
    const unsigned char c = static_cast<unsigned char>(source.text[i]);
    if (c == NString::ImageEscapeByte) {
      i += NString::ImageEscapeSize;
    } else {
      if (test(c)) return false;
      ++i;
    }
  }
  return true;
}

// Copies the bytes that keep() accepts; escapes are kept or dropped whole.
template <typename Keep>
NString filterBytes(const NString& source, bool keepEscapes, Keep keep) {
  NString result;
  if (!source.text || source.length <= 0) return result;
  std::string bytes;
  bytes.reserve(size_t(source.length));
  for (int i = 0; i < source.length;) {
    const unsigned char c = static_cast<unsigned char>(source.text[i]);
    if (c == NString::ImageEscapeByte) {
      // The last escape may be cut short, so no more than the remaining bytes are copied.
      const int n = std::min(NString::ImageEscapeSize, source.length - i);
      if (keepEscapes) bytes.append(source.text + i, size_t(n));
      i += n;
    } else {
      if (keep(c)) bytes.push_back(char(c));
      ++i;
    }
  }
  return NString(bytes.data(), int(bytes.size()));
}

}  // namespace

NString NString::GetLower() const { return mapBytes(*this, toLower); }
NString NString::GetUpper() const { return mapBytes(*this, toUpper); }
bool NString::IsUpper() const {
  return noByte(*this, [](unsigned char c) { return c >= 'a' && c <= 'z'; });
}
bool NString::IsLower() const {
  return noByte(*this, [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
}

// drop is a set of bytes, not a substring: "banana" stripped of "an" gives "b". Image escapes stay
// whole whatever drop holds.
NString NString::GetStripped(NString drop) const {
  bool dropped[256] = {};
  for (int i = 0; drop.text && i < drop.length; ++i) dropped[static_cast<unsigned char>(drop.text[i])] = true;
  return filterBytes(*this, true, [&](unsigned char c) { return !dropped[c]; });
}

// Keeps ASCII letters, digits and underscores, so "a-b_1" becomes "ab_1". Image escapes and the
// bytes of UTF-8 sequences are dropped.
NString NString::GetStrippedNonalphanumeric() const {
  return filterBytes(*this, false, [](unsigned char c) { return isWordByte(c); });
}

// The newline that ends a comment is kept, so later lines keep their numbers: "a//b", newline, "c"
// becomes "a", newline, "c".
NString NString::StripLineComments() const {
  if (!text || length <= 0) return NString();
  std::string bytes;
  bytes.reserve(size_t(length));
  int i = 0;
  while (i < length) {
    if (text[i] == '/' && i + 1 < length && text[i + 1] == '/') {
      while (i < length && text[i] != '\n') ++i;
    } else {
      bytes.push_back(text[i++]);
    }
  }
  return NString(bytes.data(), int(bytes.size()));
}

NString NString::StripBlockComments() const {
  if (!text || length <= 0) return NString();
  std::string bytes;
  bytes.reserve(size_t(length));
  int i = 0;
  while (i < length) {
    if (text[i] == '/' && i + 1 < length && text[i + 1] == '*') {
      i += 2;
      while (i < length && !(text[i] == '*' && i + 1 < length && text[i + 1] == '/')) ++i;
      i = i < length ? i + 2 : length;
    } else {
      bytes.push_back(text[i++]);
    }
  }
  return NString(bytes.data(), int(bytes.size()));
}

// ---------------------------------------------------------------------------
// Values read from the text

namespace {

// The text numbers are read from: trimmed and lower-cased only when needed, so
// the common case ("1.5") parses in place without allocating.
class Normalised {
 public:
  // view points either at the caller's string or at the owned member, so the source must outlive
  // this object, and the object must not be copied: the copy's view would still point into the
  // first one.
  explicit Normalised(const NString& source) {
    bool upper = false;
    for (int i = 0; source.text && i < source.length; ++i) {
      if (source.text[i] >= 'A' && source.text[i] <= 'Z') {
        upper = true;
        break;
      }
    }
    if (upper || source.NeedsTrimming()) {
      owned = source.Trimmed().GetLower();
      view = &owned;
    } else {
      view = &source;
    }
  }
  const char* text() const { return textOf(*view); }
  int length() const { return view->text ? view->length : 0; }

 private:
  NString owned;
  const NString* view;
};

}  // namespace

int NString::GetInt() const {
  Normalised n(*this);
  // Parsing stops at the first character that does not fit: "12px" gives 12, and text without a
  // leading number gives 0.
  return int(std::strtol(n.text(), nullptr, 10));
}

float NString::GetFloat() const {
  Normalised n(*this);
  return float(std::strtod(n.text(), nullptr));
}

float NString::GetPercent() const {
  Normalised n(*this);
  float value = float(std::strtod(n.text(), nullptr));
  // "50%" gives 0.5, while "0.5" without the sign stays 0.5. Trimming has already removed trailing
  // spaces, so "50% " still ends in the sign.
  if (n.length() > 0 && n.text()[n.length() - 1] == '%') value /= 100.0f;
  return value;
}

bool NString::GetBool() const {
  Normalised n(*this);
  // StringToBool receives trimmed lower-case text, so "TRUE" and " true" reach it as the same
  // word.
  return StringToBool(n.text());
}

int NString::GetHex() const {
  Normalised n(*this);
  return atox(n.text());
}

NVec4 NString::GetVector() const {
  Normalised n(*this);
  return atov(n.text());
}

// ---------------------------------------------------------------------------
// Other operations

NHashedString NString::GetHashed(bool caseSensitive) const {
  // Only a freed string, whose text is null, maps to gNullStr here; empty text is hashed like any
  // other.
  if (!text) return gNullStr;
  return NHashedString(text, caseSensitive);
}

int NString::Copy(char*& target) const {
  // The old target is freed before this text is read, so target must not point at this string's
  // own buffer.
  SafeStringDelete(target);
  const int n = text ? length : 0;
  // Even empty text gets its own one-byte buffer, so the caller owns what it receives and releases
  // it with delete[].
  char* copy = new char[n + 1];
  if (n > 0) std::memcpy(copy, text, size_t(n));
  copy[n] = 0;
  target = copy;
  return n;
}

void NString::SafeStringDelete(const char* source) {
  if (source && source != text_null) delete[] source;
}

// Gives one piece more than there are separators and keeps empty pieces: ",a," split at "," gives
// "", "a" and "". An empty separator gives 0 and leaves out empty. Since out is cleared first,
// neither this string nor the separator may be one of its elements.
int NString::Split(const NString& separator, NUtilVector<NString>& out) const {
  out.clear();
  if (!separator.text || separator.length <= 0) return 0;
  const char* bytes = textOf(*this);
  const int own = text ? length : 0;
  const char* sep = separator.text;
  const int sepLen = separator.length;

  // Finds the next separator at or after from; escapes are stepped over so an
  // id byte never matches.
  auto next = [&](int from) {
    int i = from;
    // Keeps the comparison inside the text, and ends the search when a separator closes the text
    // and from equals own.
    while (i + sepLen <= own) {
      // A separator that itself starts with the escape byte is exempt, so it can still be matched
      // against an escape.
      if (static_cast<unsigned char>(bytes[i]) == ImageEscapeByte &&
          static_cast<unsigned char>(sep[0]) != ImageEscapeByte) {
        i += ImageEscapeSize;
        continue;
      }
      if (bytes[i] == sep[0] && std::memcmp(bytes + i, sep, size_t(sepLen)) == 0) return i;
      ++i;
    }
    return -1;
  };

  // The first pass only counts, so the capacity can be requested once before any piece is copied.
  // The caller's minimum is put back at the end.
  unsigned pieces = 1;
  for (int at = next(0); at >= 0; at = next(at + sepLen)) ++pieces;

  const unsigned oldMin = out.minCapacity;
  out.setMinCapacity(pieces);
  int start = 0;
  for (int at = next(0);; at = next(at + sepLen)) {
    const int end = at >= 0 ? at : own;
    out.setSize(out.count + 1);
    NString& piece = out.data[out.count - 1];
    piece.assignBytes(bytes + start, end - start);
    piece.perceivedLength = piece.CalcPercLen();
    // assignBytes does not touch the encoding, so it is set here whatever the slot held before.
    piece.encoding = EncodingUnknown;
    if (at < 0) break;
    start = at + sepLen;
  }
  out.setMinCapacity(oldMin);
  return int(pieces);
}

// Splits at from and joins the pieces with to. "a--b" with "-" replaced by "+" gives the pieces
// "a", "", "b", a total of 2 + 2 bytes and "a++b". Inserted text is not searched again, so to may
// contain from. An empty from gives an empty string, as Split returns 0.
NString NString::Replace(const NString& from, const NString& to) const {
  NUtilVector<NString> pieces;
  const int n = Split(from, pieces);
  if (n <= 0) return NString();
  const int glue = to.text ? to.length : 0;
  int total = glue * (n - 1);
  for (const NString& p : pieces) total += p.length;
  NString result;
  if (total <= 0) return result;
  char* buffer = new char[total + 1];
  int at = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && glue > 0) {
      std::memcpy(buffer + at, to.text, size_t(glue));
      at += glue;
    }
    if (pieces[unsigned(i)].length > 0) {
      std::memcpy(buffer + at, pieces[unsigned(i)].text, size_t(pieces[unsigned(i)].length));
      at += pieces[unsigned(i)].length;
    }
  }
  buffer[total] = 0;
  result.adopt(buffer, total);
  result.perceivedLength = result.CalcPercLen();
  return result;
}

// Turns a backslash followed by 'n' into one newline byte. Any other backslash, including one at
// the very end, is copied as it stands.
NString NString::ResolveEscapeChars(const NString& source) {
  NString result;
  if (!source.text || source.length <= 0) return result;
  std::string bytes;
  bytes.reserve(size_t(source.length));
  for (int i = 0; i < source.length; ++i) {
    if (source.text[i] == '\\' && i + 1 < source.length && source.text[i + 1] == 'n') {
      bytes.push_back('\n');
      ++i;
    } else {
      bytes.push_back(source.text[i]);
    }
  }
  result.assignBytes(bytes.data(), int(bytes.size()));
  result.perceivedLength = result.CalcPercLen();
  return result;
}

// Splitting at the tag puts plain text in the even pieces and image descriptions in the odd ones:
// "Hi <img>ui:coin<img>!" gives "Hi ", "ui:coin" and "!". Each valid odd piece becomes one escape.
NString NString::ResolveMarkup(const NString& markup) {
  static const NString kImageTag("<img>");
  static const NString kPartSeparator(":");
  NUtilVector<NString> pieces;
  const int n = markup.Split(kImageTag, pieces);
  std::string bytes;
  bytes.reserve(size_t(markup.text ? markup.length : 0));
  NUtilVector<NString> parts;
  for (int i = 0; i < n; ++i) {
    const NString& piece = pieces[unsigned(i)];
    if (i % 2 == 0) {
      bytes.append(piece.text, size_t(piece.length));
      continue;
    }
    // An odd piece that comes last has no tag after it. In "a<img>b" n is 2, so piece 1 is
    // unclosed and is written back with its single tag.
    const bool closed = i + 1 < n;
    const int partCount = piece.Split(kPartSeparator, parts);
    if (!closed || partCount < 2) {
      // Not an image: keep the markup as written, so the fault shows on screen.
      bytes.append("<img>");
      bytes.append(piece.text, size_t(piece.length));
      if (closed) bytes.append("<img>");
      continue;
    }
    const uint32_t set = uint32_t(NHashedString(parts[0].text).getID());
    const uint32_t glyph = uint32_t(NHashedString(parts[1].text).getID());
    // A third part "no" in any letter case sets the flag, as in "ui:coin:no"; further parts are
    // ignored.
    const bool noOverride = partCount >= 3 && (parts[2] ^ "no");
    // Zeroed first, so the three padding bytes need no writing later.
    char escape[ImageEscapeSize] = {};
    escape[0] = char(ImageEscapeByte);
    for (int b = 0; b < 4; ++b) {
      // Lowest byte first whatever the machine's byte order: 0x11223344 is stored as 44 33 22 11.
      // A reader has to put the ids together the same way.
      escape[1 + b] = char((set >> (8 * b)) & 0xFF);
      escape[5 + b] = char((glyph >> (8 * b)) & 0xFF);
    }
    escape[9] = noOverride ? 1 : 0;
    bytes.append(escape, sizeof(escape));
  }
  NString result;
  result.assignBytes(bytes.data(), int(bytes.size()));
  result.perceivedLength = result.CalcPercLen();
  return result;
}

// Changes no text, only the encoding mark. Escapes are stepped over, as an id byte of 0x80 or
// above says nothing about the characters. Empty or freed text is marked ASCII.
void NString::ResolveAll() {
  bool high = false;
  for (int i = 0; text && i < length;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ImageEscapeByte) {
      i += ImageEscapeSize;
      continue;
    }
    if (c >= 0x80) {
      high = true;
      break;
    }
    ++i;
  }
  encoding = high ? EncodingUTF8 : EncodingASCII;
}

// ---------------------------------------------------------------------------
// Tokeniser

namespace {

// The order here has no effect on matching, because SeedSymbols sorts its list by length.
const char* const kStandardSymbols[] = {
    "**=", "<<=", ">>=",                                                       //
    "**",  "+=",  "-=",  "*=", "/=", "%=", "++", "--", "<<", ">>", "&=",       //
    "|=",  "^=",  "~=",  "&&", "||", "^^", "!=", "<=", ">=", "==",             //
    ";",   "(",   ")",   "{",  "}",  "[",  "]",  "?",  ":",  "=",  ",",  ".",  //
    "+",   "-",   "*",   "/",  "%",  "&",  "|",  "^",  "~",  "!",  "<",  ">", "#",
};

bool isQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

// Reads up to the first zero byte. A quote of either kind keeps spaces inside one chunk until the
// same kind closes it: "don't stop" is a single chunk and gives "don" and "t stop". out must not
// contain this string, as the chunks point into its text while out is being filled.
void NString::Tokenize(NUtilVector<NString>& out) const {
  out.clear();
  const char* bytes = textOf(*this);
  const char* textEnd = bytes + (text ? std::strlen(bytes) : 0);

  // One walk finds the chunks; the second reads them. Both only move pointers.
  auto forEachChunk = [&](auto&& visit) {
    const char* chunk = bytes;
    char quote = 0;
    for (const char* p = bytes; p < textEnd; ++p) {
      if (isQuote(*p)) {
        if (!quote) {
          quote = *p;
        } else if (*p == quote) {
          quote = 0;
        }
      } else if (!quote && isSpace(static_cast<unsigned char>(*p))) {
        // Adjacent spaces leave p equal to chunk, so no empty chunk is visited.
        if (p > chunk) visit(chunk, p);
        chunk = p + 1;
      }
    }
    if (textEnd > chunk) visit(chunk, textEnd);
  };

  unsigned chunks = 0;
  forEachChunk([&](const char*, const char*) { ++chunks; });
  if (chunks == 0) return;
  const unsigned oldMin = out.minCapacity;
  // The chunk count is only a first estimate of the token count, since a chunk such as "a+b" gives
  // several tokens.
  out.setMinCapacity(chunks);
  forEachChunk([&](const char* begin, const char* end) {
    const char* cursor = begin;
    HandleTokenChunk(cursor, end, out);
  });
  out.setMinCapacity(oldMin);
}

// Picks a reader by the first byte; each one moves the cursor at least one byte, which is what
// ends this loop. The minus test comes before the symbols, so "a-5" gives "a" and "-5", and "-.5"
// is one number.
void NString::HandleTokenChunk(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  while (cursor < end) {
    const unsigned char c = static_cast<unsigned char>(*cursor);
    const bool digitNext = cursor + 1 < end && isDigit(static_cast<unsigned char>(cursor[1]));
    if (isWordStart(c)) {
      HandleTokenWord(cursor, end, out);
    } else if (isDigit(c)) {
      HandleTokenNumber(cursor, end, out);
    } else if (c == '-' && (digitNext || (cursor + 2 < end && cursor[1] == '.' &&
                                          isDigit(static_cast<unsigned char>(cursor[2]))))) {
      HandleTokenNumber(cursor, end, out);
    } else if (c == '.' && digitNext) {
      HandleTokenNumber(cursor, end, out);
    } else if (isQuote(char(c))) {
      // Quotes and '&' are handled before the symbol list, so an entity such as "&lt;" stays in
      // one piece.
      HandleTokenString(cursor, end, out);
    } else if (c == '&') {
      HandleTokenEntity(cursor, end, out);
    } else {
      HandleTokenSymbol(cursor, end, out);
    }
  }
}

void NString::HandleTokenWord(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  const char* p = cursor;
  while (p < end && isWordByte(static_cast<unsigned char>(*p))) ++p;
  takeToken(out, cursor, p);
}

void NString::HandleTokenNumber(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  const char* p = cursor;
  if (end - p >= 2 && p[0] == '0' && p[1] == 'x') {
    p += 2;
    while (p < end && (isDigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'f')) ++p;
  } else {
    // A sign is accepted only in first place, so "3-2" gives "3" and "-2".
    if (p < end && *p == '-') ++p;
    bool suffix = false;
    while (p < end) {
      const char c = *p;
      // An 'x' does not end the number, so "640x480" is one token. After an 'f' no more digits are
      // taken: "1.5f2" gives "1.5f" and "2".
      if (c == 'x') {
        ++p;
      } else if (suffix) {
        break;
      } else if (isDigit(static_cast<unsigned char>(c)) || c == '.') {
        ++p;
      } else if (c == 'f') {
        suffix = true;
        ++p;
      } else {
        break;
      }
    }
  }
  takeToken(out, cursor, p);
}

void NString::HandleTokenSymbol(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  const long rest = end - cursor;
  for (const NString& symbol : Symbols) {
    // The length test keeps memcmp inside the chunk. Empty symbols are passed over, because a
    // match of zero bytes would leave the cursor where it is.
    if (symbol.length <= 0 || symbol.length > rest || symbol.text[0] != cursor[0]) continue;
    if (std::memcmp(cursor, symbol.text, size_t(symbol.length)) == 0) {
      out.push(symbol);
      cursor += symbol.length;
      return;
    }
  }
  // Not an operator (a dollar sign, a backslash, a byte of a UTF-8 sequence):
  // skipped without a token.
  ++cursor;
}

void NString::HandleTokenString(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  const char quote = *cursor;
  const char* begin = cursor + 1;
  const char* close = begin;
  while (close < end && *close != quote) ++close;
  // Pushed directly, not through takeToken, so that "" still gives an empty token. The quotes are
  // left out, so the token does not show that it was quoted.
  pushToken(out, begin, int(close - begin));
  // An unclosed string takes the rest of the chunk.
  cursor = close < end ? close + 1 : end;
}

// The token keeps both the '&' and the ';': "&amp;x" gives "&amp;" and then "x". Without a ';' the
// rest of the chunk becomes the token.
void NString::HandleTokenEntity(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  const char* p = cursor;
  while (p < end && *p != ';') ++p;
  if (p < end) ++p;
  pushToken(out, cursor, int(p - cursor));
  cursor = p;
}

void NString::SeedStandardSymbols() {
  NUtilVector<NString> symbols;
  for (const char* s : kStandardSymbols) symbols.push(NString(s));
  SeedSymbols(symbols);
}

// Takes the list by value, so even the current symbols can be passed in. The order among symbols
// of equal length does not matter, as two different ones cannot match at the same place.
void NString::SeedSymbols(NUtilVector<NString> symbols) {
  Symbols = symbols;
  ++SymbolsGeneration;
  // Longest first, so the first match is the longest one.
  QuickSort(Symbols.data, Symbols.count, SortSymbols, nullptr);
}

// Positive when b is longer, which puts "<<=" ahead of "<<" and "<".
int NString::SortSymbols(const NString* a, const NString* b, void*) { return b->length - a->length; }

bool NString::operator<(const NString& other) const {
  // A freed string sorts as empty text, in line with operator==.
  return std::strcmp(text ? text : "", other.text ? other.text : "") < 0;
}
