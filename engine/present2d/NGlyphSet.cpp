/*
 * Keeps named cells of one texture and turns requests to draw them into quads. DrawGlyph copies
 * the glyph and the text's settings into the queue and advances the caller's pen; MeasureGlyph
 * adds the same advance without queueing, so measured and drawn widths agree. RenderWith later
 * turns the queue into vertices, draws them in one call and empties it.
 */
#include "engine/present2d/NGlyphSet.h"

#include "engine/present2d/NQuadBatch.h"
#include "engine/renderer/NRenderer.h"

NGlyphSet::NGlyphSet() {
  queue.noShrink = true;
  RenewDynamic();
  NRenderer::GetInstance()->RegisterDynamicResource(this);
}

NGlyphSet::~NGlyphSet() {
  // The pointer is tested because it can be null by the time a set is destroyed.
  if (NRenderer::Instance) NRenderer::Instance->UnregisterDynamicResource(this);
  ReleaseDynamic();
}

void NGlyphSet::AddGlyph(const NGlyph& glyph, NHashedString name) {
  if (!glyphs.exists(name)) glyphs.insert(glyph, name);
}

NGlyph NGlyphSet::GetGlyph(NHashedString name) const {
  const NGlyph* g = glyphs(name);
  return g ? *g : NGlyph();
}

void NGlyphSet::MeasureGlyph(NHashedString name, float lineHeight, float& width, float&, float scaleX, float,
                             float, float, float) const {
  // At line height 16, width 0.5 and scale 2 this adds 16 * 0.5 * 2 = 16; the height stays as the
  // caller had it.
  if (const NGlyph* g = glyphs(name)) width += lineHeight * g->width * scaleX;
}

void NGlyphSet::DrawGlyph(NHashedString name, float lineHeight, float& penX, float& negatedTop, float scaleX,
                          float scaleY, NColor8 colour, NColor8 bottomColour, bool gradient, float wrapWidth,
                          float boxHeight, float lineSpacing) {
  const NGlyph* g = glyphs(name);
  if (!g) return;
  QueuedGlyph q;
  // A copy, so clearing the glyph map later in the frame leaves queued images intact.
  q.glyph = *g;
  q.x = penX;
  q.y = -negatedTop;
  q.scaleX = scaleX;
  q.scaleY = scaleY;
  q.wrapWidth = wrapWidth;
  q.boxHeight = boxHeight;
  q.lineSpacing = lineSpacing;
  q.colour = colour;
  q.bottomColour = gradient ? bottomColour : colour;
  q.lineHeight = lineHeight;
  queue.push(q);
  penX += lineHeight * g->width * scaleX;
}

void NGlyphSet::BuildQuad(const QueuedGlyph& q, float pos[12], float tex[8], float mod[8]) {
  const NGlyph& g = q.glyph;
  const float L = q.lineHeight;
  // With L 16, scale 1, pen 100, xOffset 0.25 and width 0.5, left is 104 and right 112. The offset
  // shifts only the picture, not the pen.
  const float left = q.x + L * q.scaleX * g.xOffset;
  const float right = left + L * q.scaleX * g.width;
  const float top = q.y + L * q.scaleY * g.yOffset;
  const float bottom = top + L * q.scaleY * g.height;
  const float p[12] = {left, -top, 0, right, -top, 0, left, -bottom, 0, right, -bottom, 0};
  const float t[8] = {g.u, g.v, g.u + g.du, g.v, g.u, g.v + g.dv, g.u + g.du, g.v + g.dv};
  const float m[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  for (int i = 0; i < 12; ++i) pos[i] = p[i];
  for (int i = 0; i < 8; ++i) {
    tex[i] = t[i];
    mod[i] = m[i];
  }
}

void NGlyphSet::RenderWith(NRenderer* renderer, NRenderableInst*) {
  int vertices = 0;
  if (!queue.empty()) {
    NQuadBatch batch(*this);
    if (batch.ok()) {
      for (unsigned i = 0; i < queue.size() && vertices < kMaxVertices; ++i) {
        float pos[12], tex[8], mod[8];
        BuildQuad(queue[i], pos, tex, mod);
        batch.Write(vertices, pos, tex, mod, queue[i].colour, queue[i].bottomColour);
        vertices += 4;
      }
    }
    batch.Unlock();
  }
  // Glyphs beyond the buffer are dropped for this frame.
  if (vertices > 0 && renderer) {
    renderer->setVertexBuffer(vertexBuffer);
    renderer->setIndexBuffer(indexBuffer);
    // Four vertices form two triangles, so three glyphs give 12 vertices and a count of 6.
    renderer->render(vertices / 2);
  }
  // Emptied even when the batch was not ok, so undrawn requests do not pile up into the next
  // frame.
  queue.clear();
}

void NGlyphSet::ReleaseDynamic() { NQuadBatch::FreeBuffers(*this); }

void NGlyphSet::RenewDynamic() { NQuadBatch::MakeBuffers(*this, kMaxQuads); }

NUIGlyphs::NUIGlyphs() {
  struct Entry {
    const char* name;
    float u, v, du, dv, width, height;
  };
  // The "s_b" cell spans u 0.8125 to 0.9375, the middle half of the fourth column, hence its width
  // of 0.5.
  const Entry kGlyphs[] = {{"s_l", 0, 0, 0.25f, 0.25f, 1, 1},     {"s_m", 0.25f, 0, 0.25f, 0.25f, 1, 1},
                           {"s_r", 0.5f, 0, 0.25f, 0.25f, 1, 1},  {"s_b", 0.8125f, 0, 0.125f, 0.25f, 0.5f, 1},
                           {"c_0", 0, 0.25f, 0.25f, 0.25f, 1, 1}, {"c_1", 0.25f, 0.25f, 0.25f, 0.25f, 1, 1}};
  for (const Entry& e : kGlyphs)
    AddGlyph(NGlyph{e.u, e.v, e.du, e.dv, e.width, e.height, 0, 0}, NHashedString(e.name));
}
