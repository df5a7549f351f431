/*
 * Checks a plain entity against fake subsystems: the components it gets, how it names and groups
 * renderables, how it answers shader parameters, and how it is torn down. A renderable passes a
 * parameter it cannot supply to its entity, which works out matrices from its position and the
 * camera and hands other names to its own deferred informant. Movement comes from the tick
 * manager. The fakes log their calls, and the tests compare those logs.
 */
#include "engine/entity/NPlainEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NTickable.h"
#include "tests/engine/entity/ServiceFakes.h"
#include "tests/support/TestCore.h"

namespace {

using namespace entity_test;

class NPlainEntityTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so both fakes exist when the game is given its camera.
  NPlainEntityTest() { game.camera = AsCamera(&camera); }

  // Declared first, so the core is up before the fakes and goes down after them.
  trov_test::ScopedCore core;
  FakeCamera camera;
  FakeGame game;
  FakePresentation presentation;
  FakeSpatial spatial;
  FakeRenderer renderer;
};

// The tickable and informant bases are real C++ bases of the entity, yet IsA denies them: the
// class-name chain runs through NEntity to NRTTIBase only. NActorEntity is on the plain entity's
// chain, but not the reverse.
TEST(NActorEntity, ClassNamesFollowTheEntityChainOnly) {
  struct Case {
    const char* name;
    bool actor;
    bool plain;
  };
  const Case cases[] = {
      {"NPlainEntity", false, true},
      {"NActorEntity", true, true},
      {"NEntity", true, true},
      {"NRTTIBase", true, true},
      {"NTickableGameFixed", false, false},
      {"NTickableBase", false, false},
      {"NShaderParamInformant", false, false},
  };
  trov_test::ScopedCore core;
  NPlainEntity plain;
  EXPECT_EQ(plain.GetClassName(), NHashedString("NPlainEntity"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NActorEntity::StaticIsA(NHashedString(c.name)), c.actor);
    EXPECT_EQ(plain.IsA(NHashedString(c.name)), c.plain);
  }
}

TEST_F(NPlainEntityTest, ItGetsItsComponentsInOrderWithTheMainCamera) {
  NPlainEntity e;
  // The two fakes keep separate logs. Joined, they show renderable before camera, with spatial
  // simply appended.
  std::vector<std::string> order = presentation.order;
  order.insert(order.end(), spatial.order.begin(), spatial.order.end());
  EXPECT_EQ(order, (std::vector<std::string>{"renderable", "camera", "spatial"}));
  ASSERT_NE(e.GetComponent<FakeCameraComponent>(), nullptr);
  EXPECT_EQ(e.GetComponent<FakeCameraComponent>()->camera, AsCamera(&camera));
  EXPECT_EQ(e.RenderGroupName, NHashedString());
  // 6 is 2 + 4, the two tick phases that IsTicked searches.
  EXPECT_EQ(e.TickFlags, 6);
}

TEST_F(NPlainEntityTest, RenderablesAreNumberedAcrossAllPlainEntities) {
  // The counter is static and carries over between tests, so it is reset to make the names start
  // at __PLAIN_0.
  NPlainEntity::PlainEntityRenderableNum = 0;
  // Outlive the entities, which take them out of their groups when they go.
  FakeRenderable r[4];
  FakeMaterial kept{1}, given{2};
  NPlainEntity first, second;
  for (FakeRenderable& each : r) each.material = &kept;

  first.AddRenderable(AsRenderable(&r[0]), nullptr, NHashedString("World"));
  second.AddRenderable(AsRenderable(&r[1]), AsMaterial(&given), NHashedString("World"));
  first.AddRenderable(AsRenderable(&r[2]), nullptr, NHashedString("HUD"));
  second.AddRenderable(AsRenderable(&r[3]), nullptr, NHashedString("World"));

  using Named = std::vector<std::pair<std::string, NRenderableInterface*>>;
  EXPECT_EQ(first.GetComponent<FakeRenderableComponent>()->renderables,
            (Named{{"__PLAIN_0", AsRenderable(&r[0])}, {"__PLAIN_2", AsRenderable(&r[2])}}));
  EXPECT_EQ(second.GetComponent<FakeRenderableComponent>()->renderables,
            (Named{{"__PLAIN_1", AsRenderable(&r[1])}, {"__PLAIN_3", AsRenderable(&r[3])}}));
  EXPECT_EQ(NPlainEntity::PlainEntityRenderableNum, 4);
  // The entity remembers the group of its latest AddRenderable, here HUD after World.
  EXPECT_EQ(first.RenderGroupName, NHashedString("HUD"));

  EXPECT_EQ(r[2].groups, (std::vector<std::string>{"HUD"}));
  // A null material keeps the renderable's own.
  EXPECT_EQ(r[0].material, &kept);
  EXPECT_EQ(r[1].material, &given);
  // Whatever a renderable cannot supply, it asks its entity.
  EXPECT_EQ(r[0].informant.GetDeferredSPI(), static_cast<NShaderParamInformant*>(&first));
  EXPECT_EQ(r[3].informant.GetDeferredSPI(), static_cast<NShaderParamInformant*>(&second));
}

