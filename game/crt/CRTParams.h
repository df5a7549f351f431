#pragma once
// What the picture-chain materials share: the names they answer and read,
// interned once; the settings reads; the game picture's size; and the
// engine camera's depth values. Used only inside this folder.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NVecMath.h"

class NShaderParamMapping;

namespace crt {

// The game picture is W x kPictureHeight game pixels.
constexpr float kPictureHeight = 240.0f;
// W before the game has applied a screen resolution, or without a game.
constexpr int kDefaultPictureWidth = 256;

struct Names {
  // Settings sections and keys.
  NHashedString crt{"CRT"}, ntsc{"NTSC"}, lighting{"Lighting"}, video{"Video"};
  NHashedString pixelSharpness{"PixelSharpness"}, pixelAspectRatio{"PixelAspectRatio"}, overscan{"Overscan"};
  NHashedString dim{"Dim"}, sat{"Sat"}, refl{"Refl"}, reflBlur{"ReflBlur"}, reflBlurInnerAmt{"ReflBlurInnerAmt"};
  NHashedString reflBlurInnerDir{"ReflBlurInnerDir"}, barrel{"Barrel"}, scanBright{"ScanBright"};
  NHashedString scanOpacity{"ScanOpacity"}, diffuseLight{"DiffuseLight"}, specularLight{"SpecularLight"};
  NHashedString specularPower{"SpecularPower"}, fresnelLight{"FresnelLight"}, lightPosX{"LightPosX"};
  NHashedString lightPosY{"LightPosY"}, borderBrightness{"BorderBrightness"}, ntscLUTBlend{"NTSCLUTBlend"};
  NHashedString sharp{"Sharp"}, pers{"Pers"}, persColor{"PersColor"}, bleed{"Bleed"}, ntscKey{"NTSC"};
  NHashedString ntscBlend{"NTSCBlend"}, vsync{"VSync"}, highPerfMode{"HighPerfMode"}, sim{"Sim"};
  NHashedString fov{"FOV"}, filmicFOV{"FilmicFOV"}, devMode{"DevMode"}, cameraEffects{"CameraEffects"};
  NHashedString forceCameraEffects{"ForceCameraEffects"}, shakyCam{"ShakyCam"}, shakyCamRoll{"ShakyCamRoll"};
  NHashedString shakyCamFOV{"ShakyCamFOV"}, shakyCamPower{"ShakyCamPower"}, shakyCamSpeed{"ShakyCamSpeed"};
  NHashedString bloom{"Bloom"}, bloomPower{"BloomPower"}, bloomDown{"BloomDown"}, bloomUp{"BloomUp"};
  NHashedString bloomBufferScale{"BloomBufferScale"}, chrAbbColor{"ChrAbbColor"}, chrAbbSpread{"ChrAbbSpread"};
  NHashedString grainIntensity{"GrainIntensity"}, fxaa{"FXAA"};

