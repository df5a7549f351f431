/*
 * Runs a splash made of six quads, each with its own material and render group. Init() sets up the
 * camera, the sound and the layers; Update() plays the sound once and sets the screen fade from
 * Elapsed; Deinit() undoes this. The animation itself is computed on demand: when a shader
 * parameter is asked for, SetParam() of the splash or of a layer material derives its value from
 * the splash's progress, the game time and the screen's aspect ratio. The materials read the
 * splash through a pointer to it.
 */
#include <algorithm>

#include "engine/ui/HBRIntroSplash_LaserGrid.h"

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NHBRMaterial.h"
#include "engine/ui/NLogoSplashParts.h"

using logo_splash::Ease;

namespace {
// Loading, playing and unloading the sound share this one name, built on first use.
const NHashedString& LaserGridStinger() {
  static const NHashedString name("HBR Stinger");
  return name;
}

// A quarter turn about Z. It stands first in the layer products, and since the left factor acts
// first here, the quad is turned before it is scaled or moved.
NMat4 Rot() { return CreateRotationMatrixZ(-kHalfPi); }

// The render groups of the six layers, in layer order.
const char* const kGroups[HBRIntroSplash_LaserGrid::kLayerCount] = {
    "LGI Backdrop", "LGI Grid", "LGI Horizon", "LGI Glow", "LGI Logo", "LGI Final Logo"};
}  // namespace

// ---- The splash ----

HBRIntroSplash_LaserGrid::HBRIntroSplash_LaserGrid() {
  logo_splash::SetUpTiming(*this, kDuration, kTickMaskRender);
}

void HBRIntroSplash_LaserGrid::Init() {
  NDefaultSplashCinematic::Init();
  camera = logo_splash::NewCamera(1.0471976f, NVec3(0.0f, 0.0f, 4.08364f));
  camera->adjustPitch(-0.14451326f);
  if (NAppServices::LoadSound)
    NAppServices::LoadSound("hbr4.wav", LaserGridStinger(), logo_splash::SoundEffectsGroup());
  // Starts the screen at fade 0, so nothing shows at full strength before the first Update()
  // computes the real value.
  logo_splash::SetScreenFade(0.0f);

  // The order must match kGroups, because the loop below pairs material, mesh and group name by
  // the same index.
  NMaterial* materials[kLayerCount] = {new LGIMaterial_Backdrop(this), new LGIMaterial_Grid(this),
                                       new LGIMaterial_Horizon(this),  new LGIMaterial_Glow(this),
                                       new LGIMaterial_Logo(this),     new NHBRMaterial()};
  for (int i = 0; i < kLayerCount; ++i) {
    layers[i] = new NMesh();
    NPrimGen::CreateQuad(*layers[i], 1, 1);
    logo_splash::Show(layers[i], materials[i], this, NHashedString(kGroups[i]));
  }
}

bool HBRIntroSplash_LaserGrid::Update(float time, float delta) {
  const bool running = NDefaultSplashCinematic::Update(time, delta);
  // Tests for having passed the key, not for hitting it, so a long frame that jumps over the
  // moment still plays the sound. The flag keeps later frames from playing it again.
  if (!stingerPlayed && Elapsed > timing.Key(timing.stinger)) {
    stingerPlayed = true;
    if (NAppServices::PlaySound) NAppServices::PlaySound(LaserGridStinger());
  }
  logo_splash::SetScreenFade(ScreenFadeAt(Elapsed));
  return running;
}

void HBRIntroSplash_LaserGrid::Deinit(bool forced) {
  // Puts the fade back to 1, the value ScreenFadeAt() gives between its ramps, so whatever is
  // drawn next does not inherit a dimmed screen.
  logo_splash::SetScreenFade(1.0f);
  NDefaultSplashCinematic::Deinit(forced);
  if (NAppServices::UnloadSound) NAppServices::UnloadSound(LaserGridStinger());
  for (NMesh*& layer : layers) logo_splash::Free(layer);
  delete camera;
  // ViewProjection() and SetParam() test this pointer and use default values once it is null.
  camera = nullptr;
}

