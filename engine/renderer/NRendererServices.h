#pragma once
// Fills the application frame's renderer entries (start-up, blank scene,
// frames, assets, resets, reset callbacks, shut-down steps), so the game
// object drives this renderer without its folder including the renderer.

class NRendererServices {
 public:
  // Also registers the engine's render-path handler once. Start-up then
  // builds the engine's render path right after the renderer starts.
  static void Install();
  // The file the engine's render path is read from at start-up.
  static const char* EngineRenderPathFile;
};
