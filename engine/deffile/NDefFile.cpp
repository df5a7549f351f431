/*
 * Builds definition trees in memory and moves them to and from their cooked byte form. Lookups
 * that find nothing return shared placeholder objects instead of null, so calls can be chained and
 * the Null flag tested afterwards. Loading checks the header, lets a recursive reader fill a
 * separate tree and moves that into Root on success. Saving emits the header, then each record as
 * name, counts, pairs and children, gathered in a memory writer before a file is touched. Reader
 * and writer must agree on that order and on the depth limit.
 */
#include "engine/deffile/NDefFile.h"

#include <cstring>
#include <utility>

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"

namespace {

// Gives the writers a string they can measure even when the name has no text; such a name is
// stored as the four letters NULL.
const char* DefFileTextOf(const NHashedString& name) {
  const char* text = name.getString();
  return text ? text : "NULL";
}

// Takes another vector's storage over without touching its elements.
template <typename T>
void TakeVector(NUtilVector<T>& to, NUtilVector<T>& from) {
  // A full swap, so from ends up with what to held before. The move constructor passes a fresh
  // vector and leaves the source without children; a field missed here would leave the two vectors
  // inconsistent.
  std::swap(to.count, from.count);
  std::swap(to.capacity, from.capacity);
  std::swap(to.minCapacity, from.minCapacity);
  std::swap(to.noShrink, from.noShrink);
  std::swap(to.data, from.data);
}


}  // namespace

// ---------------------------------------------------------------------------
// Nodes

NDefFileNode::NDefFileNode() = default;

NDefFileNode::NDefFileNode(const NDefFileNode& other) : Null(other.Null), Name(other.Name) {
  Keys = other.Keys;
  Children = other.Children;
}

// The source keeps its Null flag and Name; its children are taken over.
NDefFileNode::NDefFileNode(NDefFileNode&& other) noexcept
    : Null(other.Null), Name(other.Name), Keys(std::move(other.Keys)) {
  TakeVector(Children, other.Children);
}

NDefFileNode& NDefFileNode::operator=(const NDefFileNode& other) {
  if (this != &other) {
    // Copy first: other may be one of our own descendants.
    NDefFileNode copy(other);
    *this = std::move(copy);
  }
  return *this;
}

NDefFileNode& NDefFileNode::operator=(NDefFileNode&& other) noexcept {
  if (this != &other) {
    // other may live inside our own subtree: empty it into locals first, then
    // let the old subtree go with them.
    NUtilMap<NString, NHashedString> keys(std::move(other.Keys));
    NUtilVector<NDefFileNode> children;
    TakeVector(children, other.Children);
    Null = other.Null;
    // Last read of other: the swap of Children below hands the old subtree to the local vector,
    // which destroys it at the end of this block, and other may be part of it.
    Name = other.Name;
    Keys = std::move(keys);
    TakeVector(Children, children);
  }
  return *this;
}

NDefFileNode::~NDefFileNode() = default;

const NString& NDefFileNode::GetKeyValue(const NHashedString& key) const {
  const NString* value = Keys(key);
  return value ? *value : DummyString();
}

void NDefFileNode::SetKeyValue(const NHashedString& key, const char* value) { Keys[key] = value; }

void NDefFileNode::SetKeyValue(const NHashedString& key, const NString& value) { Keys[key] = value; }

void NDefFileNode::SetKeyValue(const NHashedString& key, const NHashedString& value) { Keys[key] = value; }

void NDefFileNode::SetKeyValue(const NHashedString& key, bool value) { Keys[key] = value ? "true" : "false"; }

void NDefFileNode::SetKeyValue(const NHashedString& key, float value) {
  // Large enough for the longest float: a sign, 39 digits, the point and 6 decimals make 47
  // characters plus the terminator. Six decimals also bound the precision, so 0.0000001 is stored
  // as 0.000000.
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(value));
  Keys[key] = text;
}

