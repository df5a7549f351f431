/*
 * Builds the test card as a chain of ownership: the entity creates a quad, the quad creates its
 * material, and the material loads the shader and the texture. Teardown runs the same way, the
 * entity's destructor handing the quad to crt::DeleteCardQuad. The card's geometry, attachment and
 * parameters come from the helpers in PictureCard.
 */
#include "game/crt/CRTRef.h"

#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/PictureCard.h"

namespace {

struct CRTRefNames {
  NHashedString shader{"CRT Reference Shader"}, texture{"CRT Reference Texture"}, technique{"CRTRefTech"};
  NHashedString tex{"CRTRefTex"}, group{"Debug Background Group"};
};
const CRTRefNames& CRTRefNameSet() {
  static const CRTRefNames names;
  return names;
}

}  // namespace

// ---- Material ----

CRTRefMaterial::CRTRefMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader("crtref.fxo", CRTRefNameSet().shader), CRTRefNameSet().technique);
  // The callback gets the loaded image and may replace its pixels.
  r->loadTexture("crtref.bmp", CRTRefNameSet().texture, &LoadNTSCPalette);
}

CRTRefMaterial::~CRTRefMaterial() {
  if (!NRenderer::Instance) return;
  NRenderer::Instance->unloadShader(CRTRefNameSet().shader);
  NRenderer::Instance->unloadTexture(CRTRefNameSet().texture);
}

void CRTRefMaterial::LoadNTSCPalette(NImage& image) {
  // The palette picture is what the reference is compared with; the test
  // card stays when it cannot be read.
  NImage palette;
  // The file is read into a separate image, so a failed read cannot disturb the one passed in.
  if (palette.loadBMP("ntsc.pal")) image = palette;
}

bool CRTRefMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  // A null mapping skips the card's helper, as does a name the helper does not answer; both go to
  // the base class.
  if (mapping && crt::SetCardParam(mapping, CRTRefNameSet().tex, CRTRefNameSet().texture)) return true;
  return NMaterial::SetParam(mapping, passName, asker);
}

// ---- Quad ----

CRTRefQuad::CRTRefQuad() {
  crt::FillCardQuad(*this);
  material = new CRTRefMaterial();
}

CRTRefQuad::~CRTRefQuad() {
  delete material;
  // Cleared because the NMesh destructor runs next and must not find a dangling pointer.
  material = nullptr;
}

// ---- Entity ----

CRTRef::CRTRef() { crt::AttachCardQuad(*this, new CRTRefQuad(), CRTRefNameSet().group); }

CRTRef::~CRTRef() { crt::DeleteCardQuad(*this); }

NRenderableInterface* CRTRef::GetQuad() { return crt::CardQuad(*this); }

NHashedString CRTRef::PersistentName() {
  static const NHashedString name("Debug Background Entity");
  return name;
}
