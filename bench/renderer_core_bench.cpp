// One frame's walk and batching of the render groups over the recording GL
// seam: what the renderer costs on the CPU, with no driver underneath.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"
#include "engine/renderer/NVertBuf.h"
#include "tests/support/GLRecorder.h"

namespace {

// Draws 5000 small quads through the real renderer classes while a recorder stands in for GL, so
// the time measured is the CPU side. The setup writes a tiny effect to a temporary folder, loads
// it as a shader with two techniques, and spreads renderables over groups, materials and meshes.
// WalkGroups then sorts each group, cuts it into batches by technique and assigns parameters,
// which the materials and renderables answer through SetParam. The recorder has to be installed
// before the shader and buffers are made, and these have to be gone before the renderer is
// destroyed.
constexpr int kRenderables = 5000;
constexpr int kGroups = 8;
constexpr int kMaterials = 4;
constexpr int kMeshes = 16;

// The last field of each uniform names its scope, which decides the AssignParams call in
// WalkGroups that deals with it. Attribute and uniform names must match the ones given to the
// recorder.
const char* kState =
    "[Attributes]\ninPosition = POSITION\ninUV = TEXCOORD0\n"
    "[RenderStates]\nAlphaBlendEnable = True\nSrcBlend = SrcAlpha\nDestBlend = InvSrcAlpha\nCullMode = None\n"
    "[Uniforms]\nColor = vector,1,material\nTint = vector,1,matinst\nWorldViewProj = matrix,1,rendinst\n";

void WriteEffect(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bench_GLSL.xml") << "<technique name=\"A\"><pass name=\"P0\"></pass></technique>"
                                           "<technique name=\"B\"><pass name=\"P0\"></pass></technique>";
  // File names join effect, technique, pass and stage, as in bench_A_P0_VS.glsl, so the names here
  // have to agree with the technique and pass names in the XML.
  for (const char* t : {"A", "B"}) {
    const std::string prefix = std::string("bench_") + t + "_P0";
    std::ofstream(dir / (prefix + "_VS.glsl")) << "void main() {}";
    std::ofstream(dir / (prefix + "_PS.glsl")) << "void main() {}";
    std::ofstream(dir / (prefix + "_State.ini")) << kState;
  }
}

class BenchMaterial : public NMaterialInterface {
 public:
  // The technique is borrowed from the shader, which must outlive the material.
  BenchMaterial(NTechnique* t, NVec4 c) : technique(t), colour(c) {}
  NTechnique* GetTechniqueForPass(NHashedString) override { return technique; }
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    // Static, so the names are hashed once and not at every parameter request of every draw.
    static const NHashedString kColor("Color"), kTint("Tint");
    if (m->name == kColor || m->name == kTint) {
      m->SetVectorValue(colour);
      return true;
    }
    return NShaderParamInformant::SetParam(m, pass, asker);
  }
  NTechnique* technique;
  NVec4 colour;
};

class BenchRenderable : public NRenderableInterface {
 public:
  // The vertex buffer, index buffer and material are plain pointers owned by the benchmark, so
  // they have to outlive the renderable.
  BenchRenderable(NMaterialInterface* m, NVertBuf* v, NIndBuf* i) : vb(v), ib(i) { material = m; }
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kMatrix("WorldViewProj");
    if (m->name == kMatrix) {
      m->SetMatrixValue(world);
      return true;
    }
    return NShaderParamInformant::SetParam(m, pass, asker);
  }
  // A plain renderable is its own template; only its identity is used here.
  NRenderable* GetTemplate() override { return reinterpret_cast<NRenderable*>(this); }
  void RenderWith(NRenderer* r, NRenderableInst*) override {
    r->setVertexBuffer(vb);
    r->setIndexBuffer(ib);
    r->render(-1);
  }
  NVertBuf* vb;
  NIndBuf* ib;
  NMat4 world;
};

// Sorts each group, then draws runs that share shader and technique as one
// batch, pass by pass, pulling parameters scope by scope.
void WalkGroups(NRenderer* r, std::vector<NRenderGroup*>& groups, NHashedString passName) {
  for (NRenderGroup* group : groups) {
    // The batch scan below joins neighbours only, so the order decides the number of batches:
    // techniques in the order A, A, B, A would make three.
    group->SortRenderableList(passName);
    NUtilVector<NRenderableInterface*>& list = group->renderables;
    unsigned start = 0;
    while (start < list.size()) {
      NMaterialInterface* material = list[start]->GetMaterial();
      NTechnique* technique = material->GetTechniqueForPass(passName);
      // A batch is the half-open range from start to end. It holds at least one renderable, so the
      // outer loop always moves on.
      unsigned end = start + 1;
      while (end < list.size() && list[end]->GetMaterial()->GetTechniqueForPass(passName) == technique) ++end;
      // One shader serves the whole batch, since every member has the same technique.
      NShader* shader = technique->shader;
      if (!r->IsShaderActive(shader)) r->setShader(shader);
      r->setTechnique(technique->techniqueHandle);
      r->beginTechnique();
      for (uint32_t p = 0; p < r->techniquePassCount; ++p) {
        // A pass that does not begin is left without drawing and without endPass.
        if (!r->beginPass(p)) continue;
        void* pass = r->currentPass;
        r->forgetVertexBuffer();
        // Reset for every pass, so the first material with a template gets its material parameters
        // assigned again in each pass.
        NMaterialInterface* lastMaterial = nullptr;
        for (unsigned i = start; i < end; ++i) {
          NRenderableInterface* x = list[i];
          NMaterialInterface* m = x->GetMaterial();
          bool assigned = false;
          // Material parameters are assigned when the template changes, while the three narrower
          // scopes below are assigned for every draw. Materials that alternate within a batch
          // therefore cost more than sorted ones.
          if (m->GetTemplate() != lastMaterial) shader->AssignParams(ParamScope_Material, m, passName, assigned, pass);
          lastMaterial = m->GetTemplate();
          shader->AssignParams(ParamScope_MaterialInstance, m, passName, assigned, pass);
          shader->AssignParams(ParamScope_Renderable, x, passName, assigned, pass);
          shader->AssignParams(ParamScope_RenderableInstance, x, passName, assigned, pass);
          x->RenderWith(r, nullptr);
        }
        r->endPass();
      }
      r->endTechnique();
      start = end;
    }
  }
}

