/*
 * Draws the status display by queueing strings on the game font. Tick_CommitUpdate gathers the
 * font and the owner's health and passes them to Draw, which queues hearts, counters and item icon
 * and ends with DrawEnemyBar. Both take the owner, and DrawEnemyBar also its CombatComponent, as
 * present, because the tick has tested them. ApplyDefinitionData must run before the first draw,
 * since it fills the glyph strings that hearts and bar index. Text that varies is kept with the
 * values it was made from and resolved again when they differ.
 */
#include "game/crt/HUDComponent.h"

#include <cstdio>
#include <cstring>

#include "engine/app/NStartup.h"
#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NRenderer.h"
#include "game/actors/CombatComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/player/TitleComponent.h"

HUDEquipmentInterface* HUDEquipmentInterface::Instance = nullptr;
bool HUDComponent::LoggedRefusedItem = false;

namespace {

const NColor8 kColour(HUDComponent::kInk, HUDComponent::kInk, HUDComponent::kInk, 255);

void Queue(NFont& font, const NString& text, float x, float y) {
  font.DrawText_Legacy(text.text, text.length, x, y, 1.0f, 1.0f, kColour, kColour, false, 0.0f, 0.0f, 1.0f,
                       false);
}

// The cast gives null both for an empty handle and for an object that is not an NEntity, so
// callers need a single test.
NEntity* HUDEntityOf(NHandle handle) { return dynamic_cast<NEntity*>(static_cast<NRTTIBase*>(handle)); }

// A missing component and a missing value both count as 0, so the counter still shows "00".
int HUDCount(NDataComponent* data, NHashedString name) {
  GenericData value;
  return data && data->GetValue(name, value) ? value.GetInt() : 0;
}

}  // namespace

HUDComponent::HUDComponent() = default;
HUDComponent::~HUDComponent() = default;

void HUDComponent::Register() {
  VorlikCreationCallbacks::RegisterGameComponentClass<HUDComponent>();
  NShutdown::AddRelease(&HUDComponent::Withdraw);
}

void HUDComponent::Withdraw() {
  // The handler is cleared only while it is still this class's own; one registered later for the
  // same tag stays in place.
  if (VorlikCreationCallbacks::GetHandler(StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<HUDComponent>)
    VorlikCreationCallbacks::RegisterHandler(StaticGetClassName(), nullptr);
}

void HUDComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                       bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  HUDGlyphStrings[kHeartFull] = NString::ResolveMarkup(NString("<img>hud:heart_full<img>"));
  HUDGlyphStrings[kHeartHalf] = NString::ResolveMarkup(NString("<img>hud:heart_half<img>"));
  HUDGlyphStrings[kHeartEmpty] = NString::ResolveMarkup(NString("<img>hud:heart_empty<img>"));
  for (int i = 0; i <= 8; ++i) {
    char markup[32];
    std::snprintf(markup, sizeof markup, "<img>hud:bar_%d<img>", i);
    // Relies on the enum keeping nine consecutive slots from kBar0 to kBar8, so that a segment's
    // fill of 0 to 8 is also its index.
    HUDGlyphStrings[kBar0 + i] = NString::ResolveMarkup(NString(markup));
  }
  HUDGlyphStrings[kBarLeft] = NString::ResolveMarkup(NString("<img>hud:bar_left<img>"));
  HUDGlyphStrings[kBarRight] = NString::ResolveMarkup(NString("<img>hud:bar_right<img>"));
}

NHashedString HUDComponent::GetSerialDataTag() {
  static const NHashedString tag("HUD");
  return tag;
}

void HUDComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

int HUDComponent::BarFill(int health, int maximum) {
  if (maximum <= 0) return 0;
  // Dividing as floats keeps the fraction: 3 of 20 gives 9.6, so 9, where integer division would
  // give 0. The result is not limited to 0..64; DrawEnemyBar limits each segment instead.
  return int(float(health) / float(maximum) * 64.0f);
}

bool HUDComponent::IsSafeItemName(const NString& name) {
  if (name.length <= 0 || size_t(name.length) > kMaxItemName) return false;
  for (int i = 0; i < name.length; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the control test below;
    // as unsigned they pass.
    const unsigned char c = static_cast<unsigned char>(name.text[i]);
    if (c < 0x20 || c == 0x7F || c == '<' || c == '>') return false;
  }
  return true;
}

void HUDComponent::Tick_CommitUpdate(float /*delta*/, unsigned char mask) {
  if (!(mask & kTickMaskRender) || !bHUDShown || !Owner) return;
  VorlikGame* game = VorlikGame::Running();
  NFont* font = game ? game->GetDefaultInGameFont() : nullptr;
  int health = 0, maximum = 0;
  NHealthInterface* healthSeam = NHealthInterface::Instance;
  const bool hasHealth = healthSeam && healthSeam->GetHealthValues(Owner, true, health, maximum);
  if (!font || !hasHealth || !Owner->GetComponent<CombatComponent>()) return;
  Draw(*font, health, maximum);
}