// Rises to 1 between the fade-in keys, holds, and falls between the fade-out keys. The falling
// ratio is written backwards: with keys at 8 and 10, time 9 gives (9 - 10) / (8 - 10) = 0.5, and
// time 10 gives 0. Before the first key and after the last the ratio is negative, so the result
// there rests on Ease().
float HBRIntroSplash_LaserGrid::ScreenFadeAt(float E) const {
  const float inFrom = timing.Key(timing.screenFadeIn[0]), inTo = timing.Key(timing.screenFadeIn[1]);
  if (E <= inTo) return Ease((E - inFrom) / (inTo - inFrom));
  const float outFrom = timing.Key(timing.screenFadeOut[0]), outTo = timing.Key(timing.screenFadeOut[1]);
  if (E >= outFrom) return Ease((E - outTo) / (outFrom - outTo));
  return 1.0f;
}

// The same rise, hold and fall for any four keys, which must be in ascending order with no ramp of
// zero length. With keys at 1, 2, 5 and 7, Ease() receives 0.5 at time 1.5 and again at time 6,
// and anything between 2 and 5 returns 1.
float HBRIntroSplash_LaserGrid::RampAt(const float (&keys)[4], float E) const {
  const float a = timing.Key(keys[0]), b = timing.Key(keys[1]), c = timing.Key(keys[2]), d = timing.Key(keys[3]);
  if (E <= b) return Ease((E - a) / (b - a));
  if (E >= c) return Ease((E - d) / (c - d));
  return 1.0f;
}

// Shrinks from the scale "from" by "drop" while moving up to 0.22 along Y. The clamp holds the
// first pose before the zoom and the last one after it. The scale comes first in the product, so
// the shift is not scaled with it.
NMat4 HBRIntroSplash_LaserGrid::ZoomMatrixAt(float E, float from, float drop) const {
  const float start = timing.Key(timing.zoom[0]), end = timing.Key(timing.zoom[1]);
  const float A = std::clamp((E - start) / (end - start), 0.0f, 1.0f);
  // The second half of the eased curve: fast at first, settling at the end.
  const float q = 2.0f * Ease((A + 1.0f) * 0.5f) - 1.0f;
  return CreateScaleMatrix(from - drop * q) * CreateTranslationMatrix(NVec3(0.0f, 0.22f * q, 0.0f));
}

// Position in the whole splash from 0 to 1, ending endMargin before Duration. With a start of 1, a
// Duration of 11 and a margin of 2, Elapsed 5 gives 4 / 8 = 0.5, and everything from 9 on gives 1.
float HBRIntroSplash_LaserGrid::OverallProgress() const {
  const float T0 = timing.start;
  return std::clamp((Elapsed - T0) / ((Duration - timing.endMargin) - T0), 0.0f, 1.0f);
}

// Here the zoom keys are used as fractions of the overall progress, without timing.Key(). The
// result is not clamped: with keys 0.2 and 0.6, progress 0 gives -0.5 and progress 1 gives 2.
// Callers have to limit it themselves.
float HBRIntroSplash_LaserGrid::ZoomProgress() const {
  return (OverallProgress() - timing.zoom[0]) / (timing.zoom[1] - timing.zoom[0]);
}

NMat4 HBRIntroSplash_LaserGrid::ViewProjection() const { return camera ? camera->getViewProjMatrix() : NMat4(); }

// Gives X and Y scales whose ratio y / x equals the aspect ratio, so a square picture stays square
// on screen. At 16:9 this is 0.5625 and 1. Below 4:3 both shrink by k, so X stays at 0.75 and only
// Y falls: an aspect of 1 gives 0.75 and 0.75. The two branches agree at 4:3, so resizing across
// it causes no jump. The aspect must be above zero, as it is a divisor.
void HBRIntroSplash_LaserGrid::AspectScale(float a, float& x, float& y) {
  if (a >= logo_splash::kFourThirds) {
    x = 1.0f / a;
    y = 1.0f;
  } else {
    const float k = a / logo_splash::kFourThirds;
    x = (1.0f / a) * k;
    y = k;
  }
}

