/*
 * Keeps a render target, a fullscreen quad and a camera matched to the game picture rather than
 * the window. Each ResolutionChanged ignores the size it is given and reads crt::PictureWidth
 * again, while the height stays fixed.
 */
#include "game/crt/VorResolutionSensitive.h"

#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NVertBuf.h"
#include "game/crt/CRTParams.h"

namespace {
constexpr int kFrameHeight = int(crt::kPictureHeight);
}  // namespace

// ---- Target ----

VorResSensTarget::VorResSensTarget(NHashedString name, NTextureFormat format, bool mips, bool depthStencil) {
  ConstructExternally(name, crt::PictureWidth(), kFrameHeight, format, mips, depthStencil);
}

VorResSensTarget::~VorResSensTarget() = default;

void VorResSensTarget::ResolutionChanged(int /*width*/, int /*height*/) {
  // Updates the recorded size only; this method creates no texture.
  width = crt::PictureWidth();
  height = kFrameHeight;
}

// ---- Quad ----

VorResSensQuad::VorResSensQuad(bool flipV) : flip(flipV) {
  DestroyBuffers();
  NPrimGen::CreateFullscreenQuad(*this, crt::PictureWidth(), kFrameHeight, flip);
}

VorResSensQuad::~VorResSensQuad() { DestroyBuffers(); }

void VorResSensQuad::ResolutionChanged(int /*width*/, int /*height*/) {
  DestroyBuffers();
  // Reuses the flip kept from construction, so a rebuilt quad has the same vertical orientation.
  NPrimGen::CreateFullscreenQuad(*this, crt::PictureWidth(), kFrameHeight, flip);
}

// Here the caller's size is used, but the next ResolutionChanged replaces it with the picture's
// size.
void VorResSensQuad::CreateBuffers(int width, int height) {
  DestroyBuffers();
  NPrimGen::CreateFullscreenQuad(*this, width, height, flip);
}

void VorResSensQuad::DestroyBuffers() { AdoptBuffers(nullptr, nullptr); }

// ---- Camera ----

VorResSensCamera::VorResSensCamera(float fieldOfView, float aspect, float nearDistance, float farDistance)
    : NCamera(fieldOfView, aspect, nearDistance, farDistance) {
  update();
}

VorResSensCamera::~VorResSensCamera() = default;

void VorResSensCamera::ResolutionChanged(int /*width*/, int /*height*/) {
  // The aspect divides by kViewHeight, not by the kFrameHeight used for the target and quad.
  setAspectRatio(float(crt::PictureWidth()) / kViewHeight);
}
