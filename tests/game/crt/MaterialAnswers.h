#pragma once
// Checks of a picture-chain material's answers: what it sets for a
// parameter name, compared with a value of the expected kind.

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/core/NHashedString.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NShaderParamInformant.h"
#include "tests/engine/present2d/PresentTestSupport.h"

namespace crt_test {

constexpr float kTol = 1e-5f;

// One expected answer: a float, a 4-float vector, a texture name or a bool.
struct Value {
  enum Kind { Float, Vector, Texture, Bool } kind;
  float f = 0;
  NVec4 v;
  const char* texture = "";
  static Value F(float x) { return {Float, x, NVec4(), ""}; }
  static Value V(float x, float y, float z = 0, float w = 0) { return {Vector, 0, NVec4(x, y, z, w), ""}; }
  static Value T(const char* name) { return {Texture, 0, NVec4(), name}; }
  static Value B(bool b) { return {Bool, b ? 1.0f : 0.0f, NVec4(), ""}; }
};

struct Expect {
  const char* param;
  Value value;
};

inline void ExpectAnswer(NMaterial& material, const Expect& e) {
  SCOPED_TRACE(e.param);
  present_test::RecordingMapping m(e.param);
  ASSERT_TRUE(material.SetParam(&m, gNullStr, nullptr));
  ASSERT_EQ(m.sets, 1);
  switch (e.value.kind) {
    case Value::Float:
      EXPECT_EQ(m.kind, "float");
      EXPECT_NEAR(m.floatValue, e.value.f, kTol);
      break;
    case Value::Vector:
      EXPECT_EQ(m.kind, "vector");
      EXPECT_NEAR(m.vectorValue.x, e.value.v.x, kTol);
      EXPECT_NEAR(m.vectorValue.y, e.value.v.y, kTol);
      EXPECT_NEAR(m.vectorValue.z, e.value.v.z, kTol);
      EXPECT_NEAR(m.vectorValue.w, e.value.v.w, kTol);
      break;
    case Value::Texture:
      EXPECT_EQ(m.kind, "texture");
      EXPECT_EQ(m.textureValue, NHashedString(e.value.texture));
      break;
    case Value::Bool:
      EXPECT_EQ(m.kind, "bool");
      EXPECT_EQ(m.boolValue, e.value.f != 0.0f);
      break;
  }
}

inline void ExpectAnswers(NMaterial& material, std::initializer_list<Expect> expects) {
  for (const Expect& e : expects) ExpectAnswer(material, e);
}

// Answers one name of its own, so the chain behind a material shows.
class Behind : public NShaderParamInformant {
 public:
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    if (m->name == NHashedString("FromBehind")) {
      m->SetFloatValue(42.0f);
      return true;
    }
    return NShaderParamInformant::SetParam(m, pass, asker);
  }
};

}  // namespace crt_test
