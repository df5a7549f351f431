/*
 * Makes temporary formatted texts and provides small helpers for plain C strings. Text puts each
 * buffer on a list owned by the calling thread; NStringMgr frees only the list of the thread that
 * calls it, and a reaper frees what is left when a thread ends. The helpers further down keep no
 * state between calls, and those that build a new char array leave it to the caller to free.
 */
#include "engine/core/NText.h"

#include <strings.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/core/NString.h"

namespace {

// The temporary texts of one thread. Only the owning thread touches its list,
// so no lock is needed and no thread frees a text another is reading.
struct ThreadTexts {
  std::vector<char*> buffers;

  void freeAll() {
    for (char* b : buffers) delete[] b;
    buffers.clear();
  }
};

// The pointer is trivially destructible, so it can be read at any time, even
// while the thread is ending; the reaper frees the list when the thread ends.
thread_local ThreadTexts* t_texts = nullptr;

// Resets the pointer after deleting, since the other functions take a non-null t_texts as a live
// list.
struct ThreadTextsReaper {
  ~ThreadTextsReaper() {
    if (t_texts) t_texts->freeAll();
    delete t_texts;
    t_texts = nullptr;
  }
};

// The list and its reaper come into being with a thread's first text. Until then t_texts is null,
// which is why update and pending test it.
ThreadTexts& threadTexts() {
  if (!t_texts) {
    // Touching the reaper registers its destructor for this thread.
    thread_local ThreadTextsReaper reaper;
    (void)reaper;
    t_texts = new ThreadTexts();
  }
  return *t_texts;
}

// Returned by Text when it fails. It is on no list and so is never freed, and callers always get a
// readable, terminated text instead of null.
char s_failedText[1] = {0};

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool keepsAlphanumeric(unsigned char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }
// Changes ASCII capitals only, whatever the locale: 'A' is 65 and becomes 97, 'a'. Bytes of UTF-8
// sequences pass through unchanged.
unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

// ---------------------------------------------------------------------------
// Temporary texts

const char* Text(const char* format, ...) {
  if (!format) return s_failedText;
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy. Each of the two needs
  // a va_end on every path.
  va_copy(again, args);
  // With no buffer, vsnprintf only returns the length without the terminator: 123 under %d gives
  // 3, so 4 bytes are allocated.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    NLog("Text: cannot format \"%s\"", format);
    return s_failedText;
  }
  char* buffer = new char[size_t(n) + 1]();
  std::vsnprintf(buffer, size_t(n) + 1, format, again);
  va_end(again);
  threadTexts().buffers.push_back(buffer);
  return buffer;
}

NStringMgr* NStringMgr::Instance = nullptr;

NStringMgr* NStringMgr::GetInstance() {
  if (!Instance) Instance = new NStringMgr();
  return Instance;
}

void NStringMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NStringMgr::NStringMgr() = default;

// The manager holds no texts itself. Destroying it frees those of the calling thread and leaves
// the lists of other threads alone.
NStringMgr::~NStringMgr() {
  if (t_texts) t_texts->freeAll();
}

void NStringMgr::update() {
  if (t_texts) t_texts->freeAll();
}

unsigned NStringMgr::pending() const { return t_texts ? unsigned(t_texts->buffers.size()) : 0u; }

// ---------------------------------------------------------------------------
// C-text helpers

const int32_t CharsPerDigit[10] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 2};

