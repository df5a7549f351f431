/*
 * Checks definition nodes in memory and their cooked binary form. The node tests build small trees
 * and cover lookup, iteration, replacing and copying; a failed lookup ends at one shared not-found
 * node. The cooked tests work from both ends: bytes laid out by hand go to the reader, and trees
 * are saved and loaded again, which holds both sides to the same layout. Damaged files must be
 * refused with a log line naming the source and an empty root. To see that line, a CapturedLog
 * must exist before the load starts.
 */
#include "engine/deffile/NDefFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/deffile/DefFileTestBytes.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/TempUserFolder.h"

namespace {

using deffile_test::Bytes;
using deffile_test::CapturedLog;
using deffile_test::CookedFile;
using deffile_test::Record;

// ---------------------------------------------------------------------------
// Nodes

TEST(NDefFileNode, LookupsOnAChildlessNodeFindNothing) {
  NDefFileNode node;
  EXPECT_FALSE(node.Null);
  EXPECT_EQ(node.Name, NHashedString());
  const NDefFileNode& missing = node.GetChildByName(NHashedString("Event"));
  EXPECT_TRUE(missing.Null);
  // Addresses are compared: a failed lookup hands out the one shared node, not a fresh one.
  EXPECT_EQ(&missing, &NDefFileNode::GetDummyNode());
  // Chains through the not-found node stay not found.
  EXPECT_TRUE(missing.GetChildByName(NHashedString("A")).GetChildByName(NHashedString("B")).Null);
  // A missing key likewise gives a shared empty string. Its text looks the same as a key stored
  // with an empty value, so only the address or Keys.exists tells them apart.
  EXPECT_EQ(&node.GetKeyValue(NHashedString("Missing")), &NDefFileNode::DummyString());
  EXPECT_EQ(node.GetKeyValue(NHashedString("Missing")).length, 0);
  NDefFileNodeIterator it = node.IterBegin(NHashedString("Event"));
  EXPECT_FALSE(it());
}

TEST(NDefFileNode, IteratorVisitsChildrenOfOneNameInOrder) {
  NDefFileNode node;
  const NHashedString event("Event"), other("Other");
  // Event sits at positions 0 and 3, Other at 1, 2 and 4. Each child stores its position in Index,
  // so the values show which child was reached.
  const char* order[] = {"Event", "Other", "Other", "Event", "Other"};
  for (int i = 0; i < 5; ++i) {
    NDefFileNode child;
    child.Name = NHashedString(order[i]);
    child.SetKeyValue(NHashedString("Index"), i);
    node.AddChild(child);
  }
  EXPECT_EQ(node.GetChildByName(event).GetKeyValue(NHashedString("Index")), "0");
  EXPECT_EQ(node.GetChildByName(other).GetKeyValue(NHashedString("Index")), "1");

  std::vector<std::string> seen;
  for (NDefFileNodeIterator it = node.IterBegin(event); it(); it.Advance())
    seen.push_back(it.Get().GetKeyValue(NHashedString("Index")).text);
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "3"}));

  NDefFileNodeIterator it = node.IterBegin(event);
  it.Advance();
  // Advance leaves Index just past the match it steps over, not on the next match. Leaving the
  // match at 0 gives 1, and leaving the one at 3 gives 4.
  EXPECT_EQ(it.Index, 1);
  it.Advance();
  EXPECT_EQ(it.Index, 4);
  it.Advance();  // none left: one past the child count
  // With five children, running out gives 5 + 1 = 6.
  EXPECT_EQ(it.Index, 6);
  EXPECT_FALSE(it());
}

TEST(NDefFileNode, GetChildForOutputAppendsOnce) {
  NDefFileNode node;
  const NHashedString name("Health");
  NDefFileNode& first = node.GetChildForOutput(name);
  first.SetKeyValue(NHashedString("Value"), 3);
  NDefFileNode& second = node.GetChildForOutput(name);
  // The second call finds the existing child and appends nothing, so the first reference is still
  // good to compare with.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(node.Children.count, 1u);
  EXPECT_FALSE(second.Null);
  EXPECT_EQ(second.Name, name);
}

