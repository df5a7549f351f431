// Parameters supplied by functions that game code registers on an entity.
#include "engine/present2d/NSPIComponent.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/NEntity.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using present_test::RecordingMapping;

namespace {

// The informant behind the component: answers "Tint" only.
class Behind : public NShaderParamInformant {
 public:
  bool SetParam(NShaderParamMapping* m, NHashedString, NShaderParamInformant*) override {
    // Counted before the name is looked at, so refused requests count too.
    ++asked;
    if (m->name != NHashedString("Tint")) return false;
    m->SetFloatValue(0.5f);
    return true;
  }
  int asked = 0;
};

// The registered functions are plain functions and cannot reach the fixture, so they record
// through this global. SetUp() clears it for each test.
std::vector<NEntity*> gOwners;
bool AnswerTrue(NEntity* owner, NShaderParamMapping* m, NHashedString, NShaderParamInformant*) {
  gOwners.push_back(owner);
  // Differs from the 0.5 that Behind writes, so the value tells who answered.
  m->SetFloatValue(1.0f);
  return true;
}
bool AnswerFalse(NEntity* owner, NShaderParamMapping*, NHashedString, NShaderParamInformant*) {
  gOwners.push_back(owner);
  return false;
}

class SPIComponentTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    gOwners.clear();
    // Adding it through the entity gives the component its owner, which it passes to the functions
    // as their first argument.
    spi = entity.AddComponent<NSPIComponent>();
  }
  NEntity entity;
  NSPIComponent* spi = nullptr;
  Behind behind;
};

}  // namespace

TEST_F(SPIComponentTest, WithoutFunctionsItAnswersAsItsDeferredInformant) {
  RecordingMapping tint("Tint"), other("Other");
  EXPECT_FALSE(spi->SetParam(&tint, gEmptyStr, spi));  // nobody behind it
  spi->SetDeferredSPI(&behind);
  EXPECT_TRUE(spi->SetParam(&tint, gEmptyStr, spi));
  EXPECT_EQ(tint.floatValue, 0.5f);
  EXPECT_FALSE(spi->SetParam(&other, gEmptyStr, spi));
  // Both requests reached the informant behind: the one it answered and the one it refused.
  EXPECT_EQ(behind.asked, 2);
}

TEST_F(SPIComponentTest, FunctionsRunInOrderAndTheLastAnswerStands) {
  spi->SetDeferredSPI(&behind);
  spi->SetParamDelegate.add(&AnswerTrue);
  // The order of adding matters. This function runs second, so its false replaces the true of the
  // first; the answers are not combined.
  spi->SetParamDelegate.add(&AnswerFalse);
  RecordingMapping tint("Tint");
  EXPECT_FALSE(spi->SetParam(&tint, gEmptyStr, spi));
  EXPECT_EQ(tint.floatValue, 1.0f);  // the first one did set it
  // Two entries show that the first function's true did not end the run.
  EXPECT_EQ(gOwners, (std::vector<NEntity*>{&entity, &entity}));
  EXPECT_EQ(behind.asked, 0);

  // Entries that are all empty answer false and still keep the chain out.
  spi->SetParamDelegate.functions[0] = nullptr;
  spi->SetParamDelegate.functions[1] = nullptr;
  // The list still has two entries, and it is their presence, not whether they can be called, that
  // keeps the deferred informant from being asked.
  EXPECT_FALSE(spi->SetParam(&tint, gEmptyStr, spi));
  EXPECT_EQ(behind.asked, 0);
}
