#pragma once
// What the picture chain's GL tests share: pixels read back as RGB, a stage
// with a window, the renderer, the data build's folder, the game object and
// the picture settings, pictures made under texture names, quads and the
// CRT meshes drawn with a material, screenshots on request, and the check
// that an effect compiled and linked.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NM3D.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "engine/renderer/NVertBuf.h"
#include "game/crt/PaletteGen.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace crt_gl {

using trov_test::GLContext;

constexpr int kFrameW = 256, kFrameH = 240;

struct RGB {
  int r, g, b;
};

inline RGB At(const GLContext& ctx, int x, int y) {
  const uint32_t p = ctx.pixel(x, y);
  return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff)};
}

inline void ExpectRGB(RGB actual, int r, int g, int b, int tolerance) {
  EXPECT_NEAR(actual.r, r, tolerance);
  EXPECT_NEAR(actual.g, g, tolerance);
  EXPECT_NEAR(actual.b, b, tolerance);
}

// A mesh that places itself with a camera's view-projection, as the entity
// that owns the screen and the housing does in the game.
class CameraMesh : public NMesh {
 public:
  explicit CameraMesh(NCamera* camera_) : camera(camera_) {}
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kWvp("wvpMat"), kWorld("worldMat");
    if (m->name == kWvp) {
      m->SetMatrixValue(camera->getViewProjMatrix());
      return true;
    }
    if (m->name == kWorld) {
      m->SetMatrixValue(NMat4());
      return true;
    }
    return NMesh::SetParam(m, pass, asker);
  }
  NCamera* camera;
};

// The stage of one test: a window of the given size with the renderer on
// it, the data build's folder as a source, the game object with its picture
// width, and the picture settings at their defaults.
class Stage {
 public:
  Stage(int width, int height) : ctx(width, height) {}
  ~Stage() {
    renderables.clear();
    NRenderPathApplicator::Handlers.clear();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }

  bool Start() {
    if (!ctx.ok()) return false;
    renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NTexMgr::GetInstance();
    NRenderPathApplicator::Handlers.clear();
    NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
    game.game.OnSetScreenRes();
    return true;
  }

  void ApplyPath(const std::string& xml) {
    NXMLFile file;
    ASSERT_TRUE(NXMLFile::ParseTreesFromText(file.trees, xml.data(), int(xml.size()), nullptr));
    NDefFile def;
    NDefFile::BuildFromXMLFile_TreeArray(def.Root, file.trees);
    NRenderPathApplicator().ApplyRenderPathTree(def.Root);
  }

  // A picture under a texture name, drawn upright: colour(x, y) with y from
  // the top, as a render target of the chain would hold it. Game-frame
  // sized unless a size is given.
  NTexture* Picture(const char* name, const std::function<NColor8(int, int)>& colour, int width = kFrameW,
                    int height = kFrameH) {
    NRenderer::Instance->unloadTexture(NHashedString(name));
    NImage image;
    image.init(width, height, 4, -1);
    // Images go up top row first; targets hold their bottom line first.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, height - 1 - y, colour(x, y));
    return NRenderer::Instance->makeTexture(image, NHashedString(name), nullptr);
  }
  NTexture* Flat(const char* name, NColor8 colour) {
    return Picture(name, [colour](int, int) { return colour; });
  }

  // The colour cube for the settings, as the game fills "NTSC_LUT_Texture".
  void MakeCube() {
    NColor8 palette[256];
    PaletteGen::MakePalette(palette, 5.1831856f, 1.75f, 1.0f);
    NImage cube;
    ASSERT_TRUE(PaletteGen::MakePaletteLUT(cube, palette));
    NTexture* texture =
        NRenderer::Instance->makeTexture(PaletteGen::kLUTWidth, PaletteGen::kLUTHeight, NTextureFormat_RGBA,
                                         NHashedString("NTSC_LUT_Texture"), false, false, false);
    ASSERT_NE(texture, nullptr);
    uint8_t* texels = texture->lock(0);
    ASSERT_NE(texels, nullptr);
    for (int y = 0; y < cube.height; ++y)
      for (int x = 0; x < cube.width; ++x) {
        const NColor8 c = cube.getPixel(x, y);
        uint8_t* t = texels + (size_t(y) * size_t(cube.width) + size_t(x)) * 4;
        t[0] = c.r;
        t[1] = c.g;
        t[2] = c.b;
        t[3] = 255;
      }
    texture->unlock(0);
    game.game.NTSCLUTTexture = texture;
  }

