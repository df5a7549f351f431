#pragma once
// The engine's render-path handler: the tags "pass", "draw", "settarget",
// "setviewport", "clear", "group", "renderable", "material" and
// "rendertarget". Nodes that cannot be honoured (an anchor naming no pass, a
// name taken by a pass of another kind, a bad size) are logged and skipped.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/renderer/NTextureFormat.h"

class NDefFileNode;
class NRenderPathAsset;
class NRenderTarget;

class NDefaultRenderPathHandlers {
 public:
  using NodeHandler = NRenderPathAsset* (*)(NDefFileNode const& node);

  static NUtilMap<NodeHandler, NHashedString> TagMap;

  static void TryInitMap();
  static NRenderPathAsset* DefaultHandler(NHashedString const& tag, NDefFileNode const& node);

  static NRenderPathAsset* Handle_Subpasses(NDefFileNode const& node);
  static NRenderPathAsset* Handle_DrawGroups(NDefFileNode const& node);
  static NRenderPathAsset* Handle_SetTarget(NDefFileNode const& node);
  static NRenderPathAsset* Handle_SetViewport(NDefFileNode const& node);
  static NRenderPathAsset* Handle_Clear(NDefFileNode const& node);
  static NRenderPathAsset* Handle_Group(NDefFileNode const& node);
  static NRenderPathAsset* Handle_Renderable(NDefFileNode const& node);
  static NRenderPathAsset* Handle_Material(NDefFileNode const& node);
  static NRenderPathAsset* Handle_RenderTarget(NDefFileNode const& node);

  // The texture format a "Format" word names; 0 for any other word.
  static NTextureFormat GetFormatFromWord(const char* word);

  // Makes a target whose size is a fraction of the screen and follows it.
  // The presentation folder installs its resolution-sensitive target; until
  // then a target of the fraction of the current back buffer is made.
  using ScreenSizedTargetFn = NRenderTarget* (*)(NHashedString name, float widthFraction,
                                                 float heightFraction, NTextureFormat format, bool mips,
                                                 bool depthStencil);
  static ScreenSizedTargetFn MakeScreenSizedTarget;
};
