#include "engine/core/NHashedString.h"

#include <SDL_mutex.h>

#include <strings.h>
#include <cmath>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TROV_HASHED_STRING_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TROV_HASHED_STRING_POISON 1
#endif
#endif
#ifdef TROV_HASHED_STRING_POISON
#include <sanitizer/asan_interface.h>
#endif

int32_t GetTextHashValue(const char* text) {
  uint32_t h = 5381;
  for (const char* p = text; *p; ++p) h = h * 33u + uint32_t(int32_t(int8_t(*p)));
  return int32_t(h);
}

namespace {

// The case-insensitive hash of at most the first `limit` bytes of a text.
int32_t CaselessHash(const char* text, size_t limit) {
  uint32_t h = 5381;
  for (size_t i = 0; i < limit && text[i]; ++i) {
    int8_t c = int8_t(text[i]);
    if (c >= 'A' && c <= 'Z') c = int8_t(c + 32);
    h = h * 33u + uint32_t(int32_t(c));
  }
  return int32_t(h);
}

}  // namespace

int32_t GetCaseInsensitiveTextHashValue(const char* text) { return CaselessHash(text, SIZE_MAX); }

int32_t GetTextHashValue_ELF(const char* text) {
  uint32_t h = 0;
  for (const char* p = text; *p; ++p) {
    h = (h << 4) + uint32_t(int32_t(int8_t(*p)));
    uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return int32_t(h);
}

namespace {

int MakeId(const char* text, bool caseSensitive) {
  // Only the stored cut is hashed, so a long text and the text it is stored
  // as name one entry (a name written out and read back keeps its id).
  char cut[NHashedStringTable::kMaxLength + 1];
  if (strnlen(text, NHashedStringTable::kMaxLength + 1) > size_t(NHashedStringTable::kMaxLength)) {
    std::memcpy(cut, text, NHashedStringTable::kMaxLength);
    cut[NHashedStringTable::kMaxLength] = '\0';
    text = cut;
  }
  int bucket = GetCaseInsensitiveTextHashValue(text) & NHashedStringTable::kBucketMask;
  int position = NHashedStringTable::GetInstance()->add(bucket, text, caseSensitive);
  return int(uint32_t(position) << 10) | bucket;
}

// The null name's id, usable before gNullStr itself has been initialised.
int NullId() {
  static const int id = MakeId("NULL", false);
  return id;
}

}  // namespace

NHashedString gNullStr("NULL");
NHashedString gEmptyStr("");

NHashedString::NHashedString() : id(NullId()) {}

NHashedString::NHashedString(const char* text, bool caseSensitive)
    : id(text ? MakeId(text, caseSensitive) : NullId()) {}

const char* NHashedString::getString() const {
  return NHashedStringTable::GetInstance()->getString(id & NHashedStringTable::kBucketMask, id >> 10);
}

NHashedStringTable* NHashedStringTable::Instance = nullptr;

NHashedStringTable::NHashedStringTable() : lock(SDL_CreateMutex()) {}

struct NHashedStringTable::Block {
  static constexpr size_t kBytes = 64 * 1024 - 64;
  Block* next = nullptr;
  alignas(alignof(NHashedStringEntry)) unsigned char bytes[kBytes];
};

NHashedStringTable::~NHashedStringTable() {
  while (blocks) {
    Block* next = blocks->next;
#ifdef TROV_HASHED_STRING_POISON
    ASAN_UNPOISON_MEMORY_REGION(blocks->bytes, Block::kBytes);
#endif
    delete blocks;
    blocks = next;
  }
  SDL_DestroyMutex(lock);
}

NHashedStringEntry* NHashedStringTable::makeEntry(const char* text, int32_t hash) {
  const size_t length = strnlen(text, kMaxLength);
  constexpr size_t kAlign = alignof(NHashedStringEntry);
#ifdef TROV_HASHED_STRING_POISON
  // A gap after each text stays poisoned, so reading past one is caught.
  constexpr size_t kGap = 8;
#else
  constexpr size_t kGap = 0;
#endif
  const size_t wanted = sizeof(NHashedStringEntry) + length + 1;
  const size_t size = (wanted + kGap + kAlign - 1) / kAlign * kAlign;
  if (!blocks || blockUsed + size > Block::kBytes) {
    Block* block = new Block;
    block->next = blocks;
    blocks = block;
    blockUsed = 0;
#ifdef TROV_HASHED_STRING_POISON
    ASAN_POISON_MEMORY_REGION(block->bytes, Block::kBytes);
#endif
  }
  unsigned char* at = blocks->bytes + blockUsed;
  blockUsed += size;
#ifdef TROV_HASHED_STRING_POISON
  ASAN_UNPOISON_MEMORY_REGION(at, wanted);
#endif
  auto* entry = new (at) NHashedStringEntry;
  entry->text = reinterpret_cast<char*>(at + sizeof(NHashedStringEntry));
  std::memcpy(entry->text, text, length);
  entry->text[length] = '\0';
  entry->hash = hash;
  return entry;
}

NHashedStringTable* NHashedStringTable::GetInstance() {
  if (!Instance) Instance = new NHashedStringTable;
  return Instance;
}

void NHashedStringTable::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

namespace {

// Where a (bucket, hash) pair starts probing in an index of `slots` slots (a
// power of two). The bucket is the hash's low bits, so both are mixed.
size_t HashSlot(int bucket, int32_t hash, size_t slots) {
  const uint64_t key = (uint64_t(uint32_t(bucket)) << 32) | uint32_t(hash);
  return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(slots)));
}

