// The colour-blind matrices and the final pass material's answers, read
// from the settings at every request.
#include "engine/present2d/NFinalPassMaterial.h"

#include <gtest/gtest.h>

#include "engine/app/NConfigFile.h"
#include "engine/present2d/NColorBlind.h"
#include "engine/renderer/NShaderMgr.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using present_test::ExpectMatrixNear;
using present_test::RecordingMapping;

namespace {

// A colour matrix written as its rows R', G', B' (alpha kept).
NMat4 Rows(NVec3 r, NVec3 g, NVec3 b) {
  // Each colour row gets a zero alpha weight and the fourth row passes alpha through, so colour
  // and alpha never mix.
  return NMat4(NVec4(r, 0), NVec4(g, 0), NVec4(b, 0), NVec4(0, 0, 0, 1));
}

}  // namespace

TEST(NColorBlind, MatricesAreStoredTransposed) {
  // Fills the static tables, so it has to run before they are read.
  NColorBlind::InitMatrices();
  // The first stored vector of simulation 1 is its first column.
  const NMat4& s1 = NColorBlind::SimulationMatrix[1];
  EXPECT_FLOAT_EQ(s1.m[0], 0.567f);
  EXPECT_FLOAT_EQ(s1.m[1], 0.558f);
  EXPECT_FLOAT_EQ(s1.m[2], 0.0f);
  EXPECT_FLOAT_EQ(s1.m[3], 0.0f);

  struct Case {
    int mode;
    NMat4 simulation;
    NMat4 correction;
  };
  // A default NMat4 is the identity. In simulations 1 and 2 red and green come out nearly alike,
  // so both expect the same correction, which works through blue. Simulation 4 has three equal
  // rows, so no row stands apart and its correction is the identity.
  const NMat4 I;
  const NMat4 blueApart = Rows({1, 0, 0}, {1, 0, 0}, {0, 0.8373752f, 0.16262482f});
  const Case cases[] = {
      {0, I, I},
      {1, Rows({0.567f, 0.433f, 0}, {0.558f, 0.442f, 0}, {0, 0.242f, 0.758f}), blueApart},
      {2, Rows({0.625f, 0.375f, 0}, {0.7f, 0.3f, 0}, {0, 0.3f, 0.7f}), blueApart},
      {3, Rows({0.95f, 0.05f, 0}, {0, 0.433f, 0.567f}, {0, 0.475f, 0.525f}),
       Rows({0.72397095f, 0, 0.27602905f}, {0, 1, 0}, {0, 1, 0})},
      {4, Rows({0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}), I},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The cases are written as readable rows and transposed here to match the storage.
    ExpectMatrixNear(NColorBlind::SimulationMatrix[c.mode], c.simulation.getTranspose());
    ExpectMatrixNear(NColorBlind::CorrectionMatrix[c.mode], c.correction.getTranspose());
  }
}

TEST(NColorBlind, CorrectionIsPickedByTheRowThatStandsApart) {
  // Green apart: a and c alike, b unlike both.
  ExpectMatrixNear(NColorBlind::CorrectFor(Rows({1, 0, 0}, {0, 1, 0}, {1, 0, 0})),
                   Rows({0, 0, 1}, {0.33747178f, 0.6625282f, 0}, {0, 0, 1}));
  // Equal sums, or a tie for the smallest: the identity.
  ExpectMatrixNear(NColorBlind::CorrectFor(NMat4()), NMat4());
  // All three rows are alike, so none can be singled out.
  ExpectMatrixNear(NColorBlind::CorrectFor(Rows({1, 1, 1}, {1, 1, 1}, {1, 1, 1})), NMat4());
  // The first two rows each differ from the third in one entry, so neither is more the odd one out
  // than the other.
  ExpectMatrixNear(NColorBlind::CorrectFor(Rows({1, 0, 0}, {0, 1, 0}, {1, 1, 0})), NMat4());  // P = Q < R
}

