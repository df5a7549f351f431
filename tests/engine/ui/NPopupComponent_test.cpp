// Popup messages: the queue's timing and fades, the text and panel a frame
// draws, the one panel shared by every popup component, and a missing panel.
#include "engine/ui/NPopupComponent.h"

#include <gtest/gtest.h>

#include "engine/entity/NEntity.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/ui/NPopupBackdrop.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/ui/MenuTestSupport.h"

namespace popup_component_test {

using present_test::RecordingMapping;

// Steps of 1/64 s add up exactly: a message's 5 seconds are 320 steps.
constexpr float kStep = 1.0f / 64.0f;

class PopupTest : public menu_test::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    game.screenWidth = 1280;
    game.screenHeight = 720;
  }
  void TearDown() override {
    game.ClearPersistentEntities(false);
    game.defaultFont = nullptr;
    MenuTest::TearDown();
  }
  // The panel entity, kept where popup components look for it.
  void MakeBackdrop() {
    backdrop = new NPopupBackdrop();
    game.SetPersistentEntity(NPopupBackdrop::PersistentName(), backdrop);
  }
  PopupBackdropQuad* Quad() { return NPopupBackdrop::FindQuad(); }

  NPopupBackdrop* backdrop = nullptr;
};

TEST_F(PopupTest, AMessageFadesInHoldsAndFadesOutOverItsFiveSeconds) {
  NPopupComponent popup;
  EXPECT_EQ(popup.GetOpacity(), 0.0f);
  popup.QueueMessage(NString("Saved"));
  struct Case {
    int steps;  // total since queueing
    float opacity;
  };
  // Half a second of fade each way: a quarter second in, half opacity.
  const Case cases[] = {{0, 0.0f},   {16, 0.5f},  {32, 1.0f}, {160, 1.0f},
                        {288, 1.0f}, {304, 0.5f}, {320, 0.0f}};
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    for (; done < c.steps; ++done) popup.Tick(kStep);
    ASSERT_EQ(popup.queue.size(), 1u);
    EXPECT_FLOAT_EQ(popup.GetOpacity(), c.opacity);
  }
  // Exactly 0 left is not yet gone; the next step takes it below 0.
  popup.Tick(kStep);
  EXPECT_TRUE(popup.queue.empty());
  EXPECT_EQ(popup.GetOpacity(), 0.0f);
}

TEST_F(PopupTest, MessagesWaitTheirTurnAndOneLongStepEndsOnlyTheFront) {
  NPopupComponent popup;
  popup.QueueMessage(NString("one"));
  popup.QueueMessage(NString("two"));
  popup.QueueMessage(NString("three"));
  for (int i = 0; i < 200; ++i) popup.Tick(kStep);
  EXPECT_EQ(popup.queue[1].remaining, 5.0f);
  popup.Tick(10.0f);
  ASSERT_EQ(popup.queue.size(), 2u);
  EXPECT_TRUE(popup.queue[0].text == "two");
  // The second starts with its full time: fading in from nothing.
  EXPECT_EQ(popup.queue[0].remaining, 5.0f);
  EXPECT_EQ(popup.GetOpacity(), 0.0f);
  popup.Tick(kStep);
  EXPECT_GT(popup.GetOpacity(), 0.0f);
}

