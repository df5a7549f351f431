// The dialog box and the "Interact" prompt on a real GL context, composed as
// the game composes them: one 256 x 240 game screen, the box's backdrop on
// the 256 x 208 screen below its 32-line top border, the text in the game
// font over it. The engine's controls and string files name the inputs;
// pixels read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/gameplay/NFrobComponent.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/ui/NLocMgr.h"
#include "tests/engine/gameplay/DialogTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/game/crt/CRTGLStage.h"

using namespace crt_gl;
using dialog_test::Conversation;
using dialog_test::Line;
using dialog_test::Option;
using dialog_test::Str;
using crt_test::H;
using gameplay_test::Node;
using physics_test::BoxPrimitive;
using physics_test::Spatial;

namespace {

// The box's screen starts 32 lines down the game screen.
const char* kScenePath = R"(
<pass Name="Scene">
  <clear Name="Ground" Color="#0000FFFF" Depth="1"/>
  <setviewport Name="Box Screen" X="0" Y="0.13333333" W="1" H="0.86666667">
    <draw Name="Box"><group Name="Dialog Box Group"/></draw>
  </setviewport>
  <draw Name="Text"><group Name="Font Group"/></draw>
</pass>)";

// Six lines of at most 24 eight-pixel characters, the width of the text:
// five fill the first page, "NINETEEN TWENTY END" is the second.
const char* kLongText =
    "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN FOURTEEN FIFTEEN SIXTEEN "
    "SEVENTEEN EIGHTEEN NINETEEN TWENTY END";

class DialogScene : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("Input.txt");
    NInputHandler::GetInstance();
    NControlConfig* controls = NControlConfig::GetInstance();
    NEngineControls::CreateControls(*controls);
    NEngineControls::SetUpDefaultControlBindings(*controls);
    // The game's interaction control on its default key, E.
    controls->RegisterGroup(H("Gameplay"), true, true, false, false);
    controls->RegisterControl(H("Gameplay"), H("Interact"), false);
    controls->AddInputForControl(H("Gameplay"), H("Interact"), NDefinedInput::Button(ButtonCode_Key, 8));
  }
  void TearDown() override {
    DialogTest::TearDown();
    NCollisionSpace::DestroyInstance();
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    NLocMgr::DestroyInstance();
  }

  // Where the stage's source folder is known, the string file loads.
  static void LoadStrings() { NLocMgr::GetInstance()->SetDefaultPath("", false); }
};

// The game font's text is white; the frame's lines are white and grey, its
// inside the backdrop colour.
bool Lit(RGB c) { return c.r >= 200 && c.g >= 200 && c.b >= 200; }

// x from the left and y from the top of the game screen.
RGB Pixel(const GLContext& ctx, int x, int y) { return At(ctx, x, kFrameH - 1 - y); }

int LitIn(const GLContext& ctx, int left, int top, int right, int bottom) {
  int lit = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) lit += Lit(Pixel(ctx, x, y)) ? 1 : 0;
  return lit;
}

}  // namespace

