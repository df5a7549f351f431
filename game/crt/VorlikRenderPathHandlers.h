#pragma once
// The game's render-path node handlers, by node tag. The map starts empty and
// is filled on the first node the engine's handlers leave unanswered.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"

class VorlikRenderPathHandlers {
 public:
  using NodeHandler = NDefaultRenderPathHandlers::NodeHandler;

  static NUtilMap<NodeHandler, NHashedString> TagMap;
};
