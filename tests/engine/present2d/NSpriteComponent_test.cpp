// Sprites: building from a definition, ownership by the renderable
// component, sub-palette slots and the atlas registry, sheet preparation,
// saving, and the parameters a sprite hands its effect.
#include "engine/present2d/NSpriteComponent.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/TestPaths.h"

using present_test::RecordingMapping;

namespace {

using present_test::H;

// The game supplies the shared sprite quad, its material and the group.
class SpriteGame : public NBaseGame {
 public:
  // Sprites keep the addresses handed out here, as the GetTemplate and GetMaterial checks show, so
  // an entity with a sprite has to be deleted while this game object is still alive.
  NRenderable* GetSpriteRenderableTemplate() override { return &quad; }
  NMaterial* GetSpriteRenderableMaterial() override { return &material; }
  NHashedString GetSpriteRenderableGroupName() override { return H("World Sprites Group"); }
  NMesh quad;
  NMaterial material;
};

// Four palette colours: three to recolour with and one see-through.
const NColor8 kWarm(200, 40, 40, 255), kLeaf(40, 200, 40, 255), kSea(40, 40, 200, 255), kClear(10, 20, 30, 0);

// Builds the file in memory: a 24-byte header, then four bytes per colour, 40 bytes in total. The
// two size fields stay zero and the tests still expect the colours to be read, so it is the entry
// count of 4 that has to match the list below.
std::vector<uint8_t> FourColourPalette() {
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'P', 'A', 'L', ' ', 'd', 'a', 't', 'a', 0, 0, 0, 0,
                            0x00, 0x03, 4, 0};
  // Alpha goes in as the fourth byte, which is how kClear comes back with alpha 0 when a slot is
  // resolved.
  for (NColor8 c : {kWarm, kLeaf, kSea, kClear}) f.insert(f.end(), {c.r, c.g, c.b, c.a});
  return f;
}

// A key packs red, green and blue and drops alpha, so kWarm (200, 40, 40) becomes 0xC82828. Two
// colours that differ only in alpha would share a key.
uint32_t Key(NColor8 c) { return NSubPalMgr::GetColorKey(c); }

// Fixture for sprites on a recording renderer. Its members are built before SetUp and destroyed
// after TearDown, so the game's quad and material outlive the renderer work. Tests delete their
// own entities before TearDown starts.
class SpriteTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    // InGroup and the tests dereference the group they look up, so both groups have to exist
    // before a sprite is built.
    r->CreateRenderGroup(H("World Sprites Group"));
    r->CreateRenderGroup(H("Foreground"));
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    const std::vector<uint8_t> palette = FourColourPalette();
    // Installed directly, so that keys resolve against the four colours above and not against a
    // palette file found through the stream manager.
    NSubPalMgr::Instance = new NSubPalMgr(palette.data(), palette.size(), "test palette");
  }
  void TearDown() override {
    // The registry is static and would carry one test's sub-palettes into the next.
    NSpriteComponent::SubPalMap.clear();
    NSubPalMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }

  // An entity with a renderable component (unless told otherwise) and a sprite component.
  NEntity* MakeEntity(bool withRenderable = true) {
    // The caller owns the entity and deletes it in the test body.
    NEntity* e = new NEntity;
    if (withRenderable) e->AddComponent<NRenderableComponent>();
    e->AddComponent<NSpriteComponent>();
    return e;
  }
  // A null argument leaves its key out of the node altogether, which is how the tests describe a
  // definition with no name or no sheet.
  static NDefFileNode SpriteNode(const char* name = "hero", const char* sheet = "test_sprite_sheet.bmp") {
    NDefFileNode node;
    if (name) node.SetKeyValue(H("Name"), name);
    if (sheet) node.SetKeyValue(H("Sheet"), sheet);
    return node;
  }
  // Runs the two loading steps in order: the definition supplies the names, then PostLoad looks
  // the sub-palette up. It may be applied again to the same entity, which must have a sprite
  // component because the pointer is not checked.
  static void Apply(NEntity* e, const NDefFileNode& node) {
    NSpriteComponent* s = e->GetComponent<NSpriteComponent>();
    s->ApplyDefinitionData(node, NUtilVector<NString>(), false);
    s->PostLoad(NHandle(), false);
  }
  bool InGroup(const char* name, NRenderableInterface* x) {
    for (NRenderableInterface* member : r->GetRenderGroup(H(name))->renderables)
      if (member == x) return true;
    return false;
  }
  // Asks the component for a slot the way an effect would and returns the recorded colour. The
  // checks are non-fatal, so after a failure the caller still compares whatever the mapping holds.
  NVec4 Slot(NSpriteComponent* s, const char* name) {
    RecordingMapping m(name);
    EXPECT_TRUE(s->SetParam(&m, gEmptyStr, s));
    EXPECT_EQ(m.kind, "vector");
    return m.vectorValue;
  }

  present_test::FakeSpatial spatial;
  // Being a fixture member, the game is in place before SetUp runs and is still there when
  // TearDown has finished.
  present_test::ScopedGame<SpriteGame> scoped;
};