  NMesh* Quad(NMaterialInterface* material, const char* group) {
    auto mesh = std::make_unique<NMesh>();
    NPrimGen::CreateFullscreenQuad(*mesh, 0, 0, false);
    return Add(std::move(mesh), material, group);
  }

  // A mesh of the data folder seen by the camera, its texture coordinates
  // flipped the way the game flips them when it loads the meshes.
  NMesh* Model(const char* file, NCamera* camera, NMaterialInterface* material, const char* group) {
    auto mesh = std::make_unique<CameraMesh>(camera);
    EXPECT_TRUE(LoadM3D(file, *mesh)) << file;
    NVertBuf* vb = mesh->vertexBuffer;
    const int stream = vb ? vb->getStreamNumByUsage(StreamUsage_TexCoord0) : -1;
    EXPECT_GE(stream, 0) << file;
    if (stream >= 0) {
      float* uv = static_cast<float*>(vb->lockStream(stream, false));
      for (int i = 0; i < vb->vertexCount; ++i) uv[i * 2 + 1] = 1.0f - uv[i * 2 + 1];
      vb->unlockStream(stream);
    }
    return Add(std::move(mesh), material, group);
  }

  void Draw() {
    NRenderer::Instance->RenderAll();
    glFinish();
  }

  // Saves the back buffer when screenshots are asked for.
  void Screenshot(const char* name) const {
    const char* dir = std::getenv("TROV_CRT_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    const int w = ctx.width(), h = ctx.height();
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    NImage image;
    image.init(w, h, 3, -1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
        image.setPixel(x, h - 1 - y, NColor8(p[0], p[1], p[2], 255));
      }
    const std::string path = std::string(dir) + "/" + name + ".bmp";
    EXPECT_TRUE(image.saveBMP(path.c_str())) << path;
  }

  // Drawn with the material in the group, owned by the stage.
  NMesh* Add(std::unique_ptr<NMesh> mesh, NMaterialInterface* material, const char* group) {
    mesh->material = material;
    NRenderer::Instance->AddRenderableToRenderGroup(mesh.get(), NHashedString(group));
    renderables.push_back(std::move(mesh));
    return renderables.back().get();
  }

  GLContext ctx;
  trov_test::TempUserFolder user;
  present_test::ScopedGame<crt_test::QuietGame> game;
  crt_test::PictureSettings settings;
  trov_test::RecordingMessageBoxSink boxes;

 private:
  std::vector<std::unique_ptr<NMesh>> renderables;
};

// Every pass of the material's effect compiled and linked.
inline void ExpectEffectBuilt(NMaterial& material, const char* technique) {
  SCOPED_TRACE(technique);
  NTechnique* t = material.GetTechniqueForPass(gNullStr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name, NHashedString(technique));
  NGLObjectTechnique* compiled = static_cast<NGLObjectTechnique*>(t->techniqueHandle);
  ASSERT_NE(compiled, nullptr);
  ASSERT_FALSE(compiled->passes.empty());
  for (NGLObjectTechniquePass* pass : compiled->passes) EXPECT_TRUE(pass->valid);
}

inline const char* kDrawToWindow = R"(
<pass Name="Test Pass">
  <clear Name="Test Clear" Color="#FF00FFFF" Depth="1"/>
  <draw Name="Test Draw"><group Name="Test Group"/></draw>
</pass>)";

// The HUD's text and glyph images over black, as its pass draws them.
inline const char* kDrawTheHUD = R"(
<pass Name="HUD">
  <clear Name="HUD Ground" Color="#000000FF" Depth="1"/>
  <draw Name="HUD Text"><group Name="Font Group"/></draw>
  <draw Name="HUD Images"><group Name="Glyph Group"/></draw>
</pass>)";

}  // namespace crt_gl