TEST_F(DialogScene, ATypedPagedBoxOverTheBackdropThenTheInteractPromptOverAFrobbableEntity) {
  Stage s(kFrameW, kFrameH);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kScenePath);
  VorlikGame& game = s.game.game;
  game.PreLoadEngineAssets();
  LoadStrings();

  NDialogBackdrop* backdrop = new NDialogBackdrop;
  backdrop->InitializeForRenderGroup(H("Dialog Box Group"));
  // The backdrop colour a map gives it.
  NRenderableInterface* quad = backdrop->GetComponent<NRenderableComponent>()->GetRenderableByName(gEmptyStr);
  dynamic_cast<DialogBackdropQuad*>(quad)->GetDialogMaterial()->backdropColour = NColor8(16, 32, 64, 255);
  NEntityFactory::ListEntity(backdrop, NEntityFactory::kNoGUID);
  game.SetPersistentEntity(NDialogBackdrop::PersistentName(), backdrop);

  NDialogProviderComponent* provider =
      Speaker(Conversation({Option("YES"), Option("NO"), Line(kLongText)}));
  provider->TryInitFromTemplate();
  listener->SetProvider(provider);
  game.engineDelta = 1.0f / 60.0f;
  auto frame = [&] {
    listener->Tick();
    listener->Render(DialogAnchor_Top);
    s.Draw();
  };

  // Typing: a few characters in, the first line has begun and the rest of
  // the page is still empty; game time stands still from the first frame.
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_FALSE(listener->IsTypingComplete());
  EXPECT_EQ(game.timeScale, 0.0f);
  // Text lines start at x 32 (box of 208 centred, one line height in) and
  // y 64 (32 on the box screen, 32 more on the game screen).
  EXPECT_GT(LitIn(s.ctx, 32, 64, 64, 72), 0) << "the first characters";
  EXPECT_EQ(LitIn(s.ctx, 96, 64, 224, 72), 0) << "the rest of the first line, not yet typed";
  EXPECT_EQ(LitIn(s.ctx, 32, 72, 224, 114), 0) << "the lines below, not yet typed";

  // The first page typed whole: five lines, the rest waits on the next page
  // and the options with it.
  for (int i = 0; i < 400 && !listener->IsTypingComplete(); ++i) frame();
  ASSERT_TRUE(listener->IsTypingComplete());
  frame();
  s.Screenshot("dialog_page1");
  ASSERT_GT(listener->Overflow.length, 0) << "the text needs a second page";
  EXPECT_TRUE(listener->GetOptions().empty());
  // Lines a line and a quarter apart, a clear row between one line's
  // shadow and the next.
  for (int line = 0; line < 5; ++line) {
    SCOPED_TRACE(line);
    EXPECT_GT(LitIn(s.ctx, 32, 64 + 10 * line, 224, 72 + 10 * line), 0);
    if (line < 4) {
      EXPECT_EQ(LitIn(s.ctx, 32, 73 + 10 * line, 224, 74 + 10 * line), 0) << "the clear row";
    }
  }
  // The accept prompt, the name of "Enter", ending at the text's right edge
  // (224) and 4 under the text's 48 rows, 12 above the box's bottom edge of
  // y 136.
  const NString& prompt = listener->AcceptPrompt.text;
  EXPECT_EQ(Str(prompt), "Return");
  EXPECT_GT(LitIn(s.ctx, 176, 116, 224, 124), 0) << "the accept prompt";
  EXPECT_EQ(LitIn(s.ctx, 225, 112, 236, 132), 0) << "right of the prompt, to the frame";
  EXPECT_EQ(LitIn(s.ctx, 32, 113, 172, 128), 0) << "left of the prompt, under the text";
  EXPECT_EQ(LitIn(s.ctx, 32, 125, 236, 132), 0) << "under the prompt, to the frame";
  // The backdrop: 224 wide from x 16, from y 48 (16 down the box screen),
  // 88 high; its inside is the backdrop colour, with none of the blue
  // ground behind it showing through.
  ExpectRGB(Pixel(s.ctx, 17, 84), 252, 252, 252, 2);
  ExpectRGB(Pixel(s.ctx, 28, 84), 16, 32, 64, 2);
  ExpectRGB(Pixel(s.ctx, 128, 49), 252, 252, 252, 2);
  ExpectRGB(Pixel(s.ctx, 128, 134), 252, 252, 252, 2);
  ExpectRGB(Pixel(s.ctx, 128, 44), 0, 0, 255, 0);
  ExpectRGB(Pixel(s.ctx, 128, 140), 0, 0, 255, 0);
  ExpectRGB(Pixel(s.ctx, 8, 84), 0, 0, 255, 0);

  // The second page: one line, then the two options with the marker on the
  // default, the first.
  ASSERT_TRUE(listener->AdvanceDialog());
  for (int i = 0; i < 400 && !listener->IsTypingComplete(); ++i) frame();
  frame();
  s.Screenshot("dialog_page2");
  ASSERT_EQ(listener->GetOptions().size(), 2u);
  EXPECT_EQ(listener->Selected, 0);
  EXPECT_EQ(game.timeScale, 0.0f);
  EXPECT_GT(LitIn(s.ctx, 32, 64, 224, 72), 0) << "the last line";
  // The options start a step under the text: the text line at 64, a free
  // row, then rows at 82 and 92; the marker is 16 wide.
  EXPECT_EQ(LitIn(s.ctx, 32, 73, 224, 82), 0) << "the free row";
  EXPECT_GT(LitIn(s.ctx, 32, 82, 40, 90), 0) << "the marker on the selected option";
  EXPECT_EQ(LitIn(s.ctx, 32, 92, 48, 100), 0) << "no marker on the other";
  EXPECT_GT(LitIn(s.ctx, 48, 82, 224, 90), 0) << "the first option";
  EXPECT_GT(LitIn(s.ctx, 48, 92, 224, 100), 0) << "the second option";

  ASSERT_TRUE(listener->MoveSelectedOption(1));
  frame();
  EXPECT_EQ(LitIn(s.ctx, 32, 82, 48, 90), 0) << "the marker left the first option";
  EXPECT_GT(LitIn(s.ctx, 32, 92, 40, 100), 0) << "and moved to the second";

  // Closing empties the box: no text, no backdrop, and time runs again.
  listener->CloseDialog();
  frame();
  EXPECT_EQ(game.timeScale, 1.0f);
  EXPECT_EQ(LitIn(s.ctx, 0, 0, kFrameW, kFrameH), 0);
  ExpectRGB(Pixel(s.ctx, 28, 84), 0, 0, 255, 0);

  // The interaction prompt: a frobbable crate 12 ahead of the player, where
  // the camera looks, shows the name of the key bound to "Interact"
  // centred on x 128 and at y 88 - 4 + 32.
  NCamera camera(1.0f, 1.0f, 0.1f, 100.0f);
  camera.position = NVec3(12.0f, 0.0f, 0.0f);
  NEntity* player = Make({Spatial(0, 0), Node("Facing", {{"Facing", "right"}}),
                          Node("Collision", {}, {BoxPrimitive("Body", 4, 4, {{"Default", "true"}}),
                                                 BoxPrimitive("FrobSweep", 1, 1)}),
                          Node("Frob")});
  player->AddComponent<NCameraComponent>()->camera = &camera;
  NFrobComponent* frob = player->GetComponent<NFrobComponent>();
  frob->SweepDistance = 20.0f;
  frob->SweepPrimitive = H("FrobSweep");
  NEntity* crate =
      Make({Spatial(12, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}), Node("Frob")});
  crate->GetComponent<NSpatialComponent>()->Render_Curr.Position = camera.position;
  frob->Update();
  ASSERT_EQ(frob->FrobTarget, crate->GetHandle());
  frob->Render();
  s.Draw();
  s.Screenshot("interact_prompt");
  EXPECT_EQ(Str(frob->PromptText.text), "E");
  EXPECT_GT(LitIn(s.ctx, 120, 116, 136, 124), 0) << "the prompt";
  EXPECT_EQ(LitIn(s.ctx, 0, 0, kFrameW, 112), 0) << "nothing above it";
  EXPECT_EQ(LitIn(s.ctx, 0, 128, kFrameW, kFrameH), 0) << "nothing below it";

  game.ClearPersistentEntities(false);
  game.DeleteFontAssets();
}
