/*
 * Reads XML text leniently into a tree of elements with attributes, content and children. Parse
 * enters SourceAt, which skips what precedes the root; TagAt then tells closing tags from
 * elements, and ElementAt reads one element and calls SourceAt again for its inside. They share
 * one cursor that only moves forward and stops at the terminating zero, so the text must have one.
 * DumpLines walks a finished tree and emits it as indented lines.
 */
#include "engine/deffile/NSimpleXML.h"

#include <cstdio>
#include <cstring>

#include "engine/core/NLogger.h"

namespace {

bool IsSimpleXMLSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Shared by every level of one descent: tooDeep makes the open levels stop, rootRead records that
// an element at depth 1 had a name.
struct Walk {
  bool tooDeep = false;
  bool rootRead = false;
};

void SourceAt(NSXMLElement& self, const char*& cursor, bool topLevel, int depth, Walk& walk);

// The cursor is just after "<"; depth is that of the element being read.
void ElementAt(NSXMLElement& self, const char*& cursor, int depth, Walk& walk) {
  NSXMLElement::AdvancePastWhitespace(cursor);
  const NString name = NSXMLElement::ParseElementName(cursor);
  if (name.length == 0) return;
  if (depth > NSXMLElement::MaxDepth) {
    walk.tooDeep = true;
    // Jumping to the terminator, together with the flag, ends the loops of all enclosing levels.
    // The limit also bounds the recursion, and so the stack.
    cursor += std::strlen(cursor);
    return;
  }
  // Read straight into the map's slot: a sibling of the same name is replaced
  // whole, and no subtree is copied on the way up.
  NSXMLElement& child = self.Children[name];
  // The reference to child holds during the recursion because deeper calls insert into child's own
  // map, not into self.Children.
  child = NSXMLElement();
  if (depth == 1) walk.rootRead = true;
  while (child.TryParseAttribute(cursor)) {
  }
  // Kept before the cursor moves on, since the test for '/' comes after the skip to '>'. For
  // "<a/>" c is '/', the cursor ends behind '>' and no content is read.
  const char c = *cursor;
  if (c == '\0') return;
  if (c == '>') {
    ++cursor;
  } else {
    NSXMLElement::AdvanceTo(cursor, '>');
    if (*cursor == '>') ++cursor;
    if (c == '/') return;
  }
  SourceAt(child, cursor, false, depth, walk);
}

// At "<": true only for a closing tag, whose name is not checked.
bool TagAt(NSXMLElement& self, const char*& cursor, int depth, Walk& walk) {
  ++cursor;
  const char c = *cursor;
  if (c == '?' || c == '/' || c == '!') {
    NSXMLElement::AdvanceTo(cursor, '>');
    if (*cursor == '>') ++cursor;
    return c == '/';
  }
  // The depth passed in is that of the enclosing element, so a root read from depth 0 gets 1.
  ElementAt(self, cursor, depth + 1, walk);
  return false;
}

void SourceAt(NSXMLElement& self, const char*& cursor, bool topLevel, int depth, Walk& walk) {
  if (topLevel) {
    // Replies usually open with a declaration, and may carry a byte order
    // mark, blank lines or comments before the root element.
    for (;;) {
      NSXMLElement::AdvancePastWhitespace(cursor);
      // strncmp stops at a zero byte, so a text shorter than the mark is not read past its end.
      if (std::strncmp(cursor, "\xEF\xBB\xBF", 3) == 0) {
        cursor += 3;
        continue;
      }
      if (cursor[0] == '<' && (cursor[1] == '?' || cursor[1] == '!')) {
        NSXMLElement::AdvanceTo(cursor, '>');
        if (*cursor == '>') ++cursor;
        continue;
      }
      break;
    }
    // One tag is read at the top level; whatever follows the root element stays unread.
    if (*cursor == '<') TagAt(self, cursor, depth, walk);
    return;
  }
  while (*cursor != '\0' && !walk.tooDeep) {
    if (*cursor == '<') {
      if (TagAt(self, cursor, depth, walk)) return;
    } else {
      // Each run of text replaces the one before: "<a>x<b/>y</a>" leaves "y" as the content of a.
      self.Content = NSXMLElement::ParseContent(cursor);
    }
  }
}

}  // namespace

