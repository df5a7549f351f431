#pragma once
// What the entity framework needs of 2D presentation: showing or hiding the
// renderable component that belongs to an object, so an entity marked for
// deletion vanishes in the frame it was marked. The presentation folder
// registers the one implementation when it starts; until then (and in tests
// without a fake) nothing is shown or hidden.

class NRTTIBase;

class NRenderableVisibilityInterface {
 public:
  virtual ~NRenderableVisibilityInterface() = default;

  // Sets the visibility of the renderable component related to object (the
  // object itself, an entity's, or a component's sibling); nothing when there
  // is none.
  virtual void SetRenderableVisibility(NRTTIBase* object, bool visible) = 0;

  // The registered implementation, or null. Not owned: whoever registers it
  // clears it (SetInstance(nullptr)) before it dies.
  static NRenderableVisibilityInterface* Instance;
  static void SetInstance(NRenderableVisibilityInterface* presentation) { Instance = presentation; }
};
