// Drop shadows: the ground probe below the entity, the shadow's orientation
// on the ground, freezing, and the matrix handed to the shadow's renderable.
#include "engine/present2d/NShadowComponent.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NRenderable.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using present_test::ExpectMatrixNear;
using present_test::RecordingMapping;

namespace {

class Dying : public NRenderableInst {
 public:
  explicit Dying(std::set<const Dying*>* dead_) : dead(dead_) {}
  // Lets a test see a deletion by address without touching the freed object.
  ~Dying() override { dead->insert(this); }
  std::set<const Dying*>* dead;
};

class ShadowTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    entity = new NEntity;
    shadow = entity->AddComponent<NShadowComponent>();
  }
  void TearDown() override {
    // The entity takes its components with it while the tickable manager and renderer still exist.
    // A test that has deleted the entity itself sets the pointer to null, which makes this a
    // no-op.
    delete entity;
    NTickableManager::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // An entity that was never placed has no body in the fake, which is how the first test gets one
  // without a position.
  void Place(NVec3 position, NVec3 scale = NVec3(1, 1, 1)) {
    spatial.bodies[entity].position = position;
    spatial.bodies[entity].scale = scale;
  }

  present_test::FakeSpatial spatial;
  NEntity* entity = nullptr;
  NShadowComponent* shadow = nullptr;
};

}  // namespace

TEST_F(ShadowTest, WithoutASpatialComponentTheShadowSitsAtTheOrigin) {
  EXPECT_EQ(shadow->GetWorldMat(), NMat4());
  // With no position there is nowhere to start from, so the ground is not probed at all.
  EXPECT_TRUE(spatial.probes.empty());
}

TEST_F(ShadowTest, NoGroundBelowLeavesTheShadowUnderTheEntityUnturned) {
  Place(NVec3(3, 4, 5), NVec3(2, 1, 1));
  // Scale comes first in the product, so it does not affect the offset. Without a hit, the
  // entity's own position is lowered by 0.015, the drop that applies when a test sets no skin: 5
  // becomes 4.985.
  ExpectMatrixNear(shadow->GetWorldMat(),
                   CreateScaleMatrix(NVec3(2, 1, 1)) * CreateTranslationMatrix(NVec3(3, 4, 5 - 0.015f)));
  ASSERT_EQ(spatial.probes.size(), 1u);
  EXPECT_EQ(spatial.probes[0].first, NVec3(3, 4, 5));
  // The probe reaches 100 units down from the entity: 5 - 100 = -95.
  EXPECT_EQ(spatial.probes[0].second, NVec3(3, 4, -95));
}

TEST_F(ShadowTest, OnLevelGroundTheShadowLiesOnTheHitLoweredByTheSkin) {
  Place(NVec3(3, 4, 5), NVec3(2, 3, 1));
  spatial.hasGround = true;
  spatial.groundZ = 1.0f;
  spatial.skin = 0.02f;
  // The factor multiplies the entity's scale on each axis, so (2, 3, 1) becomes (1, 1.5, 0.5). The
  // height is the ground's 1.0 less the skin of 0.02, which is 0.98.
  shadow->scaleFactor = 0.5f;
  ExpectMatrixNear(shadow->GetWorldMat(),
                   CreateScaleMatrix(NVec3(1, 1.5f, 0.5f)) * CreateTranslationMatrix(NVec3(3, 4, 0.98f)));
}