// The tolerance is tight enough to tell the literal 0.667 from 2/3: they differ by about 0.0003,
// so expected greys must be written exactly as the palette manager defines them.
void ExpectVec4(NVec4 a, NVec4 b) {
  EXPECT_NEAR(a.x, b.x, 1e-6f);
  EXPECT_NEAR(a.y, b.y, 1e-6f);
  EXPECT_NEAR(a.z, b.z, 1e-6f);
  EXPECT_NEAR(a.w, b.w, 1e-6f);
}

NVec4 AsVec(NColor8 c) { return NVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

}  // namespace

TEST_F(SpriteTest, DefinitionBuildsASpriteThatTheRenderableComponentOwns) {
  NEntity* e = MakeEntity();
  Apply(e, SpriteNode());
  NSpriteComponent* s = e->GetComponent<NSpriteComponent>();
  NSprite* sprite = s->GetSprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(e->GetComponent<NRenderableComponent>()->GetRenderableByName(gEmptyStr), sprite);
  // Template and material are the game's own objects, shared and not cloned, which is why the
  // quad's instance count is checked at the end.
  EXPECT_EQ(sprite->GetTemplate(), &scoped.game.quad);
  EXPECT_EQ(sprite->GetMaterial(), &scoped.game.material);
  EXPECT_EQ(sprite->GetDeferredSPI(), s);
  EXPECT_TRUE(InGroup("World Sprites Group", sprite));
  // The texture is named after the definition's Name; Sheet only says which bitmap to load.
  EXPECT_EQ(sprite->textureName, H("hero"));
  // The sheet drawn by the data build is 64 x 16.
  EXPECT_EQ(s->GetTextureDimensions().x, 64.0f);
  EXPECT_EQ(s->GetTextureDimensions().y, 16.0f);

  // Applied again: the first sprite leaves its group and is deleted, the
  // new one goes where the definition says.
  NDefFileNode again = SpriteNode("hero2");
  // An explicit Group takes precedence over the group name the game supplies.
  again.SetKeyValue(H("Group"), "Foreground");
  Apply(e, again);
  // From here on the first pointer is dangling, and only its address is compared.
  NSprite* second = s->GetSprite();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, sprite);
  EXPECT_TRUE(InGroup("Foreground", second));
  EXPECT_TRUE(r->GetRenderGroup(H("World Sprites Group"))->renderables.empty());
  EXPECT_EQ(e->GetComponent<NRenderableComponent>()->renderables.size(), 1u);
  delete e;
  EXPECT_TRUE(r->GetRenderGroup(H("Foreground"))->renderables.empty());
  // Back at zero, the count shows that the replaced sprite and the current one both let go of the
  // shared quad.
  EXPECT_EQ(scoped.game.quad.instanceCount, 0);
}

