// Render-path definitions over the recording GL seam: nodes become passes,
// groups and targets, attach to their parents, extend earlier files, and
// nodes that cannot be honoured are logged and skipped.
#include "engine/renderer/NRenderPathApplicator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace {

// Completes the recorded renderer with what applying a definition needs: a size for percentages, a
// root pass to hang top-level passes on, and the default handler for the node tags.
class RenderPath : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    // Percentages in the definitions are taken of this size, so 50% by 50% gives 320 x 240.
    r->backBufferWidth = r->targetWidth = 640;
    r->backBufferHeight = r->targetHeight = 480;
    r->rootPass = new NRenderPass_Subpasses(NHashedString("__TROV_Root_Pass"));
    // The handler list is static and outlives a test, so it is emptied before the one handler is
    // added.
    NRenderPathApplicator::Handlers.clear();
    NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
  }
  void TearDown() override {
    NRenderPathApplicator::Handlers.clear();
    // The renderer shuts down while the texture and stream managers still exist, and the base
    // fixture goes last, mirroring SetUp. Destroying the managers keeps one test's textures and
    // source folders out of the next.
    r->deinit();
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // Applies XML text as one definition file; returns what was logged.
  std::string apply(const std::string& xml) {
    NXMLFile file;
    EXPECT_TRUE(NXMLFile::ParseTreesFromText(file.trees, xml.data(), int(xml.size()), nullptr));
    NDefFile def;
    NDefFile::BuildFromXMLFile_TreeArray(def.Root, file.trees);
    // The capture starts after parsing, so the returned text holds only what applying the tree
    // printed.
    testing::internal::CaptureStdout();
    NRenderPathApplicator().ApplyRenderPathTree(def.Root);
    return testing::internal::GetCapturedStdout();
  }
  template <typename T>
  T* pass(const char* name) {
    // Null both for an unknown name and for a pass of another kind.
    return r->GetRenderPass<T>(NHashedString(name));
  }
  // The cast is unchecked, so p has to be a pass with children. An index past the end gives null,
  // which fails the caller's comparison instead of reading outside the list.
  NRenderPassInterface* child(NRenderPassInterface* p, unsigned i) {
    auto* s = static_cast<NRenderPass_Subpasses*>(p);
    return i < s->children.size() ? s->children[i] : nullptr;
  }

  // Members are made in this order, so the temporary user folder exists before the core starts and
  // is removed after it ends.
  trov_test::TempUserFolder user;
  trov_test::ScopedCore core{"RenderPathTest", true};
};

}  // namespace

TEST_F(RenderPath, TargetsGroupsAndNestedPassesAreBuiltAndAttached) {
  // The inner nodes carry no names, so the checks below reach them by position. Group H is not
  // defined anywhere else; naming it inside the draw node is enough to make it.
  apply(R"(<rendertarget Name="A" Width="50%" Height="50%" Format="ARGB8"/>
           <group Name="G"/>
           <pass Name="P">
             <settarget Target="A">
               <clear Color="#FF8000"/>
               <draw><group Name="G"/><group Name="G"/><group Name="H"/></draw>
             </settarget>
           </pass>)");
  auto* p = pass<NRenderPass_Subpasses>("P");
  ASSERT_NE(p, nullptr);
  // Targets and groups are no passes, so P alone hangs under the root.
  ASSERT_EQ(r->rootPass->children.size(), 1u);
  EXPECT_EQ(r->rootPass->children[0], p);
  ASSERT_EQ(p->children.size(), 1u);
  auto* set = Cast<NRenderPass_SetTarget>(child(p, 0));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->target, nullptr);
  EXPECT_EQ(set->target->name, NHashedString("A"));
  EXPECT_EQ(set->target->width, 320);
  EXPECT_EQ(set->target->height, 240);
  EXPECT_EQ(set->target->format, NTextureFormat_RGBA);
  ASSERT_EQ(set->children.size(), 2u);
  auto* clear = Cast<NRenderPass_Clear>(child(set, 0));
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->clearColor);
  // A clear node touches only what it mentions: with a colour and no depth, the depth is left
  // alone.
  EXPECT_FALSE(clear->clearDepth);
  auto* draw = Cast<NRenderPass_DrawGroups>(child(set, 1));
  ASSERT_NE(draw, nullptr);
  // The same group twice is listed once, in document order with the next.
  ASSERT_EQ(draw->groups.size(), 2u);
  EXPECT_EQ(draw->groups[0], r->GetRenderGroup(NHashedString("G")));
  EXPECT_EQ(draw->groups[1], r->GetRenderGroup(NHashedString("H")));
}