void NDefFileNode::SetKeyValue(const NHashedString& key, int value) {
  // The longest int, -2147483648, needs 11 characters and a terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  Keys[key] = text;
}

const NDefFileNode& NDefFileNode::GetChildByName(const NHashedString& name, int index) const {
  // Negative indices select the first, like 0.
  int skip = index > 0 ? index : 0;
  for (const NDefFileNode& child : Children) {
    if (child.Name != name) continue;
    // Only children with a matching name reach this count: among A, B, A, index 1 of A passes the
    // first A with skip 1 and returns the third child with skip 0.
    if (skip-- == 0) return child;
  }
  return GetDummyNode();
}

// The reference points into Children, and AddChild resizes that vector, so look the child up again
// after adding siblings.
NDefFileNode& NDefFileNode::GetChildForOutput(const NHashedString& name) {
  for (NDefFileNode& child : Children)
    if (child.Name == name) return child;
  NDefFileNode fresh;
  fresh.Name = name;
  AddChild(std::move(fresh));
  return Children[Children.count - 1];
}

// Copies before the vector grows, so node may itself be an element of this tree.
void NDefFileNode::AddChild(const NDefFileNode& node) { AddChild(NDefFileNode(node)); }

void NDefFileNode::AddChild(NDefFileNode&& node) {
  // setSize grows without assigning, so the new slot takes the subtree by move.
  Children.setSize(Children.count + 1);
  Children[Children.count - 1] = std::move(node);
}

// The iterator keeps a pointer to this node, not a copy, so the node must outlive the walk.
NDefFileNodeIterator NDefFileNode::IterBegin(const NHashedString& name) const {
  NDefFileNodeIterator it;
  it.Filter = name;
  it.Index = 0;
  it.Parent = this;
  return it;
}

NDefFileNode& NDefFileNode::GetDummyNode() {
  static NDefFileNode dummy;
  // A caller may have written into the shared node; hand it out empty again.
  if (dummy.Keys.count != 0) dummy.Keys.clear();
  // References handed out earlier point at this same object, so anything written through them is
  // gone after the next failed lookup.
  if (dummy.Children.count != 0) dummy.Children.free();
  dummy.Name = NHashedString();
  dummy.Null = true;
  return dummy;
}

const NDefFileNode& NDefFileNode::GetEmptyNode() {
  static const NDefFileNode empty;
  return empty;
}

const NString& NDefFileNode::DummyString() {
  static const NString empty;
  return empty;
}

// Searches forward from Index without moving it, so Index may rest on a child of another name and
// repeated calls give the same answer.
const NDefFileNode& NDefFileNodeIterator::Get() const {
  if (Parent && Index >= 0) {
    for (uint32_t i = uint32_t(Index); i < Parent->Children.count; ++i)
      if (Parent->Children[i].Name == Filter) return Parent->Children[i];
  }
  return NDefFileNode::GetDummyNode();
}

bool NDefFileNodeIterator::operator()() const { return !Get().Null; }

// Repeats the search Get makes and steps past the match. With children A, B, A and the filter A,
// Index goes 0, 1, 3: at 1 Get skips B and finds the last A, at 3 it finds nothing and the loop
// ends.
void NDefFileNodeIterator::Advance() {
  if (!Parent) return;
  const uint32_t count = Parent->Children.count;
  if (Index >= 0) {
    for (uint32_t i = uint32_t(Index); i < count; ++i) {
      if (Parent->Children[i].Name == Filter) {
        Index = int32_t(i + 1);
        return;
      }
    }
  }
  // No match is left, so Index goes beyond the last child and Get can only answer with the
  // not-found node.
  Index = int32_t(count + 1);
}

// ---------------------------------------------------------------------------
// Cooked records

