// Render targets over the recording GL seam: the GPU objects they make and
// free, their texture's registration, resets, mips and read-back bounds.
#include "engine/renderer/NRenderTarget.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

// Checks render targets by comparing the GL calls they record with expected text, so no driver
// takes part. The tests make targets on the fixture's recording renderer, clear the call list
// where earlier calls would blur the result, act, then look at three places a target leaves its
// mark: gl.calls, the renderer's target list and the texture manager's entries. Object names are
// read from the live objects and pasted into the expected text, so a name needed after a delete or
// a reset has to be saved beforehand.
std::string Hex(const char* call, std::initializer_list<uint32_t> args) {
  std::string s = std::string(call) + "(";
  char buffer[16];
  bool first = true;
  for (uint32_t a : args) {
    std::snprintf(buffer, sizeof(buffer), "0x%x", a);
    s += (first ? "" : ", ") + std::string(buffer);
    first = false;
  }
  return s + ")";
}

// The cast from void* neither checks nor adjusts the address, so the pointer must lead straight to
// an NGLObject and must not be null.
uint32_t NameOf(void* object) { return static_cast<NGLObject*>(object)->glName; }

class RenderTargets : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    mgr = NTexMgr::GetInstance();
  }
  // Targets go first: deleting one takes its texture out of the manager and the target off the
  // renderer's list, so both must still exist. This also catches targets that a failed ASSERT left
  // undeleted.
  void TearDown() override {
    r->DestroyAllRenderTargets();
    NTexMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // A name with no entry counts as 0, so callers need no null check.
  int countOf(const NHashedString& name) {
    NTexMgr::NRefCtdTexture* held = mgr->textures(name);
    return held ? held->count : 0;
  }

  NTexMgr* mgr = nullptr;
  trov_test::TempUserFolder user;  // where logged lines go
};

}  // namespace

TEST_F(RenderTargets, MakeAFramebufferWithColourTextureAndDepthStencilAndRegisterTheTexture) {
  // The fifth argument asks for mips, the sixth for a depth-stencil buffer. Both are off, so the
  // renderbuffer calls expected below show that the second is made regardless.
  NRenderTarget* t = new NRenderTarget(NHashedString("Scene"), 16, 8, NTextureFormat_RGBA, false, false);
  EXPECT_EQ(t->GetClassName(), NHashedString("NRenderTarget"));
  EXPECT_TRUE(t->IsA(NRenderPathAsset::StaticGetClassName()));
  ASSERT_NE(t->framebuffer, nullptr);
  ASSERT_NE(t->colourTexture, nullptr);
  ASSERT_NE(t->depthStencilBuffer, nullptr);
  EXPECT_TRUE(t->depthStencil);  // asked for none, made all the same
  EXPECT_FALSE(t->drawnSinceMips);
  EXPECT_EQ(t->name, NHashedString("Scene"));
  // Saved now, because the delete further down is checked by these names once the objects are
  // gone.
  const uint32_t tex = NameOf(t->colourTexture), fb = NameOf(t->framebuffer),
                 rb = NameOf(t->depthStencilBuffer);
  // The framebuffer part, in order.
  std::vector<std::string> fbCalls;
  // Only framebuffer and renderbuffer calls are kept, so their order is fixed while the texture's
  // own set-up calls may fall anywhere between them.
  for (const std::string& c : gl.calls)
    if (c.find("Framebuffer") != std::string::npos || c.find("Renderbuffer") != std::string::npos)
      fbCalls.push_back(c);
  // Both attachments are made while the new framebuffer is bound, the status is asked for only
  // after the second, and binding 0 comes last so that later drawing doesn't land in this target.
  const std::vector<std::string> kFramebuffer = {
      "GenFramebuffer() = " + std::to_string(fb),
      "BindFramebuffer(0x8ca9, " + std::to_string(fb) + ")",
      "GenRenderbuffer() = " + std::to_string(rb),
      "BindRenderbuffer(0x8d41, " + std::to_string(rb) + ")",
      "RenderbufferStorage(0x8d41, 0x88f0, 16, 8)",
      "FramebufferRenderbuffer(0x8ca9, 0x821a, 0x8d41, " + std::to_string(rb) + ")",
      "BindRenderbuffer(0x8d41, 0)",
      "FramebufferTexture2D(0x8ca9, 0x8ce0, 0xde1, " + std::to_string(tex) + ", 0)",
      "CheckFramebufferStatus(0x8ca9) = 0x8cd5",
      "BindFramebuffer(0x8ca9, 0)",
  };
  EXPECT_EQ(fbCalls, kFramebuffer);
  // The colour texture: one level, GL's own level range, the target's size.
  EXPECT_EQ(gl.count("TexParameteri"), 0);
  EXPECT_TRUE(gl.has("TexImage2D(0xde1, 0, 0x1908, 16, 8, 0x80e1, 0x1401, null)"));

  ASSERT_EQ(r->renderTargets.size(), 1u);
  EXPECT_EQ(r->renderTargets[0], t);
  NTexture* texture = mgr->get(NHashedString("Scene"));
  ASSERT_NE(texture, nullptr);
  // The manager's entry shares the target's GL texture and points back to the target, which stays
  // the owner.
  EXPECT_EQ(texture->renderTarget, t);
  EXPECT_EQ(texture->handle, t->colourTexture);
  EXPECT_EQ(countOf(NHashedString("Scene")), 1);

  // Cleared so that the delete counts below come from the destructor alone.
  gl.clearCalls();
  delete t;
  EXPECT_TRUE(r->renderTargets.empty());
  EXPECT_FALSE(mgr->isLoaded(NHashedString("Scene")));
  EXPECT_TRUE(gl.has("DeleteTexture(" + std::to_string(tex) + ")"));
  EXPECT_TRUE(gl.has("DeleteRenderbuffer(" + std::to_string(rb) + ")"));
  EXPECT_TRUE(gl.has("DeleteFramebuffer(" + std::to_string(fb) + ")"));
  EXPECT_EQ(gl.count("DeleteTexture"), 1);  // the wrapping texture frees nothing of its own
}

