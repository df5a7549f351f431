#pragma once
// What the engine's logo splashes share: the game object's screen shape and
// pre-HUD fade, the logo quad they build by hand, and the freeing of the
// renderables they made. Used only inside this folder.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NVecMath.h"

class NDefaultSplashCinematic;
class NMaterial;
class NShaderParamInformant;
class NMesh;
class NResSensCamera;

namespace logo_splash {

constexpr float kFourThirds = 4.0f / 3.0f;

// A logo splash's own timing: its duration (0 under a quick start, so it
// ends at once), the tick flags it runs under, input blocked, no skip
// prompt.
void SetUpTiming(NDefaultSplashCinematic& splash, float duration, unsigned char tickFlags);
// The game screen's width over height; before the screen state exists the
// window's own shape, else 4:3.
float ScreenAspect();
// The game object's pre-HUD fade value (1 shows the frame).
void SetScreenFade(float value);
// The game object's game time in seconds (0 without a game object).
float GameTime();
// The game object's render groups and sound-effects group; the engine's
// own names while there is no game object (at quitting).
NHashedString TitleScreenGroup();
NHashedString DefaultGroup();
NHashedString SoundEffectsGroup();

// The flat logo quad: four corners at +-1 with the texture's top left at
// (-1, 1), two triangles over six 16-bit indices.
NMesh* NewLogoQuad();
// Gives the mesh its material, makes the informant the material's deferred
// informant and adds the mesh to the named render group.
void Show(NMesh* mesh, NMaterial* material, NShaderParamInformant* informant, NHashedString group);
// Out of every render group, material and buffers freed, pointer cleared.
void Free(NMesh*& mesh);

// A camera built with the vertical field of view in radians, the screen's
// shape, near 0.1 and far 100, updated once; then a 4:3 target, its own up
// vector (1, 0, 0) instead of the world's, the position, looking down -z.
NResSensCamera* NewCamera(float fieldOfView, const NVec3& position);

// clamp(x, 0, 1) eased.
float Ease(float x);

}  // namespace logo_splash