// Answers the parameters the splash knows by name and returns true for them; other names go on to
// the base informant, whose result is returned.
bool HBRIntroSplash_LaserGrid::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                        NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kWorld("worldMat"), kCamPos("camPos"), kMeshMod("MeshModColor"),
      kMod("ModColor"), kGlow("DeferMat_Glow"), kLogo("DeferMat_Logo");
  const NHashedString& name = mapping->name;
  if (name == kWvp) {
    mapping->SetMatrixValue(ViewProjection());
  } else if (name == kWorld) {
    mapping->SetMatrixValue(NMat4());
  } else if (name == kCamPos) {
    const NVec3 p = camera ? camera->position : NVec3(0.0f, 0.0f, 0.0f);
    mapping->SetVectorValue(NVec4(p.x, p.y, p.z, 0.0f));
  } else if (name == kMeshMod || name == kMod) {
    // Two parameters share this branch but follow different key sets. The ramp value goes into all
    // three colour channels, and alpha stays 1.
    const float v = RampAt(name == kMod ? timing.logoColor : timing.meshGlow, Elapsed);
    mapping->SetVectorValue(NVec4(v, v, v, 1.0f));
  } else if (name == kGlow) {
    // The glow and the logo start at different scales, 3.5 and 4.0, but their drops bring both to
    // 0.615, so they meet at the same size when the zoom ends.
    mapping->SetMatrixValue(ZoomMatrixAt(Elapsed, 3.5f, 2.885f));
  } else if (name == kLogo) {
    mapping->SetMatrixValue(ZoomMatrixAt(Elapsed, 4.0f, 3.385f));
  } else {
    return NShaderParamInformant::SetParam(mapping, passName, asker);
  }
  return true;
}

// ---- The layer materials ----

LGIMaterial::LGIMaterial(HBRIntroSplash_LaserGrid* owner, const char* effect, const char* shaderName,
                         std::initializer_list<Texture> textures)
    : splash(owner), shader(shaderName) {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader(effect, shader), NHashedString("Tech"));
  for (const Texture& t : textures) {
    // Textures past the limit are neither loaded nor recorded, so the destructor unloads exactly
    // the names that were loaded here.
    if (textureCount == kMaxTextures) break;
    textureNames[textureCount] = NHashedString(t.name);
    textureParams[textureCount] = NHashedString(t.param);
    r->loadTexture(t.file, textureNames[textureCount], nullptr);
    ++textureCount;
  }
}

LGIMaterial::~LGIMaterial() {
  NRenderer* r = NRenderer::Instance;
  // When the renderer has gone first there is nothing to hand the shader and textures back to.
  if (!r) return;
  r->unloadShader(shader);
  for (int i = 0; i < textureCount; ++i) r->unloadTexture(textureNames[i]);
}

// Answers a texture parameter with the name the texture was loaded under, not a handle. False
// means the name is not one of this material's textures, and the caller goes on to its other
// parameters.
bool LGIMaterial::SetTextureParam(NShaderParamMapping* mapping) const {
  for (int i = 0; i < textureCount; ++i) {
    if (mapping->name == textureParams[i]) {
      mapping->SetStringValue(textureNames[i]);
      return true;
    }
  }
  return false;
}

namespace {
float Aspect() { return logo_splash::ScreenAspect(); }
// A material without a splash gets progress 0, the state at the start.
float Progress(const HBRIntroSplash_LaserGrid* splash) { return splash ? splash->OverallProgress() : 0.0f; }
float Zoom(const HBRIntroSplash_LaserGrid* splash) { return splash ? splash->ZoomProgress() : 0.0f; }
}  // namespace

LGIMaterial_Backdrop::LGIMaterial_Backdrop(HBRIntroSplash_LaserGrid* owner)
    : LGIMaterial(owner, "lgi_backdrop.fxo", "LGI Shader - Backdrop",
                  {{"mottled.dds", "Mottled Backdrop", "DiffuseMap1"}, {"starfield.dds", "Starfield Texture", "DiffuseMap2"}}) {}

