/*
 * Turns a byte offset in a source into a line number, prints refusals with it, and tests names for
 * what may not stand in them. Refuse counts the line and hands over to RefuseAtLine, which returns
 * false so that a caller can return the refusal itself. NameProblem only gives back a reason and
 * leaves the printing to its caller.
 */
#include "tools/nddcook/CookText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/NHashedString.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NString.h"
#include "engine/core/NUTF8.h"

namespace nddcook {

namespace {

// XML's name characters: letters of every script, digits and ". - _ :", no
// digit, '.' or '-' first.
bool IsNameStart(int c) {
  // The gaps between ranges matter: U+00D7 and U+00F7, the multiplication and division signs, lie
  // among the Latin letters, and U+037E is the Greek question mark.
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameCharacter(int c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

size_t LineCounter::LineAt(size_t offset) {
  if (offset < at_) {
    at_ = 0;
    line_ = 1;
  }
  const size_t end = std::min(offset, bytes_.size());
  for (; at_ < end; ++at_) {
    const char c = bytes_[at_];
    if (c == '\n' || (c == '\r' && (at_ + 1 >= bytes_.size() || bytes_[at_ + 1] != '\n'))) ++line_;
  }
  return line_;
}

bool RefuseAtLine(const std::string& path, size_t line, const std::string& why) {
  std::fprintf(stderr, "nddcook: %s:%zu: %s\n", PrintablePath(path).c_str(), line, why.c_str());
  return false;
}

bool Refuse(const std::string& path, const std::string& bytes, size_t offset, const std::string& why) {
  return RefuseAtLine(path, LineCounter(bytes).LineAt(offset), why);
}

std::string Quoted(std::string_view bytes) { return "\"" + PrintableText(bytes) + "\""; }

bool RefuseNUL(const std::string& path, const std::string& bytes) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  if (!nul) return true;
  const size_t at = size_t(static_cast<const char*>(nul) - bytes.data());
  return Refuse(path, bytes, at, "a NUL byte at offset " + std::to_string(at) + "; a source is text");
}

std::string NameProblem(const char* text, int length) {
  if (length <= 0 || !text) return "a name is empty";
  if (length > NHashedStringTable::kMaxLength)
    return "it is " + std::to_string(length) + " bytes long; a name holds at most " +
           std::to_string(NHashedStringTable::kMaxLength);
  for (int at = 0; at < length;) {
    int size = 0;
    const int c = NUTF8Helper::GetCodePoint(text + at, length - at, &size);
    const std::string_view character(text + at, size_t(size));
    // A U+FFFD really written in the source takes three bytes, so the same code point with another
    // size marks bytes that did not decode.
    if (c == NUTF8Helper::ReplacementCharacter && size != 3)
      return "byte " + PrintableText(character) + " at " + std::to_string(at) + " is not UTF-8";
    if (at == 0 && !IsNameStart(c)) return "a name cannot start with " + Quoted(character);
    if (!IsNameCharacter(c) || IsHiddenCharacter(uint32_t(c)))
      return "a name cannot hold " + Quoted(character);
    at += size;
  }
  return std::string();
}

std::string NameProblem(const NString& name) { return NameProblem(name.text, name.length); }

bool HoldsControlByte(std::string_view name) {
  // Where char is signed, bytes from 0x80 up are negative; without the test for c >= 0 they would
  // count as control bytes and non-ASCII names would be turned away.
  for (const char c : name)
    if ((c >= 0 && c < 0x20) || c == 0x7F) return true;
  return false;
}

}  // namespace nddcook
