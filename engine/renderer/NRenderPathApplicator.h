#pragma once
// Builds the render path from definition files: every node is offered to a
// chain of handlers that turn nodes into passes, groups and targets; each
// asset is attached to the asset of its parent node, and passes left without
// a parent hang under the renderer's root pass.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"

class NDefFileNode;
class NRenderPassInterface;
class NRenderPathAsset;

class NRenderPathApplicator {
 public:
  using Handler = NRenderPathAsset* (*)(NHashedString const& tag, NDefFileNode const& node);

  static NUtilVector<Handler> Handlers;

  static void AddHandler(Handler handler);
  // The first handler's asset, or null when none knows the node.
  static NRenderPathAsset* TryHandle(NHashedString const& tag, NDefFileNode const& node);
  // Groups go into draw-groups passes, passes into any pass; nothing else fits.
  static void TryAttach(NRenderPathAsset* parent, NRenderPathAsset* child);
  // Whether `to` is `from` or lies in its subtree: attaching `from` below
  // `to` would then make a loop the walk never leaves.
  static bool Reaches(NRenderPassInterface* from, NRenderPassInterface* to);

  NRenderPathApplicator() = default;
  // The assets of this level: the node's own, or, when it made none, those of
  // its children, which move up to the nearest ancestor asset.
  NUtilVector<NRenderPathAsset*> RecHandleNode(NDefFileNode const& node);
  // A file that cannot be loaded creates nothing.
  void LoadAndApplyRenderPathData(const char* fileName);
  // The same for a tree already in memory.
  void ApplyRenderPathTree(NDefFileNode const& root);
};
