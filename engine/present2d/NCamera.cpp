/*
 * Keeps a camera's position and axes and derives the view, projection and combined matrices from
 * them on demand. Setters, moves and turns write the raw state and raise the dirty flag; the
 * matrix getters, project and unproject call update() first, which rebuilds everything in one
 * pass. Between two updates left and up can lag behind forward, and moves use them as they stand.
 * Code that writes the public fields directly has to raise the flag itself.
 */
#include "engine/present2d/NCamera.h"

#include <cmath>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NSpatialInterface.h"

namespace {

// The rotation about the axis by the angle, applied to a direction.
NVec3 Rotate(NVec3 const& v, NVec3 const& axis, float angle) {
  // The w of 0 makes the vector a direction, which no translation could move.
  const NVec4 r = CreateRotationMatrix(axis, angle) * NVec4(v, 0.0f);
  return NVec3(r.x, r.y, r.z);
}
}  // namespace

NCamera::NCamera(float fieldOfView, float aspect, float nearDistance, float farDistance)
    : fovOrHeight(fieldOfView), aspectRatio(aspect), nearClip(nearDistance), farClip(farDistance) {
  // The flag starts out true, so this call does build the matrices and the public fields hold them
  // from the start.
  update();
}

NCamera::~NCamera() = default;

NVec3 NCamera::GetUpReference() const {
  // With the world up off, each update starts from the up the last one left, which is what lets a
  // roll persist.
  if (!useWorldUp) return up;
  NSpatialInterface* spatial = NSpatialInterface::Instance;
  return spatial ? spatial->GetWorldUp() : NVec3(0.0f, 0.0f, 1.0f);
}

NMat4 NCamera::getViewMatrix() {
  update();
  return view;
}

NMat4 NCamera::getProjMatrix() {
  update();
  return projection;
}

NMat4 NCamera::getViewProjMatrix() {
  update();
  return viewProjection;
}

void NCamera::update() {
  if (!dirty) return;
  dirty = false;

  const NVec3 u = GetUpReference();
  // Two cross products give perpendicular unit axes: reference (0, 0, 1) and forward (1, 0, 0)
  // give left (0, 1, 0) and up (0, 0, 1) again. A forward parallel to the reference would make the
  // first product zero; the default pitch limit keeps adjustPitch clear of that.
  left = u.cross(forward).getNormalized();
  up = forward.cross(left).getNormalized();

  // Rounds a copy, so position keeps its fraction and slow moves still add up. 2.5 becomes 3 and
  // -2.5 becomes -2.
  NVec3 eye = position;
  if (orthographic && quantized) {
    eye.x = std::floor(eye.x + 0.5f);
    eye.y = std::floor(eye.y + 0.5f);
    eye.z = std::floor(eye.z + 0.5f);
  }
  view = CreateViewMatrix(eye, forward, left, up);

  if (orthographic) {
    const float a = 0.5f * fovOrHeight;
    projection = CreateOrthoMatrix(-a * aspectRatio, a * aspectRatio, a, -a, nearClip, farClip);
  } else {
    projection = CreateProjMatrix(fovOrHeight, aspectRatio, nearClip, farClip, targetAspectRatio);
  }
  updateViewProjMatrix();
}

void NCamera::updateViewProjMatrix() { viewProjection = view * projection; }

void NCamera::setPos(NVec3 const& p) {
  position = p;
  dirty = true;
}

void NCamera::setForward(NVec3 const& f) {
  forward = f.getNormalized();
  dirty = true;
}

void NCamera::setUp(NVec3 const& u) {
  up = u.getNormalized();
  dirty = true;
}

void NCamera::lookAt(NVec3 const& target) {
  forward = (target - position).getNormalized();
  dirty = true;
}

void NCamera::setFOV(float value) {
  // The mode at the time of the call decides the unit, so switch modes first: 90 is stored as
  // about 1.571 in perspective mode and as 90 in orthographic mode.
  fovOrHeight = orthographic ? value : value * kDegreesToRadians;
  dirty = true;
}

void NCamera::setAspectRatio(float aspect) {
  aspectRatio = aspect;
  dirty = true;
}

void NCamera::setTargetAspectRatio(float aspect) {
  targetAspectRatio = aspect;
  dirty = true;
}

