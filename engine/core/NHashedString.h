#pragma once
// Interned names. Every name in the engine is a 32-bit id into one process-wide
// table: bits 0-9 are the bucket (case-insensitive hash of the text), bits
// 10-31 the position in that bucket's chain. Ids compare as plain integers;
// the text is fetched again only where it is shown or saved.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_mutex;

// The core runtime's three text hashes. Bytes are taken as signed 8-bit values.
int32_t GetTextHashValue(const char* text);
int32_t GetCaseInsensitiveTextHashValue(const char* text);
int32_t GetTextHashValue_ELF(const char* text);

class NHashedString {
 public:
  // The null name ("NULL").
  NHashedString();
  // A null text gives the null name and interns nothing.
  NHashedString(const char* text, bool caseSensitive = false);

  // The interned text, or null when the id names no entry.
  const char* getString() const;
  int32_t getID() const { return id; }

  // Builds a hashed string straight from an id (no interning, no check).
  static NHashedString FromID(int32_t id) {
    NHashedString h(RawTag{});
    h.id = id;
    return h;
  }

  friend bool operator==(NHashedString a, NHashedString b) { return a.id == b.id; }
  friend bool operator!=(NHashedString a, NHashedString b) { return a.id != b.id; }
  friend bool operator<(NHashedString a, NHashedString b) { return a.id < b.id; }
  friend bool operator>(NHashedString a, NHashedString b) { return a.id > b.id; }
  friend bool operator<=(NHashedString a, NHashedString b) { return a.id <= b.id; }
  friend bool operator>=(NHashedString a, NHashedString b) { return a.id >= b.id; }

  int32_t id;

 private:
  struct RawTag {};
  explicit NHashedString(RawTag) : id(0) {}
};

struct NHashedStringEntry {
  char* text = nullptr;  // in the table's blocks, zero-terminated, at most kMaxLength bytes
  int32_t hash = 0;      // GetCaseInsensitiveTextHashValue(text)
  int32_t bucket = 0;
  int32_t position = 0;  // place in the bucket's chain: the id's upper bits
  // The next entry of the same bucket and hash, later in the chain.
  NHashedStringEntry* sameHash = nullptr;
};

class NHashedStringTable {
 public:
  static constexpr int kBucketCount = 1024;
  static constexpr int kBucketMask = kBucketCount - 1;
  static constexpr int kMaxLength = 255;

  static NHashedStringTable* Instance;

  static NHashedStringTable* GetInstance();
  // Frees every entry; the next hashed string made starts a fresh table.
  static void DestroyInstance();

  // Interns text in a bucket and returns its position in the chain.
  int add(int bucket, const char* text, bool caseSensitive);
  // The text at that place, or null.
  const char* getString(int bucket, int position);

  // Re-interns the text of an id case-insensitively; gNullStr for no entry.
  static NHashedString GetStringFromID(int id);

  static void ReportStats(int& bucketCount, int& total, int& shortest, int& longest, float& mean,
                          float& variance, float& deviation);

  NHashedStringTable(const NHashedStringTable&) = delete;
  NHashedStringTable& operator=(const NHashedStringTable&) = delete;

 private:
  NHashedStringTable();
  ~NHashedStringTable();

  // Entries and their texts are carved out of blocks kept for the table's
  // life: interning a new name allocates once a block, not twice a name.
  struct Block;
  NHashedStringEntry* makeEntry(const char* text, int32_t hash);

  // The first entry of a bucket with that hash, or null. Names never leave
  // the table, so a lookup costs the same with a million names as with ten.
  NHashedStringEntry* firstWithHash(int bucket, int32_t hash) const;
  void indexFirstWithHash(NHashedStringEntry* entry);

  SDL_mutex* lock;
  // Each bucket's chain in order: an entry's position is its index here.
  std::vector<NHashedStringEntry*> chains[kBucketCount];
  // Open addressing over (bucket, hash), one slot per distinct pair, at
  // most half full; entries of a pair after the first hang off `sameHash`.
  std::vector<NHashedStringEntry*> byHash;
  size_t hashesUsed = 0;
  Block* blocks = nullptr;
  size_t blockUsed = 0;
};

extern NHashedString gNullStr;
extern NHashedString gEmptyStr;
