/*
 * Checks how render passes and render groups are made, found, linked and destroyed by name, and in
 * which order a group sorts its renderables. The fixture's renderer r holds the named passes and
 * groups, while the sorting tests build a group of their own and fill it with small material and
 * renderable classes that return preset keys. Objects unlink themselves when destroyed, so the
 * order in which a test lets them go matters as much as the order in which it makes them.
 */
#include "engine/renderer/NRenderPass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using RenderPasses = RecordedRenderer;

TEST_F(RenderPasses, PassKindRules) {
  const NHashedString draw("DrawPass"), clear("ClearPass");
  NRenderPass_DrawGroups* d = r->CreateRenderPass<NRenderPass_DrawGroups>(draw);
  NRenderPass_Clear* c = r->CreateRenderPass<NRenderPass_Clear>(clear);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(c, nullptr);
  // Set before the table below is built, so that a repeated create which reset the pass would show
  // in the checks after the loop.
  c->clearColor = true;
  c->color = NColor8(1, 2, 3, 4);

  // What each Create and Get answers for a name held by a draw-groups pass
  // (D) or by a clear pass (C): the same pass (1) or null (0).
  struct Case {
    const char* what;
    // As void*, answers of different pass types fit in one table. The comparison is then by plain
    // address, so it relies on a pass having the same address through its base types.
    void* answer;
    void* expected;
  };
  // The calls run in row order while the table is built, before any check. A taken name yields the
  // existing pass if that pass is of the requested type or derived from it, otherwise null: a
  // draw-groups pass answers as NRenderPass_Subpasses, but a clear pass does not answer as
  // NRenderPass_SetTarget.
  const Case kCases[] = {
      {"Create<Clear> on D", r->CreateRenderPass<NRenderPass_Clear>(draw), nullptr},
      {"Create<Clear> on C", r->CreateRenderPass<NRenderPass_Clear>(clear), c},
      {"Create<Subpasses> on D", r->CreateRenderPass<NRenderPass_Subpasses>(draw), d},
      {"Create<Subpasses> on C", r->CreateRenderPass<NRenderPass_Subpasses>(clear), c},
      {"Create<SetTarget> on C", r->CreateRenderPass<NRenderPass_SetTarget>(clear), nullptr},
      {"Get<Interface> on D", r->GetRenderPass<NRenderPassInterface>(draw), d},
      {"Get<Subpasses> on C", r->GetRenderPass<NRenderPass_Subpasses>(clear), c},
      {"Get<DrawGroups> on C", r->GetRenderPass<NRenderPass_DrawGroups>(clear), nullptr},
      {"Get<SetViewport> on unknown", r->GetRenderPass<NRenderPass_SetViewport>(NHashedString("Nope")), nullptr},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.answer, k.expected);
  }
  // None of the nine calls above registered anything, neither the refused creates nor the lookup
  // of an unknown name.
  EXPECT_EQ(r->passTable.size(), 2u);
  EXPECT_TRUE(c->clearColor);  // an existing pass keeps its settings
  EXPECT_EQ(c->color.b, 3);
  EXPECT_EQ(c->depth, 1.0f);

  NRenderPass_SetViewport* v = r->CreateRenderPass<NRenderPass_SetViewport>(NHashedString("View"));
  EXPECT_TRUE(v->viewport == NRenderViewport());
  EXPECT_TRUE(v->visible);
  EXPECT_FALSE(v->anchored);
  // IsA accepts the name of a base class as well as the pass's own, while GetClassName gives the
  // most derived one.
  EXPECT_TRUE(v->IsA(NHashedString("NRenderPathAsset")));
  EXPECT_FALSE(v->IsA(NHashedString("NRenderGroup")));
  EXPECT_EQ(v->GetClassName(), NHashedString("NRenderPass_SetViewport"));
}

