/*
 * Turns nodes of a render-path definition into passes, groups and render targets. DefaultHandler
 * fills TagMap on first use, looks up the node's tag and calls the matching handler, which finds
 * or makes its object by the node's name and then applies the keys that are present. A null result
 * means that no asset came of the node. Handlers act on shared registries in the renderer and the
 * texture manager, so node order matters where one node names another: an anchor or a target must
 * exist before the node that refers to it.
 */
#include "engine/renderer/NDefaultRenderPathHandlers.h"

#include <strings.h>

#include <cmath>

#include "engine/app/NConfigFile.h"
#include "engine/core/NLogger.h"
#include "engine/core/NString.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/deffile/NDefFile.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"

NUtilMap<NDefaultRenderPathHandlers::NodeHandler, NHashedString> NDefaultRenderPathHandlers::TagMap;

namespace {

// No screen comes near this; a larger side is a typing error that would ask
// the driver for gigabytes.
constexpr int kMaxTargetSide = 8192;

NRenderTarget* FractionOfBackBuffer(NHashedString name, float wf, float hf, NTextureFormat format, bool mips,
                                    bool depthStencil) {
  NRenderer* r = NRenderer::GetInstance();
  // Adding one half before floor rounds to the nearest pixel: half of 1365 is 682.5 and becomes
  // 683. The size is taken from the back buffer as it is at this call and is not updated later.
  // The range test below is negated so that a NaN share is refused as well.
  const float fw = std::floor(float(r->backBufferWidth) * wf + 0.5f);
  const float fh = std::floor(float(r->backBufferHeight) * hf + 0.5f);
  // Compared as floats: a wild share must not overflow the conversion.
  if (!(fw >= 1.0f && fh >= 1.0f && fw <= float(kMaxTargetSide) && fh <= float(kMaxTargetSide))) {
    NLog("NDefaultRenderPathHandlers: render target \"%s\" of %g x %g of the screen skipped: %g x %g pixels",
         name.getString(), double(wf), double(hf), double(fw), double(fh));
    return nullptr;
  }
  return new NRenderTarget(name, int(fw), int(fh), format, mips, depthStencil);
}

// Holds the key names already hashed, so that handling a node does not hash the same literals
// again.
struct Keys {
  NHashedString name{"Name"}, visible{"Visible"}, anchor{"Anchor"}, location{"Location"}, target{"Target"};
  NHashedString x{"X"}, y{"Y"}, w{"W"}, h{"H"}, n{"N"}, f{"F"}, color{"Color"}, depth{"Depth"};
  NHashedString format{"Format"}, width{"Width"}, height{"Height"}, mips{"Mips"},
      depthStencil{"DepthStencil"};
};
// A function-local static is built on first use, so handlers can rely on it whatever order the
// program's globals are initialised in.
const Keys& K() {
  static const Keys keys;
  return keys;
}

bool Has(NDefFileNode const& node, const NHashedString& key) { return node.Keys.exists(key); }
const NString& Value(NDefFileNode const& node, const NHashedString& key) { return node.GetKeyValue(key); }

// A missing key leaves the flag as it stands instead of resetting it to a default.
void ApplyVisible(NDefFileNode const& node, bool& visible) {
  if (Has(node, K().visible)) visible = Value(node, K().visible).GetBool();
}

// Tells a share of the screen from a pixel count; the length test keeps an empty string from being
// indexed at -1.
bool EndsInPercent(const NString& s) { return s.length > 0 && s.text[s.length - 1] == '%'; }

// The pass of that kind under the node's name, or null, logged, when the name
// belongs to a pass of another kind.
template <typename T>
T* PassFor(NDefFileNode const& node, const char* tag) {
  // The name is the identity of the pass, so nodes of one kind that share a name work on the same
  // pass.
  const NHashedString name = Value(node, K().name).GetHashed();
  T* pass = NRenderer::GetInstance()->CreateRenderPass<T>(name);
  if (!pass)
    NLog(
        "NDefaultRenderPathHandlers: \"%s\" node named \"%s\" skipped: the name belongs to a pass of another "
        "kind",
        tag, name.getString());
  return pass;
}

// Reads two characters starting at the given index as one hexadecimal byte, "80" giving 128. The
// caller must make sure both exist.
int HexPair(const NString& text, int at) {
  char pair[3] = {text.text[at], text.text[at + 1], 0};
  return atox(pair);
}

}  // namespace