void NCamera::setNearClip(float distance) {
  nearClip = distance;
  dirty = true;
}

void NCamera::setFarClip(float distance) {
  farClip = distance;
  dirty = true;
}

void NCamera::toggleOrthographic(bool on, float value) {
  orthographic = on;
  fovOrHeight = value;
  dirty = true;
}

void NCamera::toggleOrthoQuantized(bool on) {
  quantized = on;
  if (orthographic) dirty = true;
}

void NCamera::move(NVec3 const& v) {
  position += v;
  dirty = true;
}

void NCamera::move(NVec3 const& v, float scale) {
  position += v * scale;
  dirty = true;
}

void NCamera::moveForward(float d) { move(forward, d); }
void NCamera::moveLeft(float d) { move(left, d); }
void NCamera::moveUp(float d) { move(up, d); }

void NCamera::moveForwardFPS(float d) {
  const NVec3 u = GetUpReference();
  // Left crossed with the reference is forward without its height, so the step covers the full
  // distance however steep the view.
  move(left.cross(u).getNormalized(), d);
}

void NCamera::moveLeftFPS(float d) {
  const NVec3 u = GetUpReference();
  move(u.cross(forward).getNormalized(), d);
}

void NCamera::moveUpFPS(float d) { move(GetUpReference(), d); }

void NCamera::adjustYaw(float angle) {
  forward = Rotate(forward, GetUpReference(), angle).getNormalized();
  dirty = true;
}

void NCamera::adjustRoll(float angle) {
  up = Rotate(up, forward, angle).getNormalized();
  dirty = true;
}

void NCamera::adjustPitch(float angle) {
  const NVec3 u = GetUpReference();
  left = u.cross(forward).getNormalized();
  // The view's direction without its height, from which the clamped direction is turned.
  const NVec3 level = left.cross(u).getNormalized();
  const NVec3 f = Rotate(forward, left, -angle).getNormalized();
  const float height = f.dot(u);
  const NVec3 w = f.cross(u);
  // The double cross product is the reference made perpendicular to f and negated, so a positive
  // result means the camera's own up points against it.
  const bool upsideDown = up.dot(f.cross(w)) > 0.0f;
  // One large turn can carry the view over the vertical without the new
  // direction looking steep; it would then face backwards, upside down.
  const bool overTheTop = f.dot(level) < 0.0f;
  // The height is the sine of the elevation and the right side is the sine of the limit, about
  // 0.99985 at 89 degrees.
  if (std::fabs(height) <= std::cos(kHalfPi - pitchLimit) && !upsideDown && !overTheTop) {
    forward = f;
  } else {
    // Clamped: exactly the limit above or below the level direction.
    const bool above = overTheTop ? angle > 0.0f : height > 0.0f;
    // A negative angle about left looks up. Past the vertical the height can mislead, as 200
    // degrees up from level ends below the horizon, so there the sign of the turn picked the side.
    forward = Rotate(level, left, above ? -pitchLimit : pitchLimit).getNormalized();
  }
  dirty = true;
}

NVec3 NCamera::project(NVec3 point) {
  update();
  NVec4 v(point, 1.0f);
  v *= viewProjection.getTranspose();
  return NVec3(v.x / v.w, v.y / v.w, v.z / v.w);
}

NVec3 NCamera::unproject(NVec3 point) {
  update();
  NVec4 v(point, 1.0f);
  // Inverts the very matrix project() uses, so the two undo each other while the camera stays
  // unchanged.
  v *= viewProjection.getTranspose().getInverse();
  return NVec3(v.x / v.w, v.y / v.w, v.z / v.w);
}

NOrthoBounds NCamera::GetOrthoBounds() const {
  NOrthoBounds b;
  if (!orthographic) return b;
  const float h = fovOrHeight;
  // At position (3, 4) with height 10 and aspect 2, x runs from -7 to 13 and y from -1 to 9.
  const float w = h * aspectRatio;
  b.minY = position.y - h / 2.0f;
  b.maxY = position.y + h / 2.0f;
  b.minX = position.x - w / 2.0f;
  b.maxX = position.x + w / 2.0f;
  return b;
}
