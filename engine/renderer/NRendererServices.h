#pragma once
// Fills the application frame's renderer entries (start-up, blank scene,
// frames, the pass tree, assets, resets, reset callbacks, shut-down steps), so the game
// object drives this renderer without its folder including the renderer.

class NRenderPassInterface;

class NRendererServices {
 public:
  // Whether anything under the pass would be drawn now were the pass itself
  // shown: a shown draw pass with a shown group holding a shown renderable
  // that has something to draw. The application frame asks it by a pass's
  // name (NAppServices::PassDrawsAnything).
  static bool DrawsAnything(NRenderPassInterface* pass);

  // Also registers the engine's render-path handler once, so the game
  // object's render-pass step can build its paths through the applicator.
  static void Install();
};
