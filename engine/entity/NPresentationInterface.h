#pragma once
// What the entity framework needs of the 2D presentation subsystem: legacy
// text measuring and shadowed drawing with a font, a camera's view-projection
// matrix, and the renderable and camera components of a plain entity. The
// presentation folder registers itself here when it starts; until then
// nothing is drawn, no component is added and every matrix is the identity.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NMat4.h"

class NCamera;
class NEntity;
class NFont;
class NRenderableInterface;

class NPresentationInterface {
 public:
  virtual ~NPresentationInterface() = default;

  // The font's line height in pixels at scale 1.
  virtual int GetLineHeight(NFont* font) = 0;
  // Width and height of the text as the legacy draw lays it out; the height
  // starts at one line.
  virtual void MeasureText_Legacy(NFont* font, char const* text, int length, float& width, float& height,
                                  float scaleX, float scaleY, float a, float b, float c, bool d) = 0;
  // Queues the text for this frame's text pass: once shifted by the shadow
  // offset in black of the same opacity, then in colour (color2 when
  // useColor2).
  virtual void DrawShadowedText_Legacy(NFont* font, char const* text, int length, float x, float y,
                                       float scaleX, float scaleY, NColor8 color, NColor8 color2,
                                       bool useColor2, float a, float b, float c, float shadowX,
                                       float shadowY) = 0;

  virtual NMat4 GetViewProjMatrix(NCamera* camera) = 0;

  // Adds the entity's renderable component.
  virtual void AddRenderableComponent(NEntity* entity) = 0;
  // Adds the entity's camera component and points it at the camera.
  virtual void AddCameraComponent(NEntity* entity, NCamera* camera) = 0;
  // Stores the renderable under the name in the entity's renderable
  // component, replacing an entry of the same name.
  virtual void AddRenderable(NEntity* entity, NRenderableInterface* renderable, NHashedString name) = 0;
  // Takes every renderable of the entity's renderable component out of all
  // render groups, without deleting them, and empties its list.
  virtual void RemoveRenderables(NEntity* entity) = 0;

  // The registered presentation, or null. Not owned: whoever registers it
  // clears it (SetInstance(nullptr)) before it dies.
  static NPresentationInterface* Instance;
  static void SetInstance(NPresentationInterface* presentation) { Instance = presentation; }
};
