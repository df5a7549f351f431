#pragma once
// The pieces a frame is described with: a tree of render passes of five
// kinds and named, sortable groups of renderables. The renderer's tables own
// them; passes and groups only point at each other.

#include <cstdint>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/renderer/NRenderData.h"

class NRenderGroup;
class NRenderTarget;
class NRenderableInterface;

// Base of everything a render path is built from.
class NRenderPathAsset : public NRTTIBase {
  NRTTI_DECLARE(NRenderPathAsset, NRTTIBase)
 public:
  NRenderPathAsset() = default;
};

class NRenderPassInterface : public NRenderPathAsset {
  NRTTI_DECLARE(NRenderPassInterface, NRenderPathAsset)
 public:
  explicit NRenderPassInterface(NHashedString name_) : name(name_) {}

  bool visible = true;
  NHashedString name;
};

class NRenderPass_Subpasses : public NRenderPassInterface {
  NRTTI_DECLARE(NRenderPass_Subpasses, NRenderPassInterface)
 public:
  explicit NRenderPass_Subpasses(NHashedString name_) : NRenderPassInterface(name_) {}

  NUtilVector<NRenderPassInterface*> children;
  bool anchored = false;
};

class NRenderPass_DrawGroups : public NRenderPass_Subpasses {
  NRTTI_DECLARE(NRenderPass_DrawGroups, NRenderPass_Subpasses)
 public:
  explicit NRenderPass_DrawGroups(NHashedString name_) : NRenderPass_Subpasses(name_) {}

  NUtilVector<NRenderGroup*> groups;
};

class NRenderPass_SetTarget : public NRenderPass_Subpasses {
  NRTTI_DECLARE(NRenderPass_SetTarget, NRenderPass_Subpasses)
 public:
  explicit NRenderPass_SetTarget(NHashedString name_) : NRenderPass_Subpasses(name_) {}

  NRenderTarget* target = nullptr;  // null: the window's back buffer
};

class NRenderPass_SetViewport : public NRenderPass_Subpasses {
  NRTTI_DECLARE(NRenderPass_SetViewport, NRenderPass_Subpasses)
 public:
  explicit NRenderPass_SetViewport(NHashedString name_) : NRenderPass_Subpasses(name_) {}

  NRenderViewport viewport;
};

class NRenderPass_Clear : public NRenderPass_Subpasses {
  NRTTI_DECLARE(NRenderPass_Clear, NRenderPass_Subpasses)
 public:
  explicit NRenderPass_Clear(NHashedString name_) : NRenderPass_Subpasses(name_) {}

  bool clearColor = false;
  bool clearDepth = false;
  NColor8 color;
  float depth = 1.0f;
};

class NRenderGroup : public NRenderPathAsset {
  NRTTI_DECLARE(NRenderGroup, NRenderPathAsset)
 public:
  explicit NRenderGroup(NHashedString name_) : name(name_) {}

  void AddRenderable(NRenderableInterface* renderable);
  void RemoveRenderable(NRenderableInterface* renderable);
  void SortRenderableList(NHashedString techniquePassName);
  // Orders by shader, technique, material template and instance, renderable
  // template and instance, so renderables drawn alike lie side by side;
  // each compared by the order its object was made, never by its address,
  // so what overlaps is drawn over the same way on every run.
  static int SortRenderables(NRenderableInterface* const* a, NRenderableInterface* const* b, void* context);

  bool visible = true;
  NUtilVector<NRenderableInterface*> renderables;
  NHashedString name;

 private:
  // A renderable with the keys it sorts by, looked up once a sort.
  struct KeyedRenderable {
    uint32_t keys[6];
    NRenderableInterface* renderable;
  };
  // The group's own room for its sort, kept between frames so a steady frame
  // allocates nothing.
  std::vector<KeyedRenderable> sortRoom;
};
