#pragma once
// The display text of the input bound best to one control, kept between
// requests: prompts ask for it every frame, and it is rebuilt only when the
// best input of the primary device changes or the player picks another
// language. Controller inputs come out as glyph images; other inputs as their
// localised names, in square brackets when the owner asks for that.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/entity/NLangSens.h"
#include "engine/input/NDefinedInput.h"

class NCachedControlString : public NLangSens {
 public:
  NCachedControlString() = default;
  ~NCachedControlString() override = default;

  // The current text; *changed (when given) tells whether this call rebuilt it.
  NString& GetString(bool* changed);
  // Forgets the input the text was built for, so the next request rebuilds.
  void OnLanguageChanged() override;

  // Set by the owner before asking.
  NHashedString group;
  NHashedString control;
  bool bracketed = false;

  NString text;
  // The input the text was built for; all zeros at first, which is the same
  // binding as a control without inputs, so such a control keeps the empty text.
  NDefinedInput cachedInput;
};
