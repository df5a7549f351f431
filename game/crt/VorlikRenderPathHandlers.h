#pragma once
// The game's render-path node handlers, by node tag: "vortarget" declares a
// render target of the game frame's fixed size (W x 240), which keeps that
// size whatever the window does. The map starts empty and is filled on the
// first node the engine's handlers leave unanswered.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"

class NDefFileNode;
class NRenderPathAsset;

class VorlikRenderPathHandlers {
 public:
  using NodeHandler = NDefaultRenderPathHandlers::NodeHandler;

  static NUtilMap<NodeHandler, NHashedString> TagMap;

  // Enters the game's tags once; nothing when the map has entries.
  static void TryInitMap();
  // The game's link on the engine's handler chain: the asset of the node's
  // handler, or null for a tag the game does not know (the chain goes on).
  static NRenderPathAsset* ExtendedHandler(NHashedString const& tag, NDefFileNode const& node);

  // A VorResSensTarget from the keys Name, Format, Mips and DepthStencil.
  // Null, with a log line, when the node has no Name or its Format names no
  // format: such a target could be neither sampled by name nor made.
  static NRenderPathAsset* Handle_VorlikRenderTarget(NDefFileNode const& node);
};
