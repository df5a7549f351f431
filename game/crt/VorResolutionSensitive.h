#pragma once
// The game frame's resolution-sensitive objects. The engine's follow the
// window; these answer every change of screen resolution with the game
// frame's fixed size instead: W x 240 game pixels for the frame targets and
// quads, a W x 208 view for the two game cameras (W the game picture's width).

#include "engine/core/NHashedString.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NTextureFormat.h"
#include "game/world/VorlikRoomSize.h"

// A render target of the game frame's size, registered with the texture
// manager under its name.
class VorResSensTarget : public NRenderTarget, public NResolutionSensitive {
 public:
  VorResSensTarget(NHashedString name, NTextureFormat format, bool mips, bool depthStencil);
  ~VorResSensTarget() override;

  // Only the stored size goes back to W x 240; the renderer's reset makes the
  // GPU side again at that size.
  void ResolutionChanged(int width, int height) override;
};

// The full-screen quad of the game frame's passes; flip turns its texture
// coordinates upside down.
class VorResSensQuad : public NMesh, public NResolutionSensitive {
 public:
  explicit VorResSensQuad(bool flip);
  ~VorResSensQuad() override;

  // Builds the quad again at W x 240 whatever the window.
  void ResolutionChanged(int width, int height) override;
  void CreateBuffers(int width, int height);
  void DestroyBuffers();

  bool flip = false;
};

// A 2D game camera: its aspect ratio stays W / kViewHeight whatever the window.
class VorResSensCamera : public NCamera, public NResolutionSensitive {
 public:
  // fieldOfView in radians.
  VorResSensCamera(float fieldOfView, float aspectRatio, float nearClip, float farClip);
  ~VorResSensCamera() override;

  void ResolutionChanged(int width, int height) override;

  // The height of a game camera's view in game pixels.
  static constexpr float kViewHeight = kRoomHeight;
};
