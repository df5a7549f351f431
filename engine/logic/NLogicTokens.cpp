#include "engine/logic/NLogicTokens.h"

#include <memory>
#include <vector>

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