TEST_F(ShadowTest, SlopedGroundTurnsTheShadowByItsNormal) {
  Place(NVec3(0, 0, 5));
  spatial.hasGround = true;
  struct Case {
    const char* what;
    NVec3 normal;
    NVec3 x, y, z;
  };
  // In the first row N x (1, 0, 0) is (0, 0.8, 0.6), already of unit length, and crossing that
  // with N gives (1, 0, 0). In the last row the first product is zero, and normalising it has to
  // give zero rather than a division by zero.
  const Case cases[] = {
      // y = normalise(N x (1, 0, 0)), x = normalise(y x N), z = N.
      {"tilted about x", {0, -0.6f, 0.8f}, {1, 0, 0}, {0, 0.8f, 0.6f}, {0, -0.6f, 0.8f}},
      {"level", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"parallel to x: no axes to find", {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spatial.groundNormal = c.normal;
    // The drop is along the down direction and not along the normal, so the translation is the
    // same for the tilted ground.
    ExpectMatrixNear(shadow->GetWorldMat(), CreateRotationMatrix(c.x, c.y, c.z) *
                                                CreateTranslationMatrix(NVec3(0, 0, -0.015f)));
  }
}

TEST_F(ShadowTest, AStaticShadowKeepsThePlaceItWasFrozenAt) {
  Place(NVec3(1, 0, 0));
  EXPECT_FALSE(shadow->isStatic);
  shadow->UpdateStatic();  // not static: nothing captured
  EXPECT_EQ(shadow->frozenWorld, NMat4());
  EXPECT_TRUE(shadow->SetStatic(true));
  // A copy, so that a second capture would show as a difference.
  const NMat4 first = shadow->frozenWorld;
  Place(NVec3(9, 0, 0));
  // The entity has moved to x = 9, but freezing again must not pick that up.
  EXPECT_TRUE(shadow->SetStatic(true));  // already static: the first capture stays
  EXPECT_EQ(shadow->frozenWorld, first);

  RecordingMapping wvp("wvpMat");
  EXPECT_TRUE(shadow->SetParam(&wvp, gEmptyStr, shadow));
  EXPECT_EQ(wvp.matrixValue, first);
  // Counted after the capture, so a probe made by the parameter request would raise it.
  const size_t probes = spatial.probes.size();
  EXPECT_TRUE(shadow->SetParam(&wvp, gEmptyStr, shadow));
  EXPECT_EQ(spatial.probes.size(), probes);  // no probing while frozen

  // While static, this is the explicit way to take a new capture. Element 12 of the matrix is the
  // x translation, now 9.
  shadow->UpdateStatic();
  EXPECT_EQ(shadow->frozenWorld.m[12], 9.0f);
  EXPECT_FALSE(shadow->SetStatic(false));
  Place(NVec3(4, 0, 0));
  // Once unfrozen, the matrix is worked out from the current position again, without a further
  // call.
  EXPECT_TRUE(shadow->SetParam(&wvp, gEmptyStr, shadow));
  EXPECT_EQ(wvp.matrixValue.m[12], 4.0f);
}

TEST_F(ShadowTest, DrawnThroughTheCameraWithoutItsShake) {
  Place(NVec3(1, 2, 3));
  RecordingMapping wvp("wvpMat");
  EXPECT_TRUE(shadow->SetParam(&wvp, gEmptyStr, shadow));
  // Without a camera component on the entity, the matrix handed over is the world matrix alone.
  ExpectMatrixNear(wvp.matrixValue, shadow->GetWorldMat());

  NCamera camera(1.0f, 1.0f, 0.1f, 10.0f);
  camera.setPos(NVec3(-5, 0, 1));
  entity->AddComponent<NCameraComponent>()->camera = &camera;
  // Strong enough to move the result visibly if it were applied. The expected matrix uses the
  // camera's own view and projection, which know nothing of the shake.
  NCameraComponent::Shake.intensity = 10.0f;
  EXPECT_TRUE(shadow->SetParam(&wvp, gEmptyStr, shadow));
  ExpectMatrixNear(wvp.matrixValue, shadow->GetWorldMat() * camera.getViewProjMatrix());
  // The shake is shared by all camera components, so it is reset before it can reach other tests.
  NCameraComponent::Shake = NCameraComponent::ShakeState();

  RecordingMapping other("DiffuseMap");
  EXPECT_FALSE(shadow->SetParam(&other, gEmptyStr, shadow));
}

TEST_F(ShadowTest, TheDefinitionsDownIsTheWayTheGroundIsLookedForAndTheShadowSinks) {
  struct Case {
    const char* what;
    NDefFileNode node;
    NVec3 end;     // of the probe from (3, 4, 5)
    NVec3 placed;  // with no ground found
  };
  // The second definition gives (0, 2, 0), which is normalised to (0, 1, 0): the probe ends at 4 +
  // 100 = 104 and the shadow sinks to 4.015. Used at its full length of 2 it would give 204 and
  // 4.03. A zero vector cannot be normalised, so it is ignored.
  const Case cases[] = {
      {"no key: straight down z", entity_test::Node("Shadow"), {3, 4, -95}, {3, 4, 5 - 0.015f}},
      {"a side view's down the screen",
       entity_test::Node("Shadow", {}, {entity_test::Node("Down", {}, {entity_test::Node("Vector", {{"Y", "2"}})})}),
       {3, 104, 5},
       {3, 4.015f, 5}},
      {"no length: the default stands",
       entity_test::Node("Shadow", {}, {entity_test::Node("Down", {}, {entity_test::Node("Vector", {{"X", "0"}})})}),
       {3, 4, -95},
       {3, 4, 5 - 0.015f}},
  };
  Place(NVec3(3, 4, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, or the last one would keep the second one's direction and could not
    // show that the default stands.
    shadow->Down = NVec3(0, 0, -1);
    NUtilVector<NString> strings;
    shadow->ApplyDefinitionData(c.node, strings, false);
    // Leaves only the probe of the matrix request below to be counted.
    spatial.probes.clear();
    ExpectMatrixNear(shadow->GetWorldMat(), CreateTranslationMatrix(c.placed));
    ASSERT_EQ(spatial.probes.size(), 1u);
    EXPECT_EQ(spatial.probes[0].second, c.end);
  }
}

TEST_F(ShadowTest, TheShadowShowsWhileItsEntityDoes) {
  NRenderableComponent* renderables = entity->AddComponent<NRenderableComponent>();
  // Hidden before the shadow has a renderable, so the first check covers the state taken over at
  // hand-over and the later ones cover changes passed on.
  renderables->SetVisibility(false);
  auto* drawn = new NRenderableInst();
  shadow->SetShadowRenderable(drawn);
  EXPECT_FALSE(drawn->visible) << "given to a hidden entity";
  renderables->SetVisibility(true);
  EXPECT_TRUE(drawn->visible);
  renderables->SetVisibility(false);
  EXPECT_FALSE(drawn->visible);
}

TEST_F(ShadowTest, TheShadowOwnsItsRenderable) {
  // This set dies with the test body, before TearDown() runs. The entity is therefore deleted
  // inside the test, while the renderable's destructor can still write to it.
  std::set<const Dying*> dead;
  Dying* first = new Dying(&dead);
  shadow->SetShadowRenderable(first);
  // The link through which the renderable can get its matrix from the shadow's SetParam().
  EXPECT_EQ(first->GetDeferredSPI(), shadow);
  Dying* second = new Dying(&dead);
  shadow->SetShadowRenderable(second);
  EXPECT_EQ(dead.count(first), 1u);
  delete entity;
  // Keeps TearDown() from deleting the entity a second time.
  entity = nullptr;
  EXPECT_EQ(dead.count(second), 1u);
}
