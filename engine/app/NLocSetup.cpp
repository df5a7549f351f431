/*
 * Feeds the localisation manager from three sources: the language list file, a fixed set of string
 * files and the "Language" setting. Start-up, the config callback and the console command all read
 * or write that one setting and end in the same two outputs, a localized path and a test flag.
 * Both outputs go through helpers that skip an empty slot, so the code runs without a manager
 * attached.
 */
#include "engine/app/NLocSetup.h"

#include <strings.h>

#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NSeamCheck.h"
#include "engine/deffile/NINIFile.h"

// Every slot once: the list defines them, empties them and names them to the
// seam check.
#define NLOC_SERVICES_SLOTS(X)      \
  X(NLocServices, AddKnownLanguage) \
  X(NLocServices, AddStringFile)    \
  X(NLocServices, SetDefaultPath)   \
  X(NLocServices, SetLocalizedPath) \
  X(NLocServices, GetLocPercent)    \
  X(NLocServices, GetTableOfContents)

NLOC_SERVICES_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NLocServices::Reset() { NLOC_SERVICES_SLOTS(TROV_SEAM_SLOT_RESET) }

void NLocServices::ListSlots(NSeamReport& report) { NLOC_SERVICES_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NLOC_SERVICES_SLOTS

// Null gives false, while "xxx", "XXX" and "Xxx" all give true.
bool IsPlaceholderLanguage(const char* name) { return name && strcasecmp(name, "xxx") == 0; }

namespace {

const NHashedString& LanguageName() {
  static const NHashedString n("Language", false);
  return n;
}

const char* LanguageText() {
  const NHashedString value = NConfigFile::GetInstance()->GetVariableValue_String(gNullStr, LanguageName());
  if (value == gNullStr) return "";
  const char* text = value.getString();
  return text ? text : "";
}

void SetLocalized(const char* name, bool critical) {
  if (NLocServices::SetLocalizedPath) NLocServices::SetLocalizedPath(name, critical);
}

void SetTest(bool on) {
  if (NAppServices::SetLocalizationTestMode) NAppServices::SetLocalizationTestMode(on);
}

}  // namespace

// Each entry's key is the language name and its value the prefix. A null text is passed on as "",
// and a missing section adds nothing.
void NBaseGame::AddLocLanguages() {
  NAppLog("AddLocLanguages");
  NINIFile list;
  list.LoadINIFile(GetLanguageListFileName(), false, false, false);
  static const NHashedString prefixes("Prefixes", false);
  const auto* section = list.Sections(prefixes);
  if (!section || !NLocServices::AddKnownLanguage) return;
  for (const auto& entry : *section) {
    const char* name = entry.key.getString();
    NLocServices::AddKnownLanguage(name ? name : "", entry.value.text ? entry.value.text : "");
  }
}

void NBaseGame::AddLocStringFiles() {
  NAppLog("AddLocStringFiles");
  if (!NLocServices::AddStringFile) return;
  for (const char* file : {"Startup.txt", "General.txt", "Input.txt", "EngineControls.txt", "Menus.txt"})
    NLocServices::AddStringFile(file);
}

// An empty setting returns before touching either output, so a test mode switched on elsewhere,
// such as by the command line, survives start-up. A real name leaves the flag alone for the same
// reason.
void NBaseGame::ApplyLanguage(bool critical) {
  const char* name = LanguageText();
  if (!*name) return;
  if (IsPlaceholderLanguage(name)) {
    SetTest(true);
    return;
  }
  SetLocalized(name, critical);
}

// Unlike ApplyLanguage, every branch sets both outputs, because a change has to undo the previous
// language: going from "xxx" to empty clears the path and turns the test mode off.
void NBaseGame::ConfigCallback_Language() {
  const char* name = LanguageText();
  if (!*name) {
    SetLocalized("", false);
    SetTest(false);
  } else if (IsPlaceholderLanguage(name)) {
    SetLocalized("", false);
    SetTest(true);
  } else {
    SetLocalized(name, false);
    SetTest(false);
  }
}

// Without an argument the name is empty, which stores an empty setting and clears the localized
// path.
void NBaseGame::CC_SetLanguage(NUtilVector<char*>& args, void*) {
  // Copied first: the change callback may run other lines.
  const NString name(args.size() >= 2 ? args[1] : "");
  NConfigFile::GetInstance()->Access(gNullStr, LanguageName()) = NHashedString(name.text, false);
  if (IsPlaceholderLanguage(name.text)) {
    SetLocalized("", false);
    SetTest(true);
  } else {
    SetLocalized(name.text, false);
    SetTest(false);
  }
}
