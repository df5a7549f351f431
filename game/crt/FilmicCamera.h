#pragma once
// The game's three cameras and the filmic presentation around the engine
// camera (the game object's operations for them live in FilmicCamera.cpp):
// the filmic scalar that fades the camera effects and the bloom in while
// menus, the intro or the attract mode are shown, the wider field of view it
// blends towards, and the slow random wander of the camera.

// A running subroutine that may change the filmic scalar while it runs (the
// game-over card fades the effects in as it ends). The game asks the
// subroutine "Game Over Card" for this face by cast.
class FilmicScalarOverride {
 public:
  virtual ~FilmicScalarOverride() = default;
  virtual void OverrideFilmicScalar(float& scalar) = 0;
};

namespace filmic {

// A field of view typed outside these would put the camera at infinity (0)
// or behind the screen (180 and more); the settings' slider starts at 0.05.
constexpr float kMinFOV = 0.05f;
constexpr float kMaxFOV = 179.0f;

// Where both game cameras rest: the middle of a W-wide room, 17 in front.
constexpr float kRestY = 104.0f;
constexpr float kRestZ = -17.0f;

}  // namespace filmic
