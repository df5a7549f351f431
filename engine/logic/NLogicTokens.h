#pragma once
// Token lists for the logic's texts, one per nesting level. A handler may run
// further actions or queries and still read its own tokens when they return;
// each level's list is kept and reused (never shrunk). The tokens of a text
// are kept too, once made (NLogicTokens::Of): the texts come from
// definitions, so a running game meets the same ones again and again and,
// once each was tokenized, runs them without allocating or interning.
// Used only inside the logic folder.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

class NEntity;

// A text's tokens and its first word interned without case: the name of the
// action or query it runs, interned once instead of on every run.
struct KeptText {
  NUtilVector<NString> tokens;
  NHashedString name;
};

class NLogicTokens {
 public:
  // Takes the next level.
  NLogicTokens();
  // Gives the level back.
  ~NLogicTokens();
  NLogicTokens(const NLogicTokens&) = delete;
  NLogicTokens& operator=(const NLogicTokens&) = delete;

  // The text's tokens and name, made once and kept while the tokenizer's
  // symbols stand (NString::GetSymbolsGeneration). A text that is not kept
  // is tokenized into this level on every call: kKeptTexts texts are kept
  // already, or the symbols changed while a kept entry may still be read (a
  // level below this one is taken). Either way the answer stays valid while
  // this level is held, whatever the text's owner does meanwhile.
  const KeptText& Of(const NString& text);

  // How many levels are taken now (tests).
  static unsigned Depth();

 private:
  KeptText* level_;
};

// How many texts are kept, and at most.
unsigned KeptTextCount();
inline constexpr unsigned kKeptTexts = 4096;

// Token index of the list, or an empty text past its count. The lists keep
// what longer texts left in their storage, so a short text must never read
// beyond its own tokens.
const NString& TokenAt(const NUtilVector<NString>& tokens, unsigned index);
// The entity that word index names (NLogicCore::ResolveEntityFromToken);
// null for a missing word.
NEntity* EntityAt(const NUtilVector<NString>& tokens, unsigned index, NHandle self, NHandle other);
// Word index interned without case, as logic names are.
NHashedString NameAt(const NUtilVector<NString>& tokens, unsigned index);
// Word index equals the keyword, ignoring case; false for a missing word.
bool KeywordAt(const NUtilVector<NString>& tokens, unsigned index, const char* keyword);
