// An entity's renderables under names: visibility together, replacement,
// removal and deletion, and the saved visibility.
#include "engine/present2d/NRenderableComponent.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "tests/engine/renderer/RendererTestSupport.h"

namespace {

// A renderable that records its own death.
class Counted : public NRenderableInst {
 public:
  // The set belongs to the fixture and must outlive the instance, because the destructor writes to
  // it.
  explicit Counted(std::set<const Counted*>* dead_) : dead(dead_) {}
  // The address is used only as a key, so a test can ask about a renderable after its memory is
  // gone without reading through the dangling pointer.
  ~Counted() override { dead->insert(this); }
  std::set<const Counted*>* dead;
};

class RenderableComponentTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    // Make() adds under this same name, so what it creates lands in the group that InGroup()
    // searches.
    group = r->CreateRenderGroup(NHashedString("Sprites"));
  }
  // The result is a bare heap object that the fixture does not free. A test either gives it to a
  // component that will delete it or deletes it itself.
  Counted* Make(bool visible = true) {
    Counted* c = new Counted(&dead);
    c->visible = visible;
    r->AddRenderableToRenderGroup(c, NHashedString("Sprites"));
    return c;
  }
  bool InGroup(const NRenderableInterface* x) const {
    for (NRenderableInterface* member : group->renderables)
      if (member == x) return true;
    return false;
  }

  // Components are locals of the test bodies and die before the fixture, so deletions at the end
  // of a test still find this set alive.
  std::set<const Counted*> dead;
  NRenderGroup* group = nullptr;
};

}  // namespace

TEST_F(RenderableComponentTest, VisibilityIsThatOfTheRenderablesNotOfTheFlag) {
  NRenderableComponent c;
  EXPECT_TRUE(c.visibility);
  // The flag starts true, yet the answer is false, because GetVisibility() looks at the held
  // renderables and there are none.
  EXPECT_FALSE(c.GetVisibility());  // nothing held
  Counted* a = Make(false);
  c.AddRenderable(a, NHashedString("a"));
  EXPECT_FALSE(c.GetVisibility());
  Counted* b = Make(true);
  c.AddRenderable(b, NHashedString("b"));
  // One visible renderable is enough: a is still hidden here, and b alone turns the answer to
  // true.
  EXPECT_TRUE(c.GetVisibility());

  // Setting writes to both places, the flag and the renderables already held. The renderable added
  // further down comes too late for this call and keeps its own state.
  c.SetVisibility(false);
  EXPECT_FALSE(c.visibility);
  EXPECT_FALSE(a->visible);
  EXPECT_FALSE(b->visible);
  EXPECT_FALSE(c.GetVisibility());
  // A visible newcomer shows; the recorded flag stays as it was set.
  c.AddRenderable(Make(true), NHashedString("c"));
  EXPECT_TRUE(c.GetVisibility());
  EXPECT_FALSE(c.visibility);
}

TEST_F(RenderableComponentTest, LooksUpByNameAndByRenderable) {
  NRenderableComponent c;
  Counted* shared = Make();
  const NHashedString first("first"), second("second");
  c.AddRenderable(shared, first);
  c.AddRenderable(shared, second);
  // A renderable held under two names is reported under the name with the smaller ID, not the one
  // added first. The expected name is therefore worked out from the IDs, whose order is not
  // obvious from the text.
  const NHashedString lower = first.getID() < second.getID() ? first : second;
  EXPECT_EQ(c.GetNameByRenderable(shared), lower);
  EXPECT_EQ(c.GetRenderableByName(second), shared);
  EXPECT_EQ(c.GetRenderableByName(NHashedString("missing")), nullptr);
  Counted* stranger = Make();
  // A renderable the component does not hold yields the empty name instead of failing.
  EXPECT_EQ(c.GetNameByRenderable(stranger), gEmptyStr);
  // The component never took this one, so its destructor will not free it.
  delete stranger;
}

