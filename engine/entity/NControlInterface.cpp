/*
 * Holds the registered input pointer and the text cache that asks it for a control's display text
 * on each request.
 */
#include "engine/entity/NControlInterface.h"

NControlInterface* NControlInterface::Instance = nullptr;

const NString& NControlTextCache::GetString(bool* changed) {
  NString now =
      NControlInterface::Instance ? NControlInterface::Instance->GetControlString(Group, Control) : NString();
  // Built makes the first request count as a change even when the text is empty and so equals the
  // initial Text.
  const bool differs = !Built || now != Text;
  if (differs) {
    Text = now;
    Built = true;
  }
  if (changed) *changed = differs;
  return Text;
}
