#include "engine/logic/NLogicTokens.h"

#include <memory>
#include <vector>

#include "engine/logic/NLogicCore.h"

namespace {
// Levels are held through pointers: a deeper level added later must not move
// the lists that shallower levels are still reading.
std::vector<std::unique_ptr<NUtilVector<NString>>>& Levels() {
  static std::vector<std::unique_ptr<NUtilVector<NString>>> levels;
  return levels;
}
unsigned gDepth = 0;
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