TEST(NDefFileNode, SetKeyValueStoresTextOfEachType) {
  NDefFileNode node;
  const NHashedString key("Key");
  struct Case {
    const char* what;
    void (*set)(NDefFileNode&, const NHashedString&);
    const char* expected;
  };
  // The C text case guards its own overload: a const char* converts to bool before it converts to
  // a string class, so without that overload "abc" would be stored as true. Floats are written
  // with six decimals.
  const Case kCases[] = {
      {"bool true", [](NDefFileNode& n, const NHashedString& k) { n.SetKeyValue(k, true); }, "true"},
      {"bool false", [](NDefFileNode& n, const NHashedString& k) { n.SetKeyValue(k, false); }, "false"},
      {"float", [](NDefFileNode& n, const NHashedString& k) { n.SetKeyValue(k, 0.5f); }, "0.500000"},
      {"int", [](NDefFileNode& n, const NHashedString& k) { n.SetKeyValue(k, -3); }, "-3"},
      {"C text", [](NDefFileNode& n, const NHashedString& k) { n.SetKeyValue(k, "abc"); }, "abc"},
      {"string", [](NDefFileNode& n, const NHashedString& k) { n.SetKeyValue(k, NString("def")); }, "def"},
      {"hashed string",
       [](NDefFileNode& n, const NHashedString& k) { n.SetKeyValue(k, NHashedString("SetKeyValueHashed")); },
       "SetKeyValueHashed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The same node and key serve all the cases, so every case after the first replaces a value.
    c.set(node, key);
    EXPECT_EQ(node.GetKeyValue(key), c.expected);
    // Replacing keeps one entry.
    EXPECT_EQ(node.Keys.count, 1);
  }
}

TEST(NDefFileNode, AddChildOfTheNotFoundNodeKeepsItsFlag) {
  NDefFileNode node;
  // Null is carried over with the rest of the node, so a child that is really in the list can
  // still report itself as not found.
  node.AddChild(NDefFileNode::GetDummyNode());
  ASSERT_EQ(node.Children.count, 1u);
  EXPECT_TRUE(node.Children[0].Null);
}

TEST(NDefFileNode, CopiesAreDeepAndIndependent) {
  NDefFileNode source;
  source.Name = NHashedString("Root");
  source.SetKeyValue(NHashedString("A"), "1");
  NDefFileNode child;
  child.Name = NHashedString("Child");
  child.SetKeyValue(NHashedString("B"), "2");
  source.AddChild(child);

  NDefFileNode copy(source);
  // The copy is changed at three levels, its own key, a key of its child and its child list, and
  // none of them may show in source.
  copy.SetKeyValue(NHashedString("A"), "changed");
  copy.Children[0].SetKeyValue(NHashedString("B"), "changed");
  copy.AddChild(child);
  EXPECT_EQ(source.GetKeyValue(NHashedString("A")), "1");
  EXPECT_EQ(source.Children[0].GetKeyValue(NHashedString("B")), "2");
  EXPECT_EQ(source.Children.count, 1u);

  NDefFileNode assigned;
  assigned = source;
  EXPECT_EQ(assigned.Name, source.Name);
  EXPECT_EQ(assigned.Children[0].GetKeyValue(NHashedString("B")), "2");
}

TEST(NDefFileNode, AssigningFromOwnDescendantKeepsTheDescendant) {
  NDefFileNode root;
  root.Name = NHashedString("Outer");
  NDefFileNode& inner = root.GetChildForOutput(NHashedString("Inner"));
  inner.SetKeyValue(NHashedString("K"), "v");
  inner.GetChildForOutput(NHashedString("Leaf"));

  NDefFileNode copyTarget(root);
  // The source lies inside the child list that this assignment replaces, so its contents have to
  // be secured before the old children are released.
  copyTarget = copyTarget.Children[0];
  EXPECT_EQ(copyTarget.Name, NHashedString("Inner"));
  EXPECT_EQ(copyTarget.GetKeyValue(NHashedString("K")), "v");
  ASSERT_EQ(copyTarget.Children.count, 1u);

  // Moving from a descendant must neither leak nor read freed memory.
  root = std::move(root.Children[0]);
  // The reference inner pointed into the old child list and must not be used from here on; the
  // checks go through root.
  EXPECT_EQ(root.Name, NHashedString("Inner"));
  EXPECT_EQ(root.GetKeyValue(NHashedString("K")), "v");
  ASSERT_EQ(root.Children.count, 1u);
  EXPECT_EQ(root.Children[0].Name, NHashedString("Leaf"));
}

TEST(NDefFileNode, SharedNotFoundNodeIsHandedOutEmpty) {
  // This is the same writable object that every failed lookup returns, so anything stored in it
  // could turn up in unrelated code unless it is emptied before being handed out.
  NDefFileNode& dummy = NDefFileNode::GetDummyNode();
  // A careless caller writes into it...
  dummy.SetKeyValue(NHashedString("Stray"), "x");
  dummy.GetChildForOutput(NHashedString("Stray"));
  // ...and the next lookup still sees an empty, not-found node.
  const NDefFileNode& again = NDefFileNode().GetChildByName(NHashedString("Nothing"));
  // The lookup was made on a temporary node, but the result refers to the shared node and so
  // remains valid after the temporary is gone.
  EXPECT_TRUE(again.Null);
  EXPECT_EQ(again.Keys.count, 0);
  EXPECT_EQ(again.Children.count, 0u);
  // The empty node differs from the not-found node: it counts as a real node that happens to hold
  // nothing.
  EXPECT_FALSE(NDefFileNode::GetEmptyNode().Null);
}

// ---------------------------------------------------------------------------
// Cooked records

// A node named Action with one key Text holding Go and no children.
const uint8_t kActionRecord[32] = {0x06, 0, 0, 0, 'A', 'c', 't', 'i', 'o', 'n', 0x01, 0, 0, 0, 0x00, 0,
                                   0,    0, 0x04, 0, 0, 0, 'T', 'e', 'x', 't', 0x02, 0, 0, 0, 'G', 'o'};

TEST(NDefFileCooked, ExampleRecordLoadsAndSavesBackIdentical) {
  // A record is the name, the key count, the child count and then the key and value pairs. Counts
  // and text lengths are 32-bit little-endian, and text has no terminator. Here that is 4+6, 4, 4,
  // 4+4 and 4+2, which makes 32 bytes.
  NByteReader reader(kActionRecord, sizeof kActionRecord);
  NDefFileNode node;
  ASSERT_TRUE(NDefFile::LoadCooked_Node(reader, node, "example"));
  // The reader must stop exactly at the end, since in a larger file the next record starts there.
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(node.Name, NHashedString("Action"));
  EXPECT_EQ(node.Keys.count, 1);
  EXPECT_EQ(node.GetKeyValue(NHashedString("Text")), "Go");
  EXPECT_EQ(node.Children.count, 0u);

  NByteWriter writer;
  ASSERT_TRUE(NDefFile::SaveCooked_Node(writer, node));
  EXPECT_EQ(writer.bytes(), Bytes(kActionRecord, sizeof kActionRecord));
}

TEST(NDefFileCooked, ExampleFileLoadsAndSavesBackIdentical) {
  const std::vector<uint8_t> file = CookedFile(Bytes(kActionRecord, sizeof kActionRecord));
  // 8 bytes of header plus the 32-byte record.
  ASSERT_EQ(file.size(), 40u);
  NDefFile def;
  ASSERT_TRUE(def.LoadCookedFromMemory(file.data(), file.size(), "example.ndd"));
  EXPECT_EQ(def.Root.GetKeyValue(NHashedString("Text")), "Go");
  NByteWriter writer;
  ASSERT_TRUE(def.SaveCookedToMemory(writer));
  EXPECT_EQ(writer.bytes(), file);
}

TEST(NDefFileCooked, NullNameIsWrittenAsNullAndReadBackAsNull) {
  NDefFileNode node;
  NByteWriter writer;
  // A node without a name is written with the text NULL, since the layout has no other mark for
  // it.
  ASSERT_TRUE(NDefFile::SaveCooked_Node(writer, node));
  // 12 bytes plus the name text.
  const uint8_t expected[16] = {4, 0, 0, 0, 'N', 'U', 'L', 'L', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(writer.bytes(), Bytes(expected, sizeof expected));
  NByteReader reader(expected, sizeof expected);
  NDefFileNode back;
  // Starting from another name proves that the load sets the null name instead of leaving the
  // field alone.
  back.Name = NHashedString("NotNull");
  ASSERT_TRUE(NDefFile::LoadCooked_Node(reader, back, "null"));
  EXPECT_EQ(back.Name, NHashedString());
}

TEST(NDefFileCooked, TreeRoundTripsWithEscapesLongValuesAndChildOrder) {
  // Inline image escape whose ids hold zero bytes, between ordinary text.
  std::string escaped = "A";
  const char escape[13] = {0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0, 0, 0};
  escaped.append(escape, 13);
  escaped += "B";
  const std::string longValue(5000, 'x');  // far past the old 1024-byte buffer

  NDefFile def;
  // The length is given explicitly because the escape holds zero bytes, and C text would end at
  // the first of them.
  def.Root.SetKeyValue(NHashedString("Escaped"), NString(escaped.data(), int(escaped.size())));
  def.Root.SetKeyValue(NHashedString("Long"), longValue.c_str());
  def.Root.SetKeyValue(NHashedString("Empty"), "");
  // Event appears twice to show that equal names are neither merged nor reordered. NULL is the
  // text that the writer uses for a null name.
  const char* names[] = {"Event", "Step", "Event", "NULL"};
  for (int i = 0; i < 4; ++i) {
    NDefFileNode child;
    child.Name = NHashedString(names[i]);
    child.SetKeyValue(NHashedString("Index"), i);
    child.GetChildForOutput(NHashedString("Grandchild")).SetKeyValue(NHashedString("Deep"), "yes");
    def.Root.AddChild(std::move(child));
  }

  NByteWriter writer;
  ASSERT_TRUE(def.SaveCookedToMemory(writer));
  NDefFile back;
  ASSERT_TRUE(back.LoadCookedFromMemory(writer.bytes().data(), writer.size(), "roundtrip"));

  EXPECT_EQ(back.Root.Name, NHashedString());
  const NString& gotEscaped = back.Root.GetKeyValue(NHashedString("Escaped"));
  // The length is 1 + 13 + 1 = 15. It is asserted first so that memcmp cannot read past a shorter
  // value.
  ASSERT_EQ(gotEscaped.length, 15);
  EXPECT_EQ(std::memcmp(gotEscaped.text, escaped.data(), 15), 0);
  // The whole escape counts as one perceived character, so A, the image and B make 3.
  EXPECT_EQ(gotEscaped.perceivedLength, 3);
  EXPECT_EQ(back.Root.GetKeyValue(NHashedString("Long")).length, 5000);
  // GetKeyValue would return empty text for a lost key too, so only exists shows that the empty
  // value was kept.
  EXPECT_TRUE(back.Root.Keys.exists(NHashedString("Empty")));
  ASSERT_EQ(back.Root.Children.count, 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.Root.Children[i].Name, NHashedString(names[i]));
    EXPECT_EQ(back.Root.Children[i].GetKeyValue(NHashedString("Index")).GetInt(), i);
    EXPECT_EQ(back.Root.Children[i].GetChildByName(NHashedString("Grandchild")).GetKeyValue(NHashedString("Deep")),
              "yes");
  }
  // And the second save is byte-identical to the first.
  NByteWriter again;
  ASSERT_TRUE(back.SaveCookedToMemory(again));
  // Identical bytes also show that no key, child or order was lost in a way the checks above would
  // miss.
  EXPECT_EQ(again.bytes(), writer.bytes());
}

TEST(NDefFileCooked, WriterPutsKeysInIdOrder) {
  NDefFileNode node;
  const char* keys[] = {"Zeta", "Alpha", "Mu", "Beta", "Omega"};
  for (const char* k : keys) node.SetKeyValue(NHashedString(k), k);
  NByteWriter writer;
  ASSERT_TRUE(NDefFile::SaveCooked_Node(writer, node));

  // The output is read piece by piece here, because loading it into a node would hide the order in
  // which the keys were written.
  NByteReader reader(writer.bytes().data(), writer.size());
  std::string text;
  uint32_t keyCount = 0, childCount = 0;
  ASSERT_TRUE(NDefFile::LoadCooked_String(reader, text));
  ASSERT_TRUE(reader.read(keyCount) && reader.read(childCount));
  ASSERT_EQ(keyCount, 5u);
  // Ids are compared as signed 32-bit numbers, so the start value is the lowest one. The strict
  // comparison also rejects a key written twice.
  int32_t previous = INT32_MIN;
  for (uint32_t i = 0; i < keyCount; ++i) {
    ASSERT_TRUE(NDefFile::LoadCooked_String(reader, text));
    const int32_t id = NHashedString(text.c_str()).id;
    EXPECT_LT(previous, id);
    previous = id;
    // The value is read only to move the reader on to the next key.
    ASSERT_TRUE(NDefFile::LoadCooked_String(reader, text));
  }
}

TEST(NDefFileCooked, ReaderTakesAnyKeyOrderAndLaterDuplicateWins) {
  Record r("Node");
  // The third pair has the same key as the first, so three pairs leave two keys and "3" replaces
  // "1".
  r.Counts(3, 0).Pair("b", "1").Pair("a", "2").Pair("B", "3");
  NByteReader reader(r.bytes.data(), r.bytes.size());
  NDefFileNode node;
  ASSERT_TRUE(NDefFile::LoadCooked_Node(reader, node, "dup"));
  EXPECT_EQ(node.Keys.count, 2);
  EXPECT_EQ(node.GetKeyValue(NHashedString("a")), "2");
  EXPECT_EQ(node.GetKeyValue(NHashedString("b")), "3");  // names fold case
}

TEST(NDefFileCooked, ZeroByteOutsideAnEscapeEndsTheValue) {
  // The explicit length 5 keeps the zero byte and the text after it; a plain literal would stop at
  // "ab".
  Record r("Node");
  r.Counts(1, 0).Pair("k", std::string("ab\0cd", 5));
  NByteReader reader(r.bytes.data(), r.bytes.size());
  NDefFileNode node;
  ASSERT_TRUE(NDefFile::LoadCooked_Node(reader, node, "zero"));
  EXPECT_EQ(node.GetKeyValue(NHashedString("k")).length, 2);
  // The stored value is cut to 2 characters, yet all 5 bytes are consumed, so whatever follows the
  // value would still be read from the right place.
  EXPECT_TRUE(reader.atEnd());
}

TEST(NDefFileCooked, ReadingIntoAFilledNodeAddsToIt) {
  NDefFileNode node;
  node.SetKeyValue(NHashedString("Kept"), "old");
  node.SetKeyValue(NHashedString("Text"), "old");
  node.GetChildForOutput(NHashedString("First"));
  NByteReader reader(kActionRecord, sizeof kActionRecord);
  // Loading a single node merges: the name and the matching key are overwritten, while other keys
  // and children stay. A caller that wants a clean result has to pass an empty node.
  ASSERT_TRUE(NDefFile::LoadCooked_Node(reader, node, "add"));
  EXPECT_EQ(node.Name, NHashedString("Action"));
  EXPECT_EQ(node.GetKeyValue(NHashedString("Kept")), "old");
  EXPECT_EQ(node.GetKeyValue(NHashedString("Text")), "Go");
  EXPECT_EQ(node.Children.count, 1u);
}

TEST(NDefFileCooked, HeaderIsChecked) {
  const std::vector<uint8_t> good = CookedFile(Bytes(kActionRecord, sizeof kActionRecord));
  struct Case {
    const char* what;
    size_t offset;
    uint8_t byte;
    bool loads;
  };
  // The magic is bytes 0 to 3, the major version bytes 4 and 5, the minor version bytes 6 and 7.
  // The magic is case-sensitive, and a major version other than 1 is refused in both directions,
  // while a higher minor version still loads.
  const Case kCases[] = {
      {"magic", 1, 'N', false},
      {"major version 2", 4, 2, false},
      {"major version 0", 4, 0, false},
      {"minor version 3 keeps the layout", 6, 3, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = good;
    file[c.offset] = c.byte;
    // A new capture for each case keeps a line logged by an earlier case from satisfying this one.
    CapturedLog log;
    NDefFile def;
    EXPECT_EQ(def.LoadCookedFromMemory(file.data(), file.size(), "header.ndd"), c.loads);
    if (!c.loads) {
      EXPECT_NE(log.Text().find("header.ndd"), std::string::npos) << log.Text();
      EXPECT_EQ(def.Root.Keys.count, 0);
    }
  }
}

// A small tree whose every byte matters.
std::vector<uint8_t> SampleFile() {
  Record root("Root");
  // The counts come before the pairs, and the children follow after all pairs of their parent.
  root.Counts(2, 2).Pair("Name", "Sample").Pair("Size", "4");
  Record a("A");
  a.Counts(1, 1).Pair("x", "1");
  Record leaf("Leaf");
  leaf.Counts(0, 0);
  a.Child(leaf);
  Record b("B");
  b.Counts(1, 0).Pair("y", "22");
  // Child copies the bytes as they are now, so a needs its leaf before it is added. The file order
  // is depth first: Root, A, Leaf, B.
  root.Child(a).Child(b);
  return CookedFile(root.bytes);
}

TEST(NDefFileCooked, FileCutAnywhereIsRefusedWithALogLine) {
  const std::vector<uint8_t> file = SampleFile();
  {
    // The uncut file has to load first; otherwise every refusal below could have a cause other
    // than the cut.
    NDefFile whole;
    ASSERT_TRUE(whole.LoadCookedFromMemory(file.data(), file.size(), "sample.ndd"));
    ASSERT_EQ(whole.Root.Children.count, 2u);
  }
  // This runs from an empty input up to one byte short of the full file.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    SCOPED_TRACE(cut);
    CapturedLog log;
    NDefFile def;
    // The old key must be gone even after a refused load, so a caller never mistakes earlier
    // content for the new file's.
    def.Root.SetKeyValue(NHashedString("Stale"), "x");
    EXPECT_FALSE(def.LoadCookedFromMemory(file.data(), cut, "cut.ndd"));
    EXPECT_NE(log.Text().find("cut.ndd"), std::string::npos);
    EXPECT_EQ(def.Root.Keys.count, 0);
    EXPECT_EQ(def.Root.Children.count, 0u);
  }
}

TEST(NDefFileCooked, ForgedCountsAndLengthsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
  };
  // The record holds exactly one pair and no children, so only the counts 1 and 0 would be true.
  auto forgedCounts = [](uint32_t keys, uint32_t children) {
    Record r("Node");
    r.Counts(keys, children).Pair("k", "v");
    return r.bytes;
  };
  // A length of 5 still lies inside the file. The name then takes one byte of the key count, and 7
  // bytes remain where the two counts need 8.
  auto nameLength = [](uint32_t length) {
    Record r;
    r.U32(length).Text("Node").Counts(0, 0);
    return r.bytes;
  };
  auto valueLength = [](uint32_t length) {
    Record r("Node");
    r.Counts(1, 0).Str("k").U32(length).Text("v");
    return r.bytes;
  };
  // The values cover being off by one as well as the limits of 32-bit arithmetic. 0x80000000 turns
  // negative when read as a signed int, and 0x7FFFFFFF overflows one as soon as a position is
  // added to it.
  const Case kCases[] = {
      {"huge key count", forgedCounts(0xFFFFFFFFu, 0)},
      {"key count one too many", forgedCounts(2, 0)},
      {"huge child count", forgedCounts(1, 0xFFFFFFFFu)},
      {"child count past the end", forgedCounts(1, 3)},
      {"key count with the sign bit", forgedCounts(0x80000000u, 0)},
      {"name length past the end", nameLength(5)},
      {"name length huge", nameLength(0xFFFFFFFFu)},
      {"value length past the end", valueLength(2)},
      {"value length huge", valueLength(0x7FFFFFFFu)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = CookedFile(c.record);
    CapturedLog log;
    NDefFile def;
    EXPECT_FALSE(def.LoadCookedFromMemory(file.data(), file.size(), "forged.ndd"));
    EXPECT_NE(log.Text().find("forged.ndd"), std::string::npos);
    EXPECT_EQ(def.Root.Keys.count, 0);
  }
}

TEST(NDefFileCooked, DeepNestingIsRefusedAndTheLimitItselfLoads) {
  // Makes depth + 1 records in a row. As each has just one child and no keys, the next record is
  // that child, and a flat sequence becomes a chain: depth 2 gives child counts 1, 1, 0.
  auto nested = [](int depth) {
    // Each level: name "N", no keys, one child; the innermost has none.
    std::vector<uint8_t> bytes;
    for (int i = 0; i <= depth; ++i) {
      Record r("N");
      r.Counts(0, i < depth ? 1 : 0);
      bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    }
    return CookedFile(bytes);
  };
  {
    // The root counts as depth 0, so kMaxCookedDepth levels below it are still accepted.
    const std::vector<uint8_t> file = nested(NDefFile::kMaxCookedDepth);
    NDefFile def;
    EXPECT_TRUE(def.LoadCookedFromMemory(file.data(), file.size(), "limit.ndd"));
  }
  // One depth sits right behind the limit, the other far beyond it.
  for (int depth : {NDefFile::kMaxCookedDepth + 1, 10000}) {
    SCOPED_TRACE(depth);
    const std::vector<uint8_t> file = nested(depth);
    CapturedLog log;
    NDefFile def;
    EXPECT_FALSE(def.LoadCookedFromMemory(file.data(), file.size(), "deep.ndd"));
    EXPECT_NE(log.Text().find("deep.ndd"), std::string::npos);
    // The levels read before the limit was reached must not stay behind as a partial tree.
    EXPECT_EQ(def.Root.Children.count, 0u);
  }
}

TEST(NDefFileCooked, FlippedBytesNeverCrash) {
  const std::vector<uint8_t> file = SampleFile();
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing round can be
  // repeated exactly. Library distributions are not used, as their results may differ between
  // implementations.
  const uint32_t seed = 20261212;
  std::mt19937 random(seed);
  SCOPED_TRACE(seed);
  CapturedLog log;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> damaged = file;
    const int flips = 1 + int(random() % 4);
    // The mask is 1 to 255 and never 0, so each flip really changes its byte, although two flips
    // may land on the same one.
    for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] ^= uint8_t(1 + random() % 255);
    NDefFile def;
    // Either result is fine; what matters is a clean outcome under ASan.
    if (!def.LoadCookedFromMemory(damaged.data(), damaged.size(), "flipped.ndd")) {
      EXPECT_EQ(def.Root.Children.count, 0u);
    }
  }
}

