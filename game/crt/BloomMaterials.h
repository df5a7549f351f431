#pragma once
// The bloom: the world picture shrunk into a corner of "Downsampled Buffer"
// (the share CRT / BloomBufferScale of each axis) and read back from there
// into "Upsampled Buffer", which the pre-HUD pass adds over the picture. The
// two share one effect, "post_Low.fxo", registered once by name.

#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMaterial.h"

class DownsampleMaterial : public NMaterial {
 public:
  // Loads "post_Low.fxo" as "Post Process Shader", default technique
  // "PostProcessDownsample".
  DownsampleMaterial();
  ~DownsampleMaterial() override;
  DownsampleMaterial(const DownsampleMaterial&) = delete;
  DownsampleMaterial& operator=(const DownsampleMaterial&) = delete;

  // PreHUDBuffer (the camera-effects picture while f > 0, else the engine's
  // pre-HUD picture), BloomScale and PauseOpacity; the upsample's inputs are
  // claimed and left unset (false); other names go down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

class UpsampleMaterial : public NMaterial {
 public:
  // Loads "post_Low.fxo" as "Post Process Shader", default technique
  // "PostProcessUpsample".
  UpsampleMaterial();
  ~UpsampleMaterial() override;
  UpsampleMaterial(const UpsampleMaterial&) = delete;
  UpsampleMaterial& operator=(const UpsampleMaterial&) = delete;

  // DownsampleBuffer, DownsampleBufferSampleRegion, RcpScreenSize,
  // DownsampleOffset (CornerOffset), BloomScale and PauseOpacity; PreHUDBuffer is claimed
  // and left unset (false); other names go down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The share of a width x height "Downsampled Buffer" that holds the shrunk
  // picture at scale s: each side rounded to whole pixels (floor(x + 0.5)).
  static NVec4 SampleRegion(int width, int height, float scale);
  // Where in a width x height "Downsampled Buffer" the corner holding it
  // starts, from its bottom left, as the renderer places the viewport pass
  // "Downsample View" (whole pixels); 0 without that pass.
  static NVec4 CornerOffset(int width, int height);
};
