#pragma once
// A named off-screen picture: a framebuffer object with a colour texture and
// a depth-stencil renderbuffer. Its colour texture is held by the texture
// manager under the target's name, so any texture parameter can sample it.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/math/NColor.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NTextureFormat.h"

class NRenderTarget : public NRenderPathAsset {
  NRTTI_DECLARE(NRenderTarget, NRenderPathAsset)
 public:
  NRenderTarget(NHashedString name, int width, int height, NTextureFormat format, bool mips,
                bool depthStencil);
  ~NRenderTarget() override;
  NRenderTarget(const NRenderTarget&) = delete;
  NRenderTarget& operator=(const NRenderTarget&) = delete;

  // For a derived target that works out its size before making the GPU side.
  void ConstructExternally(NHashedString name, int width, int height, NTextureFormat format, bool mips,
                           bool depthStencil);
  // External calls (a renderer reset) keep the target's own name and listing.
  void initTarget(NHashedString name, bool external);
  void free(bool external);

  void setAsActiveTarget();
  void setTargetAsTexture(const char* samplerName);
  // Copies at most width x height x 4 bytes: R, G, B, A, bottom row first.
  void CopyToBuffer(NColor8* buffer, unsigned byteCount);
  void CopyToBuffer(NColor32f* buffer, unsigned byteCount);
  void CopyFromBuffer(NColor8* buffer, unsigned byteCount);
  void CopyFromBuffer(NColor32f* buffer, unsigned byteCount);

  int width = 0;
  int height = 0;
  // Asked for (a reset asks again), and made: 8-bit RGBA where the driver
  // cannot draw into the format asked for.
  NTextureFormat format = NTextureFormat_RGBA;
  NTextureFormat madeFormat = NTextureFormat_RGBA;
  bool mips = false;
  bool depthStencil = false;
  NHashedString name;
  void* framebuffer = nullptr;
  void* colourTexture = nullptr;
  void* depthStencilBuffer = nullptr;
  bool drawnSinceMips = false;
  // Counts the times the GPU side was made: a reader keeping what it drew
  // here knows it is gone when the count moves (a new size, a reset).
  uint32_t generation = 0;

 protected:
  // Bases only; ConstructExternally finishes the job.
  NRenderTarget() = default;
};