TEST_F(PopupTest, AFrameDrawsTheFrontMessageOnItsPanelAtTheBottom) {
  auto font12 = menu_test::MakeFont(12);
  game.defaultFont = font12.get();
  MakeBackdrop();
  NPopupComponent popup;
  PopupBackdropQuad* quad = Quad();
  ASSERT_NE(quad, nullptr);

  // Nothing queued: no text, the panel hidden and no height.
  popup.Render();
  EXPECT_TRUE(font12->queue.empty());
  EXPECT_FALSE(quad->visible);
  EXPECT_EQ(quad->GetPopupMaterial()->height, 0.0f);

  popup.QueueMessage(NString("Saved"));
  for (int i = 0; i < 16; ++i) popup.Tick(kStep);
  popup.Render();
  // 720 / 768 / 2 = 0.46875 a texture pixel; a line of 12 is 5.625; the safe
  // width of a 720-high screen is 960, wrapped inside a line of margin.
  const float scale = 0.46875f, line = 5.625f;
  ASSERT_EQ(font12->queue.size(), 2u);
  const NFont::QueuedString& shadow = font12->queue[0];
  const NFont::QueuedString& text = font12->queue[1];
  EXPECT_FLOAT_EQ(text.scaleX, scale);
  EXPECT_FLOAT_EQ(text.wrapWidth, 948.75f);
  EXPECT_FLOAT_EQ(text.x, 160.0f + line);
  EXPECT_FLOAT_EQ(text.y, 720.0f - line - line);
  EXPECT_EQ(text.colour, NColor8(255, 255, 255, 127));
  EXPECT_FLOAT_EQ(shadow.x, text.x + 2);
  EXPECT_EQ(shadow.colour, NColor8(0, 0, 0, 127));
  EXPECT_TRUE(quad->visible);
  EXPECT_FLOAT_EQ(quad->GetPopupMaterial()->width, 0.75f);
  EXPECT_FLOAT_EQ(quad->GetPopupMaterial()->height, (line + 2 * line) / 720.0f);

  // The panel sits on the bottom edge, centred, and fades with the message.
  RecordingMapping wvp("wvpMat"), opacity("BackdropOpacity"), texture("BackdropTexture");
  PopupBackdropMaterial* material = quad->GetPopupMaterial();
  EXPECT_TRUE(material->SetParam(&wvp, gEmptyStr, material));
  const float h = material->height;
  EXPECT_FLOAT_EQ(wvp.matrixValue.m[0], 0.75f);
  EXPECT_FLOAT_EQ(wvp.matrixValue.m[5], h);
  EXPECT_FLOAT_EQ(-h + wvp.matrixValue.m[13], -1.0f);
  EXPECT_FLOAT_EQ(wvp.matrixValue.m[12], 0.0f);
  EXPECT_TRUE(material->SetParam(&opacity, gEmptyStr, material));
  EXPECT_FLOAT_EQ(opacity.floatValue, 0.5f);
  EXPECT_TRUE(material->SetParam(&texture, gEmptyStr, material));
  EXPECT_EQ(texture.textureValue, NHashedString("Popup Backdrop Texture"));

  // The message gone, the panel goes too.
  popup.Tick(10.0f);
  popup.Render();
  EXPECT_FALSE(quad->visible);
}

TEST_F(PopupTest, OnlyThePopupThatLastTookThePanelLetsItGo) {
  MakeBackdrop();
  PopupBackdropMaterial* material = Quad()->GetPopupMaterial();
  NPopupComponent* first = new NPopupComponent();
  EXPECT_EQ(material->GetDeferredSPI(), first);
  NPopupComponent* second = new NPopupComponent();
  EXPECT_EQ(material->GetDeferredSPI(), second);
  second->QueueMessage(NString("Hello"));
  second->Tick(1.0f);
  second->Render();
  ASSERT_TRUE(Quad()->visible);

  // The first no longer drives the panel: its end leaves the second's alone.
  delete first;
  EXPECT_EQ(material->GetDeferredSPI(), second);
  EXPECT_TRUE(Quad()->visible);
  RecordingMapping opacity("BackdropOpacity");
  EXPECT_TRUE(material->SetParam(&opacity, gEmptyStr, material));
  EXPECT_FLOAT_EQ(opacity.floatValue, 1.0f);

  delete second;
  EXPECT_EQ(material->GetDeferredSPI(), nullptr);
  EXPECT_FALSE(Quad()->visible);
  EXPECT_FALSE(material->SetParam(&opacity, gEmptyStr, material));
}

TEST_F(PopupTest, WithoutAPanelPopupsStillQueueAndDrawTheirText) {
  game.defaultFont = font.get();
  NPopupComponent* popup = new NPopupComponent();
  popup->QueueMessage(NString("No panel"));
  popup->Tick(1.0f);
  popup->Render();
  EXPECT_EQ(font->queue.size(), 2u);
  delete popup;

  // A panel entity of another class under the name is no panel either.
  game.SetPersistentEntity(NPopupBackdrop::PersistentName(), new NEntity());
  popup = new NPopupComponent();
  popup->Render();
  delete popup;
}

TEST_F(PopupTest, ThePanelQuadStartsHiddenInNoGroupAndGoesWithItsEntity) {
  MakeBackdrop();
  PopupBackdropQuad* quad = Quad();
  ASSERT_NE(quad, nullptr);
  EXPECT_FALSE(quad->visible);
  EXPECT_EQ(backdrop->GetClassName(), NHashedString("NPopupBackdrop"));
  EXPECT_TRUE(backdrop->IsA(NHashedString("NEntity")));
  r->CreateRenderGroup(NHashedString("Popup Group"));
  r->AddRenderableToRenderGroup(quad, NHashedString("Popup Group"));
  game.ClearPersistentEntities(false);
  EXPECT_TRUE(r->GetRenderGroup(NHashedString("Popup Group"))->renderables.empty());
}

}  // namespace popup_component_test
