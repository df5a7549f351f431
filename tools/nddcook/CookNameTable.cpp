/*
 * Predicts interned ids by repeating the engine table's numbering in memory of its own. The
 * constructor copies the names the engine holds and counts each bucket's chain; Intern then hashes
 * a name, looks it up with Find and, if it is new, has Add write it to a block and Place enter it
 * in the slots. Spellings that differ only in case probe from the same slot, which is how they
 * come to share an id. Entries are never removed, so an empty slot ends a search.
 */
#include "tools/nddcook/CookNameTable.h"

#include <cstring>

#include "engine/core/NHashedString.h"

struct CookNameTable::Block {
  uint8_t bytes[kBlockBytes];
};

namespace {

// Comes to 16383 blocks of 2^18 steps, so an entry number plus one fits in 32 bits and none equals
// the UINT32_MAX that Find returns for a miss.
constexpr size_t kMaxBlocks = (size_t(UINT32_MAX) * 4 + 1) / (size_t(1) << 20);
constexpr size_t kFirstSlots = 4096;

// The engine's id of the name at a place in a bucket's chain.
int32_t IdAt(int32_t position, int32_t bucket) { return int32_t(uint32_t(position) << 10) | bucket; }

char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool SameIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

// The slot count must be a power of two for the mask to work; doubling from 4096 keeps it one.
size_t SlotOf(uint32_t hash, size_t slots) {
  return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

CookNameTable::CookNameTable() : m_slots(kFirstSlots, 0), m_chainLengths(NHashedStringTable::kBucketCount, 0) {
  NHashedStringTable* engine = NHashedStringTable::GetInstance();
  for (int32_t bucket = 0; bucket < NHashedStringTable::kBucketCount; ++bucket) {
    for (int32_t position = 0;; ++position) {
      const char* text = engine->getString(bucket, position);
      if (!text) break;
      m_chainLengths[size_t(bucket)] = position + 1;
      const size_t length = strnlen(text, NHashedStringTable::kMaxLength);
      const uint32_t hash = uint32_t(GetCaseInsensitiveTextHashValue(text));
      bool sameNameFound = false;
      Entry sameName = 0;
      Entry entry = Find(text, length, hash, sameNameFound, sameName);
      if (entry != UINT32_MAX) continue;
      // A later spelling (interned with regard to case) keeps its place in
      // the chain, but a lookup without regard to case stops at the first.
      if (sameNameFound)
        Add(text, length, hash, IdOf(sameName), false, FirstSpelling(sameName), entry);
      else
        Add(text, length, hash, IdAt(position, bucket), true, 0, entry);
    }
  }
}

// Defined here because freeing the blocks needs Block complete, and the header only declares it.
CookNameTable::~CookNameTable() = default;

// Entry 262147 is byte 1048588, so block 1, offset 12.
const uint8_t* CookNameTable::At(Entry entry) const {
  const size_t offset = size_t(entry) * 4;
  return m_blocks[offset / kBlockBytes]->bytes + offset % kBlockBytes;
}

int32_t CookNameTable::IdOf(Entry entry) const {
  int32_t id;
  std::memcpy(&id, At(entry), 4);
  return id;
}

CookNameTable::Entry CookNameTable::FirstSpelling(Entry entry) const {
  Entry first;
  std::memcpy(&first, At(entry) + 4, 4);
  return first;
}

std::string_view CookNameTable::TextOf(Entry entry) const {
  const uint8_t* first = At(FirstSpelling(entry));
  return std::string_view(reinterpret_cast<const char*>(first + kHead), first[8]);
}

CookNameTable::Entry CookNameTable::Find(const char* text, size_t length, uint32_t hash, bool& sameNameFound,
                                         Entry& sameName) const {
  const size_t mask = m_slots.size() - 1;
  for (size_t slot = SlotOf(hash, m_slots.size()); m_slots[slot] != 0; slot = (slot + 1) & mask) {
    const Entry entry = m_slots[slot] - 1;
    const uint8_t* at = At(entry);
    if (at[8] != length) continue;
    const char* stored = reinterpret_cast<const char*>(at + kHead);
    if (!SameIgnoringCase(stored, text, length)) continue;
    if (std::memcmp(stored, text, length) == 0) return entry;
    // Whichever spelling is met will do, since each carries the shared id and the first spelling's
    // entry; the walk goes on for an exact match.
    sameNameFound = true;
    sameName = entry;
  }
  return UINT32_MAX;
}

bool CookNameTable::Add(const char* text, size_t length, uint32_t hash, int32_t id, bool firstSpelling,
                        Entry sameName, Entry& entry) {
  // Head, text and closing zero, rounded up to four bytes: five letters need 15 and take 16. An
  // entry never straddles two blocks, so its text can be read in one piece.
  const size_t size = (kHead + length + 1 + 3) & ~size_t(3);
  if (m_blocks.empty() || m_used + size > kBlockBytes) {
    if (m_blocks.size() >= kMaxBlocks) return false;
    m_blocks.emplace_back(new Block);
    m_used = 0;
  }
  entry = Entry(((m_blocks.size() - 1) * kBlockBytes + m_used) / 4);
  uint8_t* at = m_blocks.back()->bytes + m_used;
  m_used += size;
  const Entry first = firstSpelling ? entry : sameName;
  std::memcpy(at, &id, 4);
  std::memcpy(at + 4, &first, 4);
  at[8] = uint8_t(length);
  std::memcpy(at + kHead, text, length);
  at[kHead + length] = '\0';
  // With 4096 slots the 2049th name doubles them. Growing comes before Place, so the new entry is
  // placed just once, in the larger table.
  if ((m_count + 1) * 2 > m_slots.size()) Grow();
  Place(entry, hash);
  ++m_count;
  return true;
}

void CookNameTable::Place(Entry entry, uint32_t hash) {
  const size_t mask = m_slots.size() - 1;
  size_t slot = SlotOf(hash, m_slots.size());
  while (m_slots[slot] != 0) slot = (slot + 1) & mask;
  m_slots[slot] = entry + 1;
}

void CookNameTable::Grow() {
  std::vector<uint32_t> old(m_slots.size() * 2, 0);
  old.swap(m_slots);
  for (const uint32_t held : old) {
    if (held == 0) continue;
    // Hashes are not stored but computed again from the text, which relies on the closing zero Add
    // wrote.
    const char* text = reinterpret_cast<const char*>(At(held - 1) + kHead);
    Place(held - 1, uint32_t(GetCaseInsensitiveTextHashValue(text)));
  }
}

bool CookNameTable::Intern(const char* text, size_t length, Entry& entry) {
  if (length > size_t(NHashedStringTable::kMaxLength)) return false;
  const uint32_t hash = uint32_t(GetCaseInsensitiveTextHashValue(text));
  bool sameNameFound = false;
  Entry sameName = 0;
  entry = Find(text, length, hash, sameNameFound, sameName);
  if (entry != UINT32_MAX) return true;
  if (sameNameFound) return Add(text, length, hash, IdOf(sameName), false, FirstSpelling(sameName), entry);
  const int32_t bucket = int32_t(hash) & NHashedStringTable::kBucketMask;
  // A new name goes to the end of its bucket's chain: after 3 names in bucket 5 it takes position
  // 3, id 3077. The count rises only once Add has succeeded.
  const int32_t id = IdAt(m_chainLengths[size_t(bucket)], bucket);
  if (!Add(text, length, hash, id, true, 0, entry)) return false;
  ++m_chainLengths[size_t(bucket)];
  return true;
}
