/*
 * Lets tests run entity code and then read back what it asked for: the fakes answer from public
 * fields that a test sets, and many calls are logged in vectors or counters. FakePresentation and
 * FakeSpatial keep their per-entity state in components they attach, so the calls that add a
 * component must come before those that use it. Pointers to fonts, cameras, renderables and
 * materials are borrowed, so the test's own objects must outlive their use.
 */
#pragma once
// Stand-ins for the subsystems above the entity framework (game object,
// input, localisation, 2D presentation, physics, renderer). Each registers
// itself for its life and puts the previous registration back. Fonts,
// cameras, renderables, materials and shader parameters are the fakes' own
// structs, handed to the framework as the opaque pointers it passes on.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NRTTIBase.h"
#include "engine/entity/NComponent.h"
#include "engine/entity/NControlInterface.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NLocInterface.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/entity/NRenderInterface.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/entity/NSpatialInterface.h"

namespace entity_test {

// Works for an interface with a static Instance, a SetInstance and a virtual destructor. Fakes of
// one interface may be nested, but must be destroyed in reverse order, or an outer one would put
// back a pointer that is no longer current.
template <typename Interface>
class Registered : public Interface {
 public:
  // The old registration is saved in the initialiser, before the body overwrites it.
  Registered() : previous_(Interface::Instance) { Interface::SetInstance(this); }
  ~Registered() override { Interface::SetInstance(previous_); }
  // A copy would never have registered itself, yet its destructor would still change the
  // registration, so copying is ruled out.
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;

 private:
  Interface* previous_;
};

struct FakeFont {
  int lineHeight = 28;
};

struct FakeCamera {
  NMat4 viewProj;
};

struct FakeMaterial {
  int id = 0;
};

// The groups and material are written by FakeRenderer; FakePresentation empties the groups again
// when the renderables are removed.
struct FakeRenderable {
  NShaderParamInformant informant;
  FakeMaterial* material = nullptr;
  std::vector<std::string> groups;
};

struct FakeMapping {
  NHashedString name;
  NMat4 value;
  // Counts the writes, so a test can tell a matrix set again to the same value from one left
  // alone.
  int sets = 0;
};

// These casts only carry a pointer through the framework's types. The result may not be
// dereferenced as the engine type, and is valid only once cast back to the same fake struct.
inline NFont* AsFont(FakeFont* f) { return reinterpret_cast<NFont*>(f); }
inline NCamera* AsCamera(FakeCamera* c) { return reinterpret_cast<NCamera*>(c); }
inline NMaterialInterface* AsMaterial(FakeMaterial* m) { return reinterpret_cast<NMaterialInterface*>(m); }
inline NRenderableInterface* AsRenderable(FakeRenderable* r) {
  return reinterpret_cast<NRenderableInterface*>(r);
}
inline NShaderParamMapping* AsMapping(FakeMapping* m) { return reinterpret_cast<NShaderParamMapping*>(m); }

class FakeGame : public Registered<NEntityGameHooks> {
 public:
  bool GamePaused() override { return paused; }
  NFont* GetDefaultMenuFont() override { return font; }
  NCamera* GetCamera() override { return camera; }
  // Logs each pass asked for, with an empty string for a name without text, and returns the one
  // camera whatever the pass.
  NCamera* GetCameraForPass(NHashedString pass) override {
    passes.push_back(pass.getString() ? pass.getString() : "");
    return camera;
  }

  bool paused = false;
  NFont* font = nullptr;
  NCamera* camera = nullptr;
  std::vector<std::string> passes;
};

// Controls are pressed per (group, control) for one update at a time; the
// test clears them between updates.
class FakeControls : public Registered<NControlInterface> {
 public:
  // Only the presence of the pair counts, not the bool stored with it. The threshold is logged but
  // does not affect the answer, and both names must have text, since strings are built from them.
  bool IsDownEdge(NHashedString group, NHashedString control, float threshold) override {
    thresholds.push_back(threshold);
    return down.count({group.getString(), control.getString()}) != 0;
  }
  bool IsKeyDown(int scancode) override { return keys.count(scancode) != 0; }
  // Counts requests even when no text is found, so a test can see whether a caller asks again or
  // keeps its first answer. An unknown control gives an empty string.
  NString GetControlString(NHashedString group, NHashedString control) override {
    ++textRequests;
    auto it = texts.find({group.getString(), control.getString()});
    return NString(it == texts.end() ? "" : it->second.c_str());
  }

  void Press(const char* group, const char* control) { down.insert({{group, control}, true}); }
  // Clears the controls only; scancodes in keys stay down until the test removes them.
  void Release() { down.clear(); }

