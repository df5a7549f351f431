/*
 * Splits INI text into lines and reports each name and value, with the section in force, to a
 * callback. Both public parse methods run Parse, which copies a line out, lets a header change the
 * current section, splits the line at its separator and then steps over the line breaks. The
 * pieces live in scratch buffers reused from line to line, or in separate storage when too long,
 * so a callback must copy what it wants to keep.
 */
#include "engine/deffile/NINIFileParser.h"

#include <cstring>

#include "engine/core/NLogger.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Wider than IsBlank, which alone decides what may precede ';' or '['. A line "\f;x=1" is
// therefore no comment and yields the name ";x".
bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* line) {
  while (IsBlank(*line)) ++line;
  return line;
}

}  // namespace

NINIFileParser::NINIFileParser()
    : LineBuffer(new char[kLineBufferSize]),
      SectionBuffer(new char[kSectionBufferSize]),
      NameBuffer(new char[kNameBufferSize]),
      ValueBuffer(new char[kValueBufferSize]) {
  LineBuffer[0] = SectionBuffer[0] = NameBuffer[0] = ValueBuffer[0] = '\0';
}

NINIFileParser::~NINIFileParser() = default;

char* NINIFileParser::Hold(const char* bytes, int length, char* buffer, int bufferSize,
                           std::unique_ptr<char[]>& storage) {
  char* out = buffer;
  // The terminator counts: a name of 63 bytes fits the 64-byte buffer, one of 64 bytes gets its
  // own block of 65.
  if (length + 1 > bufferSize) {
    // The old block is freed here, before the copy, so bytes must not point into the same storage.
    // Parse keeps to this by copying from text to line, and from line to section, name or value.
    storage.reset(new char[size_t(length) + 1]);
    out = storage.get();
  }
  if (length > 0) std::memcpy(out, bytes, size_t(length));
  out[length] = '\0';
  return out;
}

char* NINIFileParser::GetNextLine(const char* text, int length, int& position) {
  const int start = position;
  int end = start;
  while (end < length && text[end] != '\0' && !IsLineBreak(text[end])) ++end;
  position = end;
  return Hold(text + start, end - start, LineBuffer.get(), kLineBufferSize, m_lineStorage);
}

// A ';' counts at the start of a line only; "a=b ;c" keeps the value "b ;c".
bool NINIFileParser::IsComment(const char* line) { return *SkipBlanks(line) == ';'; }

bool NINIFileParser::IsSection(const char* line) { return *SkipBlanks(line) == '['; }

char* NINIFileParser::GetSection(const char* line) {
  const char* open = SkipBlanks(line);
  if (*open == '[') ++open;
  const char* close = std::strchr(open, ']');
  // Without a ']' the rest of the line is the name. Blanks inside the brackets stay, so "[ A ]"
  // names the section " A ".
  const int length = close ? int(close - open) : int(std::strlen(open));
  // The previous section's own storage goes now; Hold replaces it.
  m_section = Hold(open, length, SectionBuffer.get(), kSectionBufferSize, m_sectionStorage);
  return m_section;
}

bool NINIFileParser::HasNameValueSeparator(const char* line) { return std::strpbrk(line, "=:") != nullptr; }

bool NINIFileParser::FindNameValuePair(const char* line, int& nameStart, int& separator, int& valueStart,
                                       int& valueLength) {
  nameStart = separator = valueStart = valueLength = 0;
  // The first '=' or ':' wins: "key = 1:2" gives separator 4, valueStart 5 and valueLength 4, and
  // the later ':' stays in the value.
  const char* found = std::strpbrk(line, "=:");
  if (!found) return false;
  separator = int(found - line);
  valueStart = separator + 1;
  valueLength = int(std::strlen(found + 1));
  return true;
}

