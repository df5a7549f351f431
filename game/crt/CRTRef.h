#pragma once
// A developer's aid for tuning the CRT simulation: a test card over the
// whole viewport, drawn in "Debug Background Group" behind the world. The
// game builds one, hidden, under the persistent name "Debug Background
// Entity"; the console command "crtref" shows and hides it.

#include "engine/core/NHashedString.h"
#include "engine/entity/NEntity.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"

class NImage;

class CRTRefMaterial : public NMaterial {
 public:
  // Loads "crtref.fxo" as "CRT Reference Shader" (default technique
  // "CRTRefTech") and "crtref.bmp" as "CRT Reference Texture", the picture
  // replaced by "ntsc.pal" when that file reads as a BMP.
  CRTRefMaterial();
  ~CRTRefMaterial() override;
  CRTRefMaterial(const CRTRefMaterial&) = delete;
  CRTRefMaterial& operator=(const CRTRefMaterial&) = delete;

  // CRTRefTex and Scroll (always 0); other names go down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The texture loader's image callback: the image becomes "ntsc.pal" when
  // that is a readable BMP, else keeps its pixels.
  static void LoadNTSCPalette(NImage& image);
};

// Clip-space quad over the whole viewport, (0, 0) of the picture at the top
// left; owns its buffers and its material.
class CRTRefQuad : public NMesh {
 public:
  CRTRefQuad();
  ~CRTRefQuad() override;
  CRTRefQuad(const CRTRefQuad&) = delete;
  CRTRefQuad& operator=(const CRTRefQuad&) = delete;
};

class CRTRef : public NEntity {
  NRTTI_DECLARE(CRTRef, NEntity)

 public:
  // A renderable component holding a new CRTRefQuad under the empty name,
  // in "Debug Background Group".
  CRTRef();
  // The quad (and its material) goes with the entity.
  ~CRTRef() override;

  // The quad, or null.
  NRenderableInterface* GetQuad();

  // The persistent name the game keeps it under.
  static NHashedString PersistentName();
};
