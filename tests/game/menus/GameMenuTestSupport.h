#pragma once
// What the tests of the game's menus share: the engine's menu fixture with
// the game object in the core slot, every setting registered as the game
// registers it, both string files, the menu factories filled, and every
// change callback replaced by a recorder (the real ones rebuild render
// pipelines and synthesizers), so a test sees which callbacks ran, in order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/renderer/NMesh.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuQuads.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikMenus.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace game_menu_test {

using namespace menu_test;

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
};

// Callback runs, by variable key ("other" for the unwatched ones).
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// Run inside every recorded callback, when set.
inline std::function<void()>& OnCall() {
  static std::function<void()> hook;
  return hook;
}

struct Watched {
  const char* section;  // null: the headerless section
  const char* key;
};
inline constexpr Watched kWatched[] = {{"Audio", "Reverb"},        {"CRT", "Sim"},
                                       {nullptr, "FOV"},           {"CRT", "PixelSharpness"},
                                       {"CRT", "BloomBufferScale"}, {"NTSC", "Tint"},
                                       {"NTSC", "IScalar"},        {"NTSC", "QScalar"},
                                       {"CRT", "CameraEffects"},   {"Audio", "MasterVolume"}};

template <int N>
void Record() {
  Calls().push_back(N < 0 ? "other" : kWatched[N].key);
  if (OnCall()) OnCall()();
}

class GameMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("VorlikMenus.txt");
    loc->SetDefaultPath("", false);
    NConfigFile::DestroyInstance();
    NCore::Instance = &vgame;
    vgame.MenuFontObject = MakeFont();
    app_test::RegisterSettings(vgame);
    WatchCallbacks();
    Calls().clear();
    OnCall() = nullptr;
    vorlik_menus::Register();
  }
  void TearDown() override {
    OnCall() = nullptr;
    EngineMenuTest::TearDown();
    vorlik_menus::Unregister();
    vgame.MenuFontObject.reset();
    vgame.TunerBackMesh = nullptr;
    vgame.TunerBallMesh = nullptr;
  }

  static void WatchCallbacks() {
    for (ConfigVariableSet& set : Config()->sections)
      for (ConfigVariable& v : set.variables)
        if (v.callback) v.callback = &Record<-1>;
    Watch<0>();
    Watch<1>();
    Watch<2>();
    Watch<3>();
    Watch<4>();
    Watch<5>();
    Watch<6>();
    Watch<7>();
    Watch<8>();
    Watch<9>();
  }
  template <int N>
  static void Watch() {
    const Watched& w = kWatched[N];
    Config()->Access(w.section ? H(w.section) : gNullStr, H(w.key)).callback = &Record<N>;
  }
  static int CallCount(const std::string& key) {
    int n = 0;
    for (const std::string& c : Calls()) n += c == key;
    return n;
  }
  // Stores a switch without running its callback.
  static void Preset(const char* section, const char* key, bool value) {
    Config()->Access(section ? H(section) : gNullStr, H(key)).value.b = value;
  }
  static void Preset(const char* section, const char* key, float value) {
    Config()->Access(section ? H(section) : gNullStr, H(key)).value.f = value;
  }
  static bool RootBool(const char* key) { return Config()->GetVariableValue_Bool(gNullStr, H(key)); }
  static float RootFloat(const char* key) { return Config()->GetVariableValue_Float(gNullStr, H(key)); }
  static std::string GameString(const char* section, const char* key) {
    return Text(NLocMgr::GetInstance()->GetString(H("VorlikMenus"), H(section), H(key)));
  }
  static NVec2 Centre(const NMenuUnderlay* u) {
    return NVec2(u->Bounds.left + u->Bounds.width * 0.5f, u->Bounds.top + u->Bounds.height * 0.5f);
  }
  static bool Inside(const NMenuUnderlay* u, const NMenuButton* b) {
    return b->Bounds.left >= u->Bounds.left && b->Bounds.top >= u->Bounds.top &&
           b->Bounds.left + b->Bounds.width <= u->Bounds.left + u->Bounds.width &&
           b->Bounds.top + b->Bounds.height <= u->Bounds.top + u->Bounds.height;
  }

  // The tuner's meshes, for the tests that give them to the game.
  NMesh backMesh, ballMesh;
  QuietGame vgame;
};

}  // namespace game_menu_test
