/*
 * Builds an entity's sprite from its definition and answers the shader's requests while it is
 * drawn. ApplyDefinitionData creates the sprite and records the sub-palette names, PostLoad turns
 * the names into three colour keys, and SetParam later turns those keys into colours through
 * NSubPalMgr. The sprite belongs to the entity's renderable component, so the code here reaches it
 * through GetSprite, which checks that it is still held. The registry SubPalMap is shared, but
 * each component keeps copies of its keys: after a new atlas is loaded, a component shows the old
 * colours until TrySubpaletteLookup runs again.
 */
#include "engine/present2d/NSpriteComponent.h"

#include <cstdint>

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSpatialInterface.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSprite.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

NUtilMap<NSubpalette, NHashedString> NSpriteComponent::SubPalMap;

namespace {

struct SpriteKeys {
  NHashedString name{"Name"}, sheet{"Sheet"}, group{"Group"}, subpalette{"Subpalette"}, noPalette{"NoPalette"};
  NHashedString savedName{"MySubpaletteName"}, savedOverride{"MySubpaletteOverrideName"};
  NHashedString subpalettes{"Subpalettes"}, x{"X"}, y{"Y"};
  NHashedString slotR{"SubPalColorR"}, slotG{"SubPalColorG"}, slotB{"SubPalColorB"};
  NHashedString mirror{"bMirror"}, wvp{"wvpMat"}, uv{"uvMat"};
};
// Built on first use, so the key names are hashed once and do not depend on the order in which
// static objects are initialised.
const SpriteKeys& SpriteKeySet() {
  static const SpriteKeys keys;
  return keys;
}

NVec4 AsVector(NColor32f c) { return NVec4(c.r, c.g, c.b, c.a); }

// Whether the renderable component holds the renderable under any name.
bool Holds(NRenderableComponent* component, NRenderableInterface* renderable) {
  if (!component || !renderable) return false;
  for (auto& entry : component->renderables)
    if (entry.value == renderable) return true;
  return false;
}

void SetSlot(NPaletteEntry& entry, uint8_t red, uint8_t green, uint8_t blue) {
  entry.red = red;
  entry.green = green;
  entry.blue = blue;
}

}  // namespace

NSpriteComponent::NSpriteComponent() = default;

NSpriteComponent::~NSpriteComponent() {
  // The renderable component may outlive this one for a moment while the
  // entity is taken apart; the sprite must not ask a dead informant.
  if (NSprite* s = GetSprite()) s->SetDeferredSPI(nullptr);
  sprite = nullptr;
}

// The stored pointer may outlive the sprite, so it is only compared with the component's entries,
// and not followed, until one of them matches. Once it fails to match it is cleared, and stays
// null until a definition builds another sprite.
NSprite* NSpriteComponent::GetSprite() {
  if (!sprite) return nullptr;
  if (!Holds(Owner ? Owner->GetComponent<NRenderableComponent>() : nullptr, sprite)) sprite = nullptr;
  return sprite;
}

