#include "game/crt/CRTRef.h"

#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/QuadMesh.h"

namespace {

struct Names {
  NHashedString shader{"CRT Reference Shader"}, texture{"CRT Reference Texture"}, technique{"CRTRefTech"};
  NHashedString tex{"CRTRefTex"}, scroll{"Scroll"}, group{"Debug Background Group"};
};
const Names& N() {
  static const Names names;
  return names;
}

}  // namespace

// ---- Material ----

CRTRefMaterial::CRTRefMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader("crtref.fxo", N().shader), N().technique);
  r->loadTexture("crtref.bmp", N().texture, &LoadNTSCPalette);
}

CRTRefMaterial::~CRTRefMaterial() {
  if (!NRenderer::Instance) return;
  NRenderer::Instance->unloadShader(N().shader);
  NRenderer::Instance->unloadTexture(N().texture);
}

void CRTRefMaterial::LoadNTSCPalette(NImage& image) {
  // The palette picture is what the reference is compared with; the test
  // card stays when it cannot be read.
  NImage palette;
  if (palette.loadBMP("ntsc.pal")) image = palette;
}

bool CRTRefMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  if (mapping->name == N().tex) {
    mapping->SetStringValue(N().texture);
  } else if (mapping->name == N().scroll) {
    mapping->SetFloatValue(0.0f);
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

// ---- Quad ----

CRTRefQuad::CRTRefQuad() {
  const NVec3 corners[4] = {NVec3(-1.0f, -1.0f, 0.0f), NVec3(1.0f, -1.0f, 0.0f), NVec3(1.0f, 1.0f, 0.0f),
                            NVec3(-1.0f, 1.0f, 0.0f)};
  crt::FillQuadMesh(*this, corners);
  material = new CRTRefMaterial();
}

CRTRefQuad::~CRTRefQuad() {
  delete material;
  material = nullptr;
}

// ---- Entity ----

CRTRef::CRTRef() {
  NRenderableComponent* component = AddComponent<NRenderableComponent>();
  CRTRefQuad* quad = new CRTRefQuad();
  NRenderer::GetInstance()->AddRenderableToRenderGroup(quad, N().group);
  component->AddRenderable(quad, gEmptyStr);
}

CRTRef::~CRTRef() {
  if (NRenderableComponent* component = GetComponent<NRenderableComponent>()) component->DeleteRenderables();
}

NRenderableInterface* CRTRef::GetQuad() {
  NRenderableComponent* component = GetComponent<NRenderableComponent>();
  return component ? component->GetRenderableByName(gEmptyStr) : nullptr;
}

NHashedString CRTRef::PersistentName() {
  static const NHashedString name("Debug Background Entity");
  return name;
}