TEST_F(RenderTargets, NullNameRegistersNothingAndStillFreesItsObjects) {
  // With a null name the manager stays empty, so no entry can help with the clean-up: the target
  // itself must delete its three GL objects, each exactly once.
  NRenderTarget* t = new NRenderTarget(NHashedString(), 4, 4, NTextureFormat_RGBA16F, true, true);
  EXPECT_TRUE(mgr->textures.empty());
  EXPECT_TRUE(gl.has("TexImage2D(0xde1, 0, 0x881a, 4, 4, 0x80e1, 0x1401, null)"));
  gl.clearCalls();
  delete t;
  EXPECT_EQ(gl.count("DeleteTexture"), 1);
  EXPECT_EQ(gl.count("DeleteRenderbuffer"), 1);
  EXPECT_EQ(gl.count("DeleteFramebuffer"), 1);
  EXPECT_TRUE(r->renderTargets.empty());
}

TEST_F(RenderTargets, TargetsLeaveTheListInOrderAndDestroyAllEmptiesIt) {
  NRenderTarget* a = new NRenderTarget(NHashedString("A"), 2, 2, NTextureFormat_RGBA, false, true);
  NRenderTarget* b = new NRenderTarget(NHashedString("B"), 2, 2, NTextureFormat_RGBA, false, true);
  NRenderTarget* c = new NRenderTarget(NHashedString("C"), 2, 2, NTextureFormat_RGBA, false, true);
  // Taking out the middle one of A, B, C must leave A at 0 and C at 1.
  delete b;
  ASSERT_EQ(r->renderTargets.size(), 2u);
  EXPECT_EQ(r->renderTargets[0], a);
  EXPECT_EQ(r->renderTargets[1], c);
  // a and c get no delete of their own because this call disposes of them; neither pointer may be
  // used afterwards.
  r->DestroyAllAssets();
  EXPECT_TRUE(r->renderTargets.empty());
  EXPECT_TRUE(mgr->textures.empty());
}