TEST_F(NPlainEntityTest, MatricesFollowTheEntityAsItMovesInGameStepsOnly) {
  camera.viewProj = CreateScaleMatrix(NVec3{2.0f, 3.0f, 4.0f});
  FakeRenderable renderable;
  NPlainEntity e;
  e.GetComponent<FakeSpatialComponent>()->velocity = NVec3{3.0f, -1.0f, 0.0f};
  e.AddRenderable(AsRenderable(&renderable), nullptr, NHashedString("World"));
  FakeMapping wvp{NHashedString("wvpMat"), NMat4(), 0};
  FakeMapping world{NHashedString("worldMat"), NMat4(), 0};
  const NHashedString pass("Main");

  // Asked through the renderable, as an effect would.
  ASSERT_TRUE(renderable.informant.SetParam(AsMapping(&wvp), pass, &renderable.informant));
  // The entity still stands at the origin, so its world matrix is the identity and the product is
  // the camera's matrix alone.
  EXPECT_EQ(wvp.value, camera.viewProj);

  NTickableManager* ticks = NTickableManager::GetInstance();
  ticks->Tick(0.5f, 4);
  EXPECT_EQ(spatial.integrations, 0);
  // Only phase 2 moves the entity: 0.5 seconds at (3, -1, 0) gives (1.5, -0.5, 0).
  ticks->Tick(0.5f, 2);
  EXPECT_EQ(spatial.integrations, 1);

  // At (1.5, -0.5, 0): world on the left, so the translation is scaled too.
  const float expectedWvp[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 3, -1.5f, 0, 1};
  ASSERT_TRUE(e.SetParam(AsMapping(&wvp), pass, &e));
  // The last row is the translation times the scale: 1.5 * 2 = 3, -0.5 * 3 = -1.5 and 0 * 4 = 0.
  // With the factors swapped it would stay 1.5, -0.5, 0.
  EXPECT_EQ(wvp.value, NMat4(expectedWvp));
  EXPECT_EQ(wvp.sets, 2);
  ASSERT_TRUE(e.SetParam(AsMapping(&world), pass, &e));
  EXPECT_EQ(world.value, CreateTranslationMatrix(NVec3{1.5f, -0.5f, 0.0f}));
  // Three asks but two passes logged: wvpMat needs the pass's camera each time, while worldMat is
  // answered from the entity alone.
  EXPECT_EQ(game.passes, (std::vector<std::string>{"Main", "Main"}));

  // A camera that moved shows at the next ask as well.
  camera.viewProj = NMat4();
  ASSERT_TRUE(e.SetParam(AsMapping(&wvp), pass, &e));
  // With an identity camera matrix only the entity's translation is left, which shows that no
  // earlier product is reused.
  EXPECT_EQ(wvp.value, CreateTranslationMatrix(NVec3{1.5f, -0.5f, 0.0f}));
}