  // Shader parameters.
  NHashedString screenSize{"ScreenSize"}, rcpScreenSize{"RcpScreenSize"}, pixelSharpnessParam{"PixelSharpness"};
  NHashedString compFrameMap{"compFrameMap"}, scanlinesMap{"scanlinesMap"}, maskScale{"CRTMask_Scale"};
  NHashedString maskOffset{"CRTMask_Offset"}, tuningOverscan{"Tuning_Overscan"}, tuningDimming{"Tuning_Dimming"};
  NHashedString tuningSatur{"Tuning_Satur"}, tuningReflScalar{"Tuning_ReflScalar"}, tuningReflBlur{"Tuning_ReflBlur"};
  NHashedString tuningReflBlurInnerAmt{"Tuning_ReflBlurInnerAmt"}, tuningReflBlurInnerDir{"Tuning_ReflBlurInnerDir"};
  NHashedString tuningBarrel{"Tuning_Barrel"}, tuningScanBright{"Tuning_Scanline_Brightness"};
  NHashedString tuningScanOpacity{"Tuning_Scanline_Opacity"}, tuningDiff{"Tuning_Diff_Brightness"};
  NHashedString tuningSpec{"Tuning_Spec_Brightness"}, tuningSpecPower{"Tuning_Spec_Power"};
  NHashedString tuningFres{"Tuning_Fres_Brightness"}, tuningLightPos{"Tuning_LightPos"}, uvScalar{"UVScalar"};
  NHashedString uvOffset{"UVOffset"}, nearPlaneDepth{"nearPlaneDepth"}, invNearFarPlaneDepth{"invNearFarPlaneDepth"};
  NHashedString camPos{"camPos"}, monitorColor{"MonitorColor"}, overscanParam{"overscan"};
  NHashedString cleanFrameTexture{"cleanFrameTexture"}, lutTexture{"lutTexture"}, tuningStrength{"Tuning_Strength"};
  NHashedString gradingRes{"GradingRes"}, curFrameMap{"curFrameMap"}, prevFrameMap{"prevFrameMap"};
  NHashedString ntscHackTex{"NTSCHackTex"}, tuningSharp{"Tuning_Sharp"}, tuningPersistence{"Tuning_Persistence"};
  NHashedString tuningBleed{"Tuning_Bleed"}, tuningNTSC{"Tuning_NTSC"}, ntscLerp{"NTSCLerp"};
  NHashedString preHUDBuffer{"PreHUDBuffer"}, filmGrainTexture{"FilmGrainTexture"};
  NHashedString filmGrainScalar{"FilmGrainScalar"}, filmGrainOffset{"FilmGrainOffset"};
  NHashedString filmGrainIntensity{"FilmGrainIntensity"}, rcpVeskColorSum{"RcpVeskColorSum"};
  NHashedString bloomScale{"BloomScale"}, pauseOpacity{"PauseOpacity"}, downsampleBuffer{"DownsampleBuffer"};
  NHashedString downsampleBufferSampleRegion{"DownsampleBufferSampleRegion"}, downsampleOffset{"DownsampleOffset"};
  NHashedString preHUDPassBackbuffer{"PreHUDPassBackbuffer"}, upsampledBuffer{"UpsampledBuffer"};
  NHashedString bloomScalar{"BloomScalar"}, bloomPowerParam{"BloomPower"}, rcpFrame{"rcpFrame"};
  NHashedString useFXAA{"bUseFXAA"}, fadeOut{"FadeOut"}, glowFrameMap{"glowFrameMap"};
  NHashedString housingGlowMap{"housingGlowMap"}, housingGlowRegion{"HousingGlowRegion"};
  NHashedString sceneTexels{"SceneTexels"}, bloomTexels{"BloomTexels"}, screenTexels{"ScreenTexels"};
  NHashedString gamePixelGrid{"GamePixelGrid"}, framePixels{"FramePixels"}, shadowExtent{"ShadowExtent"};
  NHashedString frameSize{"FrameSize"}, tubeTermsMaskMap{"tubeTermsMaskMap"};
  NHashedString tubeTermsLightMap{"tubeTermsLightMap"}, termsTexel{"TermsTexel"};
  NHashedString veskCoordScalar[7] = {{"VeskCoordScalar1"}, {"VeskCoordScalar2"}, {"VeskCoordScalar3"},
                                      {"VeskCoordScalar4"}, {"VeskCoordScalar5"}, {"VeskCoordScalar6"},
                                      {"VeskCoordScalar7"}};
  NHashedString veskColorScalar[7] = {{"VeskColorScalar1"}, {"VeskColorScalar2"}, {"VeskColorScalar3"},
                                      {"VeskColorScalar4"}, {"VeskColorScalar5"}, {"VeskColorScalar6"},
                                      {"VeskColorScalar7"}};

  // Textures and render targets.
  NHashedString fadeFrame{"Fade Frame"}, ntscFrame{"NTSC Frame"}, compositeFrame1{"Composite Frame 1"};
  NHashedString compositeFrame2{"Composite Frame 2"}, lutTextureName{"NTSC_LUT_Texture"}, scanlines{"Scanlines"};
  NHashedString ntscHackTexture{"NTSCHackTex"}, preHUDTexture{"__TROV_PreHUD_Pass_Texture"};
  NHashedString sceneFrame{"Scene Frame"}, sceneTarget{"Vorlik Scene Target"}, cleanFrame{"Clean Frame"};
  NHashedString preHUDDraw{"Vorlik PreHUD Draw"}, hudClearDraw{"HUD Clear Draw"};
  NHashedString cameraEffectsFrame{"Camera Effects Frame"}, cameraEffectsTarget{"Camera Effects Target"};
  NHashedString downsampleTarget{"Downsample Target"}, upsampleTarget{"Upsample Target"};
  NHashedString cameraEffectsBuffer{"Camera Effects Buffer"}, downsampledBuffer{"Downsampled Buffer"};
  NHashedString upsampledBufferName{"Upsampled Buffer"}, filmGrain{"Texture_FilmGrain"}, glowFrame{"Glow Frame"};
  NHashedString housingGlowFrame{"Housing Glow Frame"}, tubeTermsMaskFrame{"Tube Terms Mask Frame"};
  NHashedString tubeTermsLightFrame{"Tube Terms Light Frame"};

