#pragma once
// Objects that keep a localised text of their own and must rebuild it when the
// player picks another language. Each registers itself with the one NLangMgr
// for its whole life; the language menu tells them all through InvalidateAll.
// Kept this low so that any folder (input's cached control texts among them)
// can derive from it.

#include "engine/core/NUtilVector.h"

class NLangSens {
 public:
  NLangSens();
  virtual ~NLangSens();
  NLangSens(const NLangSens&) = delete;
  NLangSens& operator=(const NLangSens&) = delete;

  // The language changed: drop whatever localised text is kept.
  virtual void OnLanguageChanged() = 0;
};

class NLangMgr {
 public:
  static NLangMgr* Instance;
  // Made on first need.
  static NLangMgr* GetInstance();
  // Shut-down: objects still registered are simply forgotten.
  static void DestroyInstance();

  NLangMgr() = default;
  virtual ~NLangMgr();
  NLangMgr(const NLangMgr&) = delete;
  NLangMgr& operator=(const NLangMgr&) = delete;

  // Appends, without a check for duplicates.
  void Register(NLangSens* object);
  // Removes the first occurrence, keeping the others in order.
  void Unregister(NLangSens* object);
  // Tells every registered object, in registration order; objects registered
  // while this runs are told too.
  void InvalidateAll();

  // Not owned.
  NUtilVector<NLangSens*> Registered;
};