TEST_F(SpriteTest, NoSpriteWithoutNameSheetOrRenderableComponent) {
  struct Case {
    const char* what;
    const char* name;
    const char* sheet;
    bool renderable;
  };
  // Each case takes away one ingredient and keeps the other two, so a failure points at the
  // missing one.
  const Case cases[] = {{"no name", nullptr, "test_sprite_sheet.bmp", true},
                        {"no sheet", "hero", nullptr, true},
                        {"no renderable component", "hero", "test_sprite_sheet.bmp", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NEntity* e = MakeEntity(c.renderable);
    Apply(e, SpriteNode(c.name, c.sheet));
    NSpriteComponent* s = e->GetComponent<NSpriteComponent>();
    EXPECT_EQ(s->GetSprite(), nullptr);
    EXPECT_EQ(s->GetTextureDimensions().x, 0.0f);
    EXPECT_TRUE(r->GetRenderGroup(H("World Sprites Group"))->renderables.empty());
    delete e;
  }
}

TEST_F(SpriteTest, EitherComponentMayDieFirstWithoutTheOtherTouchingFreedMemory) {
  // Entity teardown, whichever order the components go in (ASan watches).
  NEntity* e = MakeEntity();
  Apply(e, SpriteNode());
  delete e;

  // The sprite component alone goes: the sprite stays with its owner and
  // no longer asks the dead component.
  NEntity* f = MakeEntity();
  Apply(f, SpriteNode());
  NSpriteComponent* s = f->GetComponent<NSpriteComponent>();
  NSprite* sprite = s->GetSprite();
  // The component is taken out of the entity before it is deleted, so that deleting f later does
  // not reach it a second time.
  f->Components.remove(NSpriteComponent::StaticGetClassName());
  delete s;
  EXPECT_EQ(sprite->GetDeferredSPI(), nullptr);
  RecordingMapping slot("SubPalColorR");
  // Slot colours come from the sprite component, so the surviving sprite has nobody left to answer
  // for them and reports false.
  EXPECT_FALSE(sprite->SetParam(&slot, gEmptyStr, sprite));

  // The renderable component alone goes: the sprite is gone with it and the
  // sprite component knows.
  NEntity* g = MakeEntity();
  Apply(g, SpriteNode());
  NRenderableComponent* owner = g->GetComponent<NRenderableComponent>();
  g->Components.remove(NRenderableComponent::StaticGetClassName());
  delete owner;
  EXPECT_EQ(g->GetComponent<NSpriteComponent>()->GetSprite(), nullptr);
  EXPECT_EQ(g->GetComponent<NSpriteComponent>()->GetTextureDimensions().x, 0.0f);
  delete f;
  delete g;
}

TEST_F(SpriteTest, SlotsFollowTheSubPaletteNames) {
  // The value comes first and the name second; the three keys are red, green and blue in that
  // order.
  NSpriteComponent::SubPalMap.insert(NSubpalette{Key(kWarm), Key(kLeaf), Key(kSea)}, H("fire"));
  NSpriteComponent::SubPalMap.insert(NSubpalette{Key(kSea), Key(kSea), Key(kClear)}, H("hurt"));
  NEntity* e = MakeEntity();
  Apply(e, SpriteNode());
  NSpriteComponent* s = e->GetComponent<NSpriteComponent>();

  // Fresh: white, light grey, dark grey.
  ExpectVec4(Slot(s, "SubPalColorR"), NVec4(1, 1, 1, 1));
  // These greys are the ones NSubPalMgr returns for its special codes 0xFF000002 and 0xFF000003,
  // not colours of the test palette.
  ExpectVec4(Slot(s, "SubPalColorG"), NVec4(0.667f, 0.667f, 0.667f, 1));
  ExpectVec4(Slot(s, "SubPalColorB"), NVec4(0.333f, 0.333f, 0.333f, 1));

  s->subpaletteName = H("fire");
  // The lookup is what turns a name into the three stored keys, so a change of name has to be
  // followed by this call.
  s->TrySubpaletteLookup();
  ExpectVec4(Slot(s, "SubPalColorR"), AsVec(kWarm));
  ExpectVec4(Slot(s, "SubPalColorG"), AsVec(kLeaf));
  ExpectVec4(Slot(s, "SubPalColorB"), AsVec(kSea));

  // The override wins while it is set, and subpaletteName keeps "fire" underneath, ready for when
  // the override is cleared.
  s->overrideName = H("hurt");
  s->TrySubpaletteLookup();
  ExpectVec4(Slot(s, "SubPalColorR"), AsVec(kSea));
  ExpectVec4(Slot(s, "SubPalColorB"), AsVec(kClear));  // alpha 0 from the file

  s->overrideName = gEmptyStr;
  s->TrySubpaletteLookup();
  ExpectVec4(Slot(s, "SubPalColorR"), AsVec(kWarm));

  // An unknown name keeps what was there; a key that is not a palette
  // colour draws magenta.
  s->subpaletteName = H("nowhere");
  s->TrySubpaletteLookup();
  ExpectVec4(Slot(s, "SubPalColorG"), AsVec(kLeaf));
  // Keys are resolved when the slot is asked for, so no lookup is needed after this. kLeaf has key
  // 0x28C828, and pure green is not among the four colours.
  s->greenKey = 0x00FF00u;
  ExpectVec4(Slot(s, "SubPalColorG"), NVec4(1, 0, 1, 1));

  // Without a palette the slots are the sheet's own pure colours.
  s->noPalette = true;
  ExpectVec4(Slot(s, "SubPalColorR"), NVec4(1, 0, 0, 1));
  // greenKey still holds the unknown key from above, so green in place of magenta shows that
  // noPalette bypasses the keys.
  ExpectVec4(Slot(s, "SubPalColorG"), NVec4(0, 1, 0, 1));
  ExpectVec4(Slot(s, "SubPalColorB"), NVec4(0, 0, 1, 1));
  delete e;
}

TEST_F(SpriteTest, DefinitionAndSavedNamesAndTheirOrder) {
  NSpriteComponent::SubPalMap.insert(NSubpalette{Key(kWarm), Key(kLeaf), Key(kSea)}, H("fire"));
  NSpriteComponent::SubPalMap.insert(NSubpalette{Key(kSea), Key(kLeaf), Key(kWarm)}, H("water"));

  NDefFileNode section;
  {
    NEntity* e = MakeEntity();
    NDefFileNode node = SpriteNode();
    node.SetKeyValue(H("Subpalette"), "fire");
    Apply(e, node);
    NSpriteComponent* s = e->GetComponent<NSpriteComponent>();
    EXPECT_EQ(s->redKey, Key(kWarm));  // looked up in PostLoad
    // No lookup follows, so the keys still belong to "fire" when the component is saved. What has
    // to survive is the name.
    s->overrideName = H("water");
    NUtilVector<NString> strings;
    s->CollateSerialData(section, strings);
    delete e;
  }
  const NDefFileNode& ez = section.GetChildByName(H("EZNode"));
  EXPECT_EQ(ez.GetKeyValue(H("MySubpaletteName")), "fire");
  EXPECT_EQ(ez.GetKeyValue(H("MySubpaletteOverrideName")), "water");

  // The saved names are read after "Subpalette", so they win.
  NDefFileNode loaded = section;
  // This name is not registered. If it won over the saved one, subpaletteName below would read
  // "nowhere".
  loaded.SetKeyValue(H("Subpalette"), "nowhere");
  NEntity* e = MakeEntity();
  Apply(e, loaded);
  NSpriteComponent* s = e->GetComponent<NSpriteComponent>();
  EXPECT_EQ(s->subpaletteName, H("fire"));
  EXPECT_EQ(s->overrideName, H("water"));
  // The keys follow the override: "water" has kSea in red and kWarm in blue, while "fire" has them
  // the other way round.
  EXPECT_EQ(s->redKey, Key(kSea));
  EXPECT_EQ(s->blueKey, Key(kWarm));
  delete e;
}

TEST_F(SpriteTest, AtlasRowsOfThreePixelsBecomeTheRegistry) {
  NImage atlas;
  ASSERT_TRUE(atlas.init(6, 2, 3, -1));
  // Read in threes, this row holds kWarm, kLeaf, kSea from x = 0 and kSea, kSea, kLeaf from x = 3.
  // Row 1 is kLeaf throughout.
  const NColor8 row0[6] = {kWarm, kLeaf, kSea, kSea, kSea, kLeaf};
  for (int x = 0; x < 6; ++x) {
    atlas.setPixel(x, 0, row0[x]);
    atlas.setPixel(x, 1, kLeaf);
  }
  NDefFileNode root;
  NDefFileNode list;
  list.Name = H("Subpalettes");
  list.SetKeyValue(H("Width"), 6);
  list.SetKeyValue(H("Height"), 2);
  // Null leaves the key out, so one helper can build both complete and incomplete entries.
  auto add = [&list](const char* name, const char* x, const char* y) {
    NDefFileNode n;
    n.Name = H("Subpalette");
    if (name) n.SetKeyValue(H("Name"), name);
    if (x) n.SetKeyValue(H("X"), x);
    if (y) n.SetKeyValue(H("Y"), y);
    list.AddChild(n);
  };
  add("fire", "0", "0");
  add("tide", "3", "0");
  add("lost", "2", nullptr);   // no Y: skipped
  add("edge", "4", "1");       // the third pixel lies outside the image
  add("tide", "0", "1");       // a later entry of a name replaces it
  add(nullptr, "0", "0");      // no name: skipped
  root.AddChild(list);
  // Planted beforehand to show that an upload replaces the registry and does not add to it.
  NSpriteComponent::SubPalMap.insert(NSubpalette(), H("stale"));

  NSpriteComponent::UploadSubPalAtlas(root, atlas);
  auto& map = NSpriteComponent::SubPalMap;
  // Six entries were added: two are skipped and the two named "tide" share one place, which leaves
  // fire, tide and edge.
  EXPECT_EQ(map.size(), 3u);
  ASSERT_NE(map(H("fire")), nullptr);
  EXPECT_EQ(map(H("fire"))->red, Key(kWarm));
  EXPECT_EQ(map(H("fire"))->green, Key(kLeaf));
  EXPECT_EQ(map(H("fire"))->blue, Key(kSea));
  // kLeaf comes from row 1; the first "tide" entry would have given kSea.
  EXPECT_EQ(map(H("tide"))->red, Key(kLeaf));
  EXPECT_EQ(map(H("edge"))->green, Key(kLeaf));
  // Starting at x = 4, the pixels at 4 and 5 exist but 6 is past the width, so the last key stays
  // 0.
  EXPECT_EQ(map(H("edge"))->blue, 0u);
  EXPECT_EQ(map(H("stale")), nullptr);
  EXPECT_EQ(map(H("lost")), nullptr);

  // A node without the list empties the registry.
  NSpriteComponent::UploadSubPalAtlas(NDefFileNode(), atlas);
  EXPECT_EQ(map.size(), 0u);
}

TEST(SpritePreparation, SlotEntriesBecomePurePrimariesWhereThePaletteHasThem) {
  // The sizes sit around the slot indices 0, 16 and 32: 16 entries just miss the second slot, 17
  // just reach it and 33 just reach the third. Size 0 leaves the palette pointer null.
  for (int size : {0, 1, 16, 17, 33, 256}) {
    SCOPED_TRACE(size);
    NImage image;
    if (size > 0) {
      image.palette = std::make_unique<NPaletteEntry[]>(size_t(size));
      image.paletteSize = size;
      // The fields run blue, green, red, reserved, so an untouched entry reads back as red 7,
      // green 8, blue 9. The index in the fourth byte makes each entry recognisable.
      for (int i = 0; i < size; ++i) image.palette[i] = NPaletteEntry{9, 8, 7, uint8_t(i)};
    }
    NSpriteComponent::PrepareTextureForSubpalette(image);  // ASan: nothing past the palette
    for (int i = 0; i < size; ++i) {
      const NPaletteEntry& e = image.palette[i];
      EXPECT_EQ(e.reserved, uint8_t(i));  // the fourth byte is kept
      if (i == 0) {
        EXPECT_TRUE(e.red == 255 && e.green == 0 && e.blue == 0);
      } else if (i == 16) {
        EXPECT_TRUE(e.red == 0 && e.green == 255 && e.blue == 0);
      } else if (i == 32) {
        EXPECT_TRUE(e.red == 0 && e.green == 0 && e.blue == 255);
      } else {
        EXPECT_TRUE(e.red == 7 && e.green == 8 && e.blue == 9);
      }
    }
  }
}

TEST_F(SpriteTest, TransformMirrorAndSheetParameters) {
  NEntity* e = MakeEntity();
  Apply(e, SpriteNode());
  NSpriteComponent* s = e->GetComponent<NSpriteComponent>();
  NSprite* sprite = s->GetSprite();

  RecordingMapping mirror("bMirror");
  EXPECT_TRUE(sprite->SetParam(&mirror, gEmptyStr, sprite));
  EXPECT_EQ(mirror.kind, "float");
  EXPECT_EQ(mirror.floatValue, 0.0f);  // no facing component
  // Facing is stored per entity and read when the parameter is asked for, so the same sprite
  // answers 1 without being applied again.
  spatial.bodies[e].facingOpposite = true;
  EXPECT_TRUE(sprite->SetParam(&mirror, gEmptyStr, sprite));
  EXPECT_EQ(mirror.floatValue, 1.0f);

  for (const char* name : {"wvpMat", "uvMat"}) {
    SCOPED_TRACE(name);
    RecordingMapping m(name);
    EXPECT_TRUE(sprite->SetParam(&m, gEmptyStr, sprite));
    EXPECT_EQ(m.kind, "matrix");
    EXPECT_EQ(m.matrixValue, NMat4());  // no animation component
  }

  RecordingMapping sheet("DiffuseMap");
  EXPECT_TRUE(sprite->SetParam(&sheet, gEmptyStr, sprite));
  // The effect is handed the texture by its name from the definition, not by the bitmap's file
  // name.
  EXPECT_EQ(sheet.textureValue, H("hero"));

  // A name nobody knows goes to the component's own deferred informant.
  RecordingMapping other("Tint");
  EXPECT_FALSE(sprite->SetParam(&other, gEmptyStr, sprite));
  // A refused parameter must leave the mapping untouched, not set it to some default.
  EXPECT_EQ(other.sets, 0);
  delete e;
}