// The row is the decimal place, from ones to thousands, and the column is the digit. Each filled
// entry must be as long as CharsPerDigit says for its column, because RomanNumeral copies by that
// length. The thousands stop at 3, hence its limit of 3999.
const char* const RomanDigits[4][10] = {
    {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"},
    {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"},
    {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"},
    {"", "M", "MM", "MMM", "", "", "", "", "", ""},
};

char* StringCopy(const char* source, int maxLen) {
  if (!source) return nullptr;
  int n = NString::StrLen(source);
  // A negative maxLen means no limit. The cut counts bytes: "hello" with 3 gives "hel", and a
  // UTF-8 sequence may be split.
  if (maxLen >= 0 && maxLen < n) n = maxLen;
  char* copy = new char[size_t(n) + 1];
  std::memcpy(copy, source, size_t(n));
  copy[n] = 0;
  return copy;
}

// The cast selects the const overload; without it this function would call itself.
char* StringCopy(char* source, int maxLen) { return StringCopy(static_cast<const char*>(source), maxLen); }

char* StringCat(const char* a, const char* b) {
  if (!a || !b) return nullptr;
  return StringCat(a, NString::StrLen(a), b, NString::StrLen(b));
}

// The lengths are trusted as given and no terminator is looked for, so each must lie within its
// text's readable bytes. Negative lengths count as 0.
char* StringCat(const char* a, int aLen, const char* b, int bLen) {
  if (!a || !b) return nullptr;
  if (aLen < 0) aLen = 0;
  if (bLen < 0) bLen = 0;
  char* joined = new char[size_t(aLen) + size_t(bLen) + 1];
  std::memcpy(joined, a, size_t(aLen));
  std::memcpy(joined + aLen, b, size_t(bLen));
  joined[aLen + bLen] = 0;
  return joined;
}

char* StripNonAlphanumeric_Alloc(char* source) {
  if (!source) return nullptr;
  const int n = NString::StrLen(source);
  // Filtering can only shorten the text, so the source's length is always enough: "Ab-C_1" becomes
  // "abc_1".
  char* copy = new char[size_t(n) + 1];
  int at = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (keepsAlphanumeric(c)) copy[at++] = char(lower(c));
  }
  copy[at] = 0;
  return copy;
}

int StripNonAlphanumeric_Inline(char* source) {
  if (!source) return 0;
  const int n = NString::StrLen(source);
  int at = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    // Writing in place works because at never gets ahead of i, so no byte is overwritten before it
    // is read.
    if (keepsAlphanumeric(c)) source[at++] = char(lower(c));
  }
  source[at] = 0;
  return 0;
}

bool StringToBool(const char* source) {
  if (!source) return false;
  static const char* const kTrue[] = {"true", "t", "yes", "y", "on"};
  static const char* const kFalse[] = {"false", "f", "no", "n", "off"};
  for (const char* word : kTrue)
    if (strcasecmp(source, word) == 0) return true;
  for (const char* word : kFalse)
    if (strcasecmp(source, word) == 0) return false;
  // Other text counts as a number: "12" is true, while "0" and text with no leading number are
  // false.
  return std::strtol(source, nullptr, 10) != 0;
}

int RomanNumeralChars(int digit) {
  if (digit < 0 || digit > 9) return 0;
  return CharsPerDigit[digit];
}

int TotalRomanNumeralChars(int n) {
  int total = 0;
  // For 1994 the digits 4, 9, 9 and 1 add 2 + 2 + 2 + 1 = 7, the length of MCMXCIV. Zero or a
  // negative n gives 0.
  for (; n > 0; n /= 10) total += CharsPerDigit[n % 10];
  return total;
}

NString RomanNumeral(int n) {
  if (n < 1 || n > 3999) return NString();
  // A local buffer rather than a shared static one, so any thread may call it.
  char buffer[16];
  // The longest numeral, for 3888, has 15 characters and just fits the buffer with its terminator.
  int end = TotalRomanNumeralChars(n);
  buffer[end] = 0;
  // Digits come off from the ones upwards, so the buffer is filled from the back. For 1994, IV
  // goes to 5, XC to 3, CM to 1 and M to 0.
  for (int place = 0; n > 0; ++place, n /= 10) {
    const char* digit = RomanDigits[place][n % 10];
    const int len = CharsPerDigit[n % 10];
    end -= len;
    std::memcpy(buffer + end, digit, size_t(len));
  }
  return NString(buffer);
}

int HexCharToInt(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

const char* stristr(const char* source, const char* sub) {
  if (!source || !sub) return nullptr;
  const size_t n = std::strlen(source);
  const size_t m = std::strlen(sub);
  if (m > n) return nullptr;
  // The bound keeps each comparison inside source. An empty sub matches at once and returns source
  // itself. The result points into source, so there is nothing to free.
  for (size_t start = 0; start + m <= n; ++start) {
    size_t i = 0;
    while (i < m &&
           lower(static_cast<unsigned char>(source[start + i])) == lower(static_cast<unsigned char>(sub[i])))
      ++i;
    if (i == m) return source + start;
  }
  return nullptr;
}
