// Material and renderable templates and instances: techniques by pass,
// attaching and detaching instances with their hooks, and copies.
#include "engine/renderer/NMaterial.h"

#include <gtest/gtest.h>

#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"
#include "tests/engine/renderer/RendererTestSupport.h"

namespace {

// Techniques are looked up by name through the shader and compared as pointers, so a test proves
// which technique object was chosen and not merely one of the same name. The three names stand for
// nothing beyond being distinct.
class Materials : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    // No effect file: the techniques are added by hand.
    shader = new NShader("none.fxo", NHashedString("Materials"));
    for (const char* name : {"Plain", "Glow", "Shadow"})
      shader->AddTechnique(new NTechnique(shader, NHashedString(name)));
  }
  // The shader was made after the base fixture had set up, so it is deleted before the base tears
  // down.
  void TearDown() override {
    delete shader;
    RecordedRenderer::TearDown();
  }
  // Returns the shader's own pointer, which is what GetTechniqueForPass is expected to hand back.
  NTechnique* tech(const char* name) { return shader->GetTechnique(NHashedString(name)); }

  NShader* shader = nullptr;
};

// Hooks counted, for both families.
struct CountingMaterial : NMaterial {
  void OnFirstInstanceAdded() override { ++first; }
  void OnLastInstanceReleased() override { ++last; }
  int first = 0, last = 0;
};
struct CountingRenderable : NRenderable {
  void OnFirstInstanceAdded() override { ++first; }
  void OnLastInstanceReleased() override { ++last; }
  int first = 0, last = 0;
};

// The fixture is empty: each TYPED_TEST below runs once per family and takes its classes from
// TypeParam, so templates of both kinds must offer the same hooks, counter and instance calls.
template <typename Pair>
class TemplatesAndInstances : public ::testing::Test {};
struct MaterialFamily {
  using Template = CountingMaterial;
  using Instance = NMaterialInst;
};
struct RenderableFamily {
  using Template = CountingRenderable;
  using Instance = NRenderableInst;
};
using Families = ::testing::Types<MaterialFamily, RenderableFamily>;
// The family list must be registered before the first TYPED_TEST that uses this fixture.
TYPED_TEST_SUITE(TemplatesAndInstances, Families);

}  // namespace

TEST_F(Materials, PerPassEntryWinsAndEveryOtherNameGetsTheDefault) {
  NMaterial m;
  // With neither a default nor any entry there is nothing to fall back on, so the answer is null.
  EXPECT_EQ(m.GetTechniqueForPass(gNullStr), nullptr);
  m.SetDefaultTechnique(shader, NHashedString("Plain"));
  // The technique name comes before the pass name: the pass "Bloom" is to be drawn with "Glow".
  m.AddTechniqueForPass(shader, NHashedString("Glow"), NHashedString("Bloom"));
  struct Case {
    const char* pass;
    const char* technique;
  };
  // Only "Bloom" has an entry; "Main" and the empty name both fall through to the default.
  const Case kCases[] = {{"Bloom", "Glow"}, {"Main", "Plain"}, {"", "Plain"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pass);
    EXPECT_EQ(m.GetTechniqueForPass(NHashedString(c.pass)), tech(c.technique));
  }
  EXPECT_EQ(m.GetTechniqueForPass(gNullStr), tech("Plain"));

  // Names the shader lacks change nothing; a later entry for a pass replaces the earlier one.
  m.SetDefaultTechnique(shader, NHashedString("Missing"));
  m.AddTechniqueForPass(shader, NHashedString("Missing"), NHashedString("Main"));
  // One lookup checks both refusals: a lost default would give null here, and a stored entry for
  // "Main" would no longer give "Plain".
  EXPECT_EQ(m.GetTechniqueForPass(NHashedString("Main")), tech("Plain"));
  m.AddTechniqueForPass(shader, NHashedString("Shadow"), NHashedString("Bloom"));
  EXPECT_EQ(m.GetTechniqueForPass(NHashedString("Bloom")), tech("Shadow"));

  // An instance asks its template; without one it has nothing.
  NMaterialInst detached;
  EXPECT_EQ(detached.GetTechniqueForPass(NHashedString("Bloom")), nullptr);
  // Declared after the template, the instance is destroyed first and detaches while the template
  // still exists.
  auto inst = m.CreateInstance();
  EXPECT_EQ(inst->GetTechniqueForPass(NHashedString("Bloom")), tech("Shadow"));
  EXPECT_EQ(inst->GetTemplate(), &m);
  // Templates and instances share one interface: an instance returns itself as the instance, while
  // a template returns itself as the template and null as the instance.
  EXPECT_EQ(inst->GetInstance(), inst.get());
  EXPECT_EQ(m.GetTemplate(), &m);
  EXPECT_EQ(m.GetInstance(), nullptr);

  // Deinitialize empties the per-pass table; the default stays.
  m.Deinitialize();
  EXPECT_EQ(m.GetTechniqueForPass(NHashedString("Bloom")), tech("Plain"));
}

