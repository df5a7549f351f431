/*
 * Drives the renderer through frame brackets, clears, default state, dynamic resources and device
 * resets, then checks the GL error texts. Most tests act on the fixture's renderer r and compare
 * the call texts gathered in gl.calls; comparing whole lists means a changed order or an extra
 * call fails too. gl.clearCalls() drops what earlier steps recorded. The resource and reset tests
 * use gEvents instead, one list filled by resources and callbacks alike, so their order relative
 * to each other shows. That list is global and has to be emptied before the step being checked.
 */
#include "engine/renderer/NRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/renderer/RendererTestSupport.h"

using RendererDevice = RecordedRenderer;

TEST_F(RendererDevice, FrameBracketOpensOnlyAfterPresent) {
  EXPECT_FALSE(r->inScene);
  EXPECT_TRUE(r->presented);
  r->Begin();
  EXPECT_TRUE(r->inScene);
  r->Begin();  // on an open frame: nothing changes
  EXPECT_TRUE(r->inScene);
  r->Present();  // while open: no swap, still open
  EXPECT_TRUE(r->inScene);
  EXPECT_FALSE(r->presented);
  r->End();
  r->Begin();  // closed but not presented: stays closed
  EXPECT_FALSE(r->inScene);
  r->Present();
  EXPECT_TRUE(r->presented);
  r->Begin();
  EXPECT_TRUE(r->inScene);
}

