#pragma once
// The names of a cook, with the ids the engine's interned-name table would
// give them. A cooked record's keys stand in ascending id, and a name is
// written as the spelling the table met first, so the cook must know both;
// interning millions of names in the engine's table itself would cost it
// several times the source. Here a name costs its text, nine bytes and a
// slot, and the engine's table is left as it stands.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CookNameTable {
 public:
  // A name as written, letter case and all: equal spellings share an entry.
  using Entry = uint32_t;

  // Starts from the names the engine's table already holds, at their ids.
  CookNameTable();
  ~CookNameTable();
  CookNameTable(const CookNameTable&) = delete;
  CookNameTable& operator=(const CookNameTable&) = delete;

  // The entry of a name of at most 255 bytes, zero-terminated after them,
  // made on first sight (as the engine interns it without regard to case).
  // False for a longer name, or when the table cannot grow, its 16 GB of
  // names full.
  bool Intern(const char* text, size_t length, Entry& entry);

  // The id the engine's table gives the name interned without regard to
  // case, and the spelling it keeps for that id.
  int32_t IdOf(Entry entry) const;
  std::string_view TextOf(Entry entry) const;

 private:
  struct Block;
  // Entries lie at 4-byte steps in blocks that never move; an entry's number
  // is its step: the id (of its first spelling), that spelling's entry, the
  // length, the text.
  static constexpr size_t kBlockBytes = size_t(1) << 20;
  static constexpr size_t kHead = 9;

  const uint8_t* At(Entry entry) const;
  Entry FirstSpelling(Entry entry) const;
  bool Add(const char* text, size_t length, uint32_t hash, int32_t id, bool firstSpelling, Entry sameName,
           Entry& entry);
  void Place(Entry entry, uint32_t hash);
  void Grow();
  Entry Find(const char* text, size_t length, uint32_t hash, bool& sameNameFound, Entry& sameName) const;

  std::vector<std::unique_ptr<Block>> m_blocks;
  size_t m_used = 0;  // bytes taken in the last block
  // Open addressing by the case-blind hash, at most half full; 0 is empty,
  // else the entry plus one.
  std::vector<uint32_t> m_slots;
  size_t m_count = 0;
  // How many names each of the engine's buckets holds, ours included.
  std::vector<int32_t> m_chainLengths;
};
