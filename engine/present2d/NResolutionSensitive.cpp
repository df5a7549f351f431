/*
 * Keeps quads, render targets and cameras in step with the screen size. The shared base enters
 * each object in the game object's registry on construction and takes it out on destruction, and
 * ResolutionChanged is the call that delivers a new size. A quad rebuilds its buffers at once, a
 * target only stores its new sides, and a camera changes its aspect ratio. Quads and targets also
 * read the current size while being constructed, so they do not wait for a first change.
 */
#include "engine/present2d/NResolutionSensitive.h"

#include <climits>

#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NVertBuf.h"

namespace {
// The game object as it is: none is made here, so an object dying after the
// game object (or during shut-down) finds nothing to leave.
NBaseGame* ExistingGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

// value x scale cut toward zero, held inside the int range.
int Scaled(int value, float scale) {
  // Computed in double so the product can be checked before the cast, since converting a value
  // outside the int range is undefined. A value of 1023 at scale 0.5 gives 511.5 and returns 511.
  const double v = double(value) * double(scale);
  // The negated comparison also catches a product that is not a number, which is unequal to itself
  // and returns 0.
  if (!(v > double(INT_MIN))) return v != v ? 0 : INT_MIN;
  if (!(v < double(INT_MAX))) return INT_MAX;
  return int(v);
}
}  // namespace

NResolutionSensitive::NResolutionSensitive() {
  if (NBaseGame* game = NBaseGame::GetInstance()) game->resolutionSensitives.pushUniqueElement(this);
}

NResolutionSensitive::~NResolutionSensitive() {
  // The registry holds plain pointers, so an entry left behind would refer to a destroyed object
  // at the next size change.
  if (NBaseGame* game = ExistingGame()) game->resolutionSensitives.eraseElement(this);
}

void NResolutionSensitive::GetScreenSize(int& width, int& height) {
  if (NBaseGame* game = ExistingGame()) {
    width = game->screenWidth;
    height = game->screenHeight;
    return;
  }
  NRenderer* r = NRenderer::Instance;
  width = r ? r->backBufferWidth : 0;
  height = r ? r->backBufferHeight : 0;
}

void NResolutionSensitive::GetWindowSize(int& width, int& height) {
  if (NBaseGame* game = ExistingGame()) {
    width = game->windowWidth;
    height = game->windowHeight;
    return;
  }
  NRenderer* r = NRenderer::Instance;
  width = r ? r->backBufferWidth : 0;
  height = r ? r->backBufferHeight : 0;
}

// ---- Quad ----

NResSensQuad::NResSensQuad() : NResSensQuad(1.0f, 1.0f, false) {}

NResSensQuad::NResSensQuad(float sx, float sy, bool windowSize) : scaleX(sx), scaleY(sy), useWindowSize(windowSize) {
  int w = 0, h = 0;
  GetScreenSize(w, h);
  CreateBuffers(w, h);
}

NResSensQuad::~NResSensQuad() { DestroyBuffers(); }

void NResSensQuad::CreateBuffers(int width, int height) {
  DestroyBuffers();
  // Callers pass the game screen size, so a quad sized to the window discards it and asks for its
  // own.
  if (useWindowSize) GetWindowSize(width, height);
  NPrimGen::CreateFullscreenQuad(*this, ScaleX(width), ScaleY(height), false);
}

void NResSensQuad::DestroyBuffers() { AdoptBuffers(nullptr, nullptr); }

void NResSensQuad::SetScale(float sx, float sy) {
  scaleX = sx;
  scaleY = sy;
  int w = 0, h = 0;
  GetScreenSize(w, h);
  CreateBuffers(w, h);
}

int NResSensQuad::ScaleX(int value) const { return Scaled(value, scaleX); }
int NResSensQuad::ScaleY(int value) const { return Scaled(value, scaleY); }

void NResSensQuad::ResolutionChanged(int width, int height) { CreateBuffers(width, height); }

// ---- Target ----

NResSensTarget::NResSensTarget(NHashedString name, NTextureFormat format, bool mips, bool depthStencil)
    : NResSensTarget(1.0f, 1.0f, name, format, mips, depthStencil) {}

NResSensTarget::NResSensTarget(float sx, float sy, NHashedString name, NTextureFormat format, bool mips,
                               bool depthStencil)
    : scaleX(sx), scaleY(sy) {
  int w = 0, h = 0;
  GetScreenSize(w, h);
  // The scales are already set by the initialiser list, which ScaleX and ScaleY depend on. A width
  // of 5000 at scale 2 gives 10000 and is held to 8192; a scale of 0 gives one pixel.
  ConstructExternally(name, Clamp(ScaleX(w), 1, kMaxSide), Clamp(ScaleY(h), 1, kMaxSide), format, mips,
                      depthStencil);
}

NResSensTarget::~NResSensTarget() = default;

int NResSensTarget::ScaleX(int value) const { return Scaled(value, scaleX); }
int NResSensTarget::ScaleY(int value) const { return Scaled(value, scaleY); }

// The parameters are called w and h because width and height are the target's own stored sides.
void NResSensTarget::ResolutionChanged(int w, int h) {
  // An empty or enormous target cannot be made; the nearest that can is.
  width = Clamp(ScaleX(w), 1, kMaxSide);
  height = Clamp(ScaleY(h), 1, kMaxSide);
}

// ---- Camera ----

NResSensCamera::NResSensCamera(float fieldOfView, float aspect, float nearDistance, float farDistance)
    : NCamera(fieldOfView, aspect, nearDistance, farDistance) {}

NResSensCamera::~NResSensCamera() = default;

void NResSensCamera::ResolutionChanged(int w, int h) {
  // A height of 0 keeps the previous ratio instead of dividing by zero. The casts keep the
  // fraction: 1920 by 1080 gives about 1.78, where integer division would give 1.
  if (h > 0) setAspectRatio(float(w) / float(h));
}
