#pragma once
// Line parser for INI text (settings, string tables, HTTP header blocks).
// Each entry goes to a callback, or into a map of maps keyed by text.

#include <cstring>
#include <memory>

#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"

class NINIFileParser {
public:
  // Texts are zero-terminated and valid only during the call; `section` is
  // null for entries before the first header.
  typedef void (*ParserCallback)(const char* section, const char* name, const char* value, void* user);
  // Section text -> (name text -> value text).
  typedef NUtilMap<NUtilMap<NString, NString>, NString> MapType;

  NINIFileParser();
  ~NINIFileParser();
  NINIFileParser(const NINIFileParser&) = delete;
  NINIFileParser& operator=(const NINIFileParser&) = delete;

  void ParseINIFileText(const char* text, int length, ParserCallback callback, void* user);
  void ParseINIFileTextToMap(const char* text, int length, MapType& map);
  static void MapParserCallback(const char* section, const char* name, const char* value, void* user);

  // The line starting at `position` (up to CR, LF, a zero byte or the end),
  // copied into the line buffer or its own storage; `position` is left on the
  // line's terminator.
  char* GetNextLine(const char* text, int length, int& position);
  static bool IsComment(const char* line);
  static bool IsSection(const char* line);
  // Takes the section name from a header line and makes it current.
  char* GetSection(const char* line);
  static bool HasNameValueSeparator(const char* line);
  // Positions within the line; all 0 when it has no separator.
  static bool FindNameValuePair(const char* line, int& nameStart, int& separator, int& valueStart, int& valueLength);
  // Splits an entry line into trimmed name and value texts.
  bool GetNameValuePair(const char* line, char*& name, char*& value);
  // Trims tab, LF, VT, FF, CR and blank at both ends, in place.
  static char* TrimWhitespace(char* text);
  // Skips the run of CR and LF at `position`.
  static void AdvanceToNextLine(const char* text, int length, int& position);
  // Whether a pointer lies inside one of the scratch buffers.
  bool IsWithin(const char* pointer) const;
  // While the callback runs, for a caller that names lines: where the
  // entry's line starts in the text, and where the current section's header
  // line does (-1 before the first header).
  int EntryLineOffset() const { return m_lineOffset; }
  int SectionLineOffset() const { return m_sectionOffset; }

  static constexpr int kLineBufferSize = 320;
  static constexpr int kSectionBufferSize = 64;
  static constexpr int kNameBufferSize = 64;
  static constexpr int kValueBufferSize = 256;

private:
  // Copies `length` bytes into the scratch buffer when they fit with a
  // terminator, else into `storage`, which keeps them until the next use.
  static char* Hold(const char* bytes, int length, char* buffer, int bufferSize, std::unique_ptr<char[]>& storage);
  void Parse(const char* text, int length, ParserCallback callback, void* user);

  std::unique_ptr<char[]> LineBuffer;
  std::unique_ptr<char[]> SectionBuffer;
  std::unique_ptr<char[]> NameBuffer;
  std::unique_ptr<char[]> ValueBuffer;

  // Storage for items too long for their buffers.
  std::unique_ptr<char[]> m_lineStorage;
  std::unique_ptr<char[]> m_sectionStorage;
  std::unique_ptr<char[]> m_nameStorage;
  std::unique_ptr<char[]> m_valueStorage;

  char* m_section = nullptr;
  int m_lineOffset = 0;
  int m_sectionOffset = -1;
};
