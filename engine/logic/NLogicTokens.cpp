#include "engine/logic/NLogicTokens.h"

#include <memory>
#include <vector>

#include "engine/core/NUtilMap.h"
#include "engine/logic/NLogicCore.h"

namespace {
// Levels are held through pointers: a deeper level added later must not move
// the lists that shallower levels are still reading.
std::vector<std::unique_ptr<NUtilVector<NString>>>& Levels() {
  static std::vector<std::unique_ptr<NUtilVector<NString>>> levels;
  return levels;
}
unsigned gDepth = 0;

struct Kept {
  NUtilMap<NUtilVector<NString>, NString> lists;
  uint32_t generation = 0;
};
Kept& KeptLists() {
  static Kept kept;
  return kept;
}
}  // namespace

NLogicTokens::NLogicTokens() {
  auto& levels = Levels();
  if (gDepth == levels.size()) levels.push_back(std::make_unique<NUtilVector<NString>>());
  list_ = levels[gDepth++].get();
  list_->noShrink = true;
  list_->clear();
}

NLogicTokens::~NLogicTokens() { --gDepth; }

unsigned NLogicTokens::Depth() { return gDepth; }

const NUtilVector<NString>* KeptTokens(const NString& text) {
  Kept& kept = KeptLists();
  if (kept.generation != NString::GetSymbolsGeneration()) {
    // Lists made with other symbols go, unless a caller below may still be
    // reading one of them.
    if (gDepth > 1) return nullptr;
    kept.lists.clear();
    kept.generation = NString::GetSymbolsGeneration();
  }
  if (NUtilVector<NString>* found = kept.lists(text)) return found;
  if (kept.lists.size() >= kKeptTexts) return nullptr;
  // The map's nodes never move: a list handed out stays where it is while
  // later texts are added.
  NUtilVector<NString>& list = kept.lists[text];
  text.Tokenize(list);
  return &list;
}

unsigned KeptTextCount() { return KeptLists().lists.size(); }

const NString& TokenAt(const NUtilVector<NString>& tokens, unsigned index) {
  static const NString empty;
  return index < tokens.size() ? tokens[index] : empty;
}

NEntity* EntityAt(const NUtilVector<NString>& tokens, unsigned index, NHandle self, NHandle other) {
  if (index >= tokens.size()) return nullptr;
  return NLogicCore::ResolveEntityFromToken(tokens[index].GetHashed(false), self, other);
}

NHashedString NameAt(const NUtilVector<NString>& tokens, unsigned index) {
  return TokenAt(tokens, index).GetHashed(false);
}

bool KeywordAt(const NUtilVector<NString>& tokens, unsigned index, const char* keyword) {
  return index < tokens.size() && (tokens[index] ^ keyword);
}