  // Passes.
  NHashedString cameraEffectsPass{"Camera Effects Pass"}, tubeTermsPass{"Tube Terms"};
};
const Names& N();

// Settings of the game and the engine, read afresh on every call; a
// variable nobody registered reads as 0, false or zeros.
float Float(NHashedString section, NHashedString key);
bool Bool(NHashedString section, NHashedString key);
NVec4 Vector(NHashedString section, NHashedString key);

// The ranges the settings menus keep these in; a value typed at the console
// is held to them where the value divides.
constexpr float kOverscanMin = 0.8f, kOverscanMax = 2.0f;
constexpr float kAspectMin = 0.5f, kAspectMax = 2.0f;

// The game picture's width W in game pixels.
int PictureWidth();

// The screen resolution in pixels (the window or full-screen size, not the
// game picture): the game object's, else the renderer's back buffer, else
// 1 x 1, so a texel size never divides by zero.
void ScreenResolution(int& width, int& height);
// (1 / W, 1 / H, 0, 0) for that resolution W x H: one screen pixel in
// texture units.
NVec4 RcpScreenResolution();
// (b x H / W, b, 0, 0) for that resolution W x H: a bloom of b screen
// heights, as wide across as it is high.
NVec4 BloomScale(float b);

// The menu manager's backdrop opacity; 0 without a menu manager.
float BackdropOpacity();

// The picture the world should be drawn into now: "Scene Frame" at the game
// frame's size; the engine's screen-sized pre-HUD picture while
// anti-aliasing is on or the camera effects are drawn, which read it between
// game pixels; or "Clean Frame" itself while the pre-HUD copy into it would
// change nothing (the flat picture, no fade, no menu's dimming). The bloom
// and the pre-HUD copy read the world once a game pixel, the same pixels at
// any size.
NHashedString WantedScenePicture();
// The picture the camera effects should be drawn into now: "Camera Effects
// Frame", a texel a game pixel, which is all the bloom and the pre-HUD copy
// read; the screen-sized "Camera Effects Buffer" while anti-aliasing smooths
// it between screen pixels.
NHashedString WantedCameraEffectsPicture();
// The one this frame's camera effects are drawn into, as the game chose it
// before the frame; without a choice made, the wanted one.
NHashedString CameraEffectsPicture();
// The picture the pre-HUD copy and the bloom take the world from: the
// camera effects' while they are drawn, else the scene's.
NHashedString FilmedPicture();
// The picture the bloom's upsample is drawn into, as the game chose it.
NHashedString UpsampledPicture();
// Whether the bloom adds anything: the CRT simulation with a strength other
// than 0 (the pre-HUD pass weighs the bloom by the strength).
bool BloomAdded();

// How a pass working once a game pixel finds the texel of a screen-sized
// picture it stands for. A pixel (i, j) of the target being drawn (the game
// frame, for the pre-HUD pass) stands for the texel floor((i + 0.5, j + 0.5)
// x size / the target's size) of a picture of that size: the one texel the
// pre-HUD copy reads for a game pixel from a screen-sized picture, and the
// pixel itself in a picture of the game frame's size. TexelLookup answers
// (width / target width, height / target height, 1 / width, 1 / height)
// for the named texture (the target's size when there is none; the game
// frame's without a target).
NVec4 TexelLookup(NHashedString texture);
// The same over the game frame's W x 240 pixels, whatever the target.
NVec4 GameTexelLookup(NHashedString texture);
// (screen width / target width, screen height / target height, 1 / screen
// width, 1 / screen height) for the render target being drawn: the texel of
// the screen-sized picture a pixel of that target stands for.
NVec4 ScreenTexels();
// The current viewport's size in game pixels (W x 240 over the whole
// target), whatever the size of the target: where the world's corners are
// placed on whole game pixels.
NVec4 GamePixelGrid();
// (W / target width, 240 / target height, the viewport's left and bottom in
// game pixels): the game pixel a fragment of the target being drawn lies in.
NVec4 FramePixels();
// (W, 240, 1 / W, 1 / 240): the game frame's size in game pixels.
NVec4 FrameSize();
// The one this frame's world is drawn into, as the game chose it before the
// frame (VorlikGame::ChooseScenePicture), for its readers to take: a setting
// changed after the choice must not send a reader to the picture being drawn.
// Without a choice made, the wanted one.
NHashedString ScenePicture();

// The game's filmic scalar (0 without a game object) and whether the CRT
// simulation is on (false without one).
float FilmicScalar();
bool CRTSimOn();

// The engine camera's near plane, 1 / (far - near) and position. Without a
// camera, the values of the camera as the game first sets it up (near 1,
// far 5000, at (-2.35, 0, 0)), so a shader never keeps a stale value.
void CameraDepths(float& nearPlane, float& invNearFar, NVec4& position);
// Answers nearPlaneDepth, invNearFarPlaneDepth and (when withPosition) camPos;
// false for any other name.
bool SetCameraParam(NShaderParamMapping* mapping, bool withPosition);

}  // namespace crt
