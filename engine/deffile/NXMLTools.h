#pragma once
// A small, forgiving reader and writer of XML-like text: element trees with
// attributes, child elements and trimmed text runs. No validation, no
// namespaces; the five predefined entities are decoded on read and & < > "
// are escaped on write, so values survive a round trip.

#include <cstdio>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

class NXMLAttribute {
public:
  NString name;
  NString value;
};

class NXMLTree {
public:
  NXMLTree() = default;
  ~NXMLTree();
  NXMLTree(const NXMLTree&) = delete;
  NXMLTree& operator=(const NXMLTree&) = delete;

  // Scans from *position (0 without one) for the first exact name match and
  // leaves *position one past the last entry examined, so repeated calls walk
  // every match in order.
  NXMLTree* FindTreeByElementName(const char* name, int* position = nullptr) const;
  NXMLAttribute* FindAttributeByName(const char* name, int* position = nullptr) const;

  // True when the attribute exists; the out-value is left alone otherwise.
  bool GetAttribute(const char* name, NString& value) const;
  bool GetAttribute(const char* name, NHashedString& value) const;
  bool GetAttribute(const char* name, int& value) const;
  bool GetAttribute(const char* name, float& value) const;
  bool GetAttribute(const char* name, bool& value) const;

  NString name;
  NUtilVector<NXMLAttribute*> attributes;
  NUtilVector<NXMLTree*> children;
  NUtilVector<NString> texts;
};

// Hears the elements of a text as the reader meets them, for a caller that
// needs no tree: the reader then holds only the elements open around its
// cursor, whatever the size of the text.
class NXMLWalker {
public:
  virtual ~NXMLWalker() = default;
  // With NXMLWalkOptions::attributesOneByOne: each attribute of the element
  // being opened (its name read, its list empty), as it is read and before
  // ElementOpened; offset is where the attribute's name starts. The
  // attribute is freed after this call.
  virtual void AttributeRead(const NXMLTree& /*element*/, int /*depth*/, int /*nameOffset*/,
                             const NXMLAttribute& /*attribute*/, int /*offset*/) {}
  // The element's name and attributes are read; its children follow.
  // depth is 1 for a top-level element; nameOffset is where the element's
  // name starts in the text, attributeOffsets[i] where attribute i's does
  // (null when the attributes went one by one).
  virtual void ElementOpened(const NXMLTree& element, int depth, int nameOffset,
                             const int* attributeOffsets) = 0;
  // Its content is read (its texts are on it now, unless skipped) and it is
  // freed after this call. Also heard for an element the text leaves open.
  virtual void ElementClosed(const NXMLTree& element, int depth) = 0;
};

// How a walk reads a text; the defaults read it as a parse does.
struct NXMLWalkOptions {
  // Attributes go to NXMLWalker::AttributeRead as they are read instead of
  // onto their element, so an element costs the same however many it has.
  bool attributesOneByOne = false;
  // Text runs are passed over instead of kept on their elements.
  bool skipTexts = false;
  // A closing tag must name the innermost open element. One that names an
  // outer element, leaving the inner ones open, or that names no open
  // element is a problem, as an element left open at the end is; the
  // lenient reading closes the inner elements, or skips the tag.
  bool strictClosing = false;
};

class NXMLFile {
public:
  // Elements nested deeper than this end the parse: the text is untrusted and
  // every level costs stack in the reader, the builders and the destructors.
  static constexpr int MaxDepth = 256;

  NXMLFile() = default;
  ~NXMLFile();
  NXMLFile(const NXMLFile&) = delete;
  NXMLFile& operator=(const NXMLFile&) = delete;

  // Replaces trees with the document's top-level elements; a missing or empty
  // file leaves none. Returns false when the file was missing or malformed.
  bool LoadXMLFile(const char* path, bool direct);
  void Clear();

  NXMLTree* FindTreeByElementName(const char* name, int* position = nullptr) const;

  // Parses at most length bytes of text (stopping early at a NUL) in one pass
  // and appends the elements found to trees. Text runs go to parent when one is
  // given. Returns false (after one log line) when an element was left open at
  // the end of the text or the nesting went past MaxDepth; what was read before
  // stays in trees either way. problem, when given, receives what was wrong and
  // where, for a caller that reports it in its own words; problemOffset the
  // offset into text it names, for a caller that counts lines.
  static bool ParseTreesFromText(NUtilVector<NXMLTree*>& trees, const char* text, int length, NXMLTree* parent,
                                 NString* problem = nullptr, int* problemOffset = nullptr);
  // The same reading of the text, each element handed to walker as it opens
  // and closes instead of kept; the same answer and problem, and with strict
  // closing also the first closing tag that names another element.
  static bool WalkTreesInText(const char* text, int length, NXMLWalker& walker, NString* problem = nullptr,
                              int* problemOffset = nullptr, const NXMLWalkOptions& options = {});

  // The steps of the parser. Each works on a cursor that it advances and never
  // moves past end.
  static char AdvancePastWhitespace(const char*& cursor, const char* end);
  static NString ParseElementName(const char*& cursor, const char* end);
  static NString ParseAttributeName(const char*& cursor, const char* end);
  static NString ParseAttributeValue(const char*& cursor, const char* end);
  // A new attribute, or null when no name could be read (ends the list).
  static NXMLAttribute* ParseAttribute(const char*& cursor, const char* end);

  // Writes the trees as indented text, depth tabs deep.
  static void WriteTreesToFile(const NUtilVector<NXMLTree*>& trees, FILE* file, int depth);

  // Entity handling shared with the node-tree writers.
  static NString DecodeEntities(const char* begin, const char* end);
  static NString EscapeText(const NString& text);

  NUtilVector<NXMLTree*> trees;
};
