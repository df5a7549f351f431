#include "game/crt/CRTRef.h"

#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/PictureCard.h"

namespace {

struct Names {
  NHashedString shader{"CRT Reference Shader"}, texture{"CRT Reference Texture"}, technique{"CRTRefTech"};
  NHashedString tex{"CRTRefTex"}, group{"Debug Background Group"};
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
  if (mapping && crt::SetCardParam(mapping, N().tex, N().texture)) return true;
  return NMaterial::SetParam(mapping, passName, asker);
}

// ---- Quad ----

CRTRefQuad::CRTRefQuad() {
  crt::FillCardQuad(*this);
  material = new CRTRefMaterial();
}

CRTRefQuad::~CRTRefQuad() {
  delete material;
  material = nullptr;
}

// ---- Entity ----

CRTRef::CRTRef() { crt::AttachCardQuad(*this, new CRTRefQuad(), N().group); }

CRTRef::~CRTRef() { crt::DeleteCardQuad(*this); }

NRenderableInterface* CRTRef::GetQuad() { return crt::CardQuad(*this); }

NHashedString CRTRef::PersistentName() {
  static const NHashedString name("Debug Background Entity");
  return name;
}
