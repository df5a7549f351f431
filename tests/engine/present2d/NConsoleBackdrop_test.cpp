// The console and menu backdrops: their quad, their placement and what
// their material answers.
#include "engine/present2d/NConsoleBackdrop.h"

#include <gtest/gtest.h>

#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NVertBuf.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using present_test::RecordingMapping;

namespace {

// Registers itself as the menu layer for as long as it lives, so code asking for the menu's
// opacity reaches this object. The destructor clears the pointer, or later tests would call into a
// dead local.
class BackdropMenus : public NMenuLayerInterface {
 public:
  BackdropMenus() { SetInstance(this); }
  ~BackdropMenus() override { SetInstance(nullptr); }
  float GetOpacityForBackdrop() override { return opacity; }
  float opacity = 0.5f;
};

class BackdropTest : public RecordedRenderer {
 protected:
  present_test::ScopedGame<> scoped;
};

// Stream 1 holds four bytes per vertex in r, g, b, a order, so vertex 2 is read from bytes 8 to
// 11. A failed ASSERT leaves just this helper, before the null pointer is read, and the calling
// test runs on.
void ExpectColours(NConsoleBackdrop& b, const NColor8 (&want)[4]) {
  const uint8_t* c = static_cast<const uint8_t*>(b.vertexBuffer->lockStream(1, false));
  ASSERT_NE(c, nullptr);
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(NColor8(c[4 * v], c[4 * v + 1], c[4 * v + 2], c[4 * v + 3]), want[v]);
  }
  b.vertexBuffer->unlockStream(1);
}

}  // namespace

TEST_F(BackdropTest, AUnitQuadScaledDownToItsHeight) {
  NConsoleBackdrop console;
  ASSERT_NE(console.vertexBuffer, nullptr);
  EXPECT_EQ(console.vertexBuffer->vertexCount, 4);
  EXPECT_EQ(console.indexBuffer->indexCount, 6);
  ExpectColours(console, NConsoleBackdrop::kConsoleColours);
  NMenuBackdrop menu;
  ExpectColours(menu, NConsoleBackdrop::kMenuColours);

  console.SetHeight(240);
  RecordingMapping wvp("wvpMat");
  EXPECT_TRUE(console.SetParam(&wvp, gEmptyStr, &console));
  // Element 5 carries the negated height, so a corner at y = 1 lands at -240, and the zero third
  // row flattens depth.
  const float rows[16] = {1, 0, 0, 0, 0, -240, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(wvp.matrixValue.m[i], rows[i]) << i;
  RecordingMapping other("Tint");
  EXPECT_FALSE(console.SetParam(&other, gEmptyStr, &console));
}

TEST_F(BackdropTest, OnlyTheMenuPanelFadesWithTheMenus) {
  BackdropMenus menus;
  scoped.game.screenHeight = 240;
  NConsoleBackdropMaterial consoleMaterial(false);
  NConsoleBackdropMaterial menuMaterial(true);
  EXPECT_TRUE(NShaderMgr::GetInstance()->isLoaded(NHashedString("__Console_Backdrop Shader")));
  RecordingMapping half("invHalfScreenHeight"), opacity("BackdropOpacity");
  EXPECT_TRUE(consoleMaterial.SetParam(&half, gEmptyStr, &consoleMaterial));
  // 2 / 240, the inverse of half the height set above.
  EXPECT_FLOAT_EQ(half.floatValue, 0.008333334f);
  EXPECT_TRUE(consoleMaterial.SetParam(&opacity, gEmptyStr, &consoleMaterial));
  EXPECT_EQ(opacity.floatValue, 1.0f);
  EXPECT_TRUE(menuMaterial.SetParam(&opacity, gEmptyStr, &menuMaterial));
  EXPECT_EQ(opacity.floatValue, 0.5f);
  // A second value proves that the console panel's 1 is fixed and did not merely differ from the
  // menu's 0.5.
  menus.opacity = 0;
  EXPECT_TRUE(consoleMaterial.SetParam(&opacity, gEmptyStr, &consoleMaterial));
  EXPECT_EQ(opacity.floatValue, 1.0f);
}