void PlaceFirstWithHash(std::vector<NHashedStringEntry*>& index, NHashedStringEntry* entry) {
  const size_t mask = index.size() - 1;
  size_t slot = HashSlot(entry->bucket, entry->hash, index.size());
  while (index[slot]) slot = (slot + 1) & mask;
  index[slot] = entry;
}

}  // namespace

NHashedStringEntry* NHashedStringTable::firstWithHash(int bucket, int32_t hash) const {
  if (byHash.empty()) return nullptr;
  const size_t mask = byHash.size() - 1;
  for (size_t slot = HashSlot(bucket, hash, byHash.size());; slot = (slot + 1) & mask) {
    NHashedStringEntry* entry = byHash[slot];
    if (!entry) return nullptr;
    if (entry->hash == hash && entry->bucket == bucket) return entry;
  }
}

void NHashedStringTable::indexFirstWithHash(NHashedStringEntry* entry) {
  if ((hashesUsed + 1) * 2 > byHash.size()) {
    std::vector<NHashedStringEntry*> grown(byHash.empty() ? 4096 : byHash.size() * 2, nullptr);
    for (NHashedStringEntry* first : byHash)
      if (first) PlaceFirstWithHash(grown, first);
    byHash.swap(grown);
  }
  PlaceFirstWithHash(byHash, entry);
  ++hashesUsed;
}

int NHashedStringTable::add(int bucket, const char* text, bool caseSensitive) {
  bucket &= kBucketMask;
  // Texts that match, with or without case, hash alike: only entries of the
  // same hash are compared, in the order of the chain, so the earliest
  // match wins as a walk of the whole chain would find it.
  const int32_t hash = CaselessHash(text, kMaxLength);
  SDL_LockMutex(lock);
  NHashedStringEntry* const first = firstWithHash(bucket, hash);
  NHashedStringEntry* last = nullptr;
  for (NHashedStringEntry* entry = first; entry; entry = entry->sameHash) {
    // Only the stored bytes take part, so a text longer than the stored cut
    // finds its own entry again instead of adding a new one each time.
    const bool same = caseSensitive ? std::strncmp(text, entry->text, kMaxLength) == 0
                                    : strncasecmp(text, entry->text, kMaxLength) == 0;
    if (same) {
      const int position = entry->position;
      SDL_UnlockMutex(lock);
      return position;
    }
    last = entry;
  }
  std::vector<NHashedStringEntry*>& chain = chains[bucket];
  NHashedStringEntry* entry = makeEntry(text, hash);
  entry->bucket = bucket;
  entry->position = int(chain.size());
  chain.push_back(entry);
  if (last)
    last->sameHash = entry;
  else
    indexFirstWithHash(entry);
  const int position = entry->position;
  SDL_UnlockMutex(lock);
  return position;
}

const char* NHashedStringTable::getString(int bucket, int position) {
  SDL_LockMutex(lock);
  const std::vector<NHashedStringEntry*>& chain = chains[bucket & kBucketMask];
  // A negative position names the head of the chain.
  const size_t at = position < 0 ? 0 : size_t(position);
  const char* text = at < chain.size() ? chain[at]->text : nullptr;
  SDL_UnlockMutex(lock);
  return text;
}

NHashedString NHashedStringTable::GetStringFromID(int id) {
  const char* text = GetInstance()->getString(id & kBucketMask, id >> 10);
  if (!text) return gNullStr;
  return NHashedString(text);
}

void NHashedStringTable::ReportStats(int& bucketCount, int& total, int& shortest, int& longest, float& mean,
                                     float& variance, float& deviation) {
  NHashedStringTable* table = GetInstance();
  int lengths[kBucketCount];
  SDL_LockMutex(table->lock);
  for (int b = 0; b < kBucketCount; ++b) lengths[b] = int(table->chains[b].size());
  SDL_UnlockMutex(table->lock);

  bucketCount = kBucketCount;
  total = 0;
  shortest = 1000000;
  longest = 0;
  for (int n : lengths) {
    total += n;
    if (n < shortest) shortest = n;
    if (n > longest) longest = n;
  }
  mean = float(total) / float(kBucketCount);
  float sum = 0.0f;
  for (int n : lengths) sum += (float(n) - mean) * (float(n) - mean);
  variance = sum / float(kBucketCount);
  deviation = std::sqrt(variance);
}
