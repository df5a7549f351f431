#pragma once
// Token lists for the logic's texts, one per nesting level. A handler may run
// further actions or queries and still read its own tokens when they return;
// each level's list is kept and reused (never shrunk), so running texts
// allocates only when a level meets more tokens than it ever held. Used only
// inside the logic folder.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

class NLogicTokens {
 public:
  // Takes the list of the next level, emptied.
  NLogicTokens();
  // Gives the level back.
  ~NLogicTokens();
  NLogicTokens(const NLogicTokens&) = delete;
  NLogicTokens& operator=(const NLogicTokens&) = delete;

  NUtilVector<NString>& Get() { return *list_; }

  // How many levels are taken now (tests).
  static unsigned Depth();

 private:
  NUtilVector<NString>* list_;
};
