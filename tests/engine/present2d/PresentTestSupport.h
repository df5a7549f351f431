#pragma once
// What the 2D presentation tests share: a stand-in for the physics behind the
// spatial seam, a shader parameter that records what it is given, and a game
// object for one test.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NHashedString.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSpatialInterface.h"
#include "engine/renderer/NShaderParams.h"

namespace present_test {

inline NHashedString H(const char* text) { return NHashedString(text); }

// The physics as sprites, shadows and cameras see it. Registered for its
// life; the previous registration comes back after.
class FakeSpatial : public NSpatialInterface {
 public:
  struct Body {
    NVec3 position{0, 0, 0};
    NVec3 scale{1, 1, 1};
    bool facingOpposite = false;
  };
  FakeSpatial() : previous_(NSpatialInterface::Instance) { SetInstance(this); }
  ~FakeSpatial() override { SetInstance(previous_); }
  FakeSpatial(const FakeSpatial&) = delete;
  FakeSpatial& operator=(const FakeSpatial&) = delete;

  void AddSpatialComponent(NEntity* e) override { bodies[e]; }
  void Integrate(NEntity*, float) override {}
  NMat4 GetWorldMatrix(NEntity* e) override {
    const Body& b = bodies.at(e);
    return CreateScaleMatrix(b.scale) * CreateTranslationMatrix(b.position);
  }
  bool HasSpatialComponent(NEntity* e) override { return bodies.count(e) > 0; }
  NVec3 GetDrawnPosition(NEntity* e) override { return bodies.at(e).position; }
  NVec3 GetDrawnScale(NEntity* e) override { return bodies.at(e).scale; }
  bool FacingOppositeSource(NEntity* e) override { return bodies.count(e) && bodies.at(e).facingOpposite; }
  NVec3 GetWorldUp() override { return worldUp; }
  bool ProbeGround(NVec3 const& start, NVec3 const& end, NVec3& hit, NVec3& normal) override {
    probes.push_back({start, end});
    // The ground is the plane z = groundZ, when there is one and it lies
    // between the two ends.
    if (!hasGround || groundZ > start.z || groundZ < end.z) return false;
    hit = NVec3(start.x, start.y, groundZ);
    normal = groundNormal;
    return true;
  }
  float GetSkinDistance() override { return skin; }

  std::map<NEntity*, Body> bodies;
  NVec3 worldUp{0, 0, 1};
  bool hasGround = false;
  float groundZ = 0;
  NVec3 groundNormal{0, 0, 1};
  float skin = 0.015f;
  std::vector<std::pair<NVec3, NVec3>> probes;

 private:
  NSpatialInterface* previous_;
};

// A parameter that keeps the last value it was given instead of sending it
// to the GPU. Making one needs a renderer (it asks for its handle).
class RecordingMapping : public NShaderParamMapping {
 public:
  explicit RecordingMapping(const char* name) : NShaderParamMapping(name, nullptr, ShaderParam_None, 1) {}
  void SetBoolValue(bool v) override {
    Mark("bool");
    boolValue = v;
  }
  void SetFloatValue(float v) override {
    Mark("float");
    floatValue = v;
  }
  void SetVectorValue(const NVec4& v) override {
    Mark("vector");
    vectorValue = v;
  }
  void SetMatrixValue(const NMat4& v) override {
    Mark("matrix");
    matrixValue = v;
  }
  void SetStringValue(NHashedString v) override {
    Mark("texture");
    textureValue = v;
  }

  std::string kind;
  int sets = 0;
  bool boolValue = false;
  float floatValue = 0;
  NVec4 vectorValue;
  NMat4 matrixValue;
  NHashedString textureValue;

 private:
  void Mark(const char* k) {
    kind = k;
    ++sets;
  }
};

// The game object of one test, put in place of the core singleton and taken
// out again; a derived class overrides what the test needs.
template <typename Game = NBaseGame>
class ScopedGame {
 public:
  ScopedGame() : previous_(NCore::Instance) { NCore::Instance = &game; }
  ~ScopedGame() { NCore::Instance = previous_; }
  ScopedGame(const ScopedGame&) = delete;
  ScopedGame& operator=(const ScopedGame&) = delete;

  Game game;

 private:
  NCore* previous_;
};

inline void ExpectMatrixNear(const NMat4& actual, const NMat4& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

}  // namespace present_test
