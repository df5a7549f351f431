/*
 * Turns a definition tree into render passes, groups and targets and hangs the result under the
 * renderer's root pass. The walk goes depth first: a node is offered to the handlers, then its
 * children are built and attached to its asset, or passed up when it made none. The handler list
 * is static and shared by all applicators, so handlers must be registered before a tree is
 * applied. The root pass must exist by then too, which NRenderer::init sees to.
 */
#include "engine/renderer/NRenderPathApplicator.h"

#include "engine/core/NLogger.h"
#include "engine/deffile/NDefFile.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"

NUtilVector<NRenderPathApplicator::Handler> NRenderPathApplicator::Handlers;

void NRenderPathApplicator::AddHandler(Handler handler) { Handlers.push(handler); }

NRenderPathAsset* NRenderPathApplicator::TryHandle(NHashedString const& tag, NDefFileNode const& node) {
  // Registration order is priority: the first asset returned ends the search, so later handlers
  // are not asked about that node.
  for (unsigned i = 0; i < Handlers.size(); ++i) {
    if (!Handlers[i]) continue;
    if (NRenderPathAsset* asset = Handlers[i](tag, node)) return asset;
  }
  return nullptr;
}

void NRenderPathApplicator::TryAttach(NRenderPathAsset* parent, NRenderPathAsset* child) {
  if (!parent || !child) return;
  if (parent->IsA(NRenderPass_DrawGroups::StaticGetClassName()) &&
      child->IsA(NRenderGroup::StaticGetClassName())) {
    static_cast<NRenderPass_DrawGroups*>(parent)->groups.pushUniqueElement(static_cast<NRenderGroup*>(child));
  } else if (parent->IsA(NRenderPass_Subpasses::StaticGetClassName()) &&
             child->IsA(NRenderPassInterface::StaticGetClassName())) {
    NRenderPass_Subpasses* pass = static_cast<NRenderPass_Subpasses*>(parent);
    NRenderPassInterface* childPass = static_cast<NRenderPassInterface*>(child);
    // With B already under A, putting A under B asks Reaches(A, B), which finds B below A, so the
    // link is refused and the passes stay free of loops.
    if (Reaches(childPass, pass)) {
      NLog("NRenderPathApplicator: pass \"%s\" not put under \"%s\": it would contain itself",
           childPass->name.getString(), pass->name.getString());
      return;
    }
    pass->children.pushUniqueElement(childPass);
  }
}

namespace {
bool ReachesWithin(NRenderPassInterface* from, NRenderPassInterface* to, int depth) {
  if (from == to) return true;
  // Deeper than any real path; treat as a loop rather than recurse on.
  if (depth > 256) return true;
  if (!from || !from->IsA(NRenderPass_Subpasses::StaticGetClassName())) return false;
  for (NRenderPassInterface* child : static_cast<NRenderPass_Subpasses*>(from)->children)
    if (ReachesWithin(child, to, depth + 1)) return true;
  return false;
}
}  // namespace

bool NRenderPathApplicator::Reaches(NRenderPassInterface* from, NRenderPassInterface* to) {
  return ReachesWithin(from, to, 0);
}

NUtilVector<NRenderPathAsset*> NRenderPathApplicator::RecHandleNode(NDefFileNode const& node) {
  NUtilVector<NRenderPathAsset*> level;
  NRenderPathAsset* asset = TryHandle(node.Name, node);
  if (asset) level.push(asset);
  for (const NDefFileNode& child : node.Children) {
    NUtilVector<NRenderPathAsset*> below = RecHandleNode(child);
    for (NRenderPathAsset* childAsset : below) {
      // If this node made nothing and its children made A and B, both go up to the caller. If it
      // made an asset, a child that does not fit it is left unattached and is not offered further
      // up.
      if (asset)
        TryAttach(asset, childAsset);
      else
        level.push(childAsset);
    }
  }
  return level;
}

void NRenderPathApplicator::ApplyRenderPathTree(NDefFileNode const& root) {
  NRenderPass_Subpasses* rootPass = NRenderer::GetInstance()->rootPass;
  if (!rootPass) {
    // Passes made now would hang nowhere and never draw.
    NLog("NRenderPathApplicator: no root pass to build the render path on; the renderer is not started");
    return;
  }
  NUtilVector<NRenderPathAsset*> top = RecHandleNode(root);
  for (NRenderPathAsset* asset : top) {
    if (!asset || !asset->IsA(NRenderPass_Subpasses::StaticGetClassName())) continue;
    NRenderPass_Subpasses* pass = static_cast<NRenderPass_Subpasses*>(asset);
    // The unique push keeps a pass from being listed twice under the root when a tree yields it
    // again.
    if (!pass->anchored) rootPass->children.pushUniqueElement(pass);
  }
}

void NRenderPathApplicator::LoadAndApplyRenderPathData(const char* fileName) {
  if (!fileName) return;
  // The tree lives only until this method returns, so handlers must not keep references to its
  // nodes.
  NDefFile file;
  file.LoadCooked(fileName);
  ApplyRenderPathTree(file.Root);
}
