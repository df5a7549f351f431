#pragma once
// Fills the application frame's renderer entries (start-up, blank scene,
// frames, the pass tree, assets, resets, reset callbacks, shut-down steps), so the game
// object drives this renderer without its folder including the renderer.

class NRendererServices {
 public:
  // Also registers the engine's render-path handler once, so the game
  // object's render-pass step can build its paths through the applicator.
  static void Install();
};
