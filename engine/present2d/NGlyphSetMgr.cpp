/*
 * Files glyph set pointers in a two-level map, group first and set name second, beside a separate
 * map of group overrides. GetGlyphSet does not consult the overrides, so a caller applies
 * OverrideGlyphSetName to the group first.
 */
#include "engine/present2d/NGlyphSetMgr.h"

#include "engine/core/NUtilVector.h"

NGlyphSetMgr* NGlyphSetMgr::Instance = nullptr;

NGlyphSetMgr* NGlyphSetMgr::GetInstance() {
  if (!Instance) Instance = new NGlyphSetMgr;
  return Instance;
}

void NGlyphSetMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

void NGlyphSetMgr::AddGlyphSet(NGlyphSet* set, NHashedString group, NHashedString name) {
  sets[group].insert(set, name);
}

NGlyphSet* NGlyphSetMgr::GetGlyphSet(NHashedString group, NHashedString name) const {
  const NUtilMap<NGlyphSet*, NHashedString>* byName = sets(group);
  if (!byName) return nullptr;
  NGlyphSet* const* set = (*byName)(name);
  return set ? *set : nullptr;
}

void NGlyphSetMgr::RemoveGlyphSet(NGlyphSet* set) {
  for (auto& group : sets) {
    // Names are collected before removal so the map is not changed while it is being walked; one
    // set may be filed under several names. An emptied group keeps its entry.
    NUtilVector<NHashedString> names;
    for (auto& entry : group.value)
      if (entry.value == set) names.push(entry.key);
    for (const NHashedString& name : names) group.value.remove(name);
  }
}

void NGlyphSetMgr::SetOverride(NHashedString group, NHashedString replacement) {
  overrides.insert(replacement, group);
}

void NGlyphSetMgr::ClearOverride(NHashedString group) { overrides.remove(group); }

void NGlyphSetMgr::OverrideGlyphSetName(NHashedString& group) const {
  if (const NHashedString* replacement = overrides(group)) group = *replacement;
}