TEST_F(RenderableComponentTest, ReplacingANameTakesTheOldRenderableOutAndDeletesIt) {
  NRenderableComponent c;
  Counted* old = Make();
  c.AddRenderable(old, gEmptyStr);
  // Made while the old one is still alive, so the two cannot share an address and the lookup of
  // old in the dead set is unambiguous.
  Counted* replacement = Make();
  c.AddRenderable(replacement, gEmptyStr);
  EXPECT_EQ(dead.count(old), 1u);
  EXPECT_FALSE(InGroup(old));
  EXPECT_EQ(c.GetRenderableByName(gEmptyStr), replacement);

  // Storing the same renderable again under its name keeps it.
  c.AddRenderable(replacement, gEmptyStr);
  // Without a check for the same pointer, the replacement step would delete the object it is about
  // to store.
  EXPECT_EQ(dead.count(replacement), 0u);

  // One still held under another name stays alive and drawn.
  Counted* twice = Make();
  c.AddRenderable(twice, NHashedString("x"));
  c.AddRenderable(twice, NHashedString("y"));
  // Name x now gets a new renderable while y still refers to the old one. Deleting on replacement
  // must first look for other names, or y would be left dangling.
  c.AddRenderable(Make(), NHashedString("x"));
  EXPECT_EQ(dead.count(twice), 0u);
  EXPECT_TRUE(InGroup(twice));
  EXPECT_EQ(c.GetRenderableByName(NHashedString("y")), twice);
}

TEST_F(RenderableComponentTest, RemovingLeavesRenderablesAliveAndDeletingDeletesEachOnce) {
  Counted* kept = Make();
  {
    // The inner scope makes the component die after the removal, so the check that follows also
    // covers its destructor: once removed, a renderable is no longer its concern.
    NRenderableComponent c;
    c.AddRenderable(kept, NHashedString("kept"));
    c.RemoveRenderables();
    // Removal takes the renderable out of the render group as well as out of the component, so it
    // is no longer drawn though it lives on.
    EXPECT_FALSE(InGroup(kept));
    EXPECT_EQ(c.renderables.size(), 0u);
  }
  EXPECT_EQ(dead.count(kept), 0u);
  delete kept;

  NRenderableComponent c;
  Counted* shared = Make();
  Counted* single = Make();
  c.AddRenderable(shared, NHashedString("a"));
  c.AddRenderable(shared, NHashedString("b"));
  c.AddRenderable(single, NHashedString("c"));
  // A name may hold null, and deletion has to step over such an entry.
  c.AddRenderable(nullptr, NHashedString("empty slot"));
  c.DeleteRenderables();  // ASan reports a second delete of the shared one
  // The set holds an address once at most, so this count proves that the renderable died but
  // cannot show a second deletion.
  EXPECT_EQ(dead.count(shared), 1u);
  EXPECT_EQ(dead.count(single), 1u);
  EXPECT_EQ(c.renderables.size(), 0u);
  EXPECT_TRUE(group->renderables.empty());
}

TEST_F(RenderableComponentTest, DyingComponentDeletesWhatItHolds) {
  Counted* a = Make();
  {
    // No explicit delete call is made here; the end of the scope alone must free the renderable
    // and take it out of its group.
    NRenderableComponent c;
    c.AddRenderable(a, NHashedString("a"));
  }
  EXPECT_EQ(dead.count(a), 1u);
  EXPECT_TRUE(group->renderables.empty());
}

TEST_F(RenderableComponentTest, SavedVisibilityIsRestoredAfterLoading) {
  NDefFileNode section;
  {
    NRenderableComponent saved;
    saved.SetVisibility(false);
    NUtilVector<NString> strings;
    saved.CollateSerialData(section, strings);
  }
  // The flag is stored as text in a child node, and loading reads the same section back.
  EXPECT_EQ(section.GetChildByName(NHashedString("EZNode")).GetKeyValue(NHashedString("bPreservedVis")),
            "false");

  NRenderableComponent loaded;
  Counted* a = Make(true);
  loaded.AddRenderable(a, NHashedString("a"));
  loaded.ApplyDefinitionData(section, NUtilVector<NString>(), true);
  EXPECT_TRUE(a->visible);  // not yet: the entity is not complete
  // Applying the definition left the renderable visible; this later step carries the saved flag
  // over to what the component holds by then.
  loaded.PostLoad(NHandle(), true);
  EXPECT_FALSE(a->visible);
  EXPECT_FALSE(loaded.visibility);

  // A definition without the key leaves the flag alone.
  NRenderableComponent fresh;
  fresh.ApplyDefinitionData(NDefFileNode(), NUtilVector<NString>(), false);
  EXPECT_TRUE(fresh.visibility);
}