// A function address is a constant initialiser, so this value is in place before any dynamic
// initialiser runs and cannot overwrite a replacement installed by one.
NDefaultRenderPathHandlers::ScreenSizedTargetFn NDefaultRenderPathHandlers::MakeScreenSizedTarget =
    &FractionOfBackBuffer;

// Safe to call repeatedly, as only an empty map is filled. An entry added to TagMap from outside
// before the first call therefore keeps all of these out.
void NDefaultRenderPathHandlers::TryInitMap() {
  if (TagMap.size() > 0) return;
  TagMap.insert(&Handle_Subpasses, NHashedString("pass"));
  TagMap.insert(&Handle_DrawGroups, NHashedString("draw"));
  TagMap.insert(&Handle_SetTarget, NHashedString("settarget"));
  TagMap.insert(&Handle_SetViewport, NHashedString("setviewport"));
  TagMap.insert(&Handle_Clear, NHashedString("clear"));
  TagMap.insert(&Handle_Group, NHashedString("group"));
  TagMap.insert(&Handle_Renderable, NHashedString("renderable"));
  TagMap.insert(&Handle_Material, NHashedString("material"));
  TagMap.insert(&Handle_RenderTarget, NHashedString("rendertarget"));
}

NRenderPathAsset* NDefaultRenderPathHandlers::DefaultHandler(NHashedString const& tag,
                                                             NDefFileNode const& node) {
  TryInitMap();
  // The lookup yields a pointer to the stored function pointer, so both the entry and its content
  // are checked. An unknown tag gives null without a log line.
  NodeHandler* handler = TagMap(tag);
  return (handler && *handler) ? (*handler)(node) : nullptr;
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_Subpasses(NDefFileNode const& node) {
  NRenderPass_Subpasses* pass = PassFor<NRenderPass_Subpasses>(node, "pass");
  if (!pass) return nullptr;
  ApplyVisible(node, pass->visible);
  // Without an anchor the pass is returned unplaced, and its anchored flag is left alone.
  if (!Has(node, K().anchor)) return pass;

  const NHashedString anchorName = Value(node, K().anchor).GetHashed();
  NRenderPass_Subpasses* anchor = NRenderer::GetInstance()->GetRenderPass<NRenderPass_Subpasses>(anchorName);
  // Anchored passes never hang under the root: the data meant them elsewhere.
  pass->anchored = true;
  // The pass is still returned when its anchor fails, but it has been marked anchored and inserted
  // nowhere.
  if (!anchor) {
    NLog("NDefaultRenderPathHandlers: pass \"%s\" skipped: its anchor \"%s\" is no pass",
         pass->name.getString(), anchorName.getString());
    return pass;
  }
  // Inserting the pass beneath something it already contains would close a loop, and a walk down
  // the children would then never end.
  if (NRenderPathApplicator::Reaches(pass, anchor)) {
    NLog(
        "NDefaultRenderPathHandlers: pass \"%s\" skipped: anchoring it in \"%s\" would make it contain "
        "itself",
        pass->name.getString(), anchorName.getString());
    return pass;
  }
  const NString& location = Value(node, K().location);
  int index;
  // Accepts "start", "end" or a number, and sends a number out of range to the end. With three
  // children, "1" places the pass between the first and second, while "7" and "-1" both place it
  // last. The empty-string fallback is there because strcasecmp must not be given null.
  if (strcasecmp(location.text ? location.text : "", "start") == 0)
    index = 0;
  else if (strcasecmp(location.text ? location.text : "", "end") == 0)
    index = int(anchor->children.size());
  else
    index = location.GetInt();
  if (index < 0 || index > int(anchor->children.size())) index = int(anchor->children.size());
  anchor->children.insert(pass, unsigned(index));
  return pass;
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_DrawGroups(NDefFileNode const& node) {
  NRenderPass_DrawGroups* pass = PassFor<NRenderPass_DrawGroups>(node, "draw");
  if (pass) ApplyVisible(node, pass->visible);
  return pass;
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_Group(NDefFileNode const& node) {
  // Groups are made through their own renderer call and not through PassFor, so a null here is not
  // logged.
  NRenderGroup* group = NRenderer::GetInstance()->CreateRenderGroup(Value(node, K().name).GetHashed());
  if (group) ApplyVisible(node, group->visible);
  return group;
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_SetTarget(NDefFileNode const& node) {
  NRenderPass_SetTarget* pass = PassFor<NRenderPass_SetTarget>(node, "settarget");
  if (!pass) return nullptr;
  ApplyVisible(node, pass->visible);
  const NString& targetName = Value(node, K().target);
  if (targetName.length <= 0) return pass;
  // The target is looked up once, now, as a texture that carries a render target. If none is
  // registered under that name yet, the pass keeps the target it had.
  NTexture* texture = NTexMgr::GetInstance()->get(targetName.GetHashed());
  if (texture && texture->renderTarget)
    pass->target = texture->renderTarget;
  else
    NLog("NDefaultRenderPathHandlers: \"settarget\" pass \"%s\" keeps its target: \"%s\" is no render target",
         pass->name.getString(), targetName.text);
  return pass;
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_SetViewport(NDefFileNode const& node) {
  NRenderPass_SetViewport* pass = PassFor<NRenderPass_SetViewport>(node, "setviewport");
  if (!pass) return nullptr;
  ApplyVisible(node, pass->visible);
  NRenderViewport& v = pass->viewport;
  const struct {
    const NHashedString& key;
    float& field;
  } fields[] = {{K().x, v.X}, {K().y, v.Y}, {K().w, v.W}, {K().h, v.H}, {K().n, v.N}, {K().f, v.F}};
  // Each entry holds a reference to a viewport field, so assigning through the const entry still
  // writes into the pass. Fields whose key is absent keep their values.
  for (const auto& f : fields)
    if (Has(node, f.key)) f.field = Value(node, f.key).GetPercent();
  return pass;
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_Clear(NDefFileNode const& node) {
  NRenderPass_Clear* pass = PassFor<NRenderPass_Clear>(node, "clear");
  if (!pass) return nullptr;
  ApplyVisible(node, pass->visible);
  // The colour is either a '#' literal or the name of a configuration setting. A node without this
  // key does not touch clearColor, and Depth is handled independently below.
  if (Has(node, K().color)) {
    const NString& text = Value(node, K().color);
    const int length = text.length;
    if (length > 0 && text.text[0] == '#') {
      pass->clearColor = true;
      // Each channel is read only if both its digits are there; missing colour channels become 0
      // and missing alpha 255. "#FF8000" has length 7 and gives 255, 128, 0, 255, while "#FF80"
      // gives 255, 128, 0, 255 as well.
      pass->color =
          NColor8(uint8_t(length > 2 ? HexPair(text, 1) : 0), uint8_t(length > 4 ? HexPair(text, 3) : 0),
                  uint8_t(length > 6 ? HexPair(text, 5) : 0), uint8_t(length > 8 ? HexPair(text, 7) : 255));
    } else {
      // "Section.Variable" names both parts, and a lone word is looked up with gNullStr as its
      // section. Pieces after the second are ignored.
      NUtilVector<NString> pieces;
      text.Split(NString("."), pieces);
      NHashedString section = gNullStr, variable = gNullStr;
      if (pieces.size() >= 2) {
        section = pieces[0].GetHashed();
        variable = pieces[1].GetHashed();
      } else if (pieces.size() == 1) {
        variable = pieces[0].GetHashed();
      }
      NConfigFile* config = NConfigFile::Instance;
      // The setting is read now and its value copied into the pass, so a later change to it does
      // not reach the pass by itself. If it cannot be found, clearColor stays as it was.
      if (!config || !config->HasVariable(section, variable)) {
        NLog("NDefaultRenderPathHandlers: clear pass \"%s\" clears no colour: \"%s\" names no setting",
             pass->name.getString(), text.text);
      } else {
        const NVec4 c = config->GetVariableValue_Vector(section, variable);
        pass->clearColor = true;
        pass->color = NColor8(NColor32f(c.x, c.y, c.z, c.w));
      }
    }
  }
  // Having the key is what turns depth clearing on, whatever its value.
  if (Has(node, K().depth)) {
    pass->clearDepth = true;
    pass->depth = Value(node, K().depth).GetPercent();
  }
  return pass;
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_Renderable(NDefFileNode const&) { return nullptr; }
NRenderPathAsset* NDefaultRenderPathHandlers::Handle_Material(NDefFileNode const&) { return nullptr; }

NTextureFormat NDefaultRenderPathHandlers::GetFormatFromWord(const char* word) {
  static const struct {
    const char* word;
    NTextureFormat format;
  } kFormats[] = {{"XRGB8", NTextureFormat_RGB},
                  {"ARGB8", NTextureFormat_RGBA},
                  {"ARGB16F", NTextureFormat_RGBA16F},
                  {"ARGB32F", NTextureFormat_RGBA32F},
                  {"R16F", NTextureFormat_R16F}};
  // Matching ignores case, and the null test comes first because strcasecmp needs a real string.
  if (word)
    for (const auto& f : kFormats)
      if (strcasecmp(word, f.word) == 0) return f.format;
  return NTextureFormat(0);
}

NRenderPathAsset* NDefaultRenderPathHandlers::Handle_RenderTarget(NDefFileNode const& node) {
  const NHashedString name = Value(node, K().name).GetHashed();
  const NTextureFormat format = GetFormatFromWord(Value(node, K().format).text);
  NString width = Value(node, K().width), height = Value(node, K().height);
  // The default is a share of the screen, so it pairs only with another share. Width "50%" alone
  // means half the width at full height, whereas Width "512" alone becomes 512 by "100%" and is
  // refused as a mix below.
  if (width.length <= 0) width = NString("100%");
  if (height.length <= 0) height = NString("100%");
  const bool mips = Value(node, K().mips).GetBool();
  const bool depthStencil = Value(node, K().depthStencil).GetBool();
  const bool wp = EndsInPercent(width), hp = EndsInPercent(height);
  if (wp && hp) {
    // With no function installed, screen-sized targets are dropped without a log line; pixel-sized
    // ones do not depend on it.
    if (!MakeScreenSizedTarget) return nullptr;
    return MakeScreenSizedTarget(name, width.GetPercent(), height.GetPercent(), format, mips, depthStencil);
  }
  if (wp != hp) {
    NLog(
        "NDefaultRenderPathHandlers: render target \"%s\" skipped: width \"%s\" and height \"%s\" mix a "
        "share of the "
        "screen with pixels",
        name.getString(), width.text, height.text);
    return nullptr;
  }
  // Both are plain pixel counts here, and each must lie between 1 and kMaxTargetSide.
  const int w = width.GetInt(), h = height.GetInt();
  if (w <= 0 || h <= 0 || w > kMaxTargetSide || h > kMaxTargetSide) {
    NLog("NDefaultRenderPathHandlers: render target \"%s\" skipped: %d x %d pixels", name.getString(), w, h);
    return nullptr;
  }
  return new NRenderTarget(name, w, h, format, mips, depthStencil);
}
