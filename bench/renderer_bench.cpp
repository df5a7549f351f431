// Software images, DDS parsing and the blitter at the sizes the game uses.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NBlitter.h"
#include "engine/renderer/NDDSFile.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NImageFile.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Builds a 2048 by 2048 picture and a DXT5 level chain in memory, stores them as BMP, TGA and DDS
// files, and times the engine reading them back. A load by bare name works once TempFolder has
// registered its folder with the stream manager, so each file benchmark calls TempPath before it
// loads. The decode benchmark works from encoded bytes in memory, and the blit benchmark from
// small images it fills itself. Pictures and files are made before the timed loops, and the files
// are removed after them.
constexpr int kSize = 2048;

// Files live in the temporary folder, registered once as a stream source
// so the loads take the same road as the game's.
std::string TempFolder() {
  // The static makes the registration happen once, however many paths are asked for. An unset or
  // empty TMPDIR falls back to /tmp, and the closing slash lets a file name be appended directly.
  static const std::string folder = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/";
    NStreamMgr::GetInstance()->AddSourceFolder(path.c_str());
    return path;
  }();
  return folder;
}

std::string BenchName(const char* name) { return std::string("trov_renderer_bench_") + name; }

std::string TempPath(const char* name) { return TempFolder() + BenchName(name); }

// A picture with flat stretches and noise, so run-length packets of both
// kinds appear.
NImage Picture() {
  NImage image;
  image.init(kSize, kSize, 4, -1);
  uint32_t seed = 12345;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Unsigned arithmetic wraps at 32 bits and the seed is fixed, so every run gets the same
      // noise. The value is taken from the top byte because the low bits of such a generator
      // repeat after short periods.
      seed = seed * 1664525u + 1013904223u;
      const bool flat = ((x / 64) + (y / 64)) % 2 == 0;
      const uint8_t v = flat ? uint8_t(y / 64) : uint8_t(seed >> 24);
      image.setPixel(x, y, NColor8(v, uint8_t(v ^ 0x55), uint8_t(x), 255));
    }
  return image;
}

std::vector<uint8_t> RLETGA(const NImage& image) {
  NByteWriter w;
  // An 18-byte TGA header: type 10 is run-length true colour, followed by width and height with
  // the low byte first (2048 gives 0x00, 0x08), then 32 bits a pixel with 8 of alpha.
  const uint8_t header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              uint8_t(kSize & 0xFF), uint8_t(kSize >> 8), uint8_t(kSize & 0xFF), uint8_t(kSize >> 8),
                              32, 8};
  w.writeBytes(header, sizeof(header));
  const size_t count = size_t(kSize) * kSize;
  // Turns a running pixel index into an address through the stride, so rows need not be packed.
  // Index 2049 is row 1, column 1.
  auto pixel = [&](size_t i) { return image.pixels.get() + (i / kSize) * size_t(image.stride) + (i % kSize) * 4; };
  auto same = [&](size_t a, size_t b) { return std::equal(pixel(a), pixel(a) + 4, pixel(b)); };
  size_t i = 0;
  while (i < count) {
    // Counts equal pixels from i on. A packet holds at most 128, because its length less one has
    // to fit in seven bits.
    size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      // The high bit marks a run: 2 equal pixels give 0x81 and 128 give 0xFF, followed by the one
      // shared pixel.
      w.write<uint8_t>(uint8_t(0x80 | (run - 1)));
      w.writeBytes(pixel(i), 4);
      i += run;
      continue;
    }
    // A raw packet stops before a pixel that equals its successor, leaving that pair to the next
    // run. For A B C C it takes A and B, and the outer loop then finds a run of two.
    size_t raw = 1;
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
    w.write<uint8_t>(uint8_t(raw - 1));
    for (size_t k = 0; k < raw; ++k) w.writeBytes(pixel(i + k), 4);
    i += raw;
  }
  return w.bytes();
}