  std::map<std::pair<std::string, std::string>, bool> down;
  std::map<int, bool> keys;
  std::map<std::pair<std::string, std::string>, std::string> texts;
  std::vector<float> thresholds;
  int textRequests = 0;
};

// Answers every lookup with the same text and logs what was asked as "file|section|key", so a test
// checks the request rather than a table of strings.
class FakeLoc : public Registered<NLocInterface> {
 public:
  NString GetString(NHashedString file, NHashedString section, NHashedString key) override {
    lookups.push_back(std::string(file.getString()) + "|" + section.getString() + "|" + key.getString());
    return NString(text.c_str());
  }
  std::string text = "Press %s to skip";
  std::vector<std::string> lookups;
};

// Fake components a plain entity gets from the presentation and physics
// stand-ins.
class FakeRenderableComponent : public NComponent {
  NRTTI_DECLARE(FakeRenderableComponent, NComponent)
 public:
  // Pairs of name and borrowed renderable, in the order they were added.
  std::vector<std::pair<std::string, NRenderableInterface*>> renderables;
};

class FakeCameraComponent : public NComponent {
  NRTTI_DECLARE(FakeCameraComponent, NComponent)
 public:
  NCamera* camera = nullptr;
};

class FakeSpatialComponent : public NComponent {
  NRTTI_DECLARE(FakeSpatialComponent, NComponent)
 public:
  NVec3 position;
  NVec3 velocity;
};

// The arguments of one draw call except the font. The text is a copy, so it stays readable after
// the caller's buffer is gone.
struct DrawCall {
  std::string text;
  float x, y, scaleX, scaleY;
  NColor8 color, color2;
  bool useColor2;
  float a, b, c, shadowX, shadowY;
};

class FakePresentation : public Registered<NPresentationInterface> {
 public:
  // Casts back without a check, so the font must come from AsFont and may not be null.
  int GetLineHeight(NFont* font) override { return reinterpret_cast<FakeFont*>(font)->lineHeight; }
  // Every character is 10 units wide at scale 1; one line is the line height.
  void MeasureText_Legacy(NFont* font, char const*, int length, float& width, float& height, float scaleX,
                          float scaleY, float a, float b, float c, bool d) override {
    // Overwritten by each call, so only the latest measurement's arguments can be read; the bool
    // is stored as 1 or 0. As an example, 5 characters at scale 2 by 0.5 in the default font
    // measure 10 * 5 * 2 = 100 wide and 28 * 0.5 = 14 high.
    measureArgs = {a, b, c, d ? 1.0f : 0.0f};
    width = 10.0f * float(length) * scaleX;
    height = float(GetLineHeight(font)) * scaleY;
  }
  void DrawShadowedText_Legacy(NFont*, char const* text, int length, float x, float y, float scaleX,
                               float scaleY, NColor8 color, NColor8 color2, bool useColor2, float a, float b,
                               float c, float shadowX, float shadowY) override {
    // Takes exactly length characters, so a slice of a longer text is recorded as just that slice.
    draws.push_back({std::string(text, size_t(length)), x, y, scaleX, scaleY, color, color2, useColor2, a, b,
                     c, shadowX, shadowY});
  }
  NMat4 GetViewProjMatrix(NCamera* camera) override {
    return reinterpret_cast<FakeCamera*>(camera)->viewProj;
  }
  void AddRenderableComponent(NEntity* entity) override {
    order.push_back("renderable");
    entity->AddComponent<FakeRenderableComponent>();
  }
  void AddCameraComponent(NEntity* entity, NCamera* camera) override {
    order.push_back("camera");
    entity->AddComponent<FakeCameraComponent>()->camera = camera;
  }
  void AddRenderable(NEntity* entity, NRenderableInterface* renderable, NHashedString name) override {
    // Needs the component from AddRenderableComponent to be on the entity already, as its pointer
    // is used unchecked.
    entity->GetComponent<FakeRenderableComponent>()->renderables.emplace_back(name.getString(), renderable);
  }
  void RemoveRenderables(NEntity* entity) override {
    // The components must still be there when the renderables are taken out.
    auto* component = entity->GetComponent<FakeRenderableComponent>();
    // A call that comes too late is logged under its own words, so a comparison of the order shows
    // it instead of a crash.
    order.push_back(component ? "remove" : "remove without component");
    if (!component) return;
    // The groups are emptied first, because this list is the way to reach the renderables and the
    // next step clears it.
    for (auto& entry : component->renderables)
      reinterpret_cast<FakeRenderable*>(entry.second)->groups.clear();
    component->renderables.clear();
  }

  std::vector<DrawCall> draws;
  std::vector<float> measureArgs;
  std::vector<std::string> order;
};

class FakeSpatial : public Registered<NSpatialInterface> {
 public:
  void AddSpatialComponent(NEntity* entity) override {
    order.push_back("spatial");
    entity->AddComponent<FakeSpatialComponent>();
  }
  void Integrate(NEntity* entity, float dt) override {
    ++integrations;
    FakeSpatialComponent* s = entity->GetComponent<FakeSpatialComponent>();
    // A single plain step: a velocity of 2 along x with dt 0.5 moves the position by 1.
    s->position = s->position + s->velocity * dt;
  }
  // Translation only, so expected matrices need no rotation or scale.
  NMat4 GetWorldMatrix(NEntity* entity) override {
    return CreateTranslationMatrix(entity->GetComponent<FakeSpatialComponent>()->position);
  }
  int integrations = 0;
  // Separate from FakePresentation's list, so the order between the two services cannot be read
  // from either.
  std::vector<std::string> order;
};

class FakeRenderer : public Registered<NRenderInterface> {
 public:
  // Appends without looking for duplicates, so a renderable added twice to a group shows up twice.
  void AddRenderableToRenderGroup(NRenderableInterface* renderable, NHashedString group) override {
    reinterpret_cast<FakeRenderable*>(renderable)->groups.push_back(group.getString());
  }
  // Points into the renderable itself and is valid for as long as that object lives.
  NShaderParamInformant* GetInformant(NRenderableInterface* renderable) override {
    return &reinterpret_cast<FakeRenderable*>(renderable)->informant;
  }
  void SetMaterial(NRenderableInterface* renderable, NMaterialInterface* material) override {
    reinterpret_cast<FakeRenderable*>(renderable)->material = reinterpret_cast<FakeMaterial*>(material);
  }
  NHashedString GetParamName(NShaderParamMapping* mapping) override {
    return reinterpret_cast<FakeMapping*>(mapping)->name;
  }
  void SetMatrixValue(NShaderParamMapping* mapping, NMat4 const& value) override {
    FakeMapping* m = reinterpret_cast<FakeMapping*>(mapping);
    // Keeps a copy of the matrix, so the caller's may change afterwards.
    m->value = value;
    ++m->sets;
  }
};

}  // namespace entity_test
