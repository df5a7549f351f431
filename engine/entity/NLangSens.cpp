#include "engine/entity/NLangSens.h"

NLangMgr* NLangMgr::Instance = nullptr;

NLangMgr* NLangMgr::GetInstance() {
  if (!Instance) Instance = new NLangMgr;
  return Instance;
}

void NLangMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NLangMgr::~NLangMgr() = default;

void NLangMgr::Register(NLangSens* object) { Registered.push(object); }

void NLangMgr::Unregister(NLangSens* object) { Registered.eraseElement(object); }

void NLangMgr::InvalidateAll() {
  for (unsigned i = 0; i < Registered.size(); ++i) Registered[i]->OnLanguageChanged();
}

NLangSens::NLangSens() { NLangMgr::GetInstance()->Register(this); }

// An object outliving the registry has nothing to leave; making a new empty
// registry here would only leak it.
NLangSens::~NLangSens() {
  if (NLangMgr::Instance) NLangMgr::Instance->Unregister(this);
}