TEST_F(RendererDevice, ClearsWriteEveryChannelAndPutTheMasksBack) {
  // Some channels are closed beforehand so that the clear has to open them and then put back
  // exactly these values, not simply leave everything on.
  gl.colorMask[0] = 0;
  gl.colorMask[2] = 0;
  gl.depthMask = 0;
  gl.stencilMask = 0x0f;
  struct Case {
    const char* name;
    void (*clear)(NRenderer*);
    const char* clearCall;
    const char* colour;
    const char* depth;
  };
  // Colour bytes are divided by 255, so 51 becomes 0.2. The full clear's 0x4500 is the colour
  // clear's 0x4000 combined with the depth clear's 0x500. A clear that takes no depth sends 1, and
  // one that takes no colour sends 0, 0, 0, 1.
  const Case kCases[] = {
      {"clear", [](NRenderer* x) { x->clear(NColor8(255, 0, 51, 255), 0.5f); }, "Clear(0x4500)",
       "ClearColor(1, 0, 0.2, 1)", "ClearDepth(0.5)"},
      {"clearColor", [](NRenderer* x) { x->clearColor(NColor8(0, 255, 0, 0)); }, "Clear(0x4000)",
       "ClearColor(0, 1, 0, 0)", "ClearDepth(1)"},
      {"clearDepth", [](NRenderer* x) { x->clearDepth(0.25f); }, "Clear(0x500)", "ClearColor(0, 0, 0, 1)",
       "ClearDepth(0.25)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gl.clearCalls();
    c.clear(r);
    const std::vector<std::string> expected = {
        "DepthMask(1)", "ColorMask(1, 1, 1, 1)", c.colour, c.depth, "ClearStencil(0)", c.clearCall,
        "DepthMask(0)", "ColorMask(0, 1, 0, 1)", "StencilMask(0xf)",
    };
    EXPECT_EQ(gl.calls, expected);
  }
}

TEST_F(RendererDevice, DefaultStateAndBackBufferKeepTheScissorOnTheViewport) {
  r->setDefaultState();
  const std::vector<std::string> state = {"FrontFace(0x901)", "CullFace(0x405)",  "Enable(0xb44)",
                                          "DepthMask(1)",     "Enable(0xb71)",    "Enable(0xc11)"};
  EXPECT_EQ(gl.calls, state);
  gl.clearCalls();
  // restoreBackBuffer takes its size from these two fields; viewport, scissor and the target size
  // must all follow them.
  r->backBufferWidth = 320;
  r->backBufferHeight = 200;
  r->restoreBackBuffer();
  const std::vector<std::string> back = {"BindFramebuffer(0x8ca9, 0)", "Viewport(0, 0, 320, 200)",
                                         "Scissor(0, 0, 320, 200)"};
  EXPECT_EQ(gl.calls, back);
  EXPECT_EQ(r->targetWidth, 320);
  EXPECT_EQ(r->targetHeight, 200);
}

namespace {
std::vector<std::string> gEvents;

class Resource : public NResource {
 public:
  explicit Resource(const char* n) : name(n) {}
  void ReleaseDynamic() override { gEvents.push_back(std::string("release ") + name); }
  void RenewDynamic() override { gEvents.push_back(std::string("renew ") + name); }
  const char* name;
};
}  // namespace

TEST_F(RendererDevice, DynamicResourcesAreListedOnceAndRenewedInOrder) {
  Resource a("a"), b("b"), c("c");
  // A new entry returns the list's length after adding, so a, b and c give 1, 2 and 3, while a
  // repeat returns the zero-based index.
  EXPECT_EQ(r->RegisterDynamicResource(&a), 1);
  EXPECT_EQ(r->RegisterDynamicResource(&b), 2);
  EXPECT_EQ(r->RegisterDynamicResource(&a), 0);  // already listed: its index
  EXPECT_EQ(r->RegisterDynamicResource(&c), 3);
  r->UnregisterDynamicResource(&b);
  // Removing a resource that was never listed must leave a and c in place.
  Resource never("x");
  r->UnregisterDynamicResource(&never);
  gEvents.clear();
  r->ReleaseDynamicResources();
  r->RenewDynamicResources();
  const std::vector<std::string> expected = {"release a", "release c", "renew a", "renew c"};
  EXPECT_EQ(gEvents, expected);
}

TEST_F(RendererDevice, ResetRunsCallbacksAroundRebuildAndForgetsBuffers) {
  // Static, so that the callback below can name it without capturing anything.
  static NRenderer* sR;
  sR = r;
  Resource a("a");
  r->RegisterDynamicResource(&a);
  r->AddPreResetCallback([] { gEvents.push_back("pre"); });
  r->AddLostDeviceCallback([] { gEvents.push_back("lost"); });
  r->AddPostResetCallback([] { gEvents.push_back("post " + std::to_string(sR->backBufferWidth)); });
  r->backBufferWidth = 100;
  // Made-up addresses: they only have to differ from null for the forgetting to show.
  r->currentVertexBuffer = reinterpret_cast<NVertBuf*>(0x10);
  r->currentIndexBuffer = reinterpret_cast<NIndBuf*>(0x20);
  SDL_Window* w = nullptr;
  int width = 640, height = 480;
  bool vsync = false, fs = false;

  gEvents.clear();
  r->reset(w, width, height, vsync, fs);
  // Post-reset callbacks still see the old size.
  std::vector<std::string> expected = {"pre", "release a", "renew a", "post 100"};
  EXPECT_EQ(gEvents, expected);
  EXPECT_EQ(r->currentVertexBuffer, nullptr);
  EXPECT_EQ(r->currentIndexBuffer, nullptr);
  EXPECT_EQ(r->backBufferWidth, 640);
  EXPECT_EQ(r->targetHeight, 480);
  EXPECT_EQ(gl.count("Enable(0xc11)"), 1);  // default state again

  gEvents.clear();
  r->SetLostDevice(true);
  r->SetLostDevice(true);  // already lost: callbacks run once
  // With the device already lost, reset does not run the pre-reset callback; the lost callback ran
  // earlier, at the first SetLostDevice. The post-reset callback now sees 640, the width stored by
  // the first reset.
  r->reset(w, width, height, vsync, fs);
  expected = {"lost", "release a", "renew a", "post 640"};
  EXPECT_EQ(gEvents, expected);
  EXPECT_FALSE(r->bDeviceLost);
}

TEST(RendererErrors, CodesHaveNamesAndDescriptions) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The last row has no name of its own and gets the fallback, yet its description must still not
  // be null.
  const Case kCases[] = {{0, "GL_NO_ERROR"},           {0x500, "GL_INVALID_ENUM"},     {0x501, "GL_INVALID_VALUE"},
                         {0x502, "GL_INVALID_OPERATION"}, {0x503, "GL_STACK_OVERFLOW"}, {0x504, "GL_STACK_UNDERFLOW"},
                         {0x505, "GL_OUT_OF_MEMORY"},     {0x506, "Unknown GL error code"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(GLGetErrorString(c.code), c.name);
    EXPECT_NE(GLGetErrorDescription(c.code), nullptr);
  }
  EXPECT_STREQ(GLGetErrorDescription(0x9999), "Unknown GL error");
  EXPECT_STREQ(TROV_Renderer_Info::GetConfigString(), "TROV Renderer:  _VELM _FINALRELEASE _PLAT_LINUX\r\n");
}
