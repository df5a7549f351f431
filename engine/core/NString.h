#pragma once
// Owned UTF-8 text with value semantics. Besides characters a text may carry
// 13-byte inline image escapes (0x7F, glyph-set id, glyph id, no-override
// flag, three padding bytes) made from "<img>set:glyph<img>" markup; the ids
// may hold zero bytes, so lengths are measured with StrLen, never strlen.
// Byte length and perceived length (a UTF-8 sequence or an escape counts one)
// are both stored, so layout code reads them for free.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"

struct NVec4;

class NString {
 public:
  // The one shared empty text; never freed.
  static char* text_null;

  static constexpr unsigned char ImageEscapeByte = 0x7F;
  static constexpr int ImageEscapeSize = 13;

  enum Encoding : int32_t { EncodingUnknown = 0, EncodingASCII = 1, EncodingUTF8 = 2 };

  // Null only after free(); text_null when empty.
  char* text;
  // Bytes before the terminator; an escape counts 13.
  int32_t length;
  // Characters; -1 when not computed (Left, Right, Mid, Trimmed) or released.
  int32_t perceivedLength;
  // 0 unknown, 1 all bytes below 0x80, 2 some byte at 0x80 or above.
  int32_t encoding;

  NString();
  NString(const char* source, int maxBytes = -1);
  NString(const NString& other);
  NString(NString&& other) noexcept;
  NString(const NHashedString& hashed);
  virtual ~NString();

  // Releases the text (unless it is the shared empty one); both lengths -1.
  void free();
  // Makes raw storage an empty string without releasing anything.
  void init_empty();

  NString& operator=(const NString& other);
  NString& operator=(NString&& other) noexcept;
  NString& operator=(const char* source);
  NString& operator=(const NHashedString& hashed);

  NString& operator+=(const NString& other);
  NString& operator+=(const char* source);
  NString& operator+=(const NHashedString& hashed);

  NString operator+(const NString& other) const;
  NString operator+(const char* source) const;
  NString operator+(const NHashedString& hashed) const;

  bool operator==(const NString& other) const;
  bool operator==(const char* other) const;
  bool operator==(const NHashedString& other) const;
  bool operator!=(const NString& other) const;
  bool operator!=(const char* other) const;
  bool operator!=(const NHashedString& other) const;
  // Byte order, as strcmp orders texts; maps keyed by text rely on it.
  bool operator<(const NString& other) const;
  // Equality ignoring ASCII letter case.
  bool operator^(const NString& other) const;
  bool operator^(const char* other) const;
  bool operator^(const NHashedString& other) const;

  // Bytes up to the terminator, an escape counting as one 13-byte unit. The
  // walk trusts every 0x7F byte to start a whole escape, so bytes from outside
  // (files, input) are taken with their byte count: NString(bytes, count).
  static int StrLen(const char* source);
  int CalcPercLen(int maxBytes = -1) const;
  int PercToRealLen(int count) const;

  NString Left(int n) const;
  NString Right(int n) const;
  NString Mid(unsigned start, unsigned n) const;
  int Find(const NString& sub, int start = 0) const;
  NString Trimmed() const;
  bool NeedsTrimming() const;
  NString GetLower() const;
  NString GetUpper() const;
  bool IsUpper() const;
  bool IsLower() const;
  NString GetStripped(NString drop) const;
  NString GetStrippedNonalphanumeric() const;
  NString StripLineComments() const;
  NString StripBlockComments() const;

  int GetInt() const;
  float GetFloat() const;
  float GetPercent() const;
  bool GetBool() const;
  int GetHex() const;
  NVec4 GetVector() const;

  NHashedString GetHashed(bool caseSensitive = false) const;
  // Replaces what target points to (freeing it unless null or the shared
  // empty text) with a new copy of this text; returns the length.
  int Copy(char*& target) const;
  static void SafeStringDelete(const char* source);

  int Split(const NString& separator, NUtilVector<NString>& out) const;
  NString Replace(const NString& from, const NString& to) const;
  static NString ResolveEscapeChars(const NString& source);
  static NString ResolveMarkup(const NString& markup);
  void ResolveAll();

  // Tokeniser: quoted strings, entities, numbers, words and operator symbols.
  void Tokenize(NUtilVector<NString>& out) const;
  // The operator symbols, longest first. Read-only outside: only seeding
  // may change them, as it also moves the generation on.
  static const NUtilVector<NString>& GetSymbols() { return Symbols; }
  // Counts the seedings of the symbols, so tokens kept from one tokenizing
  // know when another would give other tokens.
  static uint32_t GetSymbolsGeneration() { return SymbolsGeneration; }
  static void SeedStandardSymbols();
  static void SeedSymbols(NUtilVector<NString> symbols);
  static int SortSymbols(const NString* a, const NString* b, void* userData);
  // Per-kind readers: each reads from cursor (inside a chunk ending at end),
  // appends at most one token and moves the cursor on.
  static void HandleTokenChunk(const char*& cursor, const char* end, NUtilVector<NString>& out);
  static void HandleTokenWord(const char*& cursor, const char* end, NUtilVector<NString>& out);
  static void HandleTokenNumber(const char*& cursor, const char* end, NUtilVector<NString>& out);
  static void HandleTokenSymbol(const char*& cursor, const char* end, NUtilVector<NString>& out);
  static void HandleTokenString(const char*& cursor, const char* end, NUtilVector<NString>& out);
  static void HandleTokenEntity(const char*& cursor, const char* end, NUtilVector<NString>& out);

 private:
  static NUtilVector<NString> Symbols;
  static uint32_t SymbolsGeneration;
  // Takes ownership of an array-new buffer of byteCount bytes plus terminator.
  void adopt(char* buffer, int byteCount);
  // Replaces the text with a copy of byteCount bytes (no terminator needed).
  void assignBytes(const char* source, int byteCount);
  void release();
};