namespace {

// Smallest encodings: a key/value pair is two empty strings, a child record
// an empty name and two counts.
constexpr uint64_t kMinPairBytes = 8;
// Four bytes each for the name length, the key count and the child count. With 100 bytes left, 10
// keys and 2 children need at least 80 + 24 = 104 and are refused. The sum is taken in 64 bits,
// because two large 32-bit counts could otherwise wrap to a small number and pass.
constexpr uint64_t kMinRecordBytes = 12;

// One record walk. Scratch strings are reused across the whole tree so that
// reading costs no allocation per string once they have grown.
class CookedReader {
public:
  CookedReader(NByteReader& reader, const char* source) : m_reader(reader), m_source(source ? source : "") {}

  // Reads a record in the order WriteNode stores it. The root has depth 0, so depth 256 is still
  // accepted and 257 refused. On failure the node keeps what was read up to that point.
  bool ReadNode(NDefFileNode& node, int depth) {
    const size_t start = m_reader.offset();
    if (depth > NDefFile::kMaxCookedDepth) return Fail("nodes nested deeper than the limit", start);

    if (!ReadString(m_key, "node name")) return false;
    // m_key is shared by the whole walk, so the name must be taken out of it before the next
    // string is read.
    node.Name = NHashedString(m_key.c_str());

    const size_t countsAt = m_reader.offset();
    uint32_t keyCount = 0;
    uint32_t childCount = 0;
    if (!m_reader.read(keyCount) || !m_reader.read(childCount)) return Fail("record cut short in its counts", countsAt);
    // A count the remaining bytes cannot hold is damage, caught before any
    // work or allocation is sized by it.
    if (uint64_t(keyCount) * kMinPairBytes + uint64_t(childCount) * kMinRecordBytes > m_reader.remaining())
      return Fail("key or child count larger than the data left", countsAt);

    for (uint32_t i = 0; i < keyCount; ++i) {
      if (!ReadString(m_key, "key")) return false;
      const NHashedString key(m_key.c_str());
      if (!ReadString(m_value, "value")) return false;
      // Measured before the padding goes on, so that the added zeros do not count as part of the
      // value.
      const int length = int(m_value.size());
      // Zero padding lets the length measure step over an escape cut at the
      // end without leaving our storage.
      m_value.append(size_t(NString::ImageEscapeSize), '\0');
      node.Keys[key] = NString(m_value.c_str(), length);
    }

    // New children go after those already present: with 3 in place, two records land at 3 and 4.
    const uint32_t base = node.Children.count;
    for (uint32_t i = 0; i < childCount; ++i) {
      // Growing by one record at a time keeps the cost tied to data really read, not to the stored
      // count. The recursion resizes only the child's own vector, so the reference passed down
      // stays valid during the call.
      node.Children.setSize(base + i + 1);
      if (!ReadNode(node.Children[base + i], depth + 1)) return false;
    }
    return true;
  }

private:
  // The shared string reader only answers yes or no, so after a failure the length is read again
  // to name the cause in the log. This relies on the failed read leaving the cursor in front of
  // the length.
  bool ReadString(std::string& out, const char* what) {
    const size_t at = m_reader.offset();
    if (NDefFile::LoadCooked_String(m_reader, out)) return true;
    uint32_t length = 0;
    NByteReader peek(m_reader.cursor(), m_reader.remaining());
    if (!peek.read(length)) return Fail(what, "length cut short", at);
    if (length > NDefFile::kMaxCookedString) return Fail(what, "length above the limit", at);
    return Fail(what, "length past the end of the data", at);
  }

  // Returns false so that callers can log and give up in one statement.
  bool Fail(const char* what, size_t offset) {
    NLog("LoadCooked_Node: %s: %s at offset %zu", m_source, what, offset);
    return false;
  }

  bool Fail(const char* what, const char* problem, size_t offset) {
    NLog("LoadCooked_Node: %s: %s %s at offset %zu", m_source, what, problem, offset);
    return false;
  }