TEST_F(Materials, CopiesTakeTheTableButNoDefaultAndNoInstances) {
  NMaterial m;
  m.SetDefaultTechnique(shader, NHashedString("Plain"));
  m.AddTechniqueForPass(shader, NHashedString("Glow"), NHashedString("Bloom"));
  // A live instance makes the zero count on the copy below meaningful: m counts one at that
  // moment.
  auto inst = m.CreateInstance();

  NMaterial copy(m);
  EXPECT_EQ(copy.GetTechniqueForPass(NHashedString("Bloom")), tech("Glow"));
  // Null shows that the copy lacks the default, since "Main" has no entry of its own.
  EXPECT_EQ(copy.GetTechniqueForPass(NHashedString("Main")), nullptr);
  EXPECT_EQ(copy.instanceCount, 0);

  NMaterial assigned;
  // The target gets a different default first, so the checks can tell a kept default from a copied
  // or cleared one: "Main" still gives "Shadow" after the assignment.
  assigned.SetDefaultTechnique(shader, NHashedString("Shadow"));
  assigned = m;
  EXPECT_EQ(assigned.GetTechniqueForPass(NHashedString("Bloom")), tech("Glow"));
  EXPECT_EQ(assigned.GetTechniqueForPass(NHashedString("Main")), tech("Shadow"));

  // An instance copy is one more instance of the same template.
  NMaterialInst instCopy(*inst);
  EXPECT_EQ(instCopy.GetTemplate(), &m);
  // inst and instCopy make two; assigning to the unattached instance below makes three.
  EXPECT_EQ(m.instanceCount, 2);
  NMaterialInst other;
  other = instCopy;
  EXPECT_EQ(m.instanceCount, 3);
}

TYPED_TEST(TemplatesAndInstances, HooksFireOnFirstAttachAndLastDetach) {
  typename TypeParam::Template templ;
  auto a = templ.CreateInstance();
  auto b = templ.CreateInstance();
  EXPECT_EQ(templ.first, 1);
  EXPECT_EQ(templ.instanceCount, 2);
  EXPECT_EQ(a->GetTemplate(), &templ);
  // Destroying an instance detaches it, but b is still attached, so the last-release hook must
  // stay silent.
  a.reset();
  EXPECT_EQ(templ.last, 0);
  // Deinitialize detaches without destroying, which lets b be attached again below.
  b->Deinitialize();
  EXPECT_EQ(templ.last, 1);
  EXPECT_EQ(templ.instanceCount, 0);
  EXPECT_EQ(b->GetTemplate(), nullptr);

  // Re-setting the same template detaches and re-attaches: with one
  // instance both hooks fire and the count ends where it started.
  b->SetTemplate(&templ);
  EXPECT_EQ(templ.first, 2);
  // The count goes 1, 0, 1, so the release hook reaches 2 and the first-attach hook 3. A shortcut
  // that skipped an unchanged template would break these numbers.
  b->SetTemplate(&templ);
  EXPECT_EQ(templ.first, 3);
  EXPECT_EQ(templ.last, 2);
  EXPECT_EQ(templ.instanceCount, 1);

  // Moving to another template releases the first.
  typename TypeParam::Template other;
  // b was the only instance, so leaving fires the old template's release hook a third time.
  b->SetTemplate(&other);
  EXPECT_EQ(templ.instanceCount, 0);
  EXPECT_EQ(templ.last, 3);
  EXPECT_EQ(other.instanceCount, 1);
  // other is declared after b and is therefore destroyed before it; detaching here leaves b with
  // no pointer to a template that is gone.
  b->SetTemplate(nullptr);
  EXPECT_EQ(other.instanceCount, 0);
}

TEST_F(Materials, RenderableInstancesUseTheirOwnMaterialOrTheirTemplates) {
  NMaterial own, shared;
  NRenderable templ;
  templ.material = &shared;
  auto inst = templ.CreateInstance();
  EXPECT_EQ(inst->GetMaterial(), &shared);
  // The instance's own material wins over the template's as soon as it is set.
  inst->material = &own;
  EXPECT_EQ(inst->GetMaterial(), &own);
  EXPECT_EQ(inst->GetInstance(), inst.get());
  EXPECT_EQ(templ.GetTemplate(), &templ);
  EXPECT_EQ(templ.GetInstance(), nullptr);

  NRenderableInst lonely;
  // Neither a material of its own nor a template to ask: the lookup ends in null.
  EXPECT_EQ(lonely.GetMaterial(), nullptr);
  EXPECT_EQ(lonely.GetTemplate(), nullptr);

  // An instance copy attaches to the template but keeps its own look.
  inst->visible = false;
  NRenderableInst copy(*inst);
  EXPECT_EQ(copy.GetTemplate(), &templ);
  EXPECT_TRUE(copy.visible);
  // The source's own material was &own; getting the shared one shows that the copy left it behind
  // and falls back to the template.
  EXPECT_EQ(copy.GetMaterial(), &shared);
  // The plain interface copies the look.
  NRenderableInterface face;
  face.visible = false;
  face.material = &own;
  NRenderableInterface faceCopy(face);
  EXPECT_FALSE(faceCopy.visible);
  EXPECT_EQ(faceCopy.material, &own);
  // Deinitialize puts the look back to its defaults: visible, with no material.
  faceCopy.Deinitialize();
  EXPECT_TRUE(faceCopy.visible);
  EXPECT_EQ(faceCopy.material, nullptr);
}

// Template and instance report the name of the interface they share, so code that compares class
// names cannot tell the two apart. IsA also accepts the common base "NRenderPathAsset" but not the
// other family's interface.
TEST_F(Materials, ClassNamesAreThoseOfTheInterfaces) {
  NMaterial m;
  NMaterialInst mi;
  NRenderable rt;
  NRenderableInst ri;
  EXPECT_EQ(m.GetClassName(), NHashedString("NMaterialInterface"));
  EXPECT_EQ(mi.GetClassName(), NHashedString("NMaterialInterface"));
  EXPECT_EQ(rt.GetClassName(), NHashedString("NRenderableInterface"));
  EXPECT_EQ(ri.GetClassName(), NHashedString("NRenderableInterface"));
  EXPECT_TRUE(m.IsA(NHashedString("NRenderPathAsset")));
  EXPECT_TRUE(ri.IsA(NHashedString("NRenderPathAsset")));
  EXPECT_FALSE(ri.IsA(NHashedString("NMaterialInterface")));
}
