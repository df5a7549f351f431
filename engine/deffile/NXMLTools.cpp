#include "engine/deffile/NXMLTools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NText.h"
#include "engine/core/NUTF8.h"

namespace {

bool IsXMLToolsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// What one parse learned about its input, reported once at the end.
struct ParseState {
  const char* unclosed = nullptr;  // start of the first element left open
  NString unclosedName;
  const char* unterminated = nullptr;  // start of a comment, CDATA section or the like left open
  const char* unterminatedWhat = "";
  bool tooDeep = false;
  const char* tooDeepAt = nullptr;
  // With strict closing: the first closing tag that names another element
  // than the innermost open one, and that element (null: none was open).
  const char* misclosedTag = nullptr;
  NString misclosedTagName;
  const char* misclosedElement = nullptr;
  NString misclosedElementName;
  // Elements and attributes are gathered here per level and moved into their
  // owner once complete, so each owner's vector is allocated once at its size.
  // Levels are added as the nesting reaches them: most texts are a few deep,
  // and a level's children stay where they are while deeper ones are added.
  std::deque<std::vector<NXMLTree*>> levels;
  std::vector<NXMLAttribute*> attributes;
  // Given, the elements go to it instead of into trees; offsets count from text.
  NXMLWalker* walker = nullptr;
  NXMLWalkOptions options;
  const char* text = nullptr;
  std::vector<int> attributeOffsets;
};

template <typename T>
void MoveInto(NUtilVector<T*>& out, std::vector<T*>& scratch) {
  if (scratch.empty()) return;
  const unsigned oldMinimum = out.minCapacity;
  out.setMinCapacity(out.count + unsigned(scratch.size()));
  for (T* item : scratch) out.push(item);
  out.setMinCapacity(oldMinimum);
  scratch.clear();
}

// An open element and the ones around it, for recovering from closing tags
// that name an outer element.
struct OpenElement {
  const NXMLTree* tree;
  const char* nameStart;
  const OpenElement* outer;
};

enum class ContentEnd { EndOfText, Closed, ClosedByOuter, Abort };

const char* SkipPast(const char* p, const char* end, char c) {
  const void* hit = std::memchr(p, c, size_t(end - p));
  return hit ? static_cast<const char*>(hit) + 1 : end;
}

bool NameEquals(const NString& name, const char* begin, const char* end) {
  const size_t n = size_t(end - begin);
  return size_t(name.length) == n && std::memcmp(name.text, begin, n) == 0;
}

ContentEnd ParseContent(const char*& p, const char* end, std::vector<NXMLTree*>& trees, NXMLTree* textOwner,
                        const OpenElement* open, int depth, ParseState& state);

// Keeps the first closing tag that does not close the innermost open
// element: one naming an outer element leaves `open` open, one naming none
// is passed over.
void NoteMisclosed(ParseState& state, const char* tagStart, const char* nameStart, const char* nameEnd,
                   const OpenElement* open) {
  if (state.misclosedTag) return;
  state.misclosedTag = tagStart;
  state.misclosedTagName = NString(nameStart, int(nameEnd - nameStart));
  if (open) {
    state.misclosedElement = open->nameStart;
    state.misclosedElementName = open->tree->name;
  }
}

bool StartsWith(const char* p, const char* end, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return size_t(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

// The position just past the terminator found from p on, or null.
const char* Past(const char* p, const char* end, const char* terminator) {
  const size_t n = std::strlen(terminator);
  for (const char* q = p; size_t(end - q) >= n;) {
    const void* hit = std::memchr(q, terminator[0], size_t(end - q) - n + 1);
    if (!hit) return nullptr;
    q = static_cast<const char*>(hit);
    if (std::memcmp(q, terminator, n) == 0) return q + n;
    ++q;
  }
  return nullptr;
}

// A declaration such as a document type ends at the first '>' outside quotes
// and outside its bracketed internal subset. Comments and processing
// instructions inside the subset are skipped whole: their text is free, so an
// apostrophe or a bracket there is no quote and no nesting.
const char* PastDeclaration(const char* p, const char* end) {
  int brackets = 0;
  for (char quote = 0; p < end; ++p) {
    const char c = *p;
    if (quote) {
      if (c == quote) quote = 0;
    } else if (brackets > 0 && c == '<' && (StartsWith(p, end, "<!--") || StartsWith(p, end, "<?"))) {
      const bool comment = p[1] == '!';
      p = Past(p + (comment ? 4 : 2), end, comment ? "-->" : "?>");
      if (!p) return nullptr;
      --p;  // the loop steps past the terminator's last byte
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']' && brackets > 0) {
      --brackets;
    } else if (c == '>' && brackets == 0) {
      return p + 1;
    }
  }
  return nullptr;
}

void AddTextRun(NXMLTree* owner, const char* begin, const char* end, bool decode) {
  if (!owner) return;
  while (begin < end && IsXMLToolsSpace(*begin)) ++begin;
  while (end > begin && IsXMLToolsSpace(end[-1])) --end;
  if (end > begin) owner->texts.push(decode ? NXMLFile::DecodeEntities(begin, end) : NString(begin, int(end - begin)));
}

// The cursor is on the '!' or '?' after '<'. Comments end at "-->", CDATA
// sections at "]]>" (their text is character data, taken as written),
// processing instructions at "?>", other declarations at their closing '>'.
void SkipMarkup(const char*& p, const char* end, const char* tagStart, NXMLTree* textOwner, ParseState& state) {
  const char* after = nullptr;
  const char* what;
  if (StartsWith(p, end, "!--")) {
    what = "comment";
    after = Past(p + 3, end, "-->");
  } else if (StartsWith(p, end, "![CDATA[")) {
    what = "CDATA section";
    after = Past(p + 8, end, "]]>");
    if (after) AddTextRun(textOwner, p + 8, after - 3, false);
  } else if (*p == '?') {
    what = "processing instruction";
    after = Past(p + 1, end, "?>");
  } else {
    what = "declaration";
    after = PastDeclaration(p + 1, end);
  }
  if (!after && !state.unterminated) {
    state.unterminated = tagStart;
    state.unterminatedWhat = what;
  }
  p = after ? after : end;
}

// The cursor is just after '<', on the element's name.
ContentEnd ParseElementAt(const char*& p, const char* end, std::vector<NXMLTree*>& trees, const OpenElement* open,
                          int depth, ParseState& state) {
  NXMLFile::AdvancePastWhitespace(p, end);
  const char* nameStart = p;
  NString name = NXMLFile::ParseElementName(p, end);
  if (name.length == 0) {
    p = nameStart;
    return ContentEnd::Closed;
  }
  if (depth > NXMLFile::MaxDepth) {
    state.tooDeep = true;
    state.tooDeepAt = nameStart;
    p = end;
    return ContentEnd::Abort;
  }
  NXMLTree* tree = new NXMLTree;
  tree->name = std::move(name);
  // A walked element lives only until it closes.
  std::unique_ptr<NXMLTree> walked;
  if (state.walker) {
    walked.reset(tree);
    state.attributeOffsets.clear();
  } else {
    trees.push_back(tree);
  }
  const bool oneByOne = state.walker && state.options.attributesOneByOne;
  for (;;) {
    int attributeOffset = 0;
    if (state.walker) {
      const char* attributeStart = p;
      NXMLFile::AdvancePastWhitespace(attributeStart, end);
      attributeOffset = int(attributeStart - state.text);
      if (!oneByOne) state.attributeOffsets.push_back(attributeOffset);
    }
    NXMLAttribute* attribute = NXMLFile::ParseAttribute(p, end);
    if (!attribute) break;
    if (oneByOne) {
      const std::unique_ptr<NXMLAttribute> heard(attribute);
      state.walker->AttributeRead(*tree, depth, int(nameStart - state.text), *attribute, attributeOffset);
    } else {
      state.attributes.push_back(attribute);
    }
  }
  MoveInto(tree->attributes, state.attributes);
  if (state.walker)
    state.walker->ElementOpened(*tree, depth, int(nameStart - state.text),
                                oneByOne ? nullptr : state.attributeOffsets.data());
  const auto closed = [&](ContentEnd result) {
    if (state.walker) state.walker->ElementClosed(*tree, depth);
    return result;
  };

  const char c = NXMLFile::AdvancePastWhitespace(p, end);
  if (p >= end) {
    if (!state.unclosed) {
      state.unclosed = nameStart;
      state.unclosedName = tree->name;
    }
    return closed(ContentEnd::EndOfText);
  }
  if (c != '>') {
    p = SkipPast(p, end, '>');
    if (c == '/') return closed(ContentEnd::Closed);
  } else {
    ++p;
  }
  const OpenElement self{tree, nameStart, open};
  if (state.levels.size() <= size_t(depth)) state.levels.resize(size_t(depth) + 1);
  std::vector<NXMLTree*>& children = state.levels[size_t(depth)];
  NXMLTree* const textOwner = state.walker && state.options.skipTexts ? nullptr : tree;
  const ContentEnd result = ParseContent(p, end, children, textOwner, &self, depth, state);
  MoveInto(tree->children, children);
  if (result == ContentEnd::EndOfText && !state.unclosed) {
    state.unclosed = nameStart;
    state.unclosedName = tree->name;
  }
  return closed(result);
}

// Reads content up to the closing tag of open->tree (or the end of the text at
// the top level, where open is null). A closing tag naming an outer element
// closes this one without being consumed; one naming no open element is skipped.
ContentEnd ParseContent(const char*& p, const char* end, std::vector<NXMLTree*>& trees, NXMLTree* textOwner,
                        const OpenElement* open, int depth, ParseState& state) {
  while (p < end) {
    if (*p == '<') {
      const char* tagStart = p;
      const char* q = p + 1;
      NXMLFile::AdvancePastWhitespace(q, end);
      if (q < end && *q == '/') {
        ++q;
        NXMLFile::AdvancePastWhitespace(q, end);
        const char* nameStart = q;
        while (q < end && !IsXMLToolsSpace(*q) && *q != '>' && *q != '/') ++q;
        const char* nameEnd = q;
        if (open && NameEquals(open->tree->name, nameStart, nameEnd)) {
          p = SkipPast(q, end, '>');
          return ContentEnd::Closed;
        }
        const bool strict = state.options.strictClosing;
        if (open) {
          for (const OpenElement* outer = open->outer; outer; outer = outer->outer) {
            if (NameEquals(outer->tree->name, nameStart, nameEnd)) {
              if (strict) NoteMisclosed(state, tagStart, nameStart, nameEnd, open);
              p = tagStart;
              return ContentEnd::ClosedByOuter;
            }
          }
        }
        if (strict) NoteMisclosed(state, tagStart, nameStart, nameEnd, nullptr);
        p = SkipPast(q, end, '>');
        continue;
      }
      if (q < end && (*q == '!' || *q == '?')) {
        p = q;
        SkipMarkup(p, end, tagStart, textOwner, state);
        continue;
      }
      p = q;
      const ContentEnd result = ParseElementAt(p, end, trees, open, depth + 1, state);
      if (result == ContentEnd::Abort) return result;
      continue;
    }
    NXMLFile::AdvancePastWhitespace(p, end);
    const char* runStart = p;
    const void* lt = std::memchr(p, '<', size_t(end - p));
    p = lt ? static_cast<const char*>(lt) : end;
    AddTextRun(textOwner, runStart, p, true);
  }
  return ContentEnd::EndOfText;
}

template <typename T>
T* FindByName(const NUtilVector<T*>& items, const char* name, int* position) {
  const unsigned count = items.count;
  unsigned i = position && *position > 0 ? unsigned(*position) : 0;
  for (; i < count; ++i) {
    if (items[i]->name == name) {
      if (position) *position = int(i + 1);
      return items[i];
    }
  }
  if (position) *position = int(count);
  return nullptr;
}

void WriteTabs(FILE* file, int depth) {
  for (int i = 0; i < depth; ++i) std::fputc('\t', file);
}

void WriteText(FILE* file, const NString& text) {
  const NString escaped = NXMLFile::EscapeText(text);
  std::fwrite(escaped.text, 1, size_t(escaped.length), file);
}

}  // namespace

NXMLTree::~NXMLTree() {
  for (unsigned i = 0; i < attributes.count; ++i) delete attributes[i];
  for (unsigned i = 0; i < children.count; ++i) delete children[i];
}

NXMLTree* NXMLTree::FindTreeByElementName(const char* name, int* position) const {
  return FindByName(children, name, position);
}

NXMLAttribute* NXMLTree::FindAttributeByName(const char* name, int* position) const {
  return FindByName(attributes, name, position);
}

bool NXMLTree::GetAttribute(const char* name, NString& value) const {
  const NXMLAttribute* attribute = FindAttributeByName(name);
  if (!attribute) return false;
  value = attribute->value;
  return true;
}

bool NXMLTree::GetAttribute(const char* name, NHashedString& value) const {
  const NXMLAttribute* attribute = FindAttributeByName(name);
  if (!attribute) return false;
  value = NHashedString(attribute->value.text, false);
  return true;
}

bool NXMLTree::GetAttribute(const char* name, int& value) const {
  const NXMLAttribute* attribute = FindAttributeByName(name);
  if (!attribute) return false;
  value = int(std::strtol(attribute->value.text, nullptr, 10));
  return true;
}

bool NXMLTree::GetAttribute(const char* name, float& value) const {
  const NXMLAttribute* attribute = FindAttributeByName(name);
  if (!attribute) return false;
  value = float(std::strtod(attribute->value.text, nullptr));
  return true;
}

bool NXMLTree::GetAttribute(const char* name, bool& value) const {
  const NXMLAttribute* attribute = FindAttributeByName(name);
  if (!attribute) return false;
  value = StringToBool(attribute->value.text);
  return true;
}

NXMLFile::~NXMLFile() { Clear(); }

void NXMLFile::Clear() {
  for (unsigned i = 0; i < trees.count; ++i) delete trees[i];
  trees.clear();
}

NXMLTree* NXMLFile::FindTreeByElementName(const char* name, int* position) const {
  return FindByName(trees, name, position);
}

bool NXMLFile::LoadXMLFile(const char* path, bool direct) {
  NLog("LoadXMLFile");
  Clear();
  if (!path) return false;
  char* text = nullptr;
  int size = 0;
  if (direct) {
    FILE* file = OpenPlainFileForReading(path, "XML file");
    if (!file) return false;
    size = ReadFileToBuffer(file, text, false);
    std::fclose(file);
    if (size < 0) NLog("LoadXMLFile: \"%s\" cannot be read", PrintablePath(path).c_str());
  } else {
    const uint8_t flags = SourceFlag_Packs | SourceFlag_Folders;
    NStreamMgr* streams = NStreamMgr::GetInstance();
    if (!streams->FileExistsS(path, flags)) return false;
    streams->ReadContentsAllocChar(path, text, size, flags, true);
  }
  bool ok = false;
  if (text && size > 0) {
    ok = ParseTreesFromText(trees, text, size, nullptr);
    if (!ok) NLog("LoadXMLFile: \"%s\" is malformed", PrintablePath(path).c_str());
  }
  delete[] text;
  return ok;
}

namespace {

// Both readings of a text: into trees, or through a walker.
bool ParseText(NUtilVector<NXMLTree*>* trees, const char* text, int length, NXMLTree* parent,
               NXMLWalker* walker, const NXMLWalkOptions& options, NString* problem, int* problemOffset) {
  if (!text || length <= 0) return true;
  const void* nul = std::memchr(text, 0, size_t(length));
  const char* end = nul ? static_cast<const char*>(nul) : text + length;
  ParseState state;
  state.walker = walker;
  state.options = options;
  state.text = text;
  const char* p = text;
  state.levels.resize(1);
  ParseContent(p, end, state.levels[0], parent, nullptr, 0, state);
  if (trees) MoveInto(*trees, state.levels[0]);
  // The message is made twice: the caller's copy holds the names as read
  // (a tool escapes them its own way), the log's shows them escaped, since a
  // name may be any bytes of an untrusted text.
  // Room for two names of 64 bytes escaped at four characters a byte.
  const auto describe = [&](bool forLog, char (&what)[1024]) -> const char* {
    const auto name = [forLog](const NString& n) {
      const std::string_view bytes(n.text ? n.text : "", n.text ? strnlen(n.text, 65) : 0);
      return forLog ? PrintableText(bytes, 64) : std::string(bytes.substr(0, 64));
    };
    if (state.tooDeep) {
      std::snprintf(what, sizeof(what), "elements nested deeper than %d levels at offset %ld",
                    NXMLFile::MaxDepth, long(state.tooDeepAt - text));
      return state.tooDeepAt;
    }
    if (state.misclosedTag && state.misclosedElement) {
      std::snprintf(what, sizeof(what), "element <%s> at offset %ld is closed by </%s> at offset %ld",
                    name(state.misclosedElementName).c_str(), long(state.misclosedElement - text),
                    name(state.misclosedTagName).c_str(), long(state.misclosedTag - text));
      return state.misclosedElement;
    }
    if (state.misclosedTag) {
      std::snprintf(what, sizeof(what), "closing tag </%s> at offset %ld closes no open element",
                    name(state.misclosedTagName).c_str(), long(state.misclosedTag - text));
      return state.misclosedTag;
    }
    if (state.unclosed) {
      std::snprintf(what, sizeof(what), "element <%s> at offset %ld is not closed before the end of the text",
                    name(state.unclosedName).c_str(), long(state.unclosed - text));
      return state.unclosed;
    }
    if (state.unterminated) {
      std::snprintf(what, sizeof(what), "%s at offset %ld is not closed before the end of the text",
                    state.unterminatedWhat, long(state.unterminated - text));
      return state.unterminated;
    }
    return nullptr;
  };
  char what[1024];
  char shown[1024];
  const char* at = describe(false, what);
  if (!at) return true;
  describe(true, shown);
  NLog("XML: %s%s", shown, state.tooDeep ? "; the rest of the text is ignored" : "");
  // Taken by its byte count: a name may hold a 0x7F that would start an
  // image escape's walk past the end.
  if (problem) *problem = NString(what, int(std::strlen(what)));
  if (problemOffset) *problemOffset = int(at - text);
  return false;
}

}  // namespace

bool NXMLFile::ParseTreesFromText(NUtilVector<NXMLTree*>& trees, const char* text, int length,
                                  NXMLTree* parent, NString* problem, int* problemOffset) {
  return ParseText(&trees, text, length, parent, nullptr, NXMLWalkOptions(), problem, problemOffset);
}

bool NXMLFile::WalkTreesInText(const char* text, int length, NXMLWalker& walker, NString* problem,
                               int* problemOffset, const NXMLWalkOptions& options) {
  return ParseText(nullptr, text, length, nullptr, &walker, options, problem, problemOffset);
}

char NXMLFile::AdvancePastWhitespace(const char*& cursor, const char* end) {
  while (cursor < end && IsXMLToolsSpace(*cursor)) ++cursor;
  return cursor < end ? *cursor : '\0';
}

NString NXMLFile::ParseElementName(const char*& cursor, const char* end) {
  AdvancePastWhitespace(cursor, end);
  const char* start = cursor;
  while (cursor < end && !IsXMLToolsSpace(*cursor) && *cursor != '>' && *cursor != '/') ++cursor;
  NString name(start, int(cursor - start));
  AdvancePastWhitespace(cursor, end);
  return name;
}

NString NXMLFile::ParseAttributeName(const char*& cursor, const char* end) {
  AdvancePastWhitespace(cursor, end);
  const char* start = cursor;
  while (cursor < end && !IsXMLToolsSpace(*cursor) && *cursor != '/' && *cursor != '=' && *cursor != '>')
    ++cursor;
  return NString(start, int(cursor - start));
}

NString NXMLFile::ParseAttributeValue(const char*& cursor, const char* end) {
  const char quote = AdvancePastWhitespace(cursor, end);
  if (quote == '"' || quote == '\'') {
    const char* start = ++cursor;
    const void* close = std::memchr(start, quote, size_t(end - start));
    const char* stop = close ? static_cast<const char*>(close) : end;
    cursor = close ? stop + 1 : end;
    return DecodeEntities(start, stop);
  }
  const char* start = cursor;
  while (cursor < end && !IsXMLToolsSpace(*cursor) && *cursor != '>' && *cursor != '/') ++cursor;
  return DecodeEntities(start, cursor);
}

NXMLAttribute* NXMLFile::ParseAttribute(const char*& cursor, const char* end) {
  NString name = ParseAttributeName(cursor, end);
  NString value;
  if (AdvancePastWhitespace(cursor, end) == '=') {
    ++cursor;
    value = ParseAttributeValue(cursor, end);
  }
  if (name.length == 0) return nullptr;
  NXMLAttribute* attribute = new NXMLAttribute;
  attribute->name = std::move(name);
  attribute->value = std::move(value);
  return attribute;
}

void NXMLFile::WriteTreesToFile(const NUtilVector<NXMLTree*>& trees, FILE* file, int depth) {
  if (!file) return;
  for (unsigned t = 0; t < trees.count; ++t) {
    const NXMLTree* tree = trees[t];
    WriteTabs(file, depth);
    std::fputc('<', file);
    std::fputs(tree->name.text, file);
    for (unsigned a = 0; a < tree->attributes.count; ++a) {
      const NXMLAttribute* attribute = tree->attributes[a];
      if (attribute->name.length == 0) continue;
      std::fputc(' ', file);
      std::fputs(attribute->name.text, file);
      std::fputs("=\"", file);
      WriteText(file, attribute->value);
      std::fputc('"', file);
    }
    if (tree->children.count > 0 || tree->texts.count > 0) {
      std::fputs(">\r\n", file);
      WriteTreesToFile(tree->children, file, depth + 1);
      for (unsigned i = 0; i < tree->texts.count; ++i) {
        if (tree->texts[i].length == 0) continue;
        if (depth >= 0) WriteTabs(file, depth + 1);
        WriteText(file, tree->texts[i]);
        if (depth >= 0) std::fputs("\r\n", file);
      }
      WriteTabs(file, depth);
      std::fputs("</", file);
      std::fputs(tree->name.text, file);
    } else {
      std::fputs(" /", file);
    }
    std::fputs(">\r\n", file);
    if (depth == 0 && t + 1 < trees.count) std::fputs("\r\n", file);
  }
}

namespace {

// A numeric character reference at p ("&#65;" or "&#x41;"): its code point
// and length, or false when it is not a well-formed reference to a character
// that text may hold.
bool NumericReference(const char* p, const char* end, int& codePoint, size_t& length) {
  const char* q = p + 2;
  if (size_t(end - p) < 4 || p[1] != '#') return false;
  const bool hex = *q == 'x';
  if (hex) ++q;
  long value = 0;
  const char* digits = q;
  for (; q < end && q - digits < 8; ++q) {
    const char c = *q;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    value = value * (hex ? 16 : 10) + d;
  }
  if (q == digits || q >= end || *q != ';' || value == 0 || value > 0x10FFFF) return false;
  codePoint = int(value);
  length = size_t(q + 1 - p);
  return true;
}

}  // namespace

NString NXMLFile::DecodeEntities(const char* begin, const char* end) {
  const size_t length = size_t(end - begin);
  if (!std::memchr(begin, '&', length)) return NString(begin, int(length));
  struct Entity {
    const char* name;
    size_t length;
    char c;
  };
  static const Entity kEntities[] = {
      {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
  std::string out;
  out.reserve(length);
  for (const char* p = begin; p < end;) {
    bool decoded = false;
    if (*p == '&') {
      for (const Entity& e : kEntities) {
        if (size_t(end - p) >= e.length && std::memcmp(p, e.name, e.length) == 0) {
          out.push_back(e.c);
          p += e.length;
          decoded = true;
          break;
        }
      }
      int codePoint = 0;
      size_t referenceLength = 0;
      char bytes[4];
      if (!decoded && NumericReference(p, end, codePoint, referenceLength)) {
        // Surrogates and other values with no UTF-8 form stay as written.
        if (const int n = NUTF8Helper::EncodeCodePoint(codePoint, bytes)) {
          out.append(bytes, size_t(n));
          p += referenceLength;
          decoded = true;
        }
      }
    }
    if (!decoded) out.push_back(*p++);
  }
  return NString(out.data(), int(out.size()));
}

namespace {

// Control characters are written as numeric references, so that line breaks
// and tabs in a value survive a reader that folds whitespace.
bool NeedsEscape(char c) { return c == '&' || c == '<' || c == '>' || c == '"' || (c > 0 && c < 0x20); }

}  // namespace

NString NXMLFile::EscapeText(const NString& text) {
  bool plain = true;
  for (int i = 0; i < text.length && plain; ++i) plain = !NeedsEscape(text.text[i]);
  if (plain) return text;
  std::string out;
  out.reserve(size_t(text.length) + 16);
  for (int i = 0; i < text.length; ++i) {
    const char c = text.text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c > 0 && c < 0x20) {
          out += "&#";
          out += std::to_string(int(c));
          out += ';';
        } else {
          out.push_back(c);
        }
        break;
    }
  }
  return NString(out.data(), int(out.size()));
}