TEST_F(RenderTargets, AnIncompleteFramebufferIsLoggedAndFallsBackToRGBA8) {
  // statuses holds the recorder's answers to successive completeness checks, one used per check;
  // once they run out, the check reports complete. logLines is the number of failed checks.
  struct Case {
    const char* what;
    NTextureFormat format;
    std::vector<uint32_t> statuses;
    bool fallsBack;
    int logLines;
  };
  // The first case fails once, logs once and succeeds as RGBA. The second fails for R16F and again
  // for RGBA: two log lines and no third try. The third is RGBA already, so it logs once and keeps
  // its only texture.
  const Case kCases[] = {
      {"float target the driver refuses",
       NTextureFormat_RGBA32F,
       {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
       true,
       1},
      {"fallback incomplete too",
       NTextureFormat_R16F,
       {GL_FRAMEBUFFER_UNSUPPORTED, GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT},
       true,
       2},
      {"RGBA8 has nothing to fall back to", NTextureFormat_RGBA, {GL_FRAMEBUFFER_UNSUPPORTED}, false, 1},
      {"complete", NTextureFormat_RGBA16F, {}, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    gl.clearCalls();
    gl.framebufferStatus = c.statuses;
    trov_test::CapturedLog log;
    NRenderTarget* t = new NRenderTarget(NHashedString("Odd"), 8, 4, c.format, false, true);
    const std::string out = log.take();
    int lines = 0;
    // Each search starts one character past the last hit, so every logged failure is counted and
    // not just the first.
    for (size_t at = out.find("framebuffer incomplete"); at != std::string::npos;
         at = out.find("framebuffer incomplete", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.logLines) << out;
    if (c.logLines > 0) {
      EXPECT_NE(out.find("Render target 8 x 4"), std::string::npos) << out;
    }
    // A fallback makes a second texture and deletes the refused one, so one texture is left in
    // every case.
    EXPECT_EQ(gl.count("GenTexture"), c.fallsBack ? 2 : 1);
    EXPECT_EQ(gl.count("DeleteTexture"), c.fallsBack ? 1 : 0);
    const uint32_t expectedFormat =
        c.fallsBack ? uint32_t(GL_RGBA) : uint32_t(NRenderer::GetGLFormat(c.format));
    EXPECT_EQ(static_cast<NGLObjectTexture*>(t->colourTexture)->format, expectedFormat);
    EXPECT_EQ(t->format, c.format);  // a reset asks for the same again
    // format keeps what was asked for and madeFormat what was really made; they differ only after
    // a fallback.
    EXPECT_EQ(t->madeFormat, c.fallsBack ? NTextureFormat_RGBA : c.format);
    // The texture registered is the one attached last.
    EXPECT_EQ(mgr->get(NHashedString("Odd"))->handle, t->colourTexture);
    EXPECT_TRUE(gl.has("FramebufferTexture2D(0x8ca9, 0x8ce0, 0xde1, " +
                       std::to_string(NameOf(t->colourTexture)) + ", 0)"));
    // Deleted within the loop so that the name Odd is free again for the next case.
    delete t;
  }
}

TEST_F(RenderTargets, ResetRemakesEveryTargetWithItsNameSizeAndFormat) {
  NRenderTarget* t = new NRenderTarget(NHashedString("Scene"), 32, 16, NTextureFormat_RGBA16F, true, false);
  NRenderTarget* anonymous = new NRenderTarget(NHashedString(), 8, 8, NTextureFormat_RGB, false, false);
  const uint32_t oldTex = NameOf(t->colourTexture), oldFb = NameOf(t->framebuffer);
  // Counted before the reset and compared after it: an old object not freed, or a new one made
  // twice, would change the total.
  const unsigned objectsBefore = NGLObjMgr::GetInstance()->objects.size();
  gl.clearCalls();
  // The window size matches neither target, so the 32 x 16 calls below prove that a target keeps
  // its own size through a reset.
  int w = 640, h = 480;
  bool vsync = false, fullscreen = false;
  r->reset(nullptr, w, h, vsync, fullscreen);
  EXPECT_TRUE(gl.has("DeleteTexture(" + std::to_string(oldTex) + ")"));
  EXPECT_TRUE(gl.has("DeleteFramebuffer(" + std::to_string(oldFb) + ")"));
  EXPECT_EQ(gl.count("GenFramebuffer"), 2);
  EXPECT_NE(NameOf(t->colourTexture), oldTex);
  EXPECT_NE(NameOf(t->framebuffer), oldFb);
  EXPECT_EQ(NGLObjMgr::GetInstance()->objects.size(), objectsBefore);  // nothing left behind
  EXPECT_TRUE(gl.has("TexImage2D(0xde1, 0, 0x881a, 32, 16, 0x80e1, 0x1401, null)"));
  EXPECT_TRUE(gl.has("RenderbufferStorage(0x8d41, 0x88f0, 32, 16)"));
  EXPECT_EQ(t->name, NHashedString("Scene"));
  EXPECT_EQ(anonymous->name, NHashedString());
  ASSERT_EQ(r->renderTargets.size(), 2u);
  EXPECT_EQ(r->renderTargets[0], t);
  EXPECT_EQ(r->renderTargets[1], anonymous);
  // The remade texture must replace the old entry and not add a reference; a count of 2 would keep
  // the entry alive after the target is deleted.
  EXPECT_EQ(countOf(NHashedString("Scene")), 1);
  // One entry for two targets, as the anonymous one stays unregistered after the reset too.
  EXPECT_EQ(mgr->textures.size(), 1u);
  EXPECT_EQ(mgr->get(NHashedString("Scene"))->handle, t->colourTexture);
}

TEST_F(RenderTargets, ActiveTargetBindsItsFramebufferAndViewport) {
  NRenderTarget t(NHashedString("Scene"), 24, 12, NTextureFormat_RGBA, false, true);
  gl.clearCalls();
  t.setAsActiveTarget();
  const std::vector<std::string> kCalls = {
      "BindFramebuffer(0x8ca9, " + std::to_string(NameOf(t.framebuffer)) + ")",
      "Viewport(0, 0, 24, 12)",
      "Scissor(0, 0, 24, 12)",
  };
  // The whole list is compared, so an extra call or a changed order fails as well.
  EXPECT_EQ(gl.calls, kCalls);
  EXPECT_EQ(r->targetWidth, 24);
  EXPECT_EQ(r->targetHeight, 12);
  // Being made active is enough to set the flag; nothing has been drawn here.
  EXPECT_TRUE(t.drawnSinceMips);
  gl.clearCalls();
  t.setTargetAsTexture("Sampler");  // nothing to do on this back end
  EXPECT_TRUE(gl.calls.empty());
}

TEST_F(RenderTargets, MipsAreRebuiltOnceAfterEachTimeTheTargetWasDrawnInto) {
  NRenderTarget mipped(NHashedString("Mipped"), 16, 16, NTextureFormat_RGBA, true, true);
  NRenderTarget plain(NHashedString("Plain"), 16, 16, NTextureFormat_RGBA, false, true);
  // A texture parameter shown through one sampler on unit 2.
  NGLObjectSampler sampler(2, NHashedString("Screen"));
  // Wired by hand, as no shader is loaded: the parameter leads to this uniform, and the uniform to
  // the sampler with its texture unit.
  NGLObjectShaderParamHandle samplerUniform(7, 0, 1, GL_SAMPLER_2D);
  samplerUniform.sampler = &sampler;
  NGLObjectShaderTextureParamHandle param;
  param.samplers.push_back(&samplerUniform);

  struct Step {
    NRenderTarget* drawn;  // made active first, or null
    NRenderTarget* sampled;
    int generated;
  };
  // The order matters, since each step starts from the flag the last one left. Mipped is drawn and
  // sampled, giving 1; sampled again undrawn, 0; drawn once more, 1. Plain was made without mips
  // and gives 0 even when freshly drawn.
  const Step kSteps[] = {
      {&mipped, &mipped, 1}, {nullptr, &mipped, 0}, {&mipped, &mipped, 1},
      {&plain, &plain, 0},   {nullptr, &plain, 0},
  };
  for (const Step& s : kSteps) {
    if (s.drawn) s.drawn->setAsActiveTarget();
    // Cleared after the target is made active, so only the calls made by sampling are counted.
    gl.clearCalls();
    r->setShaderTexture(&param, s.sampled->name);
    EXPECT_TRUE(gl.has("BindTexture(0xde1, " + std::to_string(NameOf(s.sampled->colourTexture)) + ")"));
    EXPECT_EQ(gl.count("GenerateMipmap"), s.generated);
    EXPECT_EQ(gl.count(Hex("Hint", {GL_GENERATE_MIPMAP_HINT, GL_NICEST})), s.generated);
  }
  // These three objects live on the stack, so the manager's list must not be left pointing at
  // them.
  NGLObjMgr* objects = NGLObjMgr::GetInstance();
  objects->objects.eraseElement(&sampler);
  objects->objects.eraseElement(&samplerUniform);
  objects->objects.eraseElement(&param);
}

TEST_F(RenderTargets, CopyToBufferCopiesAtMostThePicture) {
  NRenderTarget t(NHashedString("Scene"), 4, 2, NTextureFormat_RGBA, false, true);
  // The recorder hands back a picture of 4 x 2 pixels at 4 bytes, 32 in all, each byte 0x7E to
  // stand out from the 1s in the buffer.
  gl.texImageBytes = 4 * 2 * 4;
  gl.texImageByte = 0x7E;
  struct Case {
    unsigned asked;
    unsigned copied;
  };
  // The limit is in bytes: 5 stops one byte into the second pixel, and 4000 is cut to the
  // picture's 32. Asking for 0 copies nothing, though the texture is still read.
  const Case kCases[] = {{32, 32}, {16, 16}, {5, 5}, {0, 0}, {4000, 32}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.asked);
    // 1000 pixels make 4000 bytes, room for the largest request even if it were not cut down.
    std::vector<NColor8> buffer(1000, NColor8(1, 1, 1, 1));
    gl.clearCalls();
    t.CopyToBuffer(buffer.data(), c.asked);
    EXPECT_TRUE(gl.has("GetTexImage(0xde1, 0, 0x1908, 0x1401)"));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    unsigned copied = 0;
    while (copied < 4000 && bytes[copied] == 0x7E) ++copied;
    EXPECT_EQ(copied, c.copied);
    // The byte just past the copied run must still hold its old 1.
    EXPECT_EQ(bytes[copied], 1);
    // A null lockBuffer shows that the copy released the texture again.
    EXPECT_EQ(static_cast<NGLObjectTexture*>(t.colourTexture)->lockBuffer, nullptr);
  }
  t.CopyToBuffer(static_cast<NColor8*>(nullptr), 32);  // no buffer: nothing happens
  // The float copies have no effect here.
  std::vector<NColor32f> floats(8);
  gl.clearCalls();
  t.CopyToBuffer(floats.data(), 128);
  t.CopyFromBuffer(floats.data(), 128);
  EXPECT_TRUE(gl.calls.empty());
}
