/*
 * Builds render targets from render-path nodes by looking the node's tag up in a map of handler
 * functions. ExtendedHandler fills that map on first use, finds the handler and returns what it
 * builds. Null stands both for an unknown tag and for a node that its handler refused.
 */
#include "game/crt/VorlikRenderPathHandlers.h"

#include "engine/core/NLogger.h"
#include "engine/core/NString.h"
#include "engine/deffile/NDefFile.h"
#include "game/crt/VorResolutionSensitive.h"

NUtilMap<VorlikRenderPathHandlers::NodeHandler, NHashedString> VorlikRenderPathHandlers::TagMap;

void VorlikRenderPathHandlers::TryInitMap() {
  if (TagMap.size() > 0) return;
  TagMap.insert(&Handle_VorlikRenderTarget, NHashedString("vortarget"));
}

NRenderPathAsset* VorlikRenderPathHandlers::ExtendedHandler(NHashedString const& tag,
                                                            NDefFileNode const& node) {
  TryInitMap();
  NodeHandler* handler = TagMap(tag);
  return (handler && *handler) ? (*handler)(node) : nullptr;
}

NRenderPathAsset* VorlikRenderPathHandlers::Handle_VorlikRenderTarget(NDefFileNode const& node) {
  static const NHashedString kName("Name"), kFormat("Format"), kMips("Mips"), kDepthStencil("DepthStencil");
  const NString& name = node.GetKeyValue(kName);
  const NString& formatWord = node.GetKeyValue(kFormat);
  if (name.length <= 0) {
    NLog("VorlikRenderPathHandlers: \"vortarget\" node without a Name skipped");
    return nullptr;
  }
  const NTextureFormat format = NDefaultRenderPathHandlers::GetFormatFromWord(formatWord.text);
  // Format value 0 is taken as an unrecognised word; the log prints an empty string when the key
  // has no text.
  if (format == NTextureFormat(0)) {
    NLog(
        "VorlikRenderPathHandlers: \"vortarget\" \"%s\" skipped: Format \"%s\" is none of XRGB8, ARGB8, "
        "ARGB16F, ARGB32F, R16F",
        name.text, formatWord.length > 0 ? formatWord.text : "");
    return nullptr;
  }
  // The new target goes to the caller; this handler keeps no pointer to it.
  return new VorResSensTarget(name.GetHashed(), format, node.GetKeyValue(kMips).GetBool(),
                              node.GetKeyValue(kDepthStencil).GetBool());
}
