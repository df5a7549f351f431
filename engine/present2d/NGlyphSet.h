#pragma once
// Glyph sets: small picture atlases whose named images ("glyphs") are drawn
// inline with text (controller buttons, HUD icons, the pieces of a menu
// slider). Every measure of a glyph is a factor of the line height of the
// text it stands in, so one set fits any font at any scale. Like a font, a
// set draws nothing when asked: requests are queued during the frame and
// drawn as quads of one dynamic mesh when the set's render group is drawn.
// A concrete set is a subclass whose constructor adds its glyphs; its
// material (a HUD material) names the texture.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/renderer/NMesh.h"

// One glyph: its cell on the texture and its size and placement as factors
// of the line height.
struct NGlyph {
  float u = 0, v = 0;    // top-left corner of the cell
  float du = 0, dv = 0;  // size of the cell
  float width = 0;       // drawn width, also the pen advance
  float height = 0;
  float xOffset = 0;  // shift from the pen
  float yOffset = 0;  // shift from the line top
};

class NGlyphSet : public NMesh {
 public:
  // One queued image; y is the line top, downwards positive. Wrap width, box
  // height and line spacing are kept with the request but not used to draw.
  struct QueuedGlyph {
    NGlyph glyph;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float wrapWidth = 0, boxHeight = 0, lineSpacing = 0;
    NColor8 colour = NColor8(0, 0, 0, 255);
    NColor8 bottomColour = NColor8(0, 0, 0, 255);
    float lineHeight = 0;
  };

  static constexpr int kMaxQuads = 256;
  static constexpr int kMaxVertices = 4 * kMaxQuads;

  // Creates the dynamic buffers and joins the renderer's dynamic resources.
  NGlyphSet();
  ~NGlyphSet() override;
  NGlyphSet(const NGlyphSet&) = delete;
  NGlyphSet& operator=(const NGlyphSet&) = delete;

  // The first glyph added under a name is kept; later ones change nothing.
  void AddGlyph(const NGlyph& glyph, NHashedString name);
  // A copy of the glyph, or an all-zero glyph for an unknown name.
  NGlyph GetGlyph(NHashedString name) const;
  bool HasGlyph(NHashedString name) const { return glyphs.exists(name); }
  // Adds lineHeight x width x scaleX to width; nothing for an unknown name.
  void MeasureGlyph(NHashedString name, float lineHeight, float& width, float& height, float scaleX,
                    float scaleY, float wrapWidth, float boxHeight, float lineSpacing) const;
  // Queues the glyph at (penX, -negatedTop) and moves penX on by its
  // advance; an unknown name queues nothing and leaves the pen.
  void DrawGlyph(NHashedString name, float lineHeight, float& penX, float& negatedTop, float scaleX,
                 float scaleY, NColor8 colour, NColor8 bottomColour, bool gradient, float wrapWidth,
                 float boxHeight, float lineSpacing);
  void Clear() { glyphs.clear(); }

  // Draws the first kMaxQuads queued glyphs in one call and empties the queue.
  void RenderWith(NRenderer* renderer, NRenderableInst* instance) override;
  bool DrawsNothing() const override { return queue.empty(); }
  void ReleaseDynamic() override;
  void RenewDynamic() override;

  // Writes the quad of one queued glyph: four positions (x, -y, 0), two
  // texture coordinates and a modulation coordinate each, in the order top
  // left, top right, bottom left, bottom right.
  static void BuildQuad(const QueuedGlyph& q, float positions[12], float texCoords[8], float modCoords[8]);

  NUtilMap<NGlyph, NHashedString> glyphs;
  NUtilVector<QueuedGlyph> queue;
};

// The engine's interface pieces on "uiglyphs.dds": the slider track ("s_l",
// "s_m", "s_r"), its handle ("s_b", half a cell wide) and two check marks
// ("c_0", "c_1").
class NUIGlyphs : public NGlyphSet {
 public:
  NUIGlyphs();
};