void HUDComponent::Draw(NFont& font, int health, int maximum) {
  // Hearts: two points each, up to 16 in two rows of 8, the first row lower.
  const int M = maximum < 32 ? maximum : 32;
  // With health 5 of 7, i runs 0, 2, 4, 6 and gives full, full, half, empty. An odd maximum still
  // gets a whole heart for its last point.
  const int H = health < M ? health : M;
  for (int i = 0; i < M; i += 2) {
    const int k = i / 2;
    const NString& heart = H > i + 1 ? HUDGlyphStrings[kHeartFull]
                           : H > i   ? HUDGlyphStrings[kHeartHalf]
                                     : HUDGlyphStrings[kHeartEmpty];
    // The tenth heart, k = 9, lands at x = 16 in the upper row, y = 16.
    Queue(font, heart, float(8 + 8 * (k % 8)), k < 8 ? 24.0f : 16.0f);
  }

  // Counters.
  static const NHashedString kCoins("Coins"), kKeys("Keys"), kAmmo("Ammo"), kBombs("Bombs");
  NDataComponent* data = Owner->GetComponent<NDataComponent>();
  const int counts[4] = {HUDCount(data, kCoins), HUDCount(data, kKeys), HUDCount(data, kAmmo),
                         HUDCount(data, kBombs)};
  // The length test makes the text again whenever none is held, even if the counts match the
  // stored ones.
  if (std::memcmp(counts, shownCounts, sizeof counts) != 0 || countersText.length == 0) {
    std::memcpy(shownCounts, counts, sizeof counts);
    char counters[256];
    std::snprintf(
        counters, sizeof counters,
        " <img>hud:coin<img>%02d <img>hud:key<img>%02d <img>hud:brace_left<img>  <img>hud:brace_right<img>\n"
        " <img>hud:ammo<img>%02d <img>hud:bomb<img>%02d     ",
        counts[0], counts[1], counts[2], counts[3]);
    countersText = NString::ResolveMarkup(NString(counters));
  }
  Queue(font, countersText, 72.0f, 16.0f);

  // The secondary weapon's icon, named after the first item.
  static const NHashedString kSecondary("Secondary");
  NString item;
  if (HUDEquipmentInterface::Instance &&
      HUDEquipmentInterface::Instance->GetFirstItem(Owner, kSecondary, item)) {
    if (IsSafeItemName(item)) {
      // The name is compared as the equipment gives it; lower case is used only for the glyph's
      // name.
      if (!(item == shownItem) || itemText.length == 0) {
        shownItem = item;
        char markup[64];
        // A name of 32 bytes with 14 of markup and the terminator takes 47, within the buffer, so
        // the length check must come first.
        std::snprintf(markup, sizeof markup, "<img>hud:%s<img>", item.GetLower().text);
        itemText = NString::ResolveMarkup(NString(markup));
      }
      Queue(font, itemText, 152.0f, 16.0f);
    } else if (!LoggedRefusedItem) {
      LoggedRefusedItem = true;
      NLog("HUDComponent: an item name of %d bytes that is empty, too long or holds markup or control "
           "characters is not drawn",
           item.length);
    }
  }

  DrawEnemyBar(font);
}

void HUDComponent::DrawEnemyBar(NFont& font) {
  CombatComponent* combat = Owner->GetComponent<CombatComponent>();
  NEntity* target = HUDEntityOf(combat->TargetEnemy);
  // The default target stands in only when the first is null. A first target without a title or
  // health values shows no bar, and the default is not tried.
  if (!target) target = HUDEntityOf(combat->DefaultTargetEnemy);
  TitleComponent* title = target ? target->GetComponent<TitleComponent>() : nullptr;
  int health = 0, maximum = 0;
  NHealthInterface* healthSeam = NHealthInterface::Instance;
  if (!title || !healthSeam || !healthSeam->GetHealthValues(target, false, health, maximum)) return;
  const int fill = BarFill(health, maximum);
  for (int s = 0; s < 8; ++s) {
    // Each segment takes what the ones before it left, held to 0..8: a fill of 20 gives 8, 8, 4,
    // then zeros.
    int n = fill - 8 * s;
    n = n < 0 ? 0 : (n > 8 ? 8 : n);
    Queue(font, HUDGlyphStrings[kBar0 + n], float(184 + 8 * s), 24.0f);
  }
  // The ends close the first and the last segment: a cell outside them
  // would meet the counters' bracket on the left and, on the right, the
  // frame's edge, where the tube's corner cuts the picture.
  Queue(font, HUDGlyphStrings[kBarLeft], 184.0f, 24.0f);
  Queue(font, HUDGlyphStrings[kBarRight], 240.0f, 24.0f);
  if (!(title->Section == shownTitleSection) || !(title->Text == shownTitleText) || titleText.length == 0) {
    shownTitleSection = title->Section;
    shownTitleText = title->Text;
    titleText = title->GetTitle();
  }
  Queue(font, titleText, 184.0f, 16.0f);
}

// ---- HUD clear ----

namespace {
// The constructor and destructor both take the name from here, so the shader is unloaded under the
// name it was loaded with.
NHashedString ClearShaderName() {
  static const NHashedString name("HUD Clear Shader");
  return name;
}
}  // namespace

HUDClearMaterial::HUDClearMaterial() {
  SetDefaultTechnique(NRenderer::GetInstance()->loadShader("hudclear.fxo", ClearShaderName()),
                      NHashedString("HUDClear"));
}

HUDClearMaterial::~HUDClearMaterial() {
  // The material may be destroyed after the renderer is gone, so the pointer is tested first.
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(ClearShaderName());
}
