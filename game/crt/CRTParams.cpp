/*
 * Works out the values that the picture-chain materials share, from the running game, the
 * renderer, the texture manager, the menus and the settings. Nothing but the interned names is
 * kept between calls, so each answer follows the current state, and most lookups have a fallback
 * for a missing game, renderer or camera. The picture choosers come in two kinds: the Wanted
 * functions decide from the settings, while their counterparts prefer the name the game has
 * already stored and ask the Wanted function only when that name is empty. The texel functions
 * turn sizes in pixels into the ratios a shader multiplies by.
 */
#include "game/crt/CRTParams.h"

#include <cmath>

#include "engine/app/NConfigFile.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"

namespace crt {

const Names& N() {
  // Built on the first call, so no name is interned during static initialisation on this table's
  // account.
  static const Names names;
  return names;
}

float Float(NHashedString section, NHashedString key) {
  return NConfigFile::GetInstance()->GetVariableValue_Float(section, key);
}

bool Bool(NHashedString section, NHashedString key) {
  return NConfigFile::GetInstance()->GetVariableValue_Bool(section, key);
}

NVec4 Vector(NHashedString section, NHashedString key) {
  return NConfigFile::GetInstance()->GetVariableValue_Vector(section, key);
}

int PictureWidth() {
  const VorlikGame* game = VorlikGame::Running();
  return game && game->ScreenWidth > 0 ? game->ScreenWidth : kDefaultPictureWidth;
}

void ScreenResolution(int& width, int& height) {
  // The cast yields null both without a core object and when the core is not an NBaseGame; either
  // way the renderer is asked next.
  const NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (game && game->screenWidth > 0 && game->screenHeight > 0) {
    width = game->screenWidth;
    height = game->screenHeight;
    return;
  }
  const NRenderer* r = NRenderer::Instance;
  if (r && r->backBufferWidth > 0 && r->backBufferHeight > 0) {
    width = r->backBufferWidth;
    height = r->backBufferHeight;
    return;
  }
  width = height = 1;
}

NVec4 RcpScreenResolution() {
  int w = 1, h = 1;
  ScreenResolution(w, h);
  return NVec4(1.0f / float(w), 1.0f / float(h), 0.0f, 0.0f);
}

NVec4 BloomScale(float b) {
  int w = 1, h = 1;
  ScreenResolution(w, h);
  // At 1920 x 1080 with b = 0.1 this is (0.05625, 0.1), which is 108 pixels along both axes.
  return NVec4(b * float(h) / float(w), b, 0.0f, 0.0f);
}

float BackdropOpacity() { return NMenuMgr::Instance ? NMenuMgr::Instance->GetOpacityForBackdrop() : 0.0f; }

NHashedString ScenePicture() {
  const VorlikGame* game = VorlikGame::Running();
  return game && game->ScenePictureName != gNullStr ? game->ScenePictureName : WantedScenePicture();
}

namespace {
bool Smoothed() {
  const Names& n = N();
  NConfigFile* config = NConfigFile::GetInstance();
  // HasVariable comes first, so an unregistered setting counts as off without being read.
  return config && config->HasVariable(n.video, n.fxaa) && config->GetVariableValue_Int(n.video, n.fxaa) > 0;
}

// Halves round up, for negative values too: 2.5 gives 3 and -0.5 gives 0.
int32_t Nearest(float x) { return int32_t(std::floor(x + 0.5f)); }
}  // namespace

NHashedString WantedScenePicture() {
  const Names& n = N();
  // Anti-aliasing smooths between screen pixels; the camera effects' lens
  // reads between them.
  if (Smoothed() || FilmicScalar() > 0.0f) return n.preHUDTexture;
  // The flat picture adds no bloom; unfaded and undimmed, the pre-HUD copy
  // would change no pixel.
  const VorlikGame* game = VorlikGame::Running();
  // The comparisons are exact on purpose: the slightest fade or dimming needs the copy, and so
  // does a missing game object, whose fade is unknown.
  const bool copyChangesNothing =
      game && !CRTSimOn() && game->screenFade == 1.0f && BackdropOpacity() == 0.0f;
  return copyChangesNothing ? n.cleanFrame : n.sceneFrame;
}

NHashedString WantedCameraEffectsPicture() {
  const Names& n = N();
  return Smoothed() ? n.cameraEffectsBuffer : n.cameraEffectsFrame;
}

NHashedString CameraEffectsPicture() {
  const VorlikGame* game = VorlikGame::Running();
  return game && game->CameraEffectsPictureName != gNullStr ? game->CameraEffectsPictureName
                                                            : WantedCameraEffectsPicture();
}

// Uses the same test, a scalar above 0, as WantedScenePicture, so the two agree on whether the
// camera effects are in play.
NHashedString FilmedPicture() { return FilmicScalar() > 0.0f ? CameraEffectsPicture() : ScenePicture(); }

NHashedString UpsampledPicture() {
  const VorlikGame* game = VorlikGame::Running();
  return game && game->UpsampledPictureName != gNullStr ? game->UpsampledPictureName
                                                        : N().upsampledBufferName;
}

NVec4 FrameSize() {
  const float w = float(PictureWidth()), h = kPictureHeight;
  return NVec4(w, h, 1.0f / w, 1.0f / h);
}

bool BloomAdded() {
  const Names& n = N();
  return CRTSimOn() && Float(n.crt, n.bloom) != 0.0f;
}

namespace {
NVec4 TexelLookupOver(NHashedString texture, float w, float h) {
  const NTexture* t = NTexMgr::GetInstance()->get(texture);
  // A size of 0 means unknown and is replaced below by the size of the area being drawn, which
  // makes the ratio 1.
  int width = t ? t->width : 0, height = t ? t->height : 0;
  // A target remade at a new size knows its size before its texture does.
  if (t && t->renderTarget) {
    width = t->renderTarget->width;
    height = t->renderTarget->height;
  }
  const float tw = width > 0 ? float(width) : w;
  const float th = height > 0 ? float(height) : h;
  // A 1920 x 1080 picture looked up over 256 x 240 game pixels gives (7.5, 4.5, 1 / 1920, 1 /
  // 1080). Pixel (0, 0) then stands for texel floor(0.5 x 7.5, 0.5 x 4.5) = (3, 2).
  return NVec4(tw / w, th / h, 1.0f / tw, 1.0f / th);
}
}  // namespace

NVec4 TexelLookup(NHashedString texture) {
  const NRenderer* r = NRenderer::Instance;
  // Without a usable target size the division in TexelLookupOver would be by zero, so the game
  // frame stands in.
  if (!r || r->targetWidth <= 0 || r->targetHeight <= 0) return GameTexelLookup(texture);
  return TexelLookupOver(texture, float(r->targetWidth), float(r->targetHeight));
}

NVec4 GameTexelLookup(NHashedString texture) {
  return TexelLookupOver(texture, float(PictureWidth()), kPictureHeight);
}

NVec4 ScreenTexels() {
  int sw = 1, sh = 1;
  ScreenResolution(sw, sh);
  const NRenderer* r = NRenderer::Instance;
  // Each axis falls back to the screen's own size, which makes its ratio 1.
  const float tw = r && r->targetWidth > 0 ? float(r->targetWidth) : float(sw);
  const float th = r && r->targetHeight > 0 ? float(r->targetHeight) : float(sh);
  return NVec4(float(sw) / tw, float(sh) / th, 1.0f / float(sw), 1.0f / float(sh));
}

NVec4 GamePixelGrid() {
  const float w = float(PictureWidth()), h = kPictureHeight;
  const NRenderer* r = NRenderer::Instance;
  if (!r) return NVec4(w, h, 0.0f, 0.0f);
  const NRenderViewport& v = r->currentViewport;
  // A viewport half as wide as the target, over a picture 256 wide, gives 128; rounding absorbs
  // small float errors in the viewport's shares.
  return NVec4(float(Nearest(v.W * w)), float(Nearest(v.H * h)), 0.0f, 0.0f);
}

NVec4 FramePixels() {
  const float w = float(PictureWidth()), h = kPictureHeight;
  const NRenderer* r = NRenderer::Instance;
  // Ratios of 1 and no offset: each target pixel then counts as one game pixel.
  if (!r || r->targetWidth <= 0 || r->targetHeight <= 0) return NVec4(1.0f, 1.0f, 0.0f, 0.0f);
  const NRenderViewport& v = r->currentViewport;
  // The viewport's Y runs from the top while the fourth value is its bottom edge counted upwards:
  // Y = 0.25 and H = 0.5 over 240 rows give 60.
  return NVec4(w / float(r->targetWidth), h / float(r->targetHeight), float(Nearest(v.X * w)),
               float(Nearest((1.0f - v.Y - v.H) * h)));
}

float FilmicScalar() {
  VorlikGame* game = VorlikGame::Running();
  return game ? game->GetModifiedFilmicScalar() : 0.0f;
}

bool CRTSimOn() {
  VorlikGame* game = VorlikGame::Running();
  return game && game->UseCRTSim();
}

void CameraDepths(float& nearPlane, float& invNearFar, NVec4& position) {
  // Asks the engine's base game class, so a core object that is not a VorlikGame can still supply
  // a camera.
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  const NCamera* camera = game ? game->GetCamera() : nullptr;
  if (!camera) {
    nearPlane = 1.0f;
    invNearFar = 1.0f / (5000.0f - 1.0f);
    position = NVec4(-2.35f, 0.0f, 0.0f, 0.0f);
    return;
  }
  nearPlane = camera->nearClip;
  invNearFar = 1.0f / (camera->farClip - camera->nearClip);
  position = NVec4(camera->position.x, camera->position.y, camera->position.z, 0.0f);
}

bool SetCameraParam(NShaderParamMapping* mapping, bool withPosition) {
  const Names& n = N();
  const NHashedString param = mapping->name;
  // Other names are turned away before the camera is looked up. camPos is refused too unless
  // withPosition is set, which leaves the caller to answer it.
  if (param != n.nearPlaneDepth && param != n.invNearFarPlaneDepth && (!withPosition || param != n.camPos))
    return false;
  float nearPlane, invNearFar;
  NVec4 position;
  CameraDepths(nearPlane, invNearFar, position);
  // The test above let only three names through, so the final else can only be camPos.
  if (param == n.nearPlaneDepth)
    mapping->SetFloatValue(nearPlane);
  else if (param == n.invNearFarPlaneDepth)
    mapping->SetFloatValue(invNearFar);
  else
    mapping->SetVectorValue(position);
  return true;
}

}  // namespace crt