TEST_F(NPlainEntityTest, OtherParametersGoToTheEntitysOwnDeferredInformant) {
  class Colour : public NShaderParamInformant {
   public:
    // Claims "tint" by returning true but writes no value, so the test can tell the informant's
    // answer from a write by the entity.
    bool SetParam(NShaderParamMapping* mapping, NHashedString, NShaderParamInformant*) override {
      return reinterpret_cast<FakeMapping*>(mapping)->name == NHashedString("tint");
    }
  } colour;
  NPlainEntity e;
  FakeMapping tint{NHashedString("tint"), NMat4(), 0};
  FakeMapping other{NHashedString("fogDensity"), NMat4(), 0};
  // With no deferred informant set, an unknown name is simply refused.
  EXPECT_FALSE(e.SetParam(AsMapping(&tint), NHashedString("Main"), &e));
  e.SetDeferredSPI(&colour);
  EXPECT_TRUE(e.SetParam(AsMapping(&tint), NHashedString("Main"), &e));
  EXPECT_FALSE(e.SetParam(AsMapping(&other), NHashedString("Main"), &e));
  EXPECT_EQ(tint.sets, 0);
}

// Looks for the address in the sets of phases 2 and 4. The result of find is used unchecked, so
// both sets must exist before the call.
bool IsTicked(NTickableBase* tickable) {
  NTickableManager* ticks = NTickableManager::GetInstance();
  for (int phase : {2, 4})
    for (NTickableBase* t : ticks->Sets.find(phase)->value->Tickables)
      if (t == tickable) return true;
  return false;
}

// Reports, when deleted with its entity, whether the entity was still
// ticked and whether its renderables were still shown.
class Witness : public NComponent {
  NRTTI_DECLARE(Witness, NComponent)
 public:
  ~Witness() override {
    // The pointer is only compared, never followed, because the entity is already being destroyed
    // here.
    stillTicked = IsTicked(tickable);
    // The removal must be the latest presentation event, not merely an earlier one.
    if (presentation) sawRemoval = !presentation->order.empty() && presentation->order.back() == "remove";
  }
  NTickableBase* tickable = nullptr;
  FakePresentation* presentation = nullptr;
  // Static, since the witness itself is gone by the time the test reads the results.
  static inline bool stillTicked = false;
  static inline bool sawRemoval = false;
};

TEST_F(NPlainEntityTest, DestroyingStopsTickingAndHidesBeforeComponentsGo) {
  FakeRenderable renderable;
  auto e = std::make_unique<NPlainEntity>();
  e->AddRenderable(AsRenderable(&renderable), nullptr, NHashedString("World"));
  Witness* witness = e->AddComponent<Witness>();
  witness->tickable = e.get();
  witness->presentation = &presentation;
  ASSERT_TRUE(IsTicked(e.get()));
  // Both flags start at the opposite of what is expected, so a witness that was never destroyed
  // fails the test.
  Witness::stillTicked = true;
  Witness::sawRemoval = false;
  e.reset();
  EXPECT_FALSE(Witness::stillTicked);
  EXPECT_TRUE(Witness::sawRemoval);
  // The renderable outlives the entity, so its groups can still be read to see that it was taken
  // out.
  EXPECT_TRUE(renderable.groups.empty());
  // Nothing left to tick.
  NTickableManager::GetInstance()->Tick(0.5f, 6);
  EXPECT_EQ(spatial.integrations, 0);
}

// Uses no fixture, so only the core is up and the fake game, camera, presentation, spatial and
// renderer do not exist.
TEST(NPlainEntity, WithoutTheHigherSubsystemsItStillBuildsTicksAndAnswers) {
  trov_test::ScopedCore core;
  // Other tests may have moved the static counter, so only the difference is checked.
  const int32_t before = NPlainEntity::PlainEntityRenderableNum;
  FakeRenderable renderable;
  NPlainEntity e;
  e.AddRenderable(AsRenderable(&renderable), nullptr, NHashedString("World"));
  EXPECT_EQ(NPlainEntity::PlainEntityRenderableNum, before + 1);
  NTickableManager::GetInstance()->Tick(0.5f, 6);
  FakeMapping wvp{NHashedString("wvpMat"), NMat4(), 0};
  // Without a game there is no camera to build the matrix from, so the ask is refused.
  EXPECT_FALSE(e.SetParam(AsMapping(&wvp), NHashedString("Main"), &e));
  // No component is added in place of those the absent subsystems would have supplied.
  EXPECT_TRUE(e.Components.empty());
}

}  // namespace
