// Opening the developer's campaign list over a data folder of 50 campaigns:
// every campaign file listed and read from disk (the definition cache is
// emptied before each opening, as on the menu's first opening in a run),
// its name looked up and the first page of buttons built. The goal is under
// 20 ms. The buttons' quads go to a recording GL seam, and the menu font is
// a small stand-in of fixed glyph sizes.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NRenderer.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CampaignMenu.h"
#include "bench/CampaignDefinitions.h"
#include "tests/support/GLRecorder.h"

namespace {

constexpr int kCampaigns = 50;

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
};

std::string WriteCampaigns() {
  std::string dir = "/tmp/campaign_menu_bench_" + std::to_string(::getpid()) + "/";
  ::mkdir(dir.c_str(), 0700);
  for (int i = 0; i < kCampaigns; ++i)
    bench_campaigns::WriteDefinition(dir + "Campaign" + std::to_string(i) + ".xdd", "Campaign", i,
                                      ("Campaign number " + std::to_string(i)).c_str());
  return dir;
}

void BM_OpenCampaignListColdCache(benchmark::State& state) {
  trov_test::GLRecorder gl;
  gl.keepCalls = false;
  NRenderer::GetInstance()->SetGLApi(&gl);
  QuietGame game;
  NCore::Instance = &game;
  game.MenuFontObject = std::make_unique<NFont>();
  const int32_t lineHeight = 16;
  std::memcpy(game.MenuFontObject->metrics, &lineHeight, 4);
  for (int c = 32; c < 127; ++c)
    game.MenuFontObject->glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(c));
  const std::string dir = WriteCampaigns();
  NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
  for (auto _ : state) {
    NDefMgr::DestroyInstance();
    CampaignMenu menu;
    if (menu.Entries.size() != kCampaigns || menu.Buttons.size() != 5 + CampaignMenu::kPerPage)
      state.SkipWithError("expected 50 campaigns and a full first page");
    benchmark::DoNotOptimize(menu.Buttons.size());
  }
  NStreamMgr::GetInstance()->RemoveSourceFolder(dir.c_str());
  NDefMgr::DestroyInstance();
  for (int i = 0; i < kCampaigns; ++i) std::remove((dir + "Campaign" + std::to_string(i) + ".xdd").c_str());
  ::rmdir(dir.c_str());
  game.MenuFontObject.reset();
  NCore::Instance = nullptr;
}
BENCHMARK(BM_OpenCampaignListColdCache)->Unit(benchmark::kMillisecond);

}  // namespace