  NByteReader& m_reader;
  const char* m_source;
  std::string m_key;
  std::string m_value;
};

class CookedWriter {
public:
  explicit CookedWriter(NByteWriter& writer) : m_writer(writer) {}

  bool WriteNode(const NDefFileNode& node, int depth) {
    // The same limit as in ReadNode, so a tree too deep to load again is refused when it is saved.
    if (depth > NDefFile::kMaxCookedDepth) {
      NLog("SaveCooked_Node: nodes nested deeper than %d; not written", NDefFile::kMaxCookedDepth);
      return false;
    }
    if (!NDefFile::SaveCooked_NodeHead(m_writer, node, node.Children.count)) return false;
    // A refusal further down leaves the records before it in the writer, so after false its bytes
    // must be thrown away.
    for (const NDefFileNode& child : node.Children)
      if (!WriteNode(child, depth + 1)) return false;
    return true;
  }

private:
  NByteWriter& m_writer;
};

}  // namespace

bool NDefFile::LoadCooked_String(NByteReader& reader, std::string& text) {
  return reader.readLengthPrefixed(text, kMaxCookedString);
}

void NDefFile::SaveCooked_String(NByteWriter& writer, const NString& text) {
  // A missing text or a negative length is written as an empty string, four zero bytes of length
  // and nothing more.
  const int length = text.text && text.length > 0 ? text.length : 0;
  SaveCooked_Chars(writer, text.text, length);
}

void NDefFile::SaveCooked_HashedString(NByteWriter& writer, const NHashedString& text) {
  const char* chars = DefFileTextOf(text);
  SaveCooked_Chars(writer, chars, int(std::strlen(chars)));
}

void NDefFile::SaveCooked_Chars(NByteWriter& writer, const char* text, int length) {
  if (!text || length < 0) length = 0;
  writer.writeLengthPrefixed(text, uint32_t(length));
}

void NDefFile::SaveCooked_Header(NByteWriter& writer) {
  writer.writeBytes(kCookedMagic, 4);
  writer.write<uint16_t>(kCookedMajor);
  writer.write<uint16_t>(kCookedMinor);
}

bool NDefFile::SaveCooked_NodeHead(NByteWriter& writer, const NDefFileNode& node, uint32_t childCount,
                                   size_t* childCountAt) {
  // All values are checked before the first byte goes out; that is what lets a false answer leave
  // the writer unchanged.
  for (const auto& pair : node.Keys) {
    // The sign is tested first, since a negative length cast to unsigned would look enormous.
    if (pair.value.length > 0 && uint32_t(pair.value.length) > kMaxCookedString) {
      NLog("SaveCooked_Node: value of key %s is %d bytes, above the limit; not written",
           DefFileTextOf(pair.key), pair.value.length);
      return false;
    }
  }
  const char* name = DefFileTextOf(node.Name);
  SaveCooked_Chars(writer, name, int(std::strlen(name)));
  writer.write<uint32_t>(uint32_t(node.Keys.count));
  // Taken just before the count is written, so it is the offset of the count itself: for a node
  // named ab in an empty writer, 4 + 2 bytes of name and 4 of key count give 10.
  if (childCountAt) *childCountAt = writer.size();
  writer.write<uint32_t>(childCount);
  // The map walks in ascending key id.
  for (const auto& pair : node.Keys) {
    SaveCooked_HashedString(writer, pair.key);
    SaveCooked_String(writer, pair.value);
  }
  return true;
}

// Depth counting starts anew at 0 here, wherever the record sits in the reader's data. After false
// the node may be partly filled, so a caller that needs all or nothing passes a temporary one.
bool NDefFile::LoadCooked_Node(NByteReader& reader, NDefFileNode& node, const char* source) {
  CookedReader walk(reader, source);
  return walk.ReadNode(node, 0);
}

bool NDefFile::SaveCooked_Node(NByteWriter& writer, const NDefFileNode& node) {
  CookedWriter walk(writer);
  return walk.WriteNode(node, 0);
}

