#pragma once
// Shared by the logo splash tests: a recorded renderer holding the render
// groups the splashes draw into, the engine's data folder as a stream source,
// a game object that traces the hand-over and has a screen shape, the audio
// entries counted, and a shader parameter that records what it is sent.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/TestPaths.h"

namespace logo_test {

using ui_test::H;

// What a material sends for one parameter.
class RecordingMapping : public NShaderParamMapping {
 public:
  explicit RecordingMapping(const char* name) : NShaderParamMapping(name, nullptr, ShaderParam_None, 1) {}
  void SetFloatValue(float v) override {
    value = v;
    ++sends;
  }
  void SetMatrixValue(const NMat4& v) override {
    matrix = v;
    ++sends;
  }
  void SetVectorValue(const NVec4& v) override {
    vector = v;
    ++sends;
  }
  void SetStringValue(NHashedString t) override {
    texture = t;
    ++sends;
  }
  float value = 0;
  NMat4 matrix;
  NVec4 vector;
  NHashedString texture;
  int sends = 0;
};

// Asks an informant for one parameter, as the renderer does; true when
// someone in its chain answered with exactly one value.
inline bool Ask(NShaderParamInformant* informant, RecordingMapping& out) {
  return informant->SetParam(&out, gNullStr, informant) && out.sends == 1;
}

inline std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

// Renderables in every group of the renderer.
inline int DrawnAnywhere() {
  int n = 0;
  for (const auto& g : NRenderer::GetInstance()->groupTable) n += int(g.value->renderables.size());
  return n;
}

// Notes how much the splash still draws when the hand-over makes it.
class TracedTitle : public NGameMenu {
 public:
  TracedTitle() { Trace().push_back("title made, " + std::to_string(DrawnAnywhere()) + " drawn"); }
};

// A game object 4:3 unless told otherwise; its title menu is traced.
class SplashGame : public NBaseGame {
 public:
  SplashGame() {
    screenWidth = 640;
    screenHeight = 480;
    screenAspect = 4.0f / 3.0f;
  }
  NGameMenu* GetTitleScreenMenu(bool) override { return new TracedTitle(); }
  bool OnNewGameStart() override {
    Trace().push_back("new game");
    return true;
  }
};

// The audio entries of the application frame, counted; a name stays loaded
// while its count is above 0.
struct AudioCounts {
  static std::map<std::string, int>& Loaded() {
    static std::map<std::string, int> loaded;
    return loaded;
  }
  static std::vector<std::string>& Played() {
    static std::vector<std::string> played;
    return played;
  }
  static std::vector<std::string>& Files() {
    static std::vector<std::string> files;
    return files;
  }
  static bool Load(const char* path, NHashedString name, NHashedString) {
    Files().push_back(path);
    ++Loaded()[name.getString()];
    return true;
  }
  static void Play(NHashedString name) { Played().push_back(name.getString()); }
  static void Unload(NHashedString name) { --Loaded()[name.getString()]; }
  static void Install() {
    Loaded().clear();
    Played().clear();
    Files().clear();
    NAppServices::LoadSound = &Load;
    NAppServices::PlaySound = &Play;
    NAppServices::UnloadSound = &Unload;
  }
  static void Uninstall() {
    NAppServices::LoadSound = nullptr;
    NAppServices::PlaySound = nullptr;
    NAppServices::UnloadSound = nullptr;
  }
};

// The recorded renderer with the groups of the engine's render path that
// the splashes use, the data folder, the game object and the audio counts.
class LogoSplashTest : public RecordedRenderer {
 protected:
  static constexpr const char* kGroups[] = {
      "__TROV_Default_Group", "__TROV_Default_Title_Screen_Group", "LGI Backdrop", "LGI Grid", "LGI Horizon",
      "LGI Glow", "LGI Logo", "LGI Final Logo"};

  void SetUp() override {
    RecordedRenderer::SetUp();
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    for (const char* g : kGroups) r->CreateRenderGroup(H(g));
    AudioCounts::Install();
    Trace().clear();
  }
  void TearDown() override {
    NSubroutineMgr::DestroyInstance();
    NMenuMgr::DestroyInstance();
    NConfigFile::DestroyInstance();
    AudioCounts::Uninstall();
    r->DestroyAllRenderGroups();
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }

  // Renderables in a group.
  int InGroup(const char* group) { return int(r->GetRenderGroup(H(group))->renderables.size()); }
  int InAllGroups() {
    int n = 0;
    for (const char* g : kGroups) n += InGroup(g);
    return n;
  }
  // Reference counts of every shader and texture held, by name.
  std::map<std::string, int> Held() {
    std::map<std::string, int> held;
    for (const auto& n : NShaderMgr::GetInstance()->shaders)
      held[std::string("shader ") + n.key.getString()] = n.value.count;
    if (NTexMgr::Instance)
      for (const auto& n : NTexMgr::Instance->textures) held[std::string("texture ") + n.key.getString()] = n.value.count;
    return held;
  }

  present_test::ScopedGame<SplashGame> scoped;
};

inline float Ease(float x) {
  x = x < 0 ? 0 : (x > 1 ? 1 : x);
  return x * x * x * (x * (6 * x - 15) + 10);
}

}  // namespace logo_test