// Scales texture coordinates about the centre of the picture: shift 0.5 to the origin, scale,
// shift back. With w = 0.95, xa = 0.5625 and ya = 1, U runs from about -0.344 to 1.344 and V from
// 0.025 to 0.975, while (0.5, 0.5) stays put.
NMat4 LGIMaterial_Backdrop::UVZoom(float w, float xa, float ya) {
  return CreateTranslationMatrix(NVec3(-0.5f, -0.5f, 0.0f)) * CreateScaleMatrix(NVec3(w / xa, w / ya, 1.0f)) *
         CreateTranslationMatrix(NVec3(0.5f, 0.5f, 0.0f));
}

bool LGIMaterial_Backdrop::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                    NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kUV1("uvMat1"), kUV2("uvMat2");
  if (SetTextureParam(mapping)) return true;
  if (mapping->name == kWvp) {
    // The quad gets no aspect correction here; the aspect ratio goes into the texture matrices
    // below instead.
    mapping->SetMatrixValue(Rot());
    return true;
  }
  if (mapping->name == kUV1 || mapping->name == kUV2) {
    float xa, ya;
    HBRIntroSplash_LaserGrid::AspectScale(Aspect(), xa, ya);
    // The single-precision values just above 0.05 and 0.1.
    const float rate = mapping->name == kUV1 ? 0.050000012f : 0.100000024f;
    // As progress reaches 1 the first map's factor falls to about 0.95 and the second's to about
    // 0.9. The second therefore zooms in twice as far, and the two layers slide against each
    // other.
    mapping->SetMatrixValue(UVZoom(1.0f - rate * Progress(splash), xa, ya));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

LGIMaterial_Grid::LGIMaterial_Grid(HBRIntroSplash_LaserGrid* owner)
    : LGIMaterial(owner, "lgi_grid.fxo", "LGI Shader - Grid", {{"lasergrid.dds", "Laser Grid Texture", "DiffuseMap"}}) {}

bool LGIMaterial_Grid::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kOffset("UVOffset");
  if (SetTextureParam(mapping)) return true;
  if (mapping->name == kWvp) {
    // The quad laid down as a floor a unit below the camera's eye, a hundred
    // units each way.
    const NMat4 floor = CreateScaleMatrix(100.0f) * CreateRotationMatrixY(kHalfPi) *
                        CreateTranslationMatrix(NVec3(-1.0f, 0.0f, 0.0f));
    // This layer goes through the splash's camera, so the grid is seen in perspective; the other
    // layer matrices in these materials are set directly on the screen.
    mapping->SetMatrixValue(floor * (splash ? splash->ViewProjection() : NMat4()));
    return true;
  }
  if (mapping->name == kOffset) {
    // Scrolls along V at four units per unit of game time, so time 2.5 gives an offset of 10. It
    // follows the game clock, not Elapsed, and so does not depend on the splash's keys.
    mapping->SetVectorValue(NVec4(0.5f, 4.0f * logo_splash::GameTime(), 0.0f, 0.0f));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

LGIMaterial_Horizon::LGIMaterial_Horizon(HBRIntroSplash_LaserGrid* owner)
    : LGIMaterial(owner, "lgi_horizon.fxo", "LGI Shader - Horizon", {{"laserline.dds", "Laser Horizon", "DiffuseMap"}}) {}

bool LGIMaterial_Horizon::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                   NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat");
  if (SetTextureParam(mapping)) return true;
  if (mapping->name == kWvp) {
    const float a = Aspect();
    // Screens narrower than 4:3 shrink the strip's height and its offset by the same factor, which
    // keeps their proportion. At an aspect of 1, f is 0.75, the Y scale 0.1875 and the offset
    // about 0.177; from 4:3 up they are 0.25 and about 0.236.
    const float f = a < logo_splash::kFourThirds ? a / logo_splash::kFourThirds : 1.0f;
    mapping->SetMatrixValue(Rot() * CreateScaleMatrix(NVec3(1.0f, f / 4.0f, 1.0f)) *
                            CreateTranslationMatrix(NVec3(0.0f, 0.23606798f * f, 0.0f)));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

LGIMaterial_Glow::LGIMaterial_Glow(HBRIntroSplash_LaserGrid* owner)
    : LGIMaterial(owner, "lgi_glow.fxo", "LGI Shader - Glow", {{"lgi_glow.dds", "Logo Back Glow", "DiffuseMap"}}) {}

bool LGIMaterial_Glow::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kOpacity("ExtraOpacity");
  if (SetTextureParam(mapping)) return true;
  if (mapping->name == kWvp) {
    float xa, ya;
    HBRIntroSplash_LaserGrid::AspectScale(Aspect(), xa, ya);
    mapping->SetMatrixValue(Rot() * CreateScaleMatrix(NVec3(xa, ya, 1.0f)));
    return true;
  }
  if (mapping->name == kOpacity) {
    // The clamp is needed because ZoomProgress() runs below 0 before the zoom and above 1 after
    // it. The opacity thus stays 0 until the zoom begins and 1 once it is done.
    mapping->SetFloatValue(std::clamp(Zoom(splash), 0.0f, 1.0f));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

// Lists five textures, so kMaxTextures must be at least five or the base constructor drops the end
// of the list.
LGIMaterial_Logo::LGIMaterial_Logo(HBRIntroSplash_LaserGrid* owner)
    : LGIMaterial(owner, "lgi_logo.fxo", "LGI Shader - Logo",
                  {{"lgi_logo_fill.dds", "Opaque Logo - Fill", "Texture_Fill"},
                   {"lgi_logo_outline.dds", "Opaque Logo - Outline", "Texture_Outline"},
                   {"lgi_crt1.dds", "Opaque Logo - CRT 1", "Texture_CRT1"},
                   {"lgi_crt2.dds", "Opaque Logo - CRT 2", "Texture_CRT2"},
                   {"lgi_crt3.dds", "Opaque Logo - CRT 3", "Texture_CRT3"}}) {}

// Blends three weights that add up to 1 as z goes from 0 to 1: the third fades out by 0.6 while
// the second rises, then the first takes over. At z = 0.3 they are 0, 0.5 and 0.5; at 0.6 the
// second is 1; at 0.8 they are 0.5, 0.5 and 0. Values of z outside the range get the end weights.
void LGIMaterial_Logo::Weights(float z, float& w1, float& w2, float& w3) {
  if (z <= 0.0f) {
    w1 = 0.0f, w2 = 0.0f, w3 = 1.0f;
  } else if (z >= 1.0f) {
    w1 = 1.0f, w2 = 0.0f, w3 = 0.0f;
  } else {
    // 0.39999998 is the single-precision value just below 0.4.
    w3 = std::clamp((z - 0.6f) / -0.6f, 0.0f, 1.0f);
    w1 = std::clamp((z - 0.6f) / 0.39999998f, 0.0f, 1.0f);
    w2 = 1.0f - w3 - w1;
  }
}

bool LGIMaterial_Logo::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kUV("uvMat"), kW1("Weight1"), kW2("Weight2"), kW3("Weight3");
  if (SetTextureParam(mapping)) return true;
  const NHashedString& name = mapping->name;
  // The quad and its pattern share one aspect scale. The pattern is scaled, turned by about 15
  // degrees, and only then shifted by twice the game time, so it scrolls straight along V and not
  // along the tilted direction.
  if (name == kWvp || name == kUV) {
    float xa, ya;
    HBRIntroSplash_LaserGrid::AspectScale(Aspect(), xa, ya);
    if (name == kWvp)
      mapping->SetMatrixValue(Rot() * CreateScaleMatrix(NVec3(xa, ya, 1.0f)));
    else
      mapping->SetMatrixValue(CreateScaleMatrix(NVec3(1.25f / xa, 1.25f / ya, 1.0f)) *
                              CreateRotationMatrixZ(-0.26180148f) *
                              CreateTranslationMatrix(NVec3(0.0f, 2.0f * logo_splash::GameTime(), 0.0f)));
    return true;
  }
  if (name == kW1 || name == kW2 || name == kW3) {
    float w1, w2, w3;
    // All three weights are worked out for each request, from the same Elapsed within a frame, so
    // the separately set values still add up to 1.
    Weights(Zoom(splash), w1, w2, w3);
    mapping->SetFloatValue(name == kW1 ? w1 : (name == kW2 ? w2 : w3));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}
