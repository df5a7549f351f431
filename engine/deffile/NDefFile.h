#pragma once
// Definition trees: a node has a name, string values by key and an ordered
// list of children. NDefFile holds one tree and reads and writes it as a
// cooked ".ndd" file, as XML text and from INI text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/NByteCursor.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

class NXMLTree;
struct NDefFileNodeIterator;

class NDefFileNode {
public:
  // True only on the shared not-found node; callers test it after a lookup.
  bool Null = false;
  NHashedString Name;
  NUtilMap<NString, NHashedString> Keys;
  NUtilVector<NDefFileNode> Children;

  NDefFileNode();
  NDefFileNode(const NDefFileNode& other);
  NDefFileNode(NDefFileNode&& other) noexcept;
  NDefFileNode& operator=(const NDefFileNode& other);
  NDefFileNode& operator=(NDefFileNode&& other) noexcept;
  ~NDefFileNode();

  // The stored value, or the shared empty string when the key is missing.
  const NString& GetKeyValue(const NHashedString& key) const;

  void SetKeyValue(const NHashedString& key, const char* value);
  void SetKeyValue(const NHashedString& key, const NString& value);
  void SetKeyValue(const NHashedString& key, const NHashedString& value);
  void SetKeyValue(const NHashedString& key, bool value);
  void SetKeyValue(const NHashedString& key, float value);
  void SetKeyValue(const NHashedString& key, int value);

  // The index-th child carrying the name (every caller passes 0), or the
  // shared not-found node.
  const NDefFileNode& GetChildByName(const NHashedString& name, int index = 0) const;
  // The first child of the name, appended empty when there is none.
  NDefFileNode& GetChildForOutput(const NHashedString& name);
  void AddChild(const NDefFileNode& node);
  // Takes the subtree over instead of copying it; loaders build with this.
  void AddChild(NDefFileNode&& node);

  NDefFileNodeIterator IterBegin(const NHashedString& name) const;

  // The shared not-found node; its Null flag is set each time it is handed out.
  static NDefFileNode& GetDummyNode();
  // A shared empty node whose Null flag stays false.
  static const NDefFileNode& GetEmptyNode();
  // The shared empty string GetKeyValue answers for a missing key.
  static const NString& DummyString();
};

// Walks the children of one name: IterBegin, loop while operator() is true,
// use Get(), then Advance().
struct NDefFileNodeIterator {
  NHashedString Filter;
  int32_t Index = 0;
  const NDefFileNode* Parent = nullptr;

  const NDefFileNode& Get() const;
  bool operator()() const;
  void Advance();
};

class NDefFile {
public:
  NDefFileNode Root;

  // ".ndd" header: magic, then u16 major and u16 minor version.
  static constexpr uint8_t kCookedMagic[4] = {'.', 'n', 'd', 'd'};
  static constexpr uint16_t kCookedMajor = 1;
  static constexpr uint16_t kCookedMinor = 2;
  // No real name or value comes near this; anything longer is a damaged file.
  static constexpr uint32_t kMaxCookedString = 64u * 1024u * 1024u;
  // Real definitions nest a handful of levels; deeper input is refused
  // before it can exhaust the stack.
  static constexpr int kMaxCookedDepth = 256;

  // Reads a cooked file through the stream sources. A path no source holds
  // leaves the root empty and says nothing; a damaged file is logged, leaves
  // the root without keys or children and answers false.
  bool LoadCooked(const char* path);
  // The same from bytes in memory; `source` names them in the log line.
  bool LoadCookedFromMemory(const void* data, size_t size, const char* source);
  // Writes the whole file (header and root record), replacing the old file
  // only once the new one is complete. False when it cannot be written.
  bool SaveCooked(const char* path) const;
  // The whole file as bytes; false when the tree cannot be stored (a string
  // or depth past the reader's limits).
  bool SaveCookedToMemory(NByteWriter& writer) const;

  // One node record, also the unit of save data. The reader adds to `node`
  // (keys replace equal keys, children are appended); it checks every length
  // and count against what remains, logs one line naming `source` and the
  // offset on damage and answers false.
  static bool LoadCooked_Node(NByteReader& reader, NDefFileNode& node, const char* source);
  static bool SaveCooked_Node(NByteWriter& writer, const NDefFileNode& node);
  // The ".ndd" header alone, for a writer that streams the root record.
  static void SaveCooked_Header(NByteWriter& writer);
  // A node record up to its children: the name, the key count, childCount
  // and every pair. A writer that streams a tree writes the children after
  // it and patches the count, at childCountAt, once it knows it. False,
  // nothing written, when a value is past the reader's limit.
  static bool SaveCooked_NodeHead(NByteWriter& writer, const NDefFileNode& node, uint32_t childCount,
                                  size_t* childCountAt = nullptr);
  static bool SaveCooked_Node(FILE* file, const NDefFileNode& node);

  // A u32 length and that many bytes into `text`, which owns them.
  static bool LoadCooked_String(NByteReader& reader, std::string& text);
  static void SaveCooked_String(NByteWriter& writer, const NString& text);
  static void SaveCooked_HashedString(NByteWriter& writer, const NHashedString& text);
  static void SaveCooked_Chars(NByteWriter& writer, const char* text, int length);

  // Text forms of a tree (NDefFileText.cpp).
  void BuildFromXMLFile(const char* path, bool direct);
  static void BuildFromXMLFile_TreeArray(NDefFileNode& node, const NUtilVector<NXMLTree*>& trees);
  static void BuildFromXMLFile_Tree(NDefFileNode& node, NXMLTree* tree);
  void BuildFromINIFile(const char* path, bool direct);
  // Flags: 1 compact, 2 never self-close, 4 write the root itself.
  void SaveAsXML(const char* path, unsigned flags) const;
  static void SaveAsXML_Node(FILE* file, const NDefFileNode& node, unsigned flags, int depth);
  void OutputXMLText(NString& text, unsigned flags) const;
  static void OutputXMLText_Node(NString& text, const NDefFileNode& node, unsigned flags, int depth);
};