void NSpriteComponent::DestroySprite() {
  NSprite* old = GetSprite();
  sprite = nullptr;
  if (!old) return;
  NRenderableComponent* owner = Owner->GetComponent<NRenderableComponent>();
  // One sprite may be entered under several names. Removing an entry disturbs the map being
  // walked, so the walk stops at each removal and starts over, ending with a pass that finds
  // nothing.
  for (bool found = true; found;) {
    found = false;
    for (auto& entry : owner->renderables) {
      if (entry.value != old) continue;
      owner->renderables.remove(entry.key);
      found = true;
      break;
    }
  }
  // The render groups must forget the sprite before it is deleted, or they would keep a dangling
  // pointer. Instance is tested rather than GetInstance called, so that no renderer is started
  // just for this.
  if (NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(old);
  delete old;
}

void NSpriteComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  // Read before the sprite is built, because it decides whether the sheet is loaded with the
  // palette callback.
  if (const NString* v = node.Keys(SpriteKeySet().noPalette)) noPalette = v->GetBool();
  const NString& name = node.GetKeyValue(SpriteKeySet().name);
  const NString& sheet = node.GetKeyValue(SpriteKeySet().sheet);

  // Both keys are needed to build a sprite. A node without them, such as one holding only the
  // names that CollateSerialData writes, leaves the present sprite in place.
  if (name.length > 0 && sheet.length > 0) {
    NRenderableComponent* renderables = Owner ? Owner->GetComponent<NRenderableComponent>() : nullptr;
    if (!renderables) {
      // Nothing would own the sprite, and it would outlive this component
      // still asking it for parameters.
      NLog("NSpriteComponent: sprite \"%s\" of sheet \"%s\" not built: the entity has no renderable component",
           name.text, sheet.text);
    } else {
      DestroySprite();
      NBaseGame* game = NBaseGame::GetInstance();
      NSprite* s = new NSprite();
      s->SetTemplate(game ? game->GetSpriteRenderableTemplate() : nullptr);
      s->material = game ? game->GetSpriteRenderableMaterial() : nullptr;
      s->SetDeferredSPI(this);
      const NHashedString group =
          node.Keys.exists(SpriteKeySet().group)
              ? node.GetKeyValue(SpriteKeySet().group).GetHashed()
              : (game ? game->GetSpriteRenderableGroupName() : NBaseGame::BaseDefaultGroupName);
      NRenderer::GetInstance()->AddRenderableToRenderGroup(s, group);
      sprite = s;
      renderables->AddRenderable(s, gEmptyStr);
      s->LoadTex(sheet, name.GetHashed(), noPalette ? nullptr : &PrepareTextureForSubpalette);
    }
  }

  if (node.Keys.exists(SpriteKeySet().subpalette))
    subpaletteName = node.GetKeyValue(SpriteKeySet().subpalette).GetHashed();
  DoEZLoad(node, SpriteKeySet().savedName, subpaletteName);
  DoEZLoad(node, SpriteKeySet().savedOverride, overrideName);
}

void NSpriteComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  TrySubpaletteLookup();
}

NHashedString NSpriteComponent::GetSerialDataTag() {
  static const NHashedString tag("Sprite");
  return tag;
}

void NSpriteComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, SpriteKeySet().savedName, subpaletteName);
  DoEZSave(section, SpriteKeySet().savedOverride, overrideName);
}

void NSpriteComponent::TrySubpaletteLookup() {
  // An override that the registry lacks does not fall back to the sub-palette name; the keys
  // simply stay as they were.
  const NHashedString name = overrideName != gEmptyStr ? overrideName : subpaletteName;
  if (const NSubpalette* keys = SubPalMap(name)) {
    redKey = keys->red;
    greenKey = keys->green;
    blueKey = keys->blue;
  }
}

NVec2 NSpriteComponent::GetTextureDimensions() {
  NSprite* s = GetSprite();
  return s ? s->GetTextureDimensions() : NVec2(0.0f, 0.0f);
}