TEST_F(RenderPath, AnchoredPassesGoWhereTheirLocationSaysAndNeverUnderTheRoot) {
  apply(R"(<pass Name="Main"><pass Name="C0"/><pass Name="C1"/><pass Name="C2"/></pass>)");
  NRenderPass_Subpasses* main = pass<NRenderPass_Subpasses>("Main");
  ASSERT_NE(main, nullptr);
  struct Case {
    const char* name;
    const char* location;
    unsigned expectedIndex;
  };
  // Each case inserts into the list the earlier cases left.
  const Case kCases[] = {{"AtEnd", "end", 3},     {"AtOne", "1", 1},     {"Far", "99", 5},
                         {"AtStart", "Start", 0}, {"Negative", "-2", 7}, {"NoLocation", "", 0}};
  // Main starts as C0, C1, C2. AtEnd goes to index 3, and AtOne between C0 and C1. Location 99 is
  // past the five children and is cut to the end, 5. After AtStart there are seven, so -2 also
  // lands at the end, 7. A pass without a location goes to the front.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The attribute is left out altogether for the last case, which tests a missing location and
    // not an empty one.
    apply(std::string("<pass Name=\"") + c.name + "\" Anchor=\"Main\"" +
          (c.location[0] ? std::string(" Location=\"") + c.location + "\"" : std::string()) + "/>");
    NRenderPassInterface* p = pass<NRenderPassInterface>(c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(child(main, c.expectedIndex), p);
  }
  // Three original children and six anchored ones; none of the six was also put under the root.
  EXPECT_EQ(main->children.size(), 9u);
  EXPECT_EQ(r->rootPass->children.size(), 1u);

  // A second file naming an existing top-level pass adds nothing to the root.
  apply(R"(<pass Name="Main" Visible="off"/>)");
  // Main already hangs under the root and must not be listed there twice, but the new attribute
  // still applies to the existing pass.
  EXPECT_EQ(r->rootPass->children.size(), 1u);
  EXPECT_FALSE(main->visible);
}

TEST_F(RenderPath, DefinitionsThatCannotBeHonouredAreLoggedAndSkipped) {
  apply(R"(<draw Name="Shared"/><pass Name="Main"/>)");
  ASSERT_EQ(r->rootPass->children.size(), 2u);

  // An anchor naming no pass: the pass hangs nowhere.
  std::string log = apply(R"(<pass Name="Lost" Anchor="Nowhere"><clear Color="#FFFFFF"/></pass>)");
  EXPECT_NE(log.find("pass \"Lost\" skipped: its anchor \"Nowhere\" is no pass"), std::string::npos) << log;
  // A failed anchor does not fall back to the root, which keeps its two passes.
  EXPECT_EQ(r->rootPass->children.size(), 2u);

  // A name taken by a pass of another kind: nothing made, nothing changed.
  log = apply(R"(<clear Name="Shared" Color="#FF0000"/>)");
  EXPECT_NE(log.find("\"clear\" node named \"Shared\" skipped: the name belongs to a pass of another kind"),
            std::string::npos)
      << log;
  // The name still belongs to the draw pass, so asking for it as a clear pass gives null.
  EXPECT_NE(pass<NRenderPass_DrawGroups>("Shared"), nullptr);
  EXPECT_EQ(pass<NRenderPass_Clear>("Shared"), nullptr);

  // A pass may not end up inside itself, neither by nesting nor by anchoring.
  log = apply(R"(<pass Name="Main"><pass Name="Main"/></pass>)");
  // Both nodes name the same pass, so attaching the inner one would make Main its own child, and a
  // walk down the passes would not end.
  EXPECT_EQ(pass<NRenderPass_Subpasses>("Main")->children.size(), 0u);
  apply(R"(<pass Name="Outer"><pass Name="Inner"/></pass>)");
  // Inner already hangs under Outer, so this anchor would close the loop Outer, Inner, Outer. It
  // is the longer form of the case above, made by two separate files.
  log = apply(R"(<pass Name="Outer" Anchor="Inner"/>)");
  EXPECT_NE(log.find("would make it contain itself"), std::string::npos) << log;
  EXPECT_EQ(pass<NRenderPass_Subpasses>("Inner")->children.size(), 0u);

  // A colour naming no setting clears no colour; a settarget naming no target keeps its own.
  log = apply(
      R"(<clear Name="FromSetting" Color="Video.NoSuchColour"/><settarget Name="ST" Target="Missing"/>)");
  EXPECT_FALSE(pass<NRenderPass_Clear>("FromSetting")->clearColor);
  EXPECT_EQ(pass<NRenderPass_SetTarget>("ST")->target, nullptr);
  EXPECT_NE(log.find("\"Video.NoSuchColour\" names no setting"), std::string::npos) << log;
}

TEST_F(RenderPath, ClearColoursAreReadInHexPairs) {
  struct Case {
    const char* text;
    NColor8 expected;
  };
  // Each pair of digits is one channel, in the order red, green, blue, alpha; 80 is 128. A missing
  // colour channel is 0 and a missing alpha 255. So #F80 is F8 = 248 for red and a lone 0 for
  // green, not the short form of #FF8800.
  const Case kCases[] = {{"#FF8000", {255, 128, 0, 255}},
                         {"#FF800080", {255, 128, 0, 128}},
                         {"#FF", {255, 0, 0, 255}},
                         {"#", {0, 0, 0, 255}},
                         {"#F80", {248, 0, 0, 255}}};
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Each row needs a name of its own, or it would extend the pass of an earlier row and could
    // pass on that row's settings.
    const std::string name = "Clear" + std::to_string(n++);
    apply("<clear Name=\"" + name + "\" Color=\"" + c.text + "\" Depth=\"50%\"/>");
    auto* clear = pass<NRenderPass_Clear>(name.c_str());
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->clearColor);
    EXPECT_EQ(clear->color.r, c.expected.r);
    EXPECT_EQ(clear->color.g, c.expected.g);
    EXPECT_EQ(clear->color.b, c.expected.b);
    EXPECT_EQ(clear->color.a, c.expected.a);
    EXPECT_TRUE(clear->clearDepth);
    EXPECT_FLOAT_EQ(clear->depth, 0.5f);
  }
}

