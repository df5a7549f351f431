#pragma once
// The game object's side of localisation: the known languages from the
// language list file, the engine's string files, and the root setting
// "Language" applied at start-up and whenever it changes ("xxx" in any case
// is the placeholder language: default texts with every visible character
// shown as 'X'). The loading itself is the localisation manager's, reached
// through the entries below; its test flag through
// NAppServices::SetLocalizationTestMode, which the command line uses too.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

class NSeamReport;

struct NLocServices {
  // An entry left null does nothing (or answers the value beside it).
  static void (*AddKnownLanguage)(const char* name, const char* prefix);
  static void (*AddStringFile)(const char* fileName);
  static void (*SetDefaultPath)(const char* path, bool critical);
  static void (*SetLocalizedPath)(const char* name, bool critical);
  static float (*GetLocPercent)();  // 0
  static void (*GetTableOfContents)(NUtilVector<NString>& names);

  static void Reset();
  // Adds every slot to the report, filled or not.
  static void ListSlots(NSeamReport& report);
};

// Whether a language name selects the placeholder language.
bool IsPlaceholderLanguage(const char* name);