void BM_WalkAndBatchGroups(benchmark::State& state) {
  trov_test::GLRecorder gl;
  gl.keepCalls = false;
  gl.attribLocations = {{"inPosition", 0}, {"inUV", 1}};
  gl.activeUniforms = {{"Color", 1, 0x8B52}, {"Tint", 1, 0x8B52}, {"WorldViewProj", 1, 0x8B5C}};
  gl.uniformLocations = {{"Color", 0}, {"Tint", 1}, {"WorldViewProj", 2}};
  NRenderer* r = NRenderer::GetInstance();
  // The seam goes in before any shader or buffer exists, so their GL calls reach the recorder.
  r->SetGLApi(&gl);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trov_renderer_core_bench";
  WriteEffect(dir);
  NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
  {
    // This scope ends the lives of the shader, materials and buffers before the renderer is
    // destroyed below.
    NShader shader("bench.fxo", NHashedString("Bench"));
    NTechnique* techniques[2] = {shader.GetTechnique(NHashedString("A")), shader.GetTechnique(NHashedString("B"))};
    // Materials 0 and 2 take technique A, 1 and 3 take B, so one batch can hold two materials.
    std::vector<std::unique_ptr<BenchMaterial>> materials;
    for (int i = 0; i < kMaterials; ++i)
      materials.push_back(std::make_unique<BenchMaterial>(techniques[i % 2], NVec4(float(i), 0, 0, 1)));

    const float positions[4 * 3] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float uvs[4 * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The strides are in bytes: 12 for three position floats and 8 for two texture floats.
    NVertStr streams[2] = {{positions, 12, StreamUsage_Position, false}, {uvs, 8, StreamUsage_TexCoord0, false}};
    std::vector<std::unique_ptr<NVertBuf>> vbs;
    std::vector<std::unique_ptr<NIndBuf>> ibs;
    for (int i = 0; i < kMeshes; ++i) {
      vbs.push_back(std::make_unique<NVertBuf>(streams, 2, 4));
      ibs.push_back(std::make_unique<NIndBuf>(indices, 6, false));
    }
    std::vector<NRenderGroup*> groups;
    for (int g = 0; g < kGroups; ++g) groups.push_back(r->CreateRenderGroup(NHashedString(("G" + std::to_string(g)).c_str())));
    std::vector<std::unique_ptr<BenchRenderable>> renderables;
    for (int i = 0; i < kRenderables; ++i) {
      // A fixed scatter over materials and meshes, so sorting has work to do.
      const int m = (i * 7 + i / 13) % kMaterials;
      // For example, i = 21 gives material (147 + 1) % 4 = 0, vertex buffer 5, index buffer 105 %
      // 16 = 9 and group 5.
      renderables.push_back(
          std::make_unique<BenchRenderable>(materials[size_t(m)].get(), vbs[size_t(i % kMeshes)].get(),
                                            ibs[size_t((i * 5) % kMeshes)].get()));
      groups[size_t(i % kGroups)]->AddRenderable(renderables.back().get());
    }

    const NHashedString passName("Main");
    // The first walk meets unsorted lists and first-use work, so it stays outside the timing.
    WalkGroups(r, groups, passName);  // warm
    for (auto _ : state) {
      WalkGroups(r, groups, passName);
      benchmark::ClobberMemory();
    }
    // The recorder has counted the warm walk too, hence the extra one in the divisor.
    state.counters["draws/frame"] = double(gl.drawCalls) / double(state.iterations() + 1);
    state.counters["attrib queries"] = gl.attribLocationQueries;
    // Two programs, one for each technique's single pass, times two usages, position and texture
    // coordinate, make four. A higher count would mean that lookups are repeated from draw to
    // draw.
    if (gl.attribLocationQueries != 2 * 2)
      state.SkipWithError("more than one attribute-location query per program and usage");
    // Renderables go first, while the materials and buffers they point to are still alive.
    renderables.clear();
  }
  NRenderer::DestroyInstance();
  NStreamMgr::DestroyInstance();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WalkAndBatchGroups)->Unit(benchmark::kMillisecond);

}  // namespace
