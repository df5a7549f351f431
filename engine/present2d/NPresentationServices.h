#pragma once
// Connects the 2D presentation to the folders before it: the entity
// framework's presentation seam (renderable and camera components, camera
// matrices, visibility), the frame's engine assets (the engine camera and the
// pre-HUD and final pass quads with their materials), the resize broadcast,
// the field-of-view setting, the render path's screen-sized targets, the
// component tags of this folder and the master palette's place in the
// ordered shut-down.

class NMaterial;
class NResSensCamera;
class NResSensQuad;

class NPresentationServices {
 public:
  // Called once by the program before the game object runs; calling it again
  // registers nothing twice.
  static void Install();
  // Undoes Install (the shut-down runs it): the seams go back to their
  // neutral answers.
  static void Release();

  // The frame's engine assets (also reachable through the frame's entries):
  // the glyph sets, then the fonts, console backdrop, camera, pass quads and
  // depth backdrop; unloading releases both.
  static void PreLoadEngineAssets();
  static void LoadEngineAssets();
  static void UnloadEngineAssets();

  // Owned, with their materials, between LoadEngineAssets and
  // UnloadEngineAssets.
  static NResSensQuad* PreHUDQuad;
  static NResSensQuad* FinalQuad;
  // The game object's camera unless a game puts its own in place.
  static NResSensCamera* EngineCamera;

 private:
  // What LoadEngineAssets makes, so loading again keeps the glyph sets.
  static void UnloadLoadedAssets();
};
