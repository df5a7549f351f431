#include "engine/ui/NUIServices.h"

#include "engine/app/NAppServices.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NLocProxyComponent.h"

namespace {

// The localisation manager's place in the ordered shut-down.
constexpr int kLocalizationShutdownStep = 22;

NString GetLocalizedString(NHashedString file, NHashedString section, NHashedString key) {
  return NLocMgr::GetInstance()->GetString(file, section, key);
}
void SetLocalizationTestMode(bool on) { NLocMgr::GetInstance()->XOut = on; }
void AddKnownLanguage(const char* name, const char* prefix) {
  NLocMgr::GetInstance()->AddKnownLanguage(name, prefix);
}
void AddStringFile(const char* fileName) { NLocMgr::GetInstance()->AddStringFile(fileName); }
void SetDefaultPath(const char* path, bool startupPass) {
  NLocMgr::GetInstance()->SetDefaultPath(path, startupPass);
}
void SetLocalizedPath(const char* name, bool startupOnly) {
  NLocMgr::GetInstance()->SetLocalizedPath(name, startupOnly);
}
float GetLocPercent() { return NLocMgr::GetInstance()->GetLocPercent(); }
void GetTableOfContents(NUtilVector<NString>& names) { NLocMgr::GetInstance()->GetTableOfContents(names); }

template <typename F>
void ClearIfOurs(F*& entry, F* ours) {
  if (entry == ours) entry = nullptr;
}

void DestroyLocalization() {
  ClearIfOurs(NAppServices::GetLocalizedString, &GetLocalizedString);
  ClearIfOurs(NAppServices::SetLocalizationTestMode, &SetLocalizationTestMode);
  ClearIfOurs(NLocServices::AddKnownLanguage, &AddKnownLanguage);
  ClearIfOurs(NLocServices::AddStringFile, &AddStringFile);
  ClearIfOurs(NLocServices::SetDefaultPath, &SetDefaultPath);
  ClearIfOurs(NLocServices::SetLocalizedPath, &SetLocalizedPath);
  ClearIfOurs(NLocServices::GetLocPercent, &GetLocPercent);
  ClearIfOurs(NLocServices::GetTableOfContents, &GetTableOfContents);
  NLocMgr::DestroyInstance();
}

}  // namespace

void NUIServices::Install() {
  NAppServices::GetLocalizedString = &GetLocalizedString;
  NAppServices::SetLocalizationTestMode = &SetLocalizationTestMode;
  NLocServices::AddKnownLanguage = &AddKnownLanguage;
  NLocServices::AddStringFile = &AddStringFile;
  NLocServices::SetDefaultPath = &SetDefaultPath;
  NLocServices::SetLocalizedPath = &SetLocalizedPath;
  NLocServices::GetLocPercent = &GetLocPercent;
  NLocServices::GetTableOfContents = &GetTableOfContents;
  NShutdown::SetStep(kLocalizationShutdownStep, &DestroyLocalization);
  NDefaultCreationCallbacks::RegisterComponentClass<NLocProxyComponent>();
}