// The record is complete in memory before the file is touched, so a refused tree writes nothing; a
// short write can still leave part of it. The file stays open and belongs to the caller.
bool NDefFile::SaveCooked_Node(FILE* file, const NDefFileNode& node) {
  if (!file) return false;
  NByteWriter writer;
  if (!SaveCooked_Node(writer, node)) return false;
  const std::vector<uint8_t>& bytes = writer.bytes();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    NLog("SaveCooked_Node: short write of %zu bytes", bytes.size());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Whole files

bool NDefFile::LoadCooked(const char* path) {
  // Cleared before the path is even looked at, so each early return leaves an empty root;
  // Root.Name is kept.
  Root.Keys.clear();
  Root.Children.free();
  if (!path || !*path) return false;

  NStreamMgr* streams = NStreamMgr::GetInstance();
  if (!streams->FileExistsS(path, 3)) return false;

  char* data = nullptr;
  // Starts out invalid, so a read that sets neither value is recognised as a failure below.
  int size = -1;
  streams->ReadContentsAllocChar(path, data, size, 3, false);
  if (!data || size < 0) {
    NLog("LoadCooked: %s: could not be read", PrintablePath(path).c_str());
    delete[] data;
    return false;
  }
  const bool ok = LoadCookedFromMemory(data, size_t(size), path);
  // The reader copies strings into its own scratch storage, so the tree does not point into this
  // buffer.
  delete[] data;
  return ok;
}

bool NDefFile::LoadCookedFromMemory(const void* data, size_t size, const char* source) {
  // Named in the log escaped, here and by the node reader: a name may be any bytes.
  const std::string shown = PrintablePath(source ? source : "");
  // source now points into shown, which has to live until the node reader has logged its last
  // message.
  source = shown.c_str();
  Root.Keys.clear();
  Root.Children.free();

  NByteReader reader(data, size);
  uint8_t magic[4] = {};
  uint16_t major = 0;
  uint16_t minor = 0;
  if (!reader.readBytes(magic, 4) || !reader.read(major) || !reader.read(minor)) {
    NLog("LoadCooked: %s: %zu bytes, too short for the 8-byte header", source, size);
    return false;
  }
  if (std::memcmp(magic, kCookedMagic, 4) != 0) {
    NLog("LoadCooked: %s: magic is not .ndd", source);
    return false;
  }
  // The record layout is that of major version 1; later minors only promise
  // to keep it.
  if (major != kCookedMajor) {
    NLog("LoadCooked: %s: version %u.%u, expected %u.x", source, unsigned(major), unsigned(minor),
         unsigned(kCookedMajor));
    return false;
  }

  // Read beside Root so that a damaged file leaves nothing half-built behind.
  NDefFileNode tree;
  tree.Name = Root.Name;
  if (!LoadCooked_Node(reader, tree, source)) return false;
  // The root takes its name from the file here; on the failures above it keeps its old one.
  Root = std::move(tree);
  return true;
}

// Appends to whatever the writer already holds, and the header is in place before the tree is
// checked, so on false the caller must discard the contents.
bool NDefFile::SaveCookedToMemory(NByteWriter& writer) const {
  SaveCooked_Header(writer);
  return SaveCooked_Node(writer, Root);
}

bool NDefFile::SaveCooked(const char* path) const {
  if (!path || !*path) return false;
  NByteWriter writer;
  // Serialising comes first, so a tree that cannot be stored never reaches the step that replaces
  // the file.
  if (!SaveCookedToMemory(writer)) {
    NLog("SaveCooked: %s: tree cannot be stored; file left as it was", PrintablePath(path).c_str());
    return false;
  }

  const std::vector<uint8_t>& bytes = writer.bytes();
  return WriteFileReplacing(path, bytes.data(), bytes.size(), "Definition file");
}
