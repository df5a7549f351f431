#pragma once
// The player's status display, queued anew every render tick as a handful
// of strings on the game font: hearts, the four counters with the secondary
// weapon's framed icon, and the health bar and title of the enemy the player
// is fighting. The icons are inline images of the HUD glyph set ("hud"),
// written as "<img>hud:<glyph><img>" markup. Positions are pixels of the
// game's fixed 256 x 240 HUD screen.

#include <cstddef>
#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/renderer/NMaterial.h"

class NEntity;
class NFont;

// What the HUD reads of the items: the entity definition names in one of an
// entity's equipment locations ("Secondary"), in order. The items register
// their equipment here; until then no entity has equipment.
class HUDEquipmentInterface {
 public:
  virtual ~HUDEquipmentInterface() = default;
  // The first item's name in the location; false when the entity has no
  // such location or it is empty.
  virtual bool GetFirstItem(NEntity* entity, NHashedString location, NString& name) = 0;

  // Not owned: whoever registers it clears it before it dies.
  static HUDEquipmentInterface* Instance;
};

class HUDComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(HUDComponent, NSerialComponent)

 public:
  enum Strings { kHeartFull, kHeartHalf, kHeartEmpty, kBar0, kBar8 = kBar0 + 8, kBarLeft, kBarRight, kStringCount };

  // The longest item name the icon markup takes; longer ones are refused.
  static constexpr size_t kMaxItemName = 32;
  // The HUD's text colour (its images are drawn untinted).
  static constexpr uint8_t kInk = 252;

  HUDComponent();
  ~HUDComponent() override;

  // Gives the definition tag "HUD" this class, until shut-down withdraws it.
  static void Register();
  static void Withdraw();

  // Prepares the 14 glyph strings; reads no keys.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings, bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing is saved.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  void Tick_CalcUpdate(float, unsigned char) override {}
  // Queues the HUD on render ticks while it is shown.
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // The bar's fill in 64ths: health / maximum x 64 truncated; 0 for a
  // maximum of 0 or less.
  static int BarFill(int health, int maximum);
  // Whether a name from data may go into the icon markup: not empty, at
  // most kMaxItemName bytes, and no markup ('<', '>') or control bytes.
  static bool IsSafeItemName(const NString& name);

  bool bHUDShown = true;
  NString HUDGlyphStrings[kStringCount];

  // Refused item names are logged once per run.
  static bool LoggedRefusedItem;

 private:
  void Draw(NFont& font, int health, int maximum);
  void DrawEnemyBar(NFont& font);

  // The counters' and the secondary icon's text as last resolved, made again
  // only when what they show changes: a steady frame allocates nothing.
  int shownCounts[4] = {-1, -1, -1, -1};
  NString countersText;
  NString shownItem;
  NString itemText;
  // The enemy bar's title, resolved again only for another title.
  NHashedString shownTitleSection;
  NHashedString shownTitleText;
  NString titleText;
};

// The material of the quad that clears the HUD layer: "hudclear.fxo" as
// "HUD Clear Shader", technique "HUDClear"; no parameters of its own.
class HUDClearMaterial : public NMaterial {
 public:
  HUDClearMaterial();
  ~HUDClearMaterial() override;
  HUDClearMaterial(const HUDClearMaterial&) = delete;
  HUDClearMaterial& operator=(const HUDClearMaterial&) = delete;
};