TEST_F(RenderPath, RenderTargetSizesAndFormats) {
  struct Case {
    const char* xml;
    bool made;
    int width, height;
    int format;
  };
  // Without a size a target takes the full 640 x 480, and an unknown format gives 0 but still
  // makes the target. A percentage mixed with pixels, a zero and an oversized side are refused.
  // 5000% comes to 32000 x 24000, so the size limit also applies to the result of a percentage.
  const Case kCases[] = {
      {R"(<rendertarget Name="Px" Width="64" Height="32" Format="xrgb8"/>)", true, 64, 32, 1},
      {R"(<rendertarget Name="Full" Format="ARGB16F"/>)", true, 640, 480, 3},
      {R"(<rendertarget Name="F32" Width="8" Height="8" Format="ARGB32F"/>)", true, 8, 8, 4},
      {R"(<rendertarget Name="Red" Width="8" Height="8" Format="R16F"/>)", true, 8, 8, 5},
      {R"(<rendertarget Name="Odd" Width="8" Height="8" Format="RGB565"/>)", true, 8, 8, 0},
      {R"(<rendertarget Name="Mixed" Width="50%" Height="256"/>)", false, 0, 0, 0},
      {R"(<rendertarget Name="Zero" Width="0" Height="16"/>)", false, 0, 0, 0},
      {R"(<rendertarget Name="Huge" Width="100000" Height="16"/>)", false, 0, 0, 0},
      {R"(<rendertarget Name="HugeShare" Width="5000%" Height="5000%"/>)", false, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.xml);
    const unsigned before = r->renderTargets.size();
    apply(c.xml);
    ASSERT_EQ(r->renderTargets.size(), before + (c.made ? 1u : 0u));
    if (!c.made) continue;
    // New targets are added at the end, so the old count is the index of the one just made.
    NRenderTarget* t = r->renderTargets[before];
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    EXPECT_EQ(int(t->format), c.format);
  }
}

TEST_F(RenderPath, UnknownTagsPassTheirChildrenUpAndViewportsTakeFractions) {
  apply(R"(<pass Name="Outer"><wrapper><pass Name="Inner"/><group Name="Loose"/></wrapper>
             <setviewport Name="Half" W="0.5" Y="25%"/></pass>
           <group Name="Top"/>)");
  auto* outer = pass<NRenderPass_Subpasses>("Outer");
  ASSERT_NE(outer, nullptr);
  // The unknown wrapper tag makes no pass, and Inner becomes a direct child of Outer. With Half
  // that makes two children; the loose group is not one.
  ASSERT_EQ(outer->children.size(), 2u);
  EXPECT_EQ(outer->children[0], pass<NRenderPassInterface>("Inner"));
  auto* half = pass<NRenderPass_SetViewport>("Half");
  EXPECT_EQ(outer->children[1], half);
  // A plain number is taken as a fraction and a percentage is divided by 100. H is not mentioned
  // and keeps its default of 1.
  EXPECT_FLOAT_EQ(half->viewport.W, 0.5f);
  EXPECT_FLOAT_EQ(half->viewport.Y, 0.25f);
  EXPECT_FLOAT_EQ(half->viewport.H, 1.0f);
  // Groups outside "draw" nodes are made but hang nowhere.
  EXPECT_NE(r->GetRenderGroup(NHashedString("Loose")), nullptr);
  EXPECT_NE(r->GetRenderGroup(NHashedString("Top")), nullptr);
  EXPECT_EQ(r->rootPass->children.size(), 1u);
}

TEST_F(RenderPath, CookedFilesAreLoadedThroughTheStreamSources) {
  const std::filesystem::path dir = std::filesystem::path(user.root()) / "data";
  std::filesystem::create_directories(dir);
  NDefFile def;
  NDefFileNode node;
  node.Name = NHashedString("pass");
  // Built by hand, this node equals a pass element named FromFile; saving it cooked means that no
  // XML is involved in the load.
  node.SetKeyValue(NHashedString("Name"), "FromFile");
  def.Root.AddChild(node);
  ASSERT_TRUE(def.SaveCooked((dir / "RenderPath_Test.ndd").c_str()));
  // The folder has to be registered before the load, which is given only the bare file name and
  // finds it through the stream sources.
  NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());

  NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Test.ndd");
  ASSERT_EQ(r->rootPass->children.size(), 1u);
  EXPECT_EQ(r->rootPass->children[0], pass<NRenderPassInterface>("FromFile"));
  // A missing file creates nothing.
  NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Missing.ndd");
  EXPECT_EQ(r->rootPass->children.size(), 1u);
}
