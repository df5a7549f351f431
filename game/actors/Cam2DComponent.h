#pragma once
// Makes the entity's camera follow it through the rooms of the tile world.
// The view is one room, so the camera centre keeps half a view
// from the edges of the world's camera bounds. Inside them the camera moves
// only when the entity's drawn position leaves a dead zone of half size
// CameraExtents. After a room transition the dead zone is widened to the
// entity's actual distance (the extension), so the camera does not jump, and
// the widening melts away. The component has no tick: the player drives it.
//
// That follow runs on the drawn positions at the frames' times, so its
// extension depends on how the frames fell. The same rules run once more in
// every game step on the entity's game positions, with a camera of their own
// (Stepped); a save takes its fields from there, so two plays of the same
// steps save the same camera at any frame rate. A load gives both follows
// the saved fields.

#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "game/world/VorlikRoomSize.h"

class NCamera;

class Cam2DComponent : public NSerialComponent {
  NRTTI_DECLARE(Cam2DComponent, NSerialComponent)

 public:
  static constexpr float kHalfViewX = 0.5f * kRoomWidth;
  static constexpr float kHalfViewY = 0.5f * kRoomHeight;
  // The extension shrinks at least this fast, in pixels per second.
  static constexpr float kMinShrinkSpeed = 48.0f;
  static constexpr float kPlacedDepth = -17.0f;

  Cam2DComponent();
  ~Cam2DComponent() override;

  // CameraExtents from "Extent"/"Vector" (missing parts 0), then the saved
  // fields present in the node's saved values, for both follows.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // CameraExtents and the stepped follow's four fields.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The camera position that follows the entity this frame; updates the
  // extension and the smoothing flags. (0, 0, 0), changing nothing, without
  // a camera or a spatial component.
  NVec3 GetCameraPosition(bool bExtended, bool& bStillExtended);
  // Moves the camera to the followed position, then shrinks the extension.
  void Update(float dt);
  // Shrinks the flagged axes of the extension.
  void SmoothExtension(float dt);
  // Places the camera on the entity at once, within the camera bounds; the
  // stepped follow's camera too.
  void InitCamera();
  // The position a room transition starts the camera from, in the frame and
  // bounds of the room being left; the entity's position is taken back into
  // that frame by subtracting shift. Axes the transition crosses (direction
  // not 0) keep the second camera's coordinate.
  NVec3 GetAltCameraPositionForTransition(NVec3 const& shift, POINT direction);
  // The position a room transition ends the camera at: GetCameraPosition in
  // normal mode, and the stepped follow's camera placed there too.
  NVec3 GetCameraPositionForTransitionEnd();

  // The stepped follow in a game step: its Update, or only its extended mode
  // set while a room transition carries the camera.
  void StepUpdate(float dt, bool transitioning);
  // The extended mode of both follows, as a transition sets it.
  void SetExtendedCamera(bool extended);

  bool bExtendedCamera = false;
  // Half width and height of the dead zone; z is kept but not used.
  NVec3 CameraExtents;
  bool bSmoothExtentsX = false;
  bool bSmoothExtentsY = true;
  NVec2 ExtendedExtents;

  // The follow of the game steps, and what is saved.
  struct SteppedFollow {
    NVec3 Camera;
    bool bExtendedCamera = false;
    bool bSmoothExtentsX = false;
    bool bSmoothExtentsY = true;
    NVec2 ExtendedExtents;
  };
  SteppedFollow Stepped;

 private:
  NCamera* GetCamera();
};
