#pragma once
// The composite pass's material: the palette-snapped frame ("NTSC Frame")
// sent through a simulated composite video signal, with the phosphors'
// persistence taken from the pass's own previous output. The pass writes
// "Composite Frame 1" and "Composite Frame 2" in turn; the frame parity
// the game copies in each frame says which one was written last time.

#include "engine/renderer/NMaterial.h"

class CompositeMaterial : public NMaterial {
 public:
  // Loads "composite.fxo" as "Composite Shader" with the default technique
  // "Composite", and "ntschack.bmp" as the texture "NTSCHackTex".
  CompositeMaterial();
  ~CompositeMaterial() override;
  CompositeMaterial(const CompositeMaterial&) = delete;
  CompositeMaterial& operator=(const CompositeMaterial&) = delete;

  // curFrameMap, prevFrameMap, NTSCHackTex, nearPlaneDepth,
  // invNearFarPlaneDepth, Tuning_Sharp, Tuning_Persistence, Tuning_Bleed,
  // Tuning_NTSC and NTSCLerp; any other name goes down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The per-frame phase blend: 0.5 without VSync; with it, between the
  // frame's own phase (1 on a clear parity, 0 on a set one) and 0.5 by the
  // NTSC blend setting.
  float GetNTSCLerp() const;

  // Set: this frame writes "Composite Frame 2" and reads "Composite Frame 1".
  bool FrameParity = false;
};
