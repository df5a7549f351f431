// Glyph sets and their manager without a GPU: what a glyph measures and
// queues, the quads drawn, the per-draw limit, and how sets are filed and
// groups redirected.
#include "engine/present2d/NGlyphSet.h"

#include <gtest/gtest.h>

#include "engine/present2d/NGlyphSetMgr.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

namespace {

using present_test::H;

class GlyphSetTest : public RecordedRenderer {
 protected:
  // The manager is a singleton, so sets filed and overrides made by one test would be visible to
  // the next if it were kept.
  void TearDown() override {
    NGlyphSetMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  present_test::ScopedGame<> scoped;
};

}  // namespace

// A second glyph under an existing name is ignored, the opposite of a font mapping, where the
// later record wins. A name that isn't there gives a glyph of zero size instead of an error.
TEST_F(GlyphSetTest, TheFirstGlyphOfANameIsKept) {
  NGlyphSet set;
  set.AddGlyph(NGlyph{0.5f, 0, 0.25f, 0.25f, 1, 1, 0, 0}, H("a"));
  set.AddGlyph(NGlyph{0, 0, 0.25f, 0.25f, 3, 1, 0, 0}, H("A"));  // names ignore letter case
  EXPECT_EQ(set.GetGlyph(H("a")).u, 0.5f);
  EXPECT_EQ(set.GetGlyph(H("a")).width, 1.0f);
  const NGlyph none = set.GetGlyph(H("b"));
  EXPECT_EQ(none.width, 0.0f);
  EXPECT_EQ(none.du, 0.0f);
}

// Follows one glyph from measuring through queueing to its four vertices; the advance has to be
// the same in each step.
TEST_F(GlyphSetTest, AHalfCellGlyphMeasuresAndDrawsHalfAsWideAsALineIsHigh) {
  NUIGlyphs ui;
  float width = 5, height = 7;
  // The width is added to what the caller already has, so a line can be summed glyph by glyph. The
  // height is left alone.
  ui.MeasureGlyph(H("s_b"), 16, width, height, 2, 2, 0, 0, 0);
  EXPECT_FLOAT_EQ(width, 5 + 16);  // 16 x 0.5 x 2
  EXPECT_FLOAT_EQ(height, 7);

  float pen = 10, negatedTop = -20;
  // The pen is passed by reference and moves on by 16. The top comes in negated and is stored the
  // right way up, so -20 is queued as 20.
  ui.DrawGlyph(H("s_b"), 16, pen, negatedTop, 2, 2, NColor8(1, 2, 3, 4), NColor8(5, 6, 7, 8), false, 0, 0, 0);
  EXPECT_FLOAT_EQ(pen, 26);  // the same advance as measured
  EXPECT_FLOAT_EQ(negatedTop, -20);
  ASSERT_EQ(ui.queue.size(), 1u);
  const NGlyphSet::QueuedGlyph& q = ui.queue[0];
  EXPECT_EQ(q.y, 20.0f);
  EXPECT_EQ(q.bottomColour, NColor8(1, 2, 3, 4));  // no gradient: one colour

  float pos[12], tex[8], mod[8];
  NGlyphSet::BuildQuad(q, pos, tex, mod);
  // The bottom is 20 + 16 x 2 = 52. BuildQuad negates y again for the vertices, and the texture
  // rectangle runs from the glyph's corner by its extent.
  const float expectedPos[12] = {10, -20, 0, 26, -20, 0, 10, -52, 0, 26, -52, 0};
  const float expectedTex[8] = {0.8125f, 0, 0.9375f, 0, 0.8125f, 0.25f, 0.9375f, 0.25f};
  const float expectedMod[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(pos[i], expectedPos[i]) << i;
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(tex[i], expectedTex[i]) << i;
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mod[i], expectedMod[i]) << i;

  // An unknown name queues nothing and leaves the pen.
  ui.DrawGlyph(H("nothing"), 16, pen, negatedTop, 1, 1, NColor8(), NColor8(), true, 0, 0, 0);
  EXPECT_FLOAT_EQ(pen, 26);
  EXPECT_EQ(ui.queue.size(), 1u);
}

// Width, height and both offsets are fractions of the line height, each multiplied by the scale of
// its own axis.
TEST_F(GlyphSetTest, OffsetsShiftTheQuadByLineHeights) {
  NGlyphSet::QueuedGlyph q;
  q.glyph = NGlyph{0, 0, 1, 1, 2, 0.5f, 0.25f, -0.5f};
  q.x = 100;
  q.y = 40;
  q.scaleX = 2;
  q.scaleY = 1;
  q.lineHeight = 8;
  float pos[12], tex[8], mod[8];
  NGlyphSet::BuildQuad(q, pos, tex, mod);
  // left 100 + 8 x 2 x 0.25, right + 8 x 2 x 2; top 40 - 4, bottom + 4.
  EXPECT_FLOAT_EQ(pos[0], 104);
  // The offset moves the right edge too: 104 + 32 = 136. Vertically the quad starts at 40 - 4 = 36
  // and ends 4 lower at 40, both stored negated.
  EXPECT_FLOAT_EQ(pos[3], 136);
  EXPECT_FLOAT_EQ(pos[1], -36);
  EXPECT_FLOAT_EQ(pos[7], -40);
}

// 300 glyphs are queued but a draw takes 256, or 1536 indices. The other 44 are dropped with the
// queue, not carried into a second draw.
TEST_F(GlyphSetTest, OneDrawTakesAtMost256GlyphsAndEmptiesTheQueue) {
  NUIGlyphs ui;
  float pen = 0, top = 0;
  for (int i = 0; i < 300; ++i)
    ui.DrawGlyph(H("c_1"), 8, pen, top, 1, 1, NColor8(), NColor8(), false, 0, 0, 0);
  gl.clearCalls();
  ui.RenderWith(r, nullptr);
  EXPECT_EQ(gl.count("DrawElements"), 1);
  EXPECT_TRUE(gl.has("DrawElements(0x4, 1536, 0x1403)"));
  EXPECT_TRUE(ui.queue.empty());

  // Nothing queued: no draw.
  gl.clearCalls();
  ui.RenderWith(r, nullptr);
  EXPECT_EQ(gl.count("DrawElements"), 0);
}

// Walks through the manager's life in order; later steps depend on the sets and overrides left by
// the earlier ones.
TEST_F(GlyphSetTest, TheManagerFilesSetsByGroupAndName) {
  NGlyphSetMgr* m = NGlyphSetMgr::GetInstance();
  NGlyphSet first, second, other;
  m->AddGlyphSet(&first, H("xbox"), H("xbox_hud"));
  m->AddGlyphSet(&other, H("xbox"), H("xbox_menu"));
  EXPECT_EQ(m->GetGlyphSet(H("XBOX"), H("xbox_hud")), &first);
  // Filing under a group and name already in use replaces that set and leaves the group's other
  // names alone.
  m->AddGlyphSet(&second, H("xbox"), H("xbox_hud"));
  EXPECT_EQ(m->GetGlyphSet(H("xbox"), H("xbox_hud")), &second);
  EXPECT_EQ(m->GetGlyphSet(H("xbox"), H("xbox_menu")), &other);
  // A null set name finds nothing, which is what the font relies on for groups it has no name for.
  EXPECT_EQ(m->GetGlyphSet(H("xbox"), gNullStr), nullptr);
  EXPECT_EQ(m->GetGlyphSet(H("ps"), H("xbox_hud")), nullptr);
  EXPECT_FALSE(m->sets.exists(H("ps")));  // asking made nothing

  m->RemoveGlyphSet(&second);
  // Removal goes by pointer, and the set that had been replaced doesn't come back.
  EXPECT_EQ(m->GetGlyphSet(H("xbox"), H("xbox_hud")), nullptr);
  EXPECT_EQ(m->GetGlyphSet(H("xbox"), H("xbox_menu")), &other);

  // Overrides: one step, replaceable, removable; clearing a missing one is
  // harmless; Clear keeps them.
  m->SetOverride(H("xbox"), H("ps"));
  m->SetOverride(H("ps"), H("gen"));
  NHashedString group = H("xbox");
  // The name is rewritten in place, and left as it was when no override exists for it.
  m->OverrideGlyphSetName(group);
  EXPECT_EQ(group, H("ps"));
  m->SetOverride(H("xbox"), H("gen"));
  group = H("xbox");
  m->OverrideGlyphSetName(group);
  EXPECT_EQ(group, H("gen"));
  m->ClearOverride(H("xbox"));
  m->ClearOverride(H("never"));
  group = H("xbox");
  m->OverrideGlyphSetName(group);
  EXPECT_EQ(group, H("xbox"));
  // Drops the filed sets but not the overrides, so a configured choice survives the sets being
  // loaded anew.
  m->Clear();
  EXPECT_EQ(m->GetGlyphSet(H("xbox"), H("xbox_menu")), nullptr);
  group = H("ps");
  m->OverrideGlyphSetName(group);
  EXPECT_EQ(group, H("gen"));
}
