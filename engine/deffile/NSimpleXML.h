#pragma once
// A small, forgiving reader for the short XML replies of web services.
// Elements are kept in maps keyed by their text, so among siblings only the
// last element of one name survives. Replies come from the network: nothing
// here reads past the terminating zero, and nesting is capped.

#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"

class NSXMLElement {
public:
  // Deeper nesting ends the parse; what was read before stays.
  static constexpr int MaxDepth = 64;

  NUtilMap<NSXMLElement, NString> Children;
  NUtilMap<NString, NString> Attributes;
  NString Content;

  // Reads the reply's root element into Children under its name. Leading
  // white space, a byte order mark, the XML declaration, comments and
  // document types before the root are skipped. Returns false when no root
  // element was found or the nesting went past MaxDepth.
  bool Parse(const char* text);

  // Writes the element and everything under it as lines, each indented by
  // four spaces a level from depth and cut to 255 bytes: the attributes as
  // "name: value" in name order, the text, then for each child "[name]"
  // followed by the child's own lines one level deeper. Levels past MaxDepth
  // are left out.
  void DumpLines(void (*emit)(const char* line, void* user), void* user, int depth = 0) const;

  // Top level: skips what may precede the root and reads that one element.
  // Element body: content and child elements up to the closing tag.
  void ParseSource(const char*& cursor, bool topLevel);
  // At "<": true only when the tag was a closing tag.
  bool ParseTag(const char*& cursor);
  // Cursor just after "<": reads one element and stores it as a child.
  void ParseElement(const char*& cursor);
  // Stores one attribute when it has a name (an empty value is kept).
  bool TryParseAttribute(const char*& cursor);

  static NString ParseElementName(const char*& cursor);
  static NString ParseAttributeName(const char*& cursor);
  static NString ParseAttributeValue(const char*& cursor);
  static NString ParseContent(const char*& cursor);
  static void AdvancePastWhitespace(const char*& cursor);
  static void AdvanceTo(const char*& cursor, char c);
};
