#pragma once
// Per-frame temporary text and the small C-text helpers of the core runtime.

#include <cstdint>

class NString;

// Formats like printf into a new buffer of exactly the needed size. The text
// stays valid until the calling thread's next NStringMgr::update (for the main
// thread, the next frame's upkeep) or until that thread ends; the caller never
// frees it.
const char* Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps the temporary texts. Each thread has its own list, freed only by that
// thread: the main thread's at each frame's update, a worker's when the worker
// calls update at a point where it holds none, or when it exits. So a text is
// never freed under the thread that is still reading it.
class NStringMgr {
 public:
  static NStringMgr* Instance;
  static NStringMgr* GetInstance();
  static void DestroyInstance();

  NStringMgr();
  ~NStringMgr();
  NStringMgr(const NStringMgr&) = delete;
  NStringMgr& operator=(const NStringMgr&) = delete;

  // Frees every temporary text the calling thread made so far, in one pass.
  void update();
  // Number of the calling thread's temporary texts not yet freed.
  unsigned pending() const;
};

extern const int32_t CharsPerDigit[10];
extern const char* const RomanDigits[4][10];

// Every returned buffer is new, owned by the caller and freed with delete[].
char* StringCopy(char* source, int maxLen = -1);
char* StringCopy(const char* source, int maxLen = -1);
char* StringCat(const char* a, const char* b);
char* StringCat(const char* a, int aLen, const char* b, int bLen);
char* StripNonAlphanumeric_Alloc(char* source);
int StripNonAlphanumeric_Inline(char* source);

bool StringToBool(const char* source);
int RomanNumeralChars(int digit);
int TotalRomanNumeralChars(int n);
NString RomanNumeral(int n);
int HexCharToInt(char c);
// First place in source where sub occurs ignoring ASCII case, or null.
const char* stristr(const char* source, const char* sub);