TEST(NDefFileCooked, WriterRefusesATreeTheReaderWouldRefuse) {
  NDefFile def;
  NDefFileNode* node = &def.Root;
  // Each step goes down into the node just made, so the tree is a single chain. The loop runs
  // kMaxCookedDepth + 2 times, which puts the last node beyond the depth that the reader accepts.
  for (int i = 0; i <= NDefFile::kMaxCookedDepth + 1; ++i) node = &node->GetChildForOutput(NHashedString("N"));
  CapturedLog log;
  NByteWriter writer;
  // If saving succeeded here, it would produce a file that could never be loaded again.
  EXPECT_FALSE(def.SaveCookedToMemory(writer));
  EXPECT_NE(log.Text().find("SaveCooked_Node"), std::string::npos);
}

TEST(NDefFileCooked, SaveCookedReplacesTheFileWhole) {
  trov_test::TempUserFolder folder;
  const std::string path = folder.root() + "/deffile_save_test.ndd";
  NDefFile def;
  def.Root.Name = NHashedString("Action");
  def.Root.SetKeyValue(NHashedString("Text"), "Go");
  ASSERT_TRUE(def.SaveCooked(path.c_str()));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // 64 bytes is more than the expected 40, so surplus bytes in the file would show up in the
  // comparison.
  std::vector<uint8_t> bytes(64);
  // fread fills the full-size buffer first, and the resize then trims it to the number of bytes
  // read.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  EXPECT_EQ(bytes, CookedFile(Bytes(kActionRecord, sizeof kActionRecord)));
  // No temporary file is left beside it.
  EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
  // Missing folders are not created; the failure is reported through the return value.
  EXPECT_FALSE(def.SaveCooked((folder.root() + "/no/such/folder/x.ndd").c_str()));
}

}  // namespace
