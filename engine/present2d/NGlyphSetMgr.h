#pragma once
// The process-wide directory of glyph sets. A text names a glyph by a group
// ("xbox", "ps", "gen", "ui") and a glyph; each group exists in variants,
// one per place text is drawn (HUD, menus, console), each with its own
// material and render group. So every set is filed under its group and its
// set name, and a font picks the variant through its own map from group to
// set name. The manager also holds group overrides that redirect one group to
// another (the configured controller family). It does not own the sets.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"

class NGlyphSet;

class NGlyphSetMgr {
 public:
  static NGlyphSetMgr* Instance;
  // Created empty on first use.
  static NGlyphSetMgr* GetInstance();
  // The ordered shut-down's step; the sets stay with their owners.
  static void DestroyInstance();

  NGlyphSetMgr() = default;
  NGlyphSetMgr(const NGlyphSetMgr&) = delete;
  NGlyphSetMgr& operator=(const NGlyphSetMgr&) = delete;

  // Files the set, replacing an earlier one under the same group and name.
  void AddGlyphSet(NGlyphSet* set, NHashedString group, NHashedString name);
  // Null when the group or the name is missing; creates nothing.
  NGlyphSet* GetGlyphSet(NHashedString group, NHashedString name) const;
  // Forgets one set wherever it is filed (its owner is about to delete it).
  void RemoveGlyphSet(NGlyphSet* set);
  void SetOverride(NHashedString group, NHashedString replacement);
  void ClearOverride(NHashedString group);
  // One step: a replacement is not looked up again.
  void OverrideGlyphSetName(NHashedString& group) const;
  // Forgets every filed set; the overrides stay.
  void Clear() { sets.clear(); }

  NUtilMap<NUtilMap<NGlyphSet*, NHashedString>, NHashedString> sets;
  NUtilMap<NHashedString, NHashedString> overrides;
};
