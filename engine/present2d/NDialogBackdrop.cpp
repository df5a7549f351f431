/*
 * Puts the dialog text box on screen as one textured quad and answers its shader's questions about
 * place, proportions and colour. The entity carries the quad inside a renderable component under
 * the empty name, and the same key finds it again later. Callers reach the quad through the
 * entity, then set size, anchor and colour on its material. These fields are read when a shader
 * parameter is asked for, so they must be set before the box is drawn. Shader and texture are
 * loaded with the material and given back with it.
 */
#include "engine/present2d/NDialogBackdrop.h"

#include "engine/app/NConfigFile.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

namespace {

NHashedString DialogBackdropShaderName() {
  static const NHashedString name("__Default_HUD_Backdrop Shader");
  return name;
}
NHashedString TextureName() {
  static const NHashedString name("__Default_HUD_Backdrop Texture");
  return name;
}

// The box keeps its margin from the screen's edges: of the screen's height
// in clip units (16 / 104), and the left edge at -0.875 (16 pixels of a
// 256-pixel-wide screen from -1).
constexpr float kScreenHeight = NDialogBackdrop::kScreenHeightPixels;
constexpr float kVerticalMargin = NDialogBackdrop::kMarginPixels / (0.5f * kScreenHeight);
constexpr float kLeftEdge = 0.875f;
constexpr float kScreenWidth = 256.0f;
constexpr float kCornerPixels = 8.0f;

}  // namespace

NDialogBackdrop::~NDialogBackdrop() {
  // The component is fetched here, while the entity still has it; an entity that was never
  // initialised has none and is skipped.
  if (NRenderableComponent* component = GetComponent<NRenderableComponent>()) component->DeleteRenderables();
}

void NDialogBackdrop::InitializeForRenderGroup(NHashedString group) {
  NRenderableComponent* component = AddComponent<NRenderableComponent>();
  DialogBackdropQuad* quad = new DialogBackdropQuad();
  NRenderer::GetInstance()->AddRenderableToRenderGroup(quad, group);
  // The empty name is the key QuadOf looks for, so the two must change together.
  component->AddRenderable(quad, gEmptyStr);
}

NHashedString NDialogBackdrop::PersistentName() {
  static const NHashedString name("Dialog Backdrop");
  return name;
}

DialogBackdropQuad* NDialogBackdrop::QuadOf(NEntity* entity) {
  // A null entity, one of another kind, a missing component or a renderable of another type each
  // end in null, so callers need only one check.
  NDialogBackdrop* backdrop = Cast<NDialogBackdrop>(entity);
  NRenderableComponent* renderables = backdrop ? backdrop->GetComponent<NRenderableComponent>() : nullptr;
  return renderables ? dynamic_cast<DialogBackdropQuad*>(renderables->GetRenderableByName(gEmptyStr))
                     : nullptr;
}

DialogBackdropQuad::DialogBackdropQuad() : NBackdropQuad(0.0f) { material = new DialogBackdropMaterial(); }

DialogBackdropMaterial::DialogBackdropMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader("__TROV_Default_HUD_Backdrop.fxo", DialogBackdropShaderName()),
                      NHashedString("BackdropTech"));
  r->loadTexture("trov_textbox.bmp", TextureName(), nullptr);
}

DialogBackdropMaterial::~DialogBackdropMaterial() {
  // The renderer may already be gone at shutdown, and then there is nothing to give back.
  if (!NRenderer::Instance) return;
  NRenderer::Instance->unloadShader(DialogBackdropShaderName());
  NRenderer::Instance->unloadTexture(TextureName());
}

bool DialogBackdropMaterial::GetPlacement(NMat4& matrix) const {
  float ty = 0;
  if (anchor == DialogAnchor_Top)
    ty = 1.0f - height - kVerticalMargin;
  else if (anchor == DialogAnchor_Bottom)
    ty = height - 1.0f + kVerticalMargin;
  else
    return false;
  // The left edge is tx - width, which comes to -0.875 for every width. At height 0.25 and the top
  // anchor, ty is 1 - 0.25 - 0.154 = 0.596, so the upper edge lies at 0.846.
  const float tx = width - kLeftEdge;
  // The scale stands first so that it does not stretch the offsets.
  matrix = CreateScaleMatrix(NVec3(width, height, 1.0f)) * CreateTranslationMatrix(NVec3(0.0f, ty, 0.0f)) *
           CreateTranslationMatrix(NVec3(tx, 0.0f, 0.0f));
  return true;
}

bool DialogBackdropMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                      NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kTexture("BackdropTexture"), kAspect("AspectRatio"),
      kTexSize("TexSize"), kTexSplit("TexSplit"), kCornerScale("CornerScale"), kCenterScale("CenterScale"),
      kMask("MaskColor"), kOpacity("BackdropOpacity"), kOpaque("OpaqueDialogBoxes"), kInside("InsideColor");
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const NHashedString name = mapping->name;
  if (name == kWvp) {
    NMat4 placement;
    if (!GetPlacement(placement)) return false;
    mapping->SetMatrixValue(placement);
  } else if (name == kTexture) {
    mapping->SetStringValue(TextureName());
  } else if (name == kAspect) {
    // Width over height in pixels: shares of 0.875 and 0.25 give 224 / 52, about 4.3. This and the
    // corner scale divide by height, which starts at 0, so a size must be set first.
    mapping->SetFloatValue(width * kScreenWidth / (height * kScreenHeight));
  } else if (name == kTexSize) {
    mapping->SetFloatValue(32.0f);
  } else if (name == kTexSplit) {
    mapping->SetFloatValue(0.25f);
  } else if (name == kCornerScale) {
    // The corner as a share of the box's height, so corners stay 8 pixels whatever the size: 8 /
    // 52 at height 0.25.
    mapping->SetFloatValue(kCornerPixels / (height * kScreenHeight));
  } else if (name == kCenterScale) {
    mapping->SetFloatValue(3.0f);
  } else if (name == kMask) {
    mapping->SetVectorValue(NVec4(1.0f, 0.0f, 1.0f, 1.0f));
  } else if (name == kOpacity) {
    const bool opaque = NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, kOpaque);
    mapping->SetFloatValue(opaque ? 1.0f : 0.0f);
  } else if (name == kInside) {
    const NColor8& c = backdropColour;
    // Bytes become shares of one, 255 giving 1. The alpha is fixed at 1, so the colour's own alpha
    // plays no part.
    mapping->SetVectorValue(NVec4(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, 1.0f));
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
