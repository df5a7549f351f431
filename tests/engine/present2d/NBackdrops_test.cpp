// The scene's depth backdrop and the dialog box frame: their quads, the
// depth backdrop's place among the frame's persistent entities and the
// replacing of its material, and what the dialog box material answers,
// above all where its placement puts the box on a 256 x 208 screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/NConfigFile.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NDepthBackdrop.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NVertBuf.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using present_test::RecordingMapping;

namespace {

using present_test::H;

// A material that says when it goes.
class CountedMaterial : public NMaterial {
 public:
  // Holds a reference, so the counter must outlive the material. A test that counts in a local int
  // has to see its materials deleted before it returns.
  explicit CountedMaterial(int& deaths) : deaths_(deaths) {}
  ~CountedMaterial() override { ++deaths_; }

 private:
  int& deaths_;
};

class BackdropGame : public NBaseGame {
 public:
  // Answers from a plain flag, so a test can change the game's mind between two calls of
  // CreateForGame.
  bool GameWantsDepthBackdrop() override { return wanted; }
  bool wanted = true;
};

class BackdropsTest : public RecordedRenderer {
 protected:
  // The base class goes first because the groups are created on its renderer. The config instance
  // is dropped before the settings are registered, so a value set by an earlier test cannot carry
  // over.
  void SetUp() override {
    RecordedRenderer::SetUp();
    NConfigFile::DestroyInstance();
    app_test::RegisterSettings(scoped.game);
    r->CreateRenderGroup(scoped.game.GetDefaultBackdropGroupName());
    r->CreateRenderGroup(H("HUD Backdrop Group"));
    NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
    NDefaultEntityCreationCallbacks::RegisterEntityClass<NDepthBackdrop>();
    NDefaultEntityCreationCallbacks::RegisterEntityClass<NDialogBackdrop>();
  }
  void TearDown() override {
    // Has to come before the base TearDown: clearing the entities also takes their quads out of
    // the renderer's groups, so the renderer must still exist.
    scoped.game.ClearPersistentEntities(false);
    // The makers and callbacks are static and would outlast the fixture. A null maker undoes each
    // registration from SetUp.
    NDefaultEntityCreationCallbacks::RegisterMaker(NDepthBackdrop::StaticGetClassName(), nullptr);
    NDefaultEntityCreationCallbacks::RegisterMaker(NDialogBackdrop::StaticGetClassName(), nullptr);
    NEntityFactory::EntityCreationCallbacks.clear();
    NConfigFile::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  bool InGroup(NHashedString group, NRenderableInterface* x) {
    for (NRenderableInterface* member : r->GetRenderGroup(group)->renderables)
      if (member == x) return true;
    return false;
  }
  // Null when the backdrop entity or its renderable component is missing. The quad is registered
  // under the empty name, so that is the name to ask for.
  NRenderableInterface* DepthRenderable() {
    NEntity* e = scoped.game.GetPersistentEntity(NDepthBackdrop::PersistentName());
    NRenderableComponent* c = e ? e->GetComponent<NRenderableComponent>() : nullptr;
    return c ? c->GetRenderableByName(gEmptyStr) : nullptr;
  }

  present_test::ScopedGame<BackdropGame> scoped;
};

// A box as the dialog display sets it: width share, pixel height, anchor.
void Shape(DialogBackdropMaterial& m, float width, float pixelHeight, int32_t anchor) {
  m.width = width;
  // The material takes its height as a share of the 208-pixel screen: 48 pixels become about
  // 0.2308.
  m.height = pixelHeight / 208.0f;
  m.anchor = anchor;
}

// Where a quad corner lands in pixels of a 256 x 208 screen, y downwards.
void CornerInPixels(const NMat4& m, float x, float y, float& px, float& py) {
  // Applies the matrix to (x, y, 0, 1), with the translation in elements 12 and 13. Clip space
  // runs from -1 to 1, so half the screen, 128 by 104 pixels, is one unit, and y is flipped. For
  // the 48-pixel box at the bottom, the corner y = 1 gives 0.2308 - 0.6154 = -0.3846, and 1.3846 *
  // 104 = 144.
  const float cx = x * m.m[0] + y * m.m[4] + m.m[12];
  const float cy = x * m.m[1] + y * m.m[5] + m.m[13];
  px = (cx + 1.0f) * 128.0f;
  py = (1.0f - cy) * 104.0f;
}

}  // namespace

// The corners run top left, top right, bottom left, bottom right, and six indices make two
// triangles of them. Depth 1 is the far end of clip space, so the depth backdrop lies behind what
// is drawn nearer.
TEST_F(BackdropsTest, BothQuadsCoverClipSpaceAtTheirDepth) {
  NDepthBackdropQuad depth;
  DialogBackdropQuad dialog;
  struct Case {
    NMesh* quad;
    float z;
  };
  for (const Case& c : {Case{&depth, 1.0f}, Case{&dialog, 0.0f}}) {
    SCOPED_TRACE(c.z);
    ASSERT_NE(c.quad->vertexBuffer, nullptr);
    ASSERT_NE(c.quad->material, nullptr);
    // Stream 0 holds three floats per corner and stream 1 two. Each is unlocked before the next is
    // locked.
    const float* p = static_cast<const float*>(c.quad->vertexBuffer->lockStream(0, false));
    const float positions[12] = {-1, 1, c.z, 1, 1, c.z, -1, -1, c.z, 1, -1, c.z};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], positions[i]) << i;
    c.quad->vertexBuffer->unlockStream(0);
    const float* t = static_cast<const float*>(c.quad->vertexBuffer->lockStream(1, false));
    const float texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t[i], texCoords[i]) << i;
    c.quad->vertexBuffer->unlockStream(1);
    EXPECT_EQ(c.quad->indexBuffer->indexCount, 6);
  }
  // The mapping plays a shader parameter of the given name and records what the material sets on
  // it.
  RecordingMapping colour("BackdropColor");
  EXPECT_TRUE(depth.material->SetParam(&colour, gEmptyStr, depth.material));
  EXPECT_EQ(colour.vectorValue, NVec4(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(BackdropsTest, TheDialogBoxKeepsSixteenPixelsFromTheScreenEdges) {
  struct Case {
    const char* what;
    float width, pixelHeight;
    int32_t anchor;
    float ty, tx;
    float left, right, top, bottom;  // pixels of a 256 x 208 screen
  };
  // Sixteen pixels are 16 / 104 = 0.1538 in clip units. At the bottom, ty is -1 + 48 / 208 +
  // 0.1538 = -0.6154; at the top the signs turn. A full-width box is centred, while the narrow one
  // keeps the same left margin: its width is 96 / 256 = 0.375, so tx is 0.375 - 0.875 = -0.5 and
  // its left edge lands at (1 - 0.375 - 0.5) * 128 = 16.
  const Case cases[] = {
      {"full width, 48 high, bottom", 0.875f, 48, DialogAnchor_Bottom, -0.61538464f, 0, 16, 240, 144, 192},
      {"full width, 48 high, top", 0.875f, 48, DialogAnchor_Top, 0.61538464f, 0, 16, 240, 16, 64},
      {"ten cells wide, 32 high, top", 12 * 8 / 256.0f, 32, DialogAnchor_Top, 1 - 32 / 208.0f - 0.15384616f,
       12 * 8 / 256.0f - 0.875f, 16, 112, 16, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogBackdropMaterial m;
    Shape(m, c.width, c.pixelHeight, c.anchor);
    RecordingMapping wvp("wvpMat");
    EXPECT_TRUE(m.SetParam(&wvp, gEmptyStr, &m));
    const NMat4& s = wvp.matrixValue;
    EXPECT_FLOAT_EQ(s.m[0], c.width);
    EXPECT_FLOAT_EQ(s.m[5], c.pixelHeight / 208.0f);
    EXPECT_FLOAT_EQ(s.m[10], 1.0f);
    EXPECT_NEAR(s.m[13], c.ty, 1e-6f);
    EXPECT_NEAR(s.m[12], c.tx, 1e-6f);
    float left, top, right, bottom;
    CornerInPixels(s, -1, 1, left, top);
    CornerInPixels(s, 1, -1, right, bottom);
    EXPECT_NEAR(left, c.left, 1e-3f);
    EXPECT_NEAR(right, c.right, 1e-3f);
    EXPECT_NEAR(top, c.top, 1e-3f);
    EXPECT_NEAR(bottom, c.bottom, 1e-3f);
  }
}

TEST_F(BackdropsTest, AnAnchorThatNamesNoEdgeSetsNoPlacementAndSaysSo) {
  DialogBackdropMaterial m;
  Shape(m, 0.875f, 48, 2);
  RecordingMapping wvp("wvpMat");
  // Besides returning false, SetParam must leave the mapping untouched, so no half-made matrix
  // gets through.
  EXPECT_FALSE(m.SetParam(&wvp, gEmptyStr, &m));
  EXPECT_EQ(wvp.sets, 0);
}

TEST_F(BackdropsTest, TheDialogBoxMaterialAnswersItsNineSliceMeasures) {
  DialogBackdropMaterial m;
  Shape(m, 0.875f, 48, DialogAnchor_Bottom);
  struct Case {
    const char* name;
    float value;
  };
  // AspectRatio compares pixels, not shares: 0.875 * 256 = 224 across to 48 down. CornerScale is
  // an eight-pixel corner as a share of the box height, so it changes with the height.
  const Case floats[] = {{"AspectRatio", 224.0f / 48.0f}, {"TexSize", 32},    {"TexSplit", 0.25f},
                         {"CornerScale", 8.0f / 48.0f},   {"CenterScale", 3}, {"BackdropOpacity", 0}};
  for (const Case& c : floats) {
    SCOPED_TRACE(c.name);
    RecordingMapping mapping(c.name);
    EXPECT_TRUE(m.SetParam(&mapping, gEmptyStr, &m));
    EXPECT_EQ(mapping.kind, "float");
    EXPECT_FLOAT_EQ(mapping.floatValue, c.value);
  }
  RecordingMapping mask("MaskColor"), texture("BackdropTexture"), other("Tint");
  EXPECT_TRUE(m.SetParam(&mask, gEmptyStr, &m));
  EXPECT_EQ(mask.vectorValue, NVec4(1, 0, 1, 1));
  EXPECT_TRUE(m.SetParam(&texture, gEmptyStr, &m));
  EXPECT_EQ(texture.textureValue, H("__Default_HUD_Backdrop Texture"));
  // A parameter name the material does not know is refused with false.
  EXPECT_FALSE(m.SetParam(&other, gEmptyStr, &m));

  // Set after the material was made and already asked once: the setting is read at each request,
  // not kept from construction.
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("OpaqueDialogBoxes"), "true");
  RecordingMapping opacity("BackdropOpacity");
  EXPECT_TRUE(m.SetParam(&opacity, gEmptyStr, &m));
  EXPECT_EQ(opacity.floatValue, 1.0f);

  // The inside's colour when the box is not solid black: black until the
  // game gives it a backdrop colour, always opaque.
  RecordingMapping inside("InsideColor");
  EXPECT_TRUE(m.SetParam(&inside, gEmptyStr, &m));
  EXPECT_EQ(inside.vectorValue, NVec4(0, 0, 0, 1));
  // The alpha of 0 is there to be ignored: the answer keeps 1, while the other channels are
  // divided by 255.
  m.backdropColour = NColor8(0x10, 0x20, 0x40, 0);
  EXPECT_TRUE(m.SetParam(&inside, gEmptyStr, &m));
  EXPECT_EQ(inside.vectorValue, NVec4(16.0f / 255.0f, 32.0f / 255.0f, 64.0f / 255.0f, 1));
}

TEST_F(BackdropsTest, TheDialogBackdropHasAQuadOnlyOnceGivenItsGroup) {
  // Never given a group: only the entity goes.
  delete new NDialogBackdrop();

  NDialogBackdrop* box = new NDialogBackdrop();
  EXPECT_EQ(box->GetComponent<NRenderableComponent>(), nullptr);
  box->InitializeForRenderGroup(H("HUD Backdrop Group"));
  NRenderableComponent* component = box->GetComponent<NRenderableComponent>();
  ASSERT_NE(component, nullptr);
  NRenderableInterface* quad = component->GetRenderableByName(gEmptyStr);
  ASSERT_NE(dynamic_cast<DialogBackdropQuad*>(quad), nullptr);
  EXPECT_TRUE(InGroup(H("HUD Backdrop Group"), quad));
  // Deleting the entity must also take its quad out of the group, or the group would keep a
  // dangling pointer.
  delete box;
  EXPECT_TRUE(r->GetRenderGroup(H("HUD Backdrop Group"))->renderables.empty());
}

TEST_F(BackdropsTest, TheFrameKeepsOneDepthBackdropWhenTheGameWantsIt) {
  scoped.game.wanted = false;
  NDepthBackdrop::CreateForGame();
  EXPECT_EQ(scoped.game.GetPersistentEntity(NDepthBackdrop::PersistentName()), nullptr);

  scoped.game.wanted = true;
  NDepthBackdrop::CreateForGame();
  NEntity* first = scoped.game.GetPersistentEntity(NDepthBackdrop::PersistentName());
  ASSERT_NE(Cast<NDepthBackdrop>(first), nullptr);
  NRenderableInterface* quad = DepthRenderable();
  ASSERT_NE(dynamic_cast<NDepthBackdropQuad*>(quad), nullptr);
  EXPECT_TRUE(InGroup(scoped.game.GetDefaultBackdropGroupName(), quad));
  // A repeated call must neither replace the entity nor add a second quad to the group.
  NDepthBackdrop::CreateForGame();
  EXPECT_EQ(scoped.game.GetPersistentEntity(NDepthBackdrop::PersistentName()), first);
  EXPECT_EQ(r->GetRenderGroup(scoped.game.GetDefaultBackdropGroupName())->renderables.size(), 1u);
}

// The assignment takes ownership of the material, even where there is no backdrop to put it on;
// then it is deleted at once. The running count shows each deletion as it happens.
TEST_F(BackdropsTest, AssigningTheDepthBackdropMaterialDeletesTheOneItReplaces) {
  int deaths = 0;
  // No backdrop: the material has nowhere to go.
  NDepthBackdrop::AssignDepthBackdropMaterial(new CountedMaterial(deaths));
  EXPECT_EQ(deaths, 1);

  NDepthBackdrop::CreateForGame();
  NRenderableInterface* quad = DepthRenderable();
  ASSERT_NE(quad, nullptr);
  CountedMaterial* first = new CountedMaterial(deaths);
  NDepthBackdrop::AssignDepthBackdropMaterial(first);
  EXPECT_EQ(quad->material, first);
  // Assigning the material already in place must not delete it, since the quad still uses it. The
  // count stays at 1.
  NDepthBackdrop::AssignDepthBackdropMaterial(first);
  EXPECT_EQ(deaths, 1);
  NDepthBackdrop::AssignDepthBackdropMaterial(new CountedMaterial(deaths));
  EXPECT_EQ(deaths, 2);
  // Cleared here rather than left to TearDown, because the last material still refers to the local
  // counter. Its deletion with the backdrop brings the count to 3.
  scoped.game.ClearPersistentEntities(false);
  EXPECT_EQ(deaths, 3);
  EXPECT_TRUE(r->GetRenderGroup(scoped.game.GetDefaultBackdropGroupName())->renderables.empty());
}
