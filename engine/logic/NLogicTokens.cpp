#include "engine/logic/NLogicTokens.h"

#include <memory>
#include <vector>

#include "engine/core/NUtilMap.h"
#include "engine/logic/NLogicCore.h"

namespace {
// Levels are held through pointers: a deeper level added later must not move
// the entries that shallower levels are still reading.
std::vector<std::unique_ptr<KeptText>>& Levels() {
  static std::vector<std::unique_ptr<KeptText>> levels;
  return levels;
}
unsigned gDepth = 0;

struct Kept {
  NUtilMap<KeptText, NString> texts;
  uint32_t generation = 0;
};
Kept& KeptTexts() {
  static Kept kept;
  return kept;
}

void Make(const NString& text, KeptText& entry) {
  text.Tokenize(entry.tokens);
  entry.name = entry.tokens.empty() ? NHashedString() : entry.tokens[0].GetHashed(false);
}
}  // namespace

NLogicTokens::NLogicTokens() {
  auto& levels = Levels();
  if (gDepth == levels.size()) levels.push_back(std::make_unique<KeptText>());
  level_ = levels[gDepth++].get();
  level_->tokens.noShrink = true;
}

NLogicTokens::~NLogicTokens() { --gDepth; }

unsigned NLogicTokens::Depth() { return gDepth; }

const KeptText& NLogicTokens::Of(const NString& text) {
  Kept& kept = KeptTexts();
  const uint32_t generation = NString::GetSymbolsGeneration();
  if (kept.generation != generation) {
    // Entries made with other symbols go, unless a caller below may still
    // be reading one of them.
    if (gDepth > 1) {
      Make(text, *level_);
      return *level_;
    }
    kept.texts.clear();
    kept.generation = generation;
  }
  if (const KeptText* found = kept.texts(text)) return *found;
  if (kept.texts.size() >= kKeptTexts) {
    Make(text, *level_);
    return *level_;
  }
  // The map's nodes never move: an entry handed out stays where it is while
  // later texts are added.
  KeptText& entry = kept.texts[text];
  Make(text, entry);
  return entry;
}

unsigned KeptTextCount() { return KeptTexts().texts.size(); }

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