std::vector<uint8_t> DXT5Chain() {
  NByteWriter w;
  // The words left out are zero, which fills the 128 bytes of magic and header. The 12 is the
  // level count: 2048 halved down to 1.
  const uint32_t words[32] = {0x20534444, 124, 0x21007, kSize, kSize, 0, 0, 12};
  for (uint32_t v : words) w.write<uint32_t>(v);
  std::vector<uint8_t> b = w.bytes();
  b[76] = 32;
  b[80] = 0x4;
  b[84] = 'D';
  b[85] = 'X';
  b[86] = 'T';
  b[87] = '5';
  size_t data = 0;
  // Adds up the same 12 levels the header announces, so the file is as long as its header says.
  for (int s = kSize; s >= 1; s /= 2) data += NDDSLevelSize(s, s, 16, true);
  b.resize(128 + data, 0x5A);
  return b;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (!NWriteImageFile(path.c_str(), bytes)) std::abort();
}

// Loads a file the way the game does, with the allocator's defaults, and
// counts the heap allocations of one load.
void LoadFromFile(benchmark::State& state, const char* name, bool (NImage::*load)(const char*)) {
  const std::string file = BenchName(name);
  std::size_t allocations = 0;
  for (auto _ : state) {
    // The count covers one iteration, taken while the image is still alive. Each pass overwrites
    // it, so the counter reports the last load.
    const std::size_t before = trov_test::AllocationCount();
    NImage image;
    if (!(image.*load)(file.c_str())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.pixels.get());
    allocations = trov_test::AllocationCount() - before;
  }
  state.counters["allocs_per_load"] = double(allocations);
}

void BM_LoadBMP32(benchmark::State& state) {
  const std::string path = TempPath("picture.bmp");
  {
    // The inner scope frees the encoded bytes before loading starts.
    NByteWriter w;
    Picture().encodeBMP(w);
    WriteFile(path, w.bytes());
  }
  LoadFromFile(state, "picture.bmp", &NImage::loadBMP);
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadBMP32)->Unit(benchmark::kMillisecond);

void BM_DecodeBMP32(benchmark::State& state) {
  NByteWriter w;
  Picture().encodeBMP(w);
  for (auto _ : state) {
    NImage image;
    if (!image.decodeBMP(w.bytes().data(), w.size(), "bench")) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.get());
  }
}
BENCHMARK(BM_DecodeBMP32)->Unit(benchmark::kMillisecond);

void BM_LoadTGARLE(benchmark::State& state) {
  const std::string path = TempPath("picture.tga");
  WriteFile(path, RLETGA(Picture()));
  LoadFromFile(state, "picture.tga", &NImage::loadTGA);
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadTGARLE)->Unit(benchmark::kMillisecond);

// Reading the file and laying out its levels; the upload is not part of it.
void BM_ReadAndParseDXT5(benchmark::State& state) {
  const std::string path = TempPath("texture.dds");
  WriteFile(path, DXT5Chain());
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    NDDSInfo info;
    // The full chain has to come back, so a parse that finds other than 12 levels counts as a
    // failure.
    if (!NReadImageFile(BenchName("texture.dds").c_str(), bytes, size) || !NParseDDS(bytes.get(), size, info, "bench") ||
        info.levelCount != 12)
      state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(info.levels.data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadAndParseDXT5)->Unit(benchmark::kMillisecond);

// 256 tiles of 16 x 16 into a 256 x 256 palette atlas, as the tile world does.
void BM_BlitTilesIntoAtlas(benchmark::State& state) {
  NImage atlas;
  atlas.init(256, 256, 1, 8);
  std::vector<NImage> tiles(16);
  for (size_t t = 0; t < tiles.size(); ++t) {
    tiles[t].init(16, 16, 1, 8);
    // Tile t holds the values t * 16 to t * 16 + 15, so the largest is 255 and still fits a byte.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) tiles[t].setPixel(x, y, uint8_t(t * 16 + x));
  }
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i)
      NBlitter::Blit(atlas, tiles[size_t(i) % tiles.size()], (i % 16) * 16, (i / 16) * 16, 0, 0, 16, 16, false);
    benchmark::DoNotOptimize(atlas.pixels.get());
  }
}
BENCHMARK(BM_BlitTilesIntoAtlas)->Unit(benchmark::kMicrosecond);

}  // namespace