bool NSpriteComponent::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return NShaderParamInformant::SetParam(mapping, passName, asker);
  const NHashedString param = mapping->name;
  const SpriteKeys& k = SpriteKeySet();
  if (param == k.slotR || param == k.slotG || param == k.slotB) {
    const int slot = param == k.slotR ? 0 : (param == k.slotG ? 1 : 2);
    // Without a palette the slots answer with the pure colours themselves, green for example as
    // (0, 1, 0, 1), and NSubPalMgr is not consulted.
    if (noPalette) {
      mapping->SetVectorValue(NVec4(slot == 0 ? 1.0f : 0.0f, slot == 1 ? 1.0f : 0.0f, slot == 2 ? 1.0f : 0.0f, 1.0f));
    } else {
      // Until a lookup succeeds these are the default slot codes, which GetColor draws as white,
      // light grey and dark grey.
      const uint32_t key = slot == 0 ? redKey : (slot == 1 ? greenKey : blueKey);
      mapping->SetVectorValue(AsVector(NSubPalMgr::GetInstance()->GetColor(key)));
    }
    return true;
  }
  if (param == k.mirror) {
    NSpatialInterface* spatial = NSpatialInterface::Instance;
    const bool mirrored = spatial && Owner && spatial->FacingOppositeSource(Owner);
    mapping->SetFloatValue(mirrored ? 1.0f : 0.0f);
    return true;
  }
  if (param == k.wvp) {
    // The frame's quad, then the entity's place rounded to whole units in
    // step with the camera, then the camera; untransformed without any of
    // the three.
    NSpatialInterface* spatial = NSpatialInterface::Instance;
    NCameraComponent* camera = Resolve<NCameraComponent>(this);
    NAnimComponent* anim = Resolve<NAnimComponent>(this);
    NMat4 wvp;
    if (spatial && Owner && spatial->HasSpatialComponent(Owner) && camera && anim) {
      const NVec3 eye = camera->camera ? camera->camera->position : NVec3(0.0f, 0.0f, 0.0f);
      wvp = anim->GetWorldMatrix() * spatial->GetWorldMatrixQuantized(Owner, true, eye) *
            camera->GetModifiedViewProj();
    }
    mapping->SetMatrixValue(wvp);
    return true;
  }
  if (param == k.uv) {
    NAnimComponent* anim = Resolve<NAnimComponent>(this);
    // Without an animation component the identity leaves the quad's coordinates running from 0 to
    // 1, which covers the whole sheet.
    mapping->SetMatrixValue(anim ? anim->GetTextureMatrix() : NMat4());
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

void NSpriteComponent::UploadSubPalAtlas(NDefFileNode const& node, NImage const& atlas) {
  // Cleared before the node is looked at, so a node without "Subpalettes" leaves the registry
  // empty; LoadSubPalAtlas rules that case out before calling.
  SubPalMap.clear();
  const NDefFileNode& list = node.GetChildByName(SpriteKeySet().subpalettes);
  if (list.Null) return;
  static const NHashedString kSubpalette("Subpalette");
  for (NDefFileNodeIterator it = list.IterBegin(kSubpalette); it(); it.Advance()) {
    const NDefFileNode& entry = it.Get();
    if (!entry.Keys.exists(SpriteKeySet().name) || !entry.Keys.exists(SpriteKeySet().x) ||
        !entry.Keys.exists(SpriteKeySet().y))
      continue;
    const int x = entry.GetKeyValue(SpriteKeySet().x).GetInt();
    const int y = entry.GetKeyValue(SpriteKeySet().y).GetInt();
    // An entry at X 6, Y 2 takes red from pixel (6, 2), green from (7, 2) and blue from (8, 2).
    NSubpalette keys;
    // A pixel outside the image reads as all zero; x + 1 and x + 2 are taken
    // in 64 bits so no column near the limit wraps.
    keys.red = NSubPalMgr::GetColorKey(atlas.getPixel(x, y));
    keys.green = NSubPalMgr::GetColorKey(int64_t(x) + 1 > INT32_MAX ? NColor8() : atlas.getPixel(x + 1, y));
    keys.blue = NSubPalMgr::GetColorKey(int64_t(x) + 2 > INT32_MAX ? NColor8() : atlas.getPixel(x + 2, y));
    SubPalMap.insert(keys, entry.GetKeyValue(SpriteKeySet().name).GetHashed());
  }
}

bool NSpriteComponent::LoadSubPalAtlas(const char* definition) {
  NDefFile file;
  if (!file.LoadCooked(definition)) return false;
  const NDefFileNode& list = file.Root.GetChildByName(SpriteKeySet().subpalettes);
  static const NHashedString kAtlas("Atlas");
  const NString& atlasName = list.GetKeyValue(kAtlas);
  if (list.Null || atlasName.length == 0) {
    NLog("NSpriteComponent: \"%s\" names no sub-palette atlas",
         PrintablePath(definition ? definition : "").c_str());
    return false;
  }
  NImage atlas;
  // Read before the registry is touched, so a missing picture leaves the earlier sub-palettes in
  // use.
  if (!atlas.loadBMP(atlasName.text)) {
    NLog("NSpriteComponent: sub-palette atlas \"%s\" of \"%s\" not read",
         PrintablePath(atlasName.text).c_str(), PrintablePath(definition).c_str());
    return false;
  }
  UploadSubPalAtlas(file.Root, atlas);
  return true;
}

void NSpriteComponent::PrepareTextureForSubpalette(NImage& image) {
  const int size = image.palette ? image.paletteSize : 0;
  // The last slot is entry 32, so 33 entries are the fewest that hold all three. A 16-entry
  // palette gets only its red slot, and a sheet without a palette counts as size 0 and is not
  // changed.
  if (size < 33)
    NLog("NSpriteComponent: sheet with %d palette entries; slots past the palette are not prepared", size);
  if (size > 0) SetSlot(image.palette[0], 255, 0, 0);
  if (size > 16) SetSlot(image.palette[16], 0, 255, 0);
  if (size > 32) SetSlot(image.palette[32], 0, 0, 255);
}
