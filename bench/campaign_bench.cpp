// Campaign selection and map loading off the GPU.
//
//   The tile atlas of a map of four 256 x 256 sheets: packing (the side
//   comes out at 512), copying the sheets in, preparing the sub-palette
//   slots and turning the atlas into RGBA texels (the goal is under 10 ms).
//   Listing the campaigns of a data folder of 500 definitions of which 50
//   are campaigns, every definition read from disk as on the menu's first
//   opening (the goal is under 200 ms).

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/CampaignDefinitions.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NImage.h"
#include "game/world/TileAtlas.h"
#include "game/world/VorlikCampaign.h"

namespace {

void BM_AtlasOfFourSheets(benchmark::State& state) {
  std::vector<NImage> sheets(4);
  uint32_t seed = 0x2545F491u;
  for (NImage& sheet : sheets) {
    sheet.init(256, 256, 1, 8);
    for (int y = 0; y < 256; ++y) {
      uint8_t* row = sheet.rowPointer(y);
      for (int x = 0; x < 256; ++x) {
        seed = seed * 1664525u + 1013904223u;
        row[x] = uint8_t(seed >> 24);
      }
    }
  }
  NUtilVector<AtlasSheet> sizes;
  for (const NImage& sheet : sheets) sizes.push(AtlasSheet{sheet.width, sheet.height});
  std::vector<uint8_t> texels;
  for (auto _ : state) {
    NUtilVector<AtlasPlacement> places;
    const int32_t side = TileAtlas::Pack(sizes, 16384, places);
    NImage atlas;
    atlas.init(side, side, 1, 8);
    for (unsigned i = 0; i < places.size(); ++i)
      TileAtlas::CopySheet(atlas, sheets[i], places[i].X, places[i].Y);
    NSpriteComponent::PrepareTextureForSubpalette(atlas);
    texels.resize(size_t(side) * size_t(side) * 4);
    TileAtlas::ToRGBA(atlas, texels.data());
    benchmark::DoNotOptimize(texels.data());
    state.counters["side"] = side;
  }
}
BENCHMARK(BM_AtlasOfFourSheets)->Unit(benchmark::kMillisecond);

std::string WriteDefinitions() {
  std::string dir = "/tmp/campaign_bench_" + std::to_string(::getpid()) + "/";
  ::mkdir(dir.c_str(), 0700);
  for (int i = 0; i < 500; ++i) {
    const bool campaign = i % 10 == 0;
    bench_campaigns::WriteDefinition(dir + "Def" + std::to_string(i) + ".xdd", campaign ? "Campaign" : "Kernel", i,
                                      nullptr);
  }
  return dir;
}

void BM_EnumerateCampaignsColdCache(benchmark::State& state) {
  const std::string dir = WriteDefinitions();
  NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
  for (auto _ : state) {
    NDefMgr::DestroyInstance();
    NUtilVector<EnumeratedCampaign> out;
    CampaignEnumeration::EnumerateCampaigns(out);
    if (out.size() != 50) state.SkipWithError("expected 50 campaigns");
    benchmark::DoNotOptimize(out.size());
  }
  NStreamMgr::GetInstance()->RemoveSourceFolder(dir.c_str());
  NDefMgr::DestroyInstance();
  for (int i = 0; i < 500; ++i) std::remove((dir + "Def" + std::to_string(i) + ".xdd").c_str());
  ::rmdir(dir.c_str());
}
BENCHMARK(BM_EnumerateCampaignsColdCache)->Unit(benchmark::kMillisecond);

}  // namespace
