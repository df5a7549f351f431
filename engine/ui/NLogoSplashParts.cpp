/*
 * Helpers for building, showing and freeing logo renderables, and for reading or setting a few
 * values of the game object. Those that need the game look it up afresh on each call and fall back
 * to a fixed value or do nothing without one, so they also work during start-up and quitting. A
 * mesh from NewLogoQuad goes through Show, which gives it a material, and ends in Free, which
 * deletes both.
 */
#include "engine/ui/NLogoSplashParts.h"

#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NVertBuf.h"
#include "engine/ui/NDefaultSplashCinematic.h"

namespace logo_splash {

void SetUpTiming(NDefaultSplashCinematic& splash, float duration, unsigned char tickFlags) {
  splash.Name = NHashedString("Intro Splash Cinematic");
  NBaseGame* game = NBaseGame::GetInstance();
  // Without a game object the given duration stands.
  splash.Duration = game && game->QuickStart() != 0 ? 0.0f : duration;
  splash.TickFlags = tickFlags;
  splash.BlockInput = true;
  splash.SkipDelay = 0.0f;
  splash.SkipPromptTime = 0.0f;
  splash.Priority = 0;
}

namespace {
// Null both when there is no core and when the core is not an NBaseGame.
NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }
}  // namespace

float ScreenAspect() {
  NBaseGame* game = Game();
  if (game && game->screenAspect > 0.0f) return game->screenAspect;
  NRenderer* r = NRenderer::Instance;
  // Both sizes are tested so that a window without area cannot cause a division by zero; 1920 by
  // 1080 gives about 1.78.
  if (r && r->backBufferWidth > 0 && r->backBufferHeight > 0)
    return float(r->backBufferWidth) / float(r->backBufferHeight);
  return kFourThirds;
}

void SetScreenFade(float value) {
  if (NBaseGame* game = Game()) game->screenFade = value;
}

float GameTime() {
  NBaseGame* game = Game();
  return game ? game->gameTime : 0.0f;
}

NHashedString TitleScreenGroup() {
  NBaseGame* game = Game();
  return game ? game->GetDefaultTitleScreenGroupName() : NBaseGame::BaseDefaultTitleScreenGroupName;
}

NHashedString DefaultGroup() {
  NBaseGame* game = Game();
  return game ? game->GetDefaultGroupName() : NBaseGame::BaseDefaultGroupName;
}

NHashedString SoundEffectsGroup() {
  NBaseGame* game = Game();
  return game ? game->GetAudioGroupSFX() : NBaseGame::AudioGroup_SFX;
}

NMesh* NewLogoQuad() {
  static const float kPositions[4 * 3] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
  static const float kTexCoords[4 * 2] = {0, 0, 1, 0, 0, 1, 1, 1};
  // The corners run top left, top right, bottom left, bottom right. The triangles share the edge
  // between corners 1 and 2 and wind the same way, so neither is culled without the other.
  static const uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
  NVertStr streams[2];
  streams[0].data = kPositions;
  streams[0].elementSize = 3 * sizeof(float);
  streams[0].usage = StreamUsage_Position;
  streams[1].data = kTexCoords;
  streams[1].elementSize = 2 * sizeof(float);
  streams[1].usage = StreamUsage_TexCoord0;
  auto* mesh = new NMesh();
  mesh->AdoptBuffers(std::make_unique<NVertBuf>(streams, 2, 4, false), std::make_unique<NIndBuf>(kIndices, 6, false));
  return mesh;
}

// The mesh gets its material and the informant before it joins the group, so the renderer does not
// meet it half set up. Free later deletes the material, so it must come from new and not be
// shared.
void Show(NMesh* mesh, NMaterial* material, NShaderParamInformant* informant, NHashedString group) {
  mesh->material = material;
  material->SetDeferredSPI(informant);
  NRenderer::GetInstance()->AddRenderableToRenderGroup(mesh, group);
}

void Free(NMesh*& mesh) {
  if (!mesh) return;
  // Comes before the deletes, or the render groups would keep a pointer to a freed mesh.
  if (NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(mesh);
  delete mesh->material;
  mesh->material = nullptr;
  // The mesh owns its vertex and index buffers.
  delete mesh;
  mesh = nullptr;
}

// The caller owns the camera. With x as the up vector, the view is a quarter turn away from the
// usual y-up one.
NResSensCamera* NewCamera(float fieldOfView, const NVec3& position) {
  auto* camera = new NResSensCamera(fieldOfView, ScreenAspect(), 0.1f, 100.0f);
  camera->update();
  camera->setTargetAspectRatio(kFourThirds);
  camera->useWorldUp = false;
  camera->setUp(NVec3(1.0f, 0.0f, 0.0f));
  camera->setPos(position);
  camera->setForward(NVec3(0.0f, 0.0f, -1.0f));
  return camera;
}

// The clamp comes first, so -0.2 eases like 0 and 1.3 like 1, and callers may overshoot their time
// span.
float Ease(float x) { return SmoothRamp(x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x)); }

}  // namespace logo_splash
