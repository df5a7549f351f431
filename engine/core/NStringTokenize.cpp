/*
 * Splits a string's text into tokens. Tokenize cuts the text into chunks at white space outside
 * quotes, and HandleTokenChunk picks a handler by the bytes at the cursor. The handlers share that
 * cursor by reference, and the chunk loop ends only because each one moves it forward. Operators
 * are looked up in the static Symbols list, so it has to be seeded before they can come out as
 * tokens.
 */
#include "engine/core/NString.h"

#include <cstring>

#include "engine/core/NQuickSort.h"
#include "engine/core/NStringChars.h"
#include "engine/core/NUtilVector.h"

using string_chars::isDigit;
using string_chars::isSpace;
using string_chars::isWordByte;
using string_chars::isWordStart;
using string_chars::textOf;

// One list serves all strings. While it is empty, each byte that reaches HandleTokenSymbol is
// skipped without a token.
NUtilVector<NString> NString::Symbols;
uint32_t NString::SymbolsGeneration = 0;

namespace {

// Appends one token of byteCount bytes without a temporary string: the new
// slot is filled in place.
void pushToken(NUtilVector<NString>& out, const char* bytes, int byteCount) {
  out.setSize(out.count + 1);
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

// The order here is free, because SeedSymbols sorts the list before it is used.
const char* const kStandardSymbols[] = {
    "**=", "<<=", ">>=",                                                       //
    "**",  "+=",  "-=",  "*=", "/=", "%=", "++", "--", "<<", ">>", "&=",       //
    "|=",  "^=",  "~=",  "&&", "||", "^^", "!=", "<=", ">=", "==",             //
    ";",   "(",   ")",   "{",  "}",  "[",  "]",  "?",  ":",  "=",  ",",  ".",  //
    "+",   "-",   "*",   "/",  "%",  "&",  "|",  "^",  "~",  "!",  "<",  ">", "#",
};

bool isQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

// Replaces what out held. With the standard symbols seeded, the text say "a b" x+1 has three
// chunks and gives five tokens: say, a b, x, + and 1.
void NString::Tokenize(NUtilVector<NString>& out) const {
  out.clear();
  const char* bytes = textOf(*this);
  // Null text makes textEnd equal bytes, so the walk visits nothing and out stays empty.
  const char* textEnd = bytes + (text ? std::strlen(bytes) : 0);

  // One walk finds the chunks; the second reads them. Both only move pointers.
  auto forEachChunk = [&](auto&& visit) {
    const char* chunk = bytes;
    // Holds the quote character that is open, or 0. The other kind of quote inside it is plain
    // text, so an apostrophe within double quotes does not close them.
    char quote = 0;
    for (const char* p = bytes; p < textEnd; ++p) {
      if (isQuote(*p)) {
        if (!quote) {
          quote = *p;
        } else if (*p == quote) {
          quote = 0;
        }
      } else if (!quote && isSpace(static_cast<unsigned char>(*p))) {
        // Several spaces in a row leave p equal to chunk, so no empty chunk is visited.
        if (p > chunk) visit(chunk, p);
        chunk = p + 1;
      }
    }
    // The last chunk has no space after it. An unclosed quote also ends up here, with its spaces
    // still inside.
    if (textEnd > chunk) visit(chunk, textEnd);
  };

  unsigned chunks = 0;
  forEachChunk([&](const char*, const char*) { ++chunks; });
  if (chunks == 0) return;
  // The chunk count is only a lower guide, as one chunk can give several tokens. The caller's own
  // minimum is put back after the walk.
  const unsigned oldMin = out.minCapacity;
  out.setMinCapacity(chunks);
  forEachChunk([&](const char* begin, const char* end) {
    const char* cursor = begin;
    HandleTokenChunk(cursor, end, out);
  });
  out.setMinCapacity(oldMin);
}

void NString::HandleTokenChunk(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  while (cursor < end) {
    const unsigned char c = static_cast<unsigned char>(*cursor);
    // Both look-aheads are checked against end, so a sign or dot at the end of a chunk never reads
    // into the next one.
    const bool digitNext = cursor + 1 < end && isDigit(static_cast<unsigned char>(cursor[1]));
    if (isWordStart(c)) {
      HandleTokenWord(cursor, end, out);
    } else if (isDigit(c)) {
      // A minus directly before a digit, or before a dot and a digit, belongs to the number: x-1
      // gives x and -1, while x-y goes to the symbol list for its minus.
      HandleTokenNumber(cursor, end, out);
    } else if (c == '-' && (digitNext || (cursor + 2 < end && cursor[1] == '.' &&
                                          isDigit(static_cast<unsigned char>(cursor[2]))))) {
      HandleTokenNumber(cursor, end, out);
    } else if (c == '.' && digitNext) {
      HandleTokenNumber(cursor, end, out);
    } else if (isQuote(char(c))) {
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
    // The sign is taken only at the front. A later minus ends the number, so 1-2 gives 1 and -2.
    if (p < end && *p == '-') ++p;
    // After an f only an x may follow: 1.5f2 gives 1.5f and 2. An x is taken anywhere, which keeps
    // 640x480 in one token. Dots are not counted, so 1.2.3 is one token too.
    bool suffix = false;
    while (p < end) {
      const char c = *p;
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
    // Skipping empty symbols comes first, before text[0] is read. The check against rest keeps
    // memcmp inside the chunk.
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

// Drops the quotes and knows no escapes, so a backslash is an ordinary byte. It calls pushToken
// directly because an empty pair of quotes must still give an empty token, which takeToken would
// skip.
void NString::HandleTokenString(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  const char quote = *cursor;
  const char* begin = cursor + 1;
  const char* close = begin;
  while (close < end && *close != quote) ++close;
  pushToken(out, begin, int(close - begin));
  // An unclosed string takes the rest of the chunk.
  cursor = close < end ? close + 1 : end;
}

void NString::HandleTokenEntity(const char*& cursor, const char* end, NUtilVector<NString>& out) {
  const char* p = cursor;
  while (p < end && *p != ';') ++p;
  // The semicolon is part of the token: &lt;x gives &lt; and x. Without one, the token runs to the
  // end of the chunk.
  if (p < end) ++p;
  pushToken(out, cursor, int(p - cursor));
  cursor = p;
}

void NString::SeedStandardSymbols() {
  NUtilVector<NString> symbols;
  for (const char* s : kStandardSymbols) symbols.push(NString(s));
  SeedSymbols(symbols);
}

// Replaces the whole list rather than adding to it. No lock is taken, so no other thread may be
// tokenizing meanwhile.
void NString::SeedSymbols(NUtilVector<NString> symbols) {
  Symbols = symbols;
  ++SymbolsGeneration;
  // Longest first, so the first match is the longest one.
  QuickSort(Symbols.data, Symbols.count, SortSymbols, nullptr);
}

// The swapped operands sort downwards: ** against **= gives 3 - 2 = 1, which puts **= first. Ties
// may fall either way, since two different symbols of equal length cannot match at the same place.
int NString::SortSymbols(const NString* a, const NString* b, void*) { return b->length - a->length; }