bool NSXMLElement::Parse(const char* text) {
  if (!text) return false;
  const char* cursor = text;
  Walk walk;
  // This element acts as the container at depth 0, so the root of the text becomes one of its
  // Children.
  SourceAt(*this, cursor, true, 0, walk);
  if (walk.tooDeep) {
    NLog("NSXMLElement: reply nested deeper than %d levels; the rest is ignored", MaxDepth);
    return false;
  }
  // True means a root element was begun, not that the text was complete: a cut-off "<a" also
  // returns true.
  return walk.rootRead;
}

void NSXMLElement::ParseSource(const char*& cursor, bool topLevel) {
  Walk walk;
  SourceAt(*this, cursor, topLevel, 0, walk);
}

bool NSXMLElement::ParseTag(const char*& cursor) {
  Walk walk;
  return TagAt(*this, cursor, 0, walk);
}

void NSXMLElement::ParseElement(const char*& cursor) {
  Walk walk;
  // Depth 1, because the cursor is already behind the "<" that TagAt would have stepped over.
  ElementAt(*this, cursor, 1, walk);
}

bool NSXMLElement::TryParseAttribute(const char*& cursor) {
  const NString name = ParseAttributeName(cursor);
  NString value;
  AdvancePastWhitespace(cursor);
  if (*cursor == '=') {
    ++cursor;
    value = ParseAttributeValue(cursor);
  }
  // Tested after any value is consumed; an empty name ends the caller's loop, normally on '/', '>'
  // or the terminator. A name without '=' is stored with an empty value.
  if (name.length == 0) return false;
  Attributes[name] = value;
  return true;
}

NString NSXMLElement::ParseElementName(const char*& cursor) {
  AdvancePastWhitespace(cursor);
  const char* start = cursor;
  while (*cursor != '\0' && !IsSimpleXMLSpace(*cursor) && *cursor != '>' && *cursor != '/') ++cursor;
  NString name(start, int(cursor - start));
  AdvancePastWhitespace(cursor);
  return name;
}

NString NSXMLElement::ParseAttributeName(const char*& cursor) {
  AdvancePastWhitespace(cursor);
  const char* start = cursor;
  while (*cursor != '\0' && !IsSimpleXMLSpace(*cursor) && *cursor != '=' && *cursor != '/' && *cursor != '>')
    ++cursor;
  return NString(start, int(cursor - start));
}

NString NSXMLElement::ParseAttributeValue(const char*& cursor) {
  AdvancePastWhitespace(cursor);
  const char quote = *cursor;
  // Between quotes a value may hold blanks, '/' and '>', which end an unquoted one. The other kind
  // of quote is plain text inside.
  if (quote == '"' || quote == '\'') {
    const char* start = ++cursor;
    AdvanceTo(cursor, quote);
    NString value(start, int(cursor - start));
    if (*cursor == quote) ++cursor;
    return value;
  }
  const char* start = cursor;
  while (*cursor != '\0' && !IsSimpleXMLSpace(*cursor) && *cursor != '>' && *cursor != '/') ++cursor;
  return NString(start, int(cursor - start));
}

// Leading white space is dropped, trailing white space is kept.
NString NSXMLElement::ParseContent(const char*& cursor) {
  AdvancePastWhitespace(cursor);
  const char* start = cursor;
  AdvanceTo(cursor, '<');
  return NString(start, int(cursor - start));
}

void NSXMLElement::AdvancePastWhitespace(const char*& cursor) {
  while (IsSimpleXMLSpace(*cursor)) ++cursor;
}

// May stop on the terminator instead of c, so callers check the byte before stepping over it.
void NSXMLElement::AdvanceTo(const char*& cursor, char c) {
  while (*cursor != '\0' && *cursor != c) ++cursor;
}

void NSXMLElement::DumpLines(void (*emit)(const char* line, void* user), void* user, int depth) const {
  if (!emit || depth < 0 || depth > MaxDepth) return;
  const int indent = depth * 4;
  // Reused for each line, so emit must copy what it keeps; longer lines are cut to 255 characters.
  char line[256];
  for (const auto& node : Attributes) {
    std::snprintf(line, sizeof(line), "%*s%s: %s", indent, "", node.key.text ? node.key.text : "",
                  node.value.text ? node.value.text : "");
    emit(line, user);
  }
  if (Content.length > 0) {
    std::snprintf(line, sizeof(line), "%*s%s", indent, "", Content.text);
    emit(line, user);
  }
  for (const auto& node : Children) {
    std::snprintf(line, sizeof(line), "%*s[%s]", indent, "", node.key.text ? node.key.text : "");
    emit(line, user);
    // The child's name stands at this level's indent and its contents four blanks further in.
    node.value.DumpLines(emit, user, depth + 1);
  }
}