// For (2, 4, 6), taking off the smallest leaves (0, 2, 4), and dividing by their total of 6 gives
// (0, 1/3, 2/3). Three equal channels would leave 0 / 0, which is why that input must come back
// unchanged.
TEST(NColorBlind, NormalizeVectorSpreadsAColourOverZeroToOneSummingToOne) {
  struct Case {
    NVec3 in, out;
  };
  const Case cases[] = {{{2, 4, 6}, {0, 1.0f / 3, 2.0f / 3}},
                        {{5, 1, 3}, {2.0f / 3, 0, 1.0f / 3}},
                        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},  // grey: nothing to spread, left alone
                        {{0, 0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    // The function works in place, so it gets a copy of the constant case.
    NVec3 v = c.in;
    NColorBlind::NormalizeVector(v);
    EXPECT_NEAR(v.x, c.out.x, 1e-6f);
    EXPECT_NEAR(v.y, c.out.y, 1e-6f);
    EXPECT_NEAR(v.z, c.out.z, 1e-6f);
  }
}

namespace {

class FinalPassTest : public RecordedRenderer {
 protected:
  // The order matters: the renderer comes first, then a fresh configuration so that no setting
  // leaks in from another test, then the registered settings and the matrix tables. The material
  // is made last, when all it reads from is there.
  void SetUp() override {
    RecordedRenderer::SetUp();
    NConfigFile::DestroyInstance();
    app_test::RegisterSettings(scoped.game);
    NColorBlind::InitMatrices();
    material = std::make_unique<NFinalPassMaterial>();
  }
  void TearDown() override {
    // Destroying the material releases its effect through the shader manager, so it goes before
    // the base class tears down the renderer.
    material.reset();
    NConfigFile::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // Stores the value as text, the route on which out-of-range settings are put right. The tests
  // for 5, 7 and -1 depend on that; writing through Access with callbacks held back skips it.
  void Set(const char* section, const char* name, const char* value) {
    NConfigFile::GetInstance()->SetVariableValue(NHashedString(section), NHashedString(name), value);
  }
  // The returned reference is valid until the next call, which replaces the mapping.
  RecordingMapping& Ask(const char* name) {
    asked = std::make_unique<RecordingMapping>(name);
    EXPECT_TRUE(material->SetParam(asked.get(), gEmptyStr, material.get())) << name;
    return *asked;
  }

  present_test::ScopedGame<> scoped;
  std::unique_ptr<NFinalPassMaterial> material;
  std::unique_ptr<RecordingMapping> asked;
};

}  // namespace

TEST_F(FinalPassTest, DefaultsGiveAnUntouchedPicture) {
  EXPECT_EQ(Ask("FinalPassBackbuffer").textureValue, NHashedString("__TROV_Final_Pass_Texture"));
  EXPECT_EQ(Ask("tateMat").matrixValue, NMat4());
  EXPECT_EQ(Ask("Brightness").floatValue, 1.0f);
  EXPECT_EQ(Ask("CorrectionMatrix").matrixValue, NMat4());
  EXPECT_EQ(Ask("SimulationMatrix").matrixValue, NMat4());
  // With both intensities at 0 and identity matrices the colours stay as they are.
  EXPECT_EQ(Ask("CorrectionIntensity").floatValue, 0.0f);
  EXPECT_EQ(Ask("SimulationIntensity").floatValue, 0.0f);
  // The effect is loaded once under its name and let go with the material.
  EXPECT_TRUE(NShaderMgr::GetInstance()->isLoaded(NHashedString("__Final_Pass Shader")));
  // Released early to watch the effect go; the reset in TearDown then finds an empty pointer and
  // does nothing.
  material.reset();
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(NHashedString("__Final_Pass Shader")));
}

TEST_F(FinalPassTest, EveryRequestReadsTheSettingsAsTheyAreNow) {
  struct Tate {
    const char* set;
    NMat4 expected;
  };
  // Successive quarter turns. Taken as a row vector, (1, 0) becomes (0, -1) under setting 1, (-1,
  // 0) under 2 and (0, 1) under 3.
  const Tate tates[] = {
      {"1", NMat4(NVec4(0, -1, 0, 0), NVec4(1, 0, 0, 0), NVec4(0, 0, 1, 0), NVec4(0, 0, 0, 1))},
      {"2", NMat4(NVec4(-1, 0, 0, 0), NVec4(0, -1, 0, 0), NVec4(0, 0, 1, 0), NVec4(0, 0, 0, 1))},
      {"3", NMat4(NVec4(0, 1, 0, 0), NVec4(-1, 0, 0, 0), NVec4(0, 0, 1, 0), NVec4(0, 0, 0, 1))},
      {"5", NMat4()},  // out of range: put back to 0
  };
  for (const Tate& t : tates) {
    SCOPED_TRACE(t.set);
    Set("Video", "Tate", t.set);
    EXPECT_EQ(Ask("tateMat").matrixValue, t.expected);
  }

  Set("Video", "Brightness", "1");
  // Both values fit 2 to the power of minus the setting: 1 gives 0.5 and -1 gives 2, so a higher
  // setting means a smaller number for the shader.
  EXPECT_FLOAT_EQ(Ask("Brightness").floatValue, 0.5f);
  Set("Video", "Brightness", "-1");
  EXPECT_FLOAT_EQ(Ask("Brightness").floatValue, 2.0f);

  // There are five modes, 0 to 4, so 7 - 5 = 2, and below, -1 + 5 = 4.
  Set("Accessibility", "ColorBlindType", "7");  // wrapped to 2
  EXPECT_EQ(Ask("CorrectionMatrix").matrixValue, NColorBlind::CorrectionMatrix[2]);
  EXPECT_EQ(Ask("SimulationMatrix").matrixValue, NColorBlind::SimulationMatrix[2]);
  Set("Accessibility", "ColorBlindType", "-1");  // wrapped to 4
  EXPECT_EQ(Ask("SimulationMatrix").matrixValue, NColorBlind::SimulationMatrix[4]);
  Set("Accessibility", "ColorBlindCorrection", "0.35");
  Set("Accessibility", "ColorBlindSimulation", "0.8");
  EXPECT_FLOAT_EQ(Ask("CorrectionIntensity").floatValue, 0.35f);
  EXPECT_FLOAT_EQ(Ask("SimulationIntensity").floatValue, 0.8f);

  // A value stored while callbacks are held back never reads past a table.
  NConfigFile* config = NConfigFile::GetInstance();
  // With callbacks held back nothing corrects the numbers written next, so the material has to
  // check them itself before using them as an index.
  config->ToggleSuppressCallbacks(true);
  config->Access(NHashedString("Video"), NHashedString("Tate")) = int32_t(9);
  // Wrapping would turn -3 into 2, but the material is expected to fall back to entry 0, just as
  // the turn of 9 falls back to the identity.
  config->Access(NHashedString("Accessibility"), NHashedString("ColorBlindType")) = int32_t(-3);
  EXPECT_EQ(Ask("tateMat").matrixValue, NMat4());
  EXPECT_EQ(Ask("SimulationMatrix").matrixValue, NColorBlind::SimulationMatrix[0]);
  config->ToggleSuppressCallbacks(false);
}

TEST_F(FinalPassTest, OtherNamesGoDownTheChain) {
  RecordingMapping other("wvpMat");
  // False tells the caller that this material does not know the name, and the mapping must stay
  // unset for whoever is asked next.
  EXPECT_FALSE(material->SetParam(&other, gEmptyStr, material.get()));
  EXPECT_EQ(other.sets, 0);
}
