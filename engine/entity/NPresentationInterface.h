#pragma once
// What the entity framework needs of the 2D presentation subsystem: legacy
// text measuring and shadowed drawing with a font, a camera's view-projection
// matrix, the renderable and camera components of a plain entity, the
// visibility of an object's renderables, the sharing and naming of
// sub-palettes, animation requests and static shadows. The
// presentation folder registers itself here when it starts; until then
// nothing is drawn, no component is added and every matrix is the identity.
// Every call does nothing by default, so a fake overrides only what it
// watches.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NMat4.h"

class NCamera;
class NRTTIBase;
class NEntity;
class NFont;
class NRenderableInterface;

class NPresentationInterface {
 public:
  virtual ~NPresentationInterface() = default;

  // The font's line height in pixels at scale 1.
  virtual int GetLineHeight(NFont*) { return 0; }
  // Width and height of the text as the legacy draw lays it out; the height
  // starts at one line.
  virtual void MeasureText_Legacy(NFont*, char const*, int, float& width, float& height, float, float, float,
                                  float, float, bool) {
    width = 0;
    height = 0;
  }
  // Queues the text for this frame's text pass: once shifted by the shadow
  // offset in black of the same opacity, then in colour (color2 when
  // useColor2).
  virtual void DrawShadowedText_Legacy(NFont*, char const*, int, float, float, float, float, NColor8, NColor8,
                                       bool, float, float, float, float, float) {}

  virtual NMat4 GetViewProjMatrix(NCamera*) { return NMat4(); }
  // Moves the camera along its own forward, left and up axes, then rolls,
  // yaws and pitches it (radians), in that order: the debug camera's step.
  virtual void MoveCamera(NCamera*, float /*forward*/, float /*left*/, float /*up*/, float /*roll*/,
                          float /*yaw*/, float /*pitch*/) {}

  // Adds the entity's renderable component.
  virtual void AddRenderableComponent(NEntity*) {}
  // Adds the entity's camera component and points it at the camera.
  virtual void AddCameraComponent(NEntity*, NCamera*) {}
  // Stores the renderable under the name in the entity's renderable
  // component, replacing an entry of the same name.
  virtual void AddRenderable(NEntity*, NRenderableInterface*, NHashedString) {}
  // Takes every renderable of the entity's renderable component out of all
  // render groups, without deleting them, and empties its list.
  virtual void RemoveRenderables(NEntity*) {}
  // Sets the visibility of the renderable component related to object (the
  // object itself, an entity's, or a component's sibling); nothing when there
  // is none. Hides an entity marked for deletion in the frame it was marked.
  virtual void SetRenderableVisibility(NRTTIBase*, bool) {}
  // When both have renderable components: to's renderables are drawn as
  // from's are, and to keeps from's saved visibility, so a blink of from
  // shows on to without reaching its save. Nothing otherwise.
  virtual void CopyRenderableVisibility(NRTTIBase* /*from*/, NRTTIBase* /*to*/) {}
  // When both entities have sprite components: to takes from's sub-palette
  // name, then its override sub-palette name, looking its colours up again
  // after each. Nothing otherwise.
  virtual void CopySubpalette(NEntity* /*from*/, NEntity* /*to*/) {}
  // Names the sub-palette of the sprite component related to object (its
  // override name when asOverride), then looks the colours up again: the
  // override, when set, wins, and an unknown name keeps the colours.
  virtual void SetSubpalette(NRTTIBase* /*object*/, NHashedString /*name*/, bool /*asOverride*/) {}

  // Requests to the animation component related to object; each passes on
  // to the entities hard-attached to it. Nothing without one.
  // Plays the sequence; a rate above 0 replaces its rate.
  virtual void PlayAnimation(NRTTIBase* /*object*/, NHashedString /*sequence*/, bool /*rewind*/,
                             float /*rate*/) {}
  // Stops it; when nothing plays any more, the default sequence plays.
  virtual void StopAnimation(NRTTIBase* /*object*/, NHashedString /*sequence*/, bool /*rewind*/) {}
  // Stops every sequence that does not start playing by itself.
  virtual void StopAllAnimations(NRTTIBase* /*object*/, bool /*rewind*/) {}
  virtual void StopAllAnimationsAndPlay(NRTTIBase* /*object*/, NHashedString /*sequence*/, bool /*rewind*/) {}

  // Freezes the world matrix of the shadow component related to object where
  // it stands (true), or lets it follow its entity again (false).
  virtual void SetShadowStatic(NRTTIBase* /*object*/, bool /*on*/) {}

  // The registered presentation, or null. Not owned: whoever registers it
  // clears it (SetInstance(nullptr)) before it dies.
  static NPresentationInterface* Instance;
  static void SetInstance(NPresentationInterface* presentation) { Instance = presentation; }
};
