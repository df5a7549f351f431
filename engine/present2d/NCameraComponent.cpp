/*
 * Hands out the matrix and position to draw with and steps the shake that the components share.
 * ApplyDefinitionData picks the camera and the mode, the commit tick advances the shake by game
 * time, and the two getters read the result without changing it. The shake is static, so a change
 * to it shows in every component that isn't adaptable.
 */
#include "engine/present2d/NCameraComponent.h"

#include <cmath>
#include <cstdlib>

#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderer.h"

NCameraComponent::ShakeState NCameraComponent::Shake;

NCameraComponent::NCameraComponent() = default;
NCameraComponent::~NCameraComponent() = default;

void NCameraComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (NBaseGame* game = NBaseGame::GetInstance()) camera = game->GetDefaultCameraForComponents();
  static const NHashedString kAdaptable("Adaptable");
  if (const NString* value = node.Keys(kAdaptable)) adaptable = value->GetBool();
}

NHashedString NCameraComponent::GetSerialDataTag() {
  static const NHashedString tag("Camera");
  return tag;
}

void NCameraComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NCameraComponent::Tick_CalcUpdate(float /*delta*/, unsigned char /*mask*/) {}

void NCameraComponent::Tick_CommitUpdate(float /*delta*/, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  NBaseGame* game = NBaseGame::GetInstance();
  if (game) StepShake(game->gameTime);
}

void NCameraComponent::StepShake(float t) {
  ShakeState& s = Shake;
  // A zero or negative interval would never catch up.
  if (!(s.interval > 0.0f)) return;
  while (t > s.lastStep + s.interval) {
    // Measured before lastStep moves on, so a backlog weighs more. With the defaults, a step taken
    // just on time has k near 0.125 and brings an intensity of 8 to about 7; a gap of a third of a
    // second makes k 1 and ends the shake.
    const float elapsed = t - s.lastStep;
    s.lastStep += s.interval;
    float k = elapsed * s.decayRate;
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    s.intensity *= 1.0f - k;
    if (s.intensity < kMinShake) s.intensity = 0.0f;
    const int r = std::rand();
    const float angle = float(r) * 4.656613e-10f * kTwoPi;
    s.offset.x = s.xAmplitude * tsin(angle + kHalfPi);
    s.offset.y = s.yAmplitude * tsin(angle);
    // Unlike x and y, z is only scaled from its last value, so it stays 0 unless other code sets
    // it.
    s.offset.z = s.offset.z * s.zFactor;
  }
}

NMat4 NCameraComponent::GetModifiedViewProj() {
  if (!camera) return NMat4();
  if (adaptable) {
    NRenderer* r = NRenderer::Instance;
    // The viewport's W and H are shares of the target, so the products are its size in pixels.
    const float w = r ? float(r->targetWidth) * r->currentViewport.W : 0.0f;
    const float h = r ? float(r->targetHeight) * r->currentViewport.H : 0.0f;
    // Before there is anything to draw into, a pixel has no size.
    if (!(w > 0.0f) || !(h > 0.0f)) return NMat4();
    const float depth = camera->farClip - camera->nearClip;
    // The last four values are the translation. In an 800 by 600 viewport, (0, 0) lands at (-1, 1)
    // and (800, 600) at (1, -1), while z 0 lands at depth 0.5. From the camera only the clip
    // distances count; its position and the shake play no part.
    const float values[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1.0f / depth, 0, -1, 1, 0.5f, 1};
    return NMat4(values);
  }
  if (Shake.intensity >= kMinShake) {
    const float i = Shake.intensity;
    // Standing between view and projection, the shift moves things along the camera's axes,
    // whichever way it faces.
    const NMat4 shift = CreateTranslationMatrix(NVec3(-i * Shake.offset.x, i * Shake.offset.y, -i * Shake.offset.z));
    return camera->getViewMatrix() * shift * camera->getProjMatrix();
  }
  return camera->getViewProjMatrix();
}

NVec3 NCameraComponent::GetModifiedPos() {
  if (!camera) return NVec3(0.0f, 0.0f, 0.0f);
  if (Shake.intensity >= kMinShake) return camera->position + Shake.offset * Shake.intensity;
  return camera->position;
}