TEST_F(RenderPasses, EmptyNamesGetConsecutiveAutomaticNames) {
  // Either empty name makes a new pass; the second call must not find the pass made by the first.
  NRenderPass_Clear* a = r->CreateRenderPass<NRenderPass_Clear>(gNullStr);
  NRenderPass_Clear* b = r->CreateRenderPass<NRenderPass_Clear>(gEmptyStr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  unsigned first = 0;
  // The first number is read back rather than assumed, so passes named earlier in the same process
  // do not matter. The count is hexadecimal: after 0000001f comes 00000020.
  ASSERT_EQ(std::sscanf(a->name.getString(), "__TROV_AUTO_PASS_%8x", &first), 1);
  char expected[64];
  std::snprintf(expected, sizeof(expected), "__TROV_AUTO_PASS_%08x", first + 1);
  EXPECT_EQ(b->name, NHashedString(expected));
  // The scan above would also accept fewer digits, so the length proves the padding to eight: 17
  // characters of prefix and 8 digits.
  EXPECT_EQ(std::strlen(a->name.getString()), std::strlen("__TROV_AUTO_PASS_") + 8);
  EXPECT_EQ(r->GetRenderPass<NRenderPass_Clear>(NHashedString(expected)), b);
}

TEST_F(RenderPasses, GroupsAreListedOncePerPassAndOnlyInDrawPasses) {
  r->CreateRenderPass<NRenderPass_DrawGroups>(NHashedString("Draw"));
  r->CreateRenderPass<NRenderPass_Clear>(NHashedString("Clear"));
  NRenderGroup* g = r->CreateRenderGroup(NHashedString("World"));
  EXPECT_EQ(r->CreateRenderGroup(NHashedString("World")), g);
  NRenderGroup* h = r->CreateRenderGroup(NHashedString("HUD"));
  // Of these five adds only the first two change the draw pass. The third repeats a group already
  // listed and the last names a group that does not exist, so the list stays World, HUD.
  r->AddGroupToRenderPass(NHashedString("World"), NHashedString("Draw"));
  r->AddGroupToRenderPass(NHashedString("HUD"), NHashedString("Draw"));
  r->AddGroupToRenderPass(NHashedString("World"), NHashedString("Draw"));
  r->AddGroupToRenderPass(NHashedString("World"), NHashedString("Clear"));
  r->AddGroupToRenderPass(NHashedString("Missing"), NHashedString("Draw"));
  NRenderPass_DrawGroups* d = r->GetRenderPass<NRenderPass_DrawGroups>(NHashedString("Draw"));
  ASSERT_EQ(d->groups.size(), 2u);
  EXPECT_EQ(d->groups[0], g);
  EXPECT_EQ(d->groups[1], h);
  // Removal closes the gap, so HUD moves from index 1 to index 0.
  r->RemoveGroupFromRenderPass(NHashedString("World"), NHashedString("Draw"));
  ASSERT_EQ(d->groups.size(), 1u);
  EXPECT_EQ(d->groups[0], h);
}

TEST_F(RenderPasses, DestroyingAListedPassGroupOrRenderableUnlinksIt) {
  NRenderPass_Subpasses* parent = r->CreateRenderPass<NRenderPass_Subpasses>(NHashedString("Parent"));
  NRenderPass_DrawGroups* child = r->CreateRenderPass<NRenderPass_DrawGroups>(NHashedString("Child"));
  NRenderPass_Clear* other = r->CreateRenderPass<NRenderPass_Clear>(NHashedString("Other"));
  // Pushed directly and twice, with another pass between, so that destroying the child has to
  // remove both entries and not just the first one found.
  parent->children.push(child);
  parent->children.push(other);
  parent->children.push(child);
  NRenderGroup* g = r->CreateRenderGroup(NHashedString("G"));
  r->AddGroupToRenderPass(NHashedString("G"), NHashedString("Child"));

  auto* renderable = new NRenderableInterface();
  auto* kept = new NRenderableInterface();
  g->AddRenderable(renderable);
  g->AddRenderable(kept);
  // A repeated add is ignored, which is why the group holds two renderables and not three.
  g->AddRenderable(renderable);
  ASSERT_EQ(g->renderables.size(), 2u);
  // The destructor takes the renderable out of the group. An entry left behind would be a dangling
  // pointer for the next sort.
  delete renderable;
  ASSERT_EQ(g->renderables.size(), 1u);
  EXPECT_EQ(g->renderables[0], kept);

  // The group goes while the child pass still exists, so the pass's list can be checked for a
  // leftover pointer.
  r->DestroyRenderGroup(NHashedString("G"));
  EXPECT_TRUE(child->groups.empty());
  r->DestroyRenderPass(NHashedString("Child"));
  ASSERT_EQ(parent->children.size(), 1u);
  EXPECT_EQ(parent->children[0], other);
  EXPECT_EQ(r->GetRenderPass<NRenderPassInterface>(NHashedString("Child")), nullptr);
  r->DestroyRenderPass(NHashedString("Child"));  // not registered: nothing
  // This renderable was still listed when its group was destroyed, so its destructor now runs with
  // that group already gone.
  delete kept;
}

namespace {
// Answers with the same technique for any pass, so a test picks the technique and shader keys
// directly. Given a template, the material counts as an instance of it; without one it is its own
// template and has no instance. It owns neither pointer.
class TestMaterial : public NMaterialInterface {
 public:
  explicit TestMaterial(NTechnique* t, NMaterialInterface* tmpl = nullptr) : technique(t), templ(tmpl) {}
  NTechnique* GetTechniqueForPass(NHashedString) override { return technique; }
  NMaterialInterface* GetInstance() override { return templ ? this : nullptr; }
  NMaterialInterface* GetTemplate() override { return templ ? templ : this; }
  NTechnique* technique;
  NMaterialInterface* templ;
};

// A renderable drawn as an instance of a given template (or as none).
class TestRenderable : public NRenderableInterface {
 public:
  // The material is a member of the base class, so it has to be assigned in the body and cannot go
  // in the initialiser list.
  TestRenderable(NMaterialInterface* m, NRenderable* tmpl, NRenderableInst* inst) : templ(tmpl), inst(inst) {
    material = m;
  }
  NRenderable* GetTemplate() override { return templ; }
  NRenderableInst* GetInstance() override { return inst; }
  NRenderable* templ;
  NRenderableInst* inst;
};
}  // namespace

TEST_F(RenderPasses, SortingPutsEqualKeysTogether) {
  // Only m4 below reaches the second shader, through tc. m1, m2 and inst all share ta, so only
  // their own keys can keep them apart.
  NShader firstShader("none.fxo", NHashedString("First")), secondShader("none.fxo", NHashedString("Second"));
  NTechnique ta(&firstShader, NHashedString("A"));
  NTechnique tb(&firstShader, NHashedString("B"));
  NTechnique tc(&secondShader, NHashedString("C"));
  TestMaterial m1(&ta), m2(&ta), m3(&tb), m4(&tc);
  TestMaterial inst(&ta, &m1);  // an instance of m1
  NMaterialInterface* materials[] = {&m1, &m2, &m3, &m4, &inst};
  NRenderable templates[3];
  NRenderGroup group(NHashedString("Sorted"));
  // Declared after the group, so the renderables are destroyed first and can still unlink
  // themselves from it.
  std::vector<std::unique_ptr<TestRenderable>> all;
  // A fixed, shuffled pattern of 60 renderables over 5 materials and 3 templates.
  for (int i = 0; i < 60; ++i) {
    // i = 0 picks material 3 and template 0, i = 1 picks material 0 and template 2. The pattern
    // repeats after 15 steps, so each of the 15 pairs occurs four times.
    all.push_back(std::make_unique<TestRenderable>(materials[(i * 7 + 3) % 5], &templates[(i * 11) % 3], nullptr));
    group.AddRenderable(all.back().get());
  }
  group.SortRenderableList(NHashedString("Main"));
  ASSERT_EQ(group.renderables.size(), 60u);

  // Every key appears as one run.
  auto key = [](NRenderableInterface* x) { return std::make_pair(x->GetMaterial(), x->GetTemplate()); };
  std::map<std::pair<NMaterialInterface*, NRenderable*>, int> runs;
  // A run starts at index 0 and wherever the key differs from the one before. An order such as A,
  // A, B, A would count two runs for A and fail.
  for (unsigned i = 0; i < group.renderables.size(); ++i)
    if (i == 0 || key(group.renderables[i]) != key(group.renderables[i - 1])) ++runs[key(group.renderables[i])];
  for (const auto& run : runs) EXPECT_EQ(run.second, 1);
  // The shader decides first: everything drawn with the first shader comes before the second.
  bool seenSecondShader = false;
  for (NRenderableInterface* x : group.renderables) {
    const bool second = x->GetMaterial() == &m4;
    EXPECT_FALSE(seenSecondShader && !second);
    seenSecondShader |= second;
  }

  NRenderableInterface* const a = all[0].get();
  NRenderableInterface* const b = all[1].get();
  // Sorting depends on both rules: an element equals itself, and swapping the arguments flips the
  // sign. The third argument is the pass name, which may be null.
  EXPECT_EQ(NRenderGroup::SortRenderables(&a, &a, nullptr), 0);
  EXPECT_EQ(NRenderGroup::SortRenderables(&a, &b, nullptr), -NRenderGroup::SortRenderables(&b, &a, nullptr));
}

namespace {
// A renderable that counts how often a sort asks for its keys.
class CountedRenderable : public TestRenderable {
 public:
  using TestRenderable::TestRenderable;
  NRenderable* GetTemplate() override {
    // Only the template lookup is counted, and it stands for the other keys of the sort.
    ++asked;
    return TestRenderable::GetTemplate();
  }
  int asked = 0;
};
}  // namespace

// A sort looks each renderable's keys up once, however many comparisons it
// makes, and still leaves them in the order the comparison gives.
TEST_F(RenderPasses, ASortLooksUpEachRenderablesKeysOnce) {
  NShader shader("none.fxo", NHashedString("Counted"));
  NTechnique ta(&shader, NHashedString("A")), tb(&shader, NHashedString("B"));
  TestMaterial m1(&ta), m2(&tb);
  NRenderable templates[4];
  NRenderGroup group(NHashedString("Counted"));
  std::vector<std::unique_ptr<CountedRenderable>> all;
  for (int i = 0; i < 200; ++i) {
    // Two materials and four templates give 8 different keys for 200 renderables, so the sort
    // meets many ties.
    all.push_back(std::make_unique<CountedRenderable>(i % 3 ? &m1 : &m2, &templates[(i * 7) % 4], nullptr));
    group.AddRenderable(all.back().get());
  }
  group.SortRenderableList(NHashedString("Main"));
  // Exactly one: a sort that fetched keys inside its comparisons would ask many times over with
  // 200 elements. The loop variable r hides the fixture's renderer here.
  for (const auto& r : all) EXPECT_EQ(r->asked, 1);

  for (auto& r : all) r->asked = 0;
  const NHashedString pass("Main");
  // Comparing neighbours is enough, since an order that holds for each adjacent pair holds for the
  // whole list. Ties are allowed, hence "at most 0". The pass name must be the one the list was
  // sorted for.
  for (unsigned i = 1; i < group.renderables.size(); ++i) {
    NRenderableInterface* const before = group.renderables[i - 1];
    NRenderableInterface* const after = group.renderables[i];
    EXPECT_LE(NRenderGroup::SortRenderables(&before, &after, const_cast<NHashedString*>(&pass)), 0) << i;
  }
}

TEST_F(RenderPasses, OneMaterialAndTemplateSortByInstance) {
  // A technique without a shader, and below a null pass name, must not stop the sort from reaching
  // the later keys.
  NTechnique t(nullptr, NHashedString("A"));
  TestMaterial m(&t);
  NRenderable templ;
  // Array elements are constructed from index 0 upwards, so the index is also the order of
  // creation.
  NRenderableInst instances[3];  // made in this order
  NRenderGroup group(NHashedString("ByInstance"));
  std::vector<std::unique_ptr<TestRenderable>> all;
  const int kInstances[] = {2, 0, -1, 2, 1, 0, -1, 1};  // -1: none
  for (int i : kInstances) {
    all.push_back(std::make_unique<TestRenderable>(&m, &templ, i < 0 ? nullptr : &instances[i]));
    group.AddRenderable(all.back().get());
  }
  group.SortRenderableList(gNullStr);
  std::vector<NRenderableInst*> order;
  for (NRenderableInterface* x : group.renderables) order.push_back(x->GetInstance());
  const std::vector<NRenderableInst*> expected = {nullptr,       nullptr,       &instances[0], &instances[0],
                                                  &instances[1], &instances[1], &instances[2], &instances[2]};
  EXPECT_EQ(order, expected);  // none first
}

// Two objects of one kind, the one made first at the higher address.
template <typename T>
class MadeHighFirst {
 public:
  template <typename... Args>
  explicit MadeHighFirst(Args&&... args) {
    // Slot 1 is filled before slot 0, so the object made first has the higher address. The
    // arguments are passed on as lvalues because they are used twice; forwarding them could leave
    // the second object with moved-from values.
    for (int slot : {1, 0}) made[slot] = new (storage[slot]) T(args...);
  }
  ~MadeHighFirst() {
    // Objects built in raw storage need an explicit destructor call. Slot 0 goes first, the
    // reverse of the order of creation.
    for (T* object : made) object->~T();
  }
  T* first() { return made[1]; }
  T* second() { return made[0]; }

 private:
  // Aligning the array aligns both slots, because sizeof(T) is a multiple of the alignment of T.
  alignas(T) unsigned char storage[2][sizeof(T)];
  T* made[2] = {};
};

// What overlaps in one group is drawn in the order its objects were made,
// wherever they lie in memory: for each key two renderables differ in that
// key alone, the one whose object was made first lying at the higher
// address, and it must still sort first.
TEST_F(RenderPasses, GroupsDrawInTheOrderObjectsWereMadeNotByAddress) {
  NShader sharedShader("none.fxo", NHashedString("Shared"));
  NTechnique sharedTechnique(&sharedShader, NHashedString("T"));
  TestMaterial sharedMaterial(&sharedTechnique);
  NRenderable sharedTemplate;
  NRenderableInst sharedInstance;

  MadeHighFirst<NShader> shaders("none.fxo", NHashedString("Shader"));
  // A material reaches its shader through its technique, so varying the shader takes one technique
  // and one material for each.
  NTechnique onFirstShader(shaders.first(), NHashedString("T")), onSecondShader(shaders.second(), NHashedString("T"));
  TestMaterial withFirstShader(&onFirstShader), withSecondShader(&onSecondShader);
  MadeHighFirst<NTechnique> techniques(&sharedShader, NHashedString("T"));
  TestMaterial withFirstTechnique(techniques.first()), withSecondTechnique(techniques.second());
  MadeHighFirst<TestMaterial> materials(&sharedTechnique);
  MadeHighFirst<NRenderable> templates;
  MadeHighFirst<NRenderableInst> instances;

  struct Case {
    const char* what;
    TestRenderable first, second;
  };
  Case cases[] = {
      {"shader", {&withFirstShader, &sharedTemplate, &sharedInstance},
       {&withSecondShader, &sharedTemplate, &sharedInstance}},
      {"technique", {&withFirstTechnique, &sharedTemplate, &sharedInstance},
       {&withSecondTechnique, &sharedTemplate, &sharedInstance}},
      {"material", {materials.first(), &sharedTemplate, &sharedInstance},
       {materials.second(), &sharedTemplate, &sharedInstance}},
      {"renderable template", {&sharedMaterial, templates.first(), &sharedInstance},
       {&sharedMaterial, templates.second(), &sharedInstance}},
      {"renderable instance", {&sharedMaterial, &sharedTemplate, instances.first()},
       {&sharedMaterial, &sharedTemplate, instances.second()}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    NRenderGroup group(NHashedString("Overlap"));
    // Added in the wrong order on purpose: a sort that took the two for equal and left them in
    // place would fail the check.
    group.AddRenderable(&c.second);
    group.AddRenderable(&c.first);
    group.SortRenderableList(NHashedString("Main"));
    ASSERT_EQ(group.renderables.size(), 2u);
    EXPECT_EQ(group.renderables[0], &c.first);
  }
}
