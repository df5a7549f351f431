// "uitest" on a real GL context with the engine's own interface assets: the
// widget test menu opens without a backdrop, its text field takes typed and
// pasted text from SDL's event queue and the clipboard, and its "FOV" slider
// follows the arrow keys and a mouse drag, its knob read back where the
// value puts it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ui/NDefaultTextEntryMenu.h"
#include "engine/ui/NMenuSlider.h"
#include "engine/ui/NMenuTextEntry.h"
#include "tests/engine/ui/MenuGLSupport.h"
#include "tests/engine/ui/UITestSupport.h"

namespace text_entry_menu_gl_test {

using namespace menu_gl_test;
using namespace ui_test;

class TextEntryMenuGL : public EngineMenusGL {
 protected:
  // Text events through SDL's queue and the game's routing, as the frame
  // pumps and hands them on.
  void Type(const char* text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) game.HandleSDLEvent(e);
    game.DispatchCachedSDLEvents();
  }
  float FOV() const { return NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, H("FOV")); }
};

std::string Text(const NString& s) { return std::string(s.text, size_t(s.length)); }

TEST_F(TextEntryMenuGL, UITestTakesTypedAndPastedTextAndItsSliderFollowsKeysAndTheMouse) {
  TROV_REQUIRE_GL(ctx);
  game.consoleCommand("uitest");
  Frame();
  for (int i = 0; i < 30; ++i) Frame();
  auto* menu = dynamic_cast<NDefaultTextEntryMenu*>(NMenuMgr::GetInstance()->TopMenu());
  ASSERT_TRUE(menu);
  ASSERT_EQ(NMenuMgr::GetInstance()->State, MenuState_Ready);
  // No backdrop: the corner keeps the clear colour. The header is drawn.
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[2], 255);
  EXPECT_GT(Lit(menu->HeaderLabel->Bounds), 20);

  // Up twice from Accept: the slider row, then the field; Return edits it.
  Frame({kUp});
  Frame();
  Frame({kUp});
  Frame();
  ASSERT_EQ(menu->SelectedIndex, 2);
  Frame({kReturn});
  Frame();
  NMenuTextEntry* field = menu->TextEntry;
  ASSERT_TRUE(field->Editing);
  const float idleRight = field->Bounds.left + field->Bounds.width;

  // A key, then a pasted run in one event.
  Type("Hi");
  Type(" you");
  Frame();
  EXPECT_EQ(Text(field->Caption), "Text EntryHi you");
  // Ctrl+V: the clipboard's first non-blank line, trimmed; the 0x7F byte
  // in it could start no image.
  ASSERT_EQ(SDL_SetClipboardText("\n  ok\x7F  \nnext"), 0);
  Frame({kLeftCtrl});
  Frame({kLeftCtrl, kV});
  Frame();
  EXPECT_EQ(Text(field->Caption), "Text EntryHi youok");
  // Only what fits the 24 bytes.
  Type("!!!!!!!!");
  Frame();
  EXPECT_EQ(Text(field->Caption), "Text EntryHi youok!!!!!!");
  EXPECT_EQ(Text(field->Value), "Text Entry");
  // The text is drawn out to the field's grown right end.
  const float right = field->Bounds.left + field->Bounds.width;
  EXPECT_GT(right, idleRight + 100);
  NMenuBounds tail = field->Bounds;
  tail.left = right - 120;
  tail.width = 120;
  EXPECT_GT(Lit(tail), 10);

  Frame({kReturn});
  Frame();
  EXPECT_FALSE(field->Editing);
  EXPECT_EQ(Text(field->Value), "Text EntryHi youok!!!!!!");
  EXPECT_TRUE(game.textInputReceivers.empty());

  // Down to the slider; Right moves "FOV" from 75 to the next whole degree
  // of the step (a step is 5 degrees of the bar's whole width, 448/420 of
  // the knob's travel).
  Frame({kDown});
  Frame();
  ASSERT_EQ(menu->Selected(), menu->TestSlider);
  Frame({kRight});
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 80);

  // The mouse: a click at the bar's left end and a drag past its right end.
  // The bar spans menu x 256 to 704 on the row at y 384 (pixels half that).
  NMenuSlider* slider = menu->TestSlider;
  const float top = slider->Bounds.top;
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  mgr->ProcessMouseInput(NVec2(128, 192), NVec2(0, 0), true, false, false);
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 30);
  // The knob's white face, above the groove, at its left and right places
  // (elsewhere only the selected widget's faint glow).
  EXPECT_GT(RedAt(256 + 8, top + 10), 200);
  EXPECT_LT(RedAt(676 + 8, top + 10), 170);
  mgr->ProcessMouseInput(NVec2(200, 192), NVec2(72, 0), false, true, false);
  mgr->ProcessMouseInput(NVec2(400, 192), NVec2(200, 0), false, true, false);
  mgr->ProcessMouseInput(NVec2(400, 192), NVec2(0, 0), false, false, true);
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 120);
  EXPECT_LT(RedAt(256 + 8, top + 10), 170);
  EXPECT_GT(RedAt(676 + 8, top + 10), 200);
  // Released: the next step starts from where the knob settled.
  Frame({kLeft});
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 115);
}

}  // namespace text_entry_menu_gl_test