bool NINIFileParser::GetNameValuePair(const char* line, char*& name, char*& value) {
  int nameStart = 0, separator = 0, valueStart = 0, valueLength = 0;
  if (!FindNameValuePair(line, nameStart, separator, valueStart, valueLength)) {
    name = value = nullptr;
    return false;
  }
  char* heldName = Hold(line + nameStart, separator - nameStart, NameBuffer.get(), kNameBufferSize, m_nameStorage);
  char* heldValue = Hold(line + valueStart, valueLength, ValueBuffer.get(), kValueBufferSize, m_valueStorage);
  // The results may point past the start of their buffers, so they must not be freed. An empty
  // name, as in "=x", still counts as a pair.
  name = TrimWhitespace(heldName);
  value = TrimWhitespace(heldValue);
  return true;
}

char* NINIFileParser::TrimWhitespace(char* text) {
  while (IsTrimmed(*text)) ++text;
  size_t length = std::strlen(text);
  while (length > 0 && IsTrimmed(text[length - 1])) --length;
  text[length] = '\0';
  return text;
}

void NINIFileParser::AdvanceToNextLine(const char* text, int length, int& position) {
  while (position < length && IsLineBreak(text[position])) ++position;
}

// Covers the four fixed buffers; a piece held in the separate storage gives false.
bool NINIFileParser::IsWithin(const char* pointer) const {
  const auto inside = [pointer](const std::unique_ptr<char[]>& buffer, int size) {
    return pointer >= buffer.get() && pointer < buffer.get() + size;
  };
  return inside(LineBuffer, kLineBufferSize) || inside(SectionBuffer, kSectionBufferSize) ||
         inside(NameBuffer, kNameBufferSize) || inside(ValueBuffer, kValueBufferSize);
}

void NINIFileParser::Parse(const char* text, int length, ParserCallback callback, void* user) {
  m_section = nullptr;
  m_lineOffset = 0;
  m_sectionOffset = -1;
  if (!text || length <= 0) return;
  int position = 0;
  // Offsets still count from the start of text, so after a byte order mark the first line has
  // offset 3.
  if (length > 2 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF) position = 3;

  // A zero byte ends the text early. For "[A]\r\nx = 1" the first pass sets section "A" at offset
  // 0, the second starts at 5 and reports "A", "x", "1".
  while (position < length && text[position] != '\0') {
    m_lineOffset = position;
    const char* line = GetNextLine(text, length, position);
    if (*line != '\0' && !IsComment(line)) {
      if (IsSection(line)) {
        GetSection(line);
        m_sectionOffset = m_lineOffset;
      }
      char* name = nullptr;
      char* value = nullptr;
      // Header lines are tested for a separator too: "[A=B]" opens section
      // "A=B" and also yields the entry "[A" = "B]" inside it.
      if (GetNameValuePair(line, name, value) && callback) callback(m_section, name, value, user);
    }
    AdvanceToNextLine(text, length, position);
  }

  // Cleared along with the storage it may point into, so no stale section name outlasts the parse.
  m_section = nullptr;
  m_lineStorage.reset();
  m_sectionStorage.reset();
  m_nameStorage.reset();
  m_valueStorage.reset();
}

void NINIFileParser::ParseINIFileText(const char* text, int length, ParserCallback callback, void* user) {
  NLog("ParseINIFileText");
  Parse(text, length, callback, user);
}

// Adds to what map already holds; a repeated name within a section takes the later value.
void NINIFileParser::ParseINIFileTextToMap(const char* text, int length, MapType& map) {
  NLog("ParseINIFileText");
  Parse(text, length, &NINIFileParser::MapParserCallback, &map);
}

void NINIFileParser::MapParserCallback(const char* section, const char* name, const char* value, void* user) {
  MapType& map = *static_cast<MapType*>(user);
  // Byte counts bound the walk over image escapes in outside text.
  const auto bounded = [](const char* text) { return text ? NString(text, int(std::strlen(text))) : NString(text); };
  map[bounded(section)][bounded(name)] = bounded(value);
}
