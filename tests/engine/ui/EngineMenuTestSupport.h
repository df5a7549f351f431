#pragma once
// What the tests of the engine's own menus share: the menus folder's
// services installed (so the game object's factories make the engine's
// menus), the shipped "Menus" strings, the "ui" glyph set the sliders draw
// with, the test font as the menu font and every engine setting registered as
// the game registers them. Requests are applied by Settle, which lets every
// fade run out.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NGlyphSet.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuSlider.h"
#include "engine/ui/NUIServices.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/ui/MenuTestSupport.h"
#include "tests/support/TestPaths.h"

namespace menu_test {

class EngineMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    NUIServices::Install();
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("Menus.txt");
    loc->SetDefaultPath("", true);
    loc->SetDefaultPath("", false);
    uiGlyphs = std::make_unique<NUIGlyphs>();
    NGlyphSetMgr::GetInstance()->AddGlyphSet(uiGlyphs.get(), H("ui"), H("ui_menu"));
    game.defaultMenuFont = font.get();
    app_test::RegisterSettings(game);
  }
  void TearDown() override {
    // The menus (and the calibration pictures they hold) go first.
    for (int step : {4, 22}) {
      if (NShutdown::Steps[step]) NShutdown::Steps[step]();
      NShutdown::SetStep(step, nullptr);
    }
    NGlyphSetMgr::GetInstance()->RemoveGlyphSet(uiGlyphs.get());
    uiGlyphs.reset();
    NGlyphSetMgr::DestroyInstance();
    NAppServices::Reset();
    NLocServices::Reset();
    NCommandServices::Reset();
    NSettingsServices::Reset();
    NInterfaceAssets::NewControllerGlyphs = nullptr;
    NConfigFile::DestroyInstance();
    NTexMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    MenuTest::TearDown();
  }

  // Applies the queued requests and lets every fade-out and fade-in run out.
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      clock += 1;
      Mgr()->Update(clock);
    }
  }
  void Open(NGameMenu* menu) {
    Mgr()->OpenMenu(menu, MenuNav_Forward);
    Settle();
  }
  // A menu made by make, opened alone through the manager and sent one
  // press of a key by the frame's input, either while it fades in or once it
  // is at rest: its selection before and after, and whether it is still the
  // top menu.
  struct KeyPress {
    int32_t before = -1, after = -1;
    bool stayed = false;
  };
  KeyPress PressKey(const std::function<NGameMenu*()>& make, int key, bool duringFadeIn) {
    Mgr()->CloseAll(MenuNav_Back);
    Settle();
    Press({});
    NGameMenu* menu = make();
    KeyPress result;
    if (!menu) return result;
    Mgr()->OpenMenu(menu, MenuNav_Forward);
    clock += 1;
    Mgr()->Update(clock);
    result.before = menu->SelectedIndex;
    if (duringFadeIn) {
      Press({key});
      Mgr()->DoInput();
      Press({});
    }
    clock += 1;
    Mgr()->Update(clock);
    if (!duringFadeIn) Press({key});
    Mgr()->DoInput();
    result.stayed = Mgr()->TopMenu() == menu && Mgr()->Queue.empty();
    if (result.stayed) result.after = menu->SelectedIndex;
    return result;
  }
  // A move pressed while a menu fades in moves its selection as the same
  // key does at rest (and does move it, so the case shows something).
  void ExpectMoveDuringFadeInActs(const char* name, const std::function<NGameMenu*()>& make, int key) {
    SCOPED_TRACE(name);
    const KeyPress atRest = PressKey(make, key, false);
    ASSERT_TRUE(atRest.stayed);
    ASSERT_NE(atRest.after, atRest.before) << "the key moves nothing in this menu";
    const KeyPress fading = PressKey(make, key, true);
    ASSERT_TRUE(fading.stayed);
    EXPECT_EQ(fading.before, atRest.before);
    EXPECT_EQ(fading.after, atRest.after);
  }
  // A message to the top menu, then its requests applied.
  void Send(EMenuMessage message) {
    Mgr()->MessageTopMenu(message, nullptr);
    Settle();
  }
  template <typename Menu>
  Menu* Top() {
    return dynamic_cast<Menu*>(Mgr()->TopMenu());
  }
  int Depth() { return int(Mgr()->Stack.size()); }

  static std::string Text(const NMenuButton* b) { return std::string(b->Caption.text, size_t(b->Caption.length)); }
  static std::string Text(const NString& s) { return std::string(s.text, size_t(s.length)); }
  static NConfigFile* Config() { return NConfigFile::GetInstance(); }
  static float Float(const char* section, const char* name) {
    return Config()->GetVariableValue_Float(H(section), H(name));
  }
  static int32_t Int(const char* section, const char* name) {
    return Config()->GetVariableValue_Int(H(section), H(name));
  }
  static bool Bool(const char* section, const char* name) {
    return Config()->GetVariableValue_Bool(H(section), H(name));
  }
  static std::string MenuString(const char* section, const char* key) {
    return Text(NLocMgr::GetInstance()->GetString(H("Menus"), H(section), H(key)));
  }

  std::unique_ptr<NUIGlyphs> uiGlyphs;
};

}  // namespace menu_test
