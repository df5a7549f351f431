#include "engine/input/NCachedControlString.h"

#include "engine/input/NControlConfig.h"

NString& NCachedControlString::GetString(bool* changed) {
  if (changed) *changed = false;
  NControlConfig* config = NControlConfig::GetInstance();
  const NDefinedInput best = config->GetBestInputForControl(group, control);
  // The change time is not compared: pressing another key of the control
  // rebuilds only once that key becomes the best input.
  if (best.IsSameBinding(cachedInput)) return text;

  cachedInput = best;
  if (changed) *changed = true;
  bool isPad = false;
  text = config->GetStringForControl(isPad, group, control);
  if (isPad)
    text = NString::ResolveMarkup(text);
  else if (bracketed)
    text = NString("[") + text + "]";
  return text;
}

void NCachedControlString::OnLanguageChanged() { cachedInput = NDefinedInput(); }
