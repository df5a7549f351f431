// The game's whole picture chain per frame on the machine's own GL at
// 1024 x 768 (software GL under Xvfb here), with the game's and the engine's
// render paths from the data build and the chain the game object makes:
// 300 frames of the CRT branch, 300 of the flat branch, and 300 of one plain
// full-screen textured pass for scale, each frame finished with glFinish.
// Then the two settings callbacks that rebuild GPU state: the NTSC colour
// cube with its upload, and the bloom buffer scale.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/crt_chain_bench
//
// The room is the CRT reference card with 24 sprite-sized textured quads
// over it; the HUD is the tuner's two pictures and the HUD clear.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/CRTChainStage.h"

namespace {

using crt_bench::Chain;
using crt_bench::H;
using crt_bench::kFrames;
using crt_bench::kScreenH;
using crt_bench::kScreenW;

// 0: the CRT branch, 1: the flat branch.
void BM_ChainFrame(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const bool crt = state.range(0) == 0;
  chain.settings->Set("CRT", "Sim", crt);
  chain.game.OnRenderPipelineChanged();
  for (int i = 0; i < 4; ++i) chain.Frame();
  for (auto _ : state) chain.Frame();
  state.SetLabel(crt ? "CRT branch, 1024 x 768" : "flat branch, 1024 x 768");
}
BENCHMARK(BM_ChainFrame)->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full-screen pass drawing a texture, the floor any post-process step
// stands on.
void BM_PlainTexturedPass(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  NRenderer* r = NRenderer::Instance;
  NRenderPass_Subpasses* root = r->rootPass;
  NUtilVector<NRenderPassInterface*> kept = root->children;
  root->children.clear();
  auto* draw = r->CreateRenderPass<NRenderPass_DrawGroups>(H("Plain Draw"));
  r->CreateRenderGroup(H("Plain Group"));
  r->AddGroupToRenderPass(H("Plain Group"), H("Plain Draw"));
  root->children.push(draw);
  CRTRefQuad quad;
  r->AddRenderableToRenderGroup(&quad, H("Plain Group"));
  r->setViewportRect(0, 0, kScreenW, kScreenH);
  for (int i = 0; i < 4; ++i) {
    r->RenderAll();
    glFinish();
  }
  for (auto _ : state) {
    r->RenderAll();
    glFinish();
  }
  r->RemoveRenderableFromAll(&quad);
  root->children = kept;
  state.SetLabel("one textured quad, 1024 x 768");
}
BENCHMARK(BM_PlainTexturedPass)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildNTSCLUT(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    VorlikGame::ConfigCallback_RebuildNTSCLUT();
    glFinish();
  }
}
BENCHMARK(BM_RebuildNTSCLUT)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BloomBufferScale(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  bool large = false;
  for (auto _ : state) {
    chain.settings->Set("CRT", "BloomBufferScale", large ? 0.25f : 0.0625f);
    large = !large;
    VorlikGame::ConfigCallback_BloomBufferScale();
    glFinish();
  }
}
BENCHMARK(BM_BloomBufferScale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace


