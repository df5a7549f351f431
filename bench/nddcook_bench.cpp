// The definition cooker's memory on a large source: 2 million elements of
// ten bytes each (20 MB), all at the top level or all children of one
// element. Goal: a peak resident size of at most 5 times the source
// (counter peak_per_source); the cook once held every element as a tree and
// peaked at 53 times. Counters: peak_rss_mb, source_mb, cooked_mb.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ScratchFolder.h"
#include "bench/ToolPeak.h"

namespace {

constexpr int kElements = 2000000;

double FileMB(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return double(st.st_size) / (1024.0 * 1024.0);
}

// Arg 0: the elements at the top level; 1: inside one root element.
void BM_CookLargeSource(benchmark::State& state) {
  const bool nested = state.range(0) != 0;
  bench_support::ScratchFolder scratch("nddcook-bench");
  const std::string source = scratch.root + "/Large.ndd.xml";
  const std::string cooked = scratch.root + "/Large.ndd";
  {
    FILE* out = std::fopen(source.c_str(), "wb");
    if (!out) {
      state.SkipWithError("cannot write the source");
      return;
    }
    if (nested) std::fputs("<Root>", out);
    for (int i = 0; i < kElements; ++i) std::fputs("<a x=\"1\"/>", out);
    if (nested) std::fputs("</Root>", out);
    std::fclose(out);
  }
  long peakKB = 0;
  for (auto _ : state) {
    std::remove(cooked.c_str());
    const char* argv[] = {TROV_BENCH_NDDCOOK_TOOL, "cook", source.c_str(), cooked.c_str(), nullptr};
    if (!bench_support::RunToolForPeak(argv, "nddcook", peakKB)) {
      state.SkipWithError("nddcook cook failed");
      return;
    }
  }
  const double sourceMB = FileMB(source);
  state.counters["peak_rss_mb"] = double(peakKB) / 1024.0;
  state.counters["source_mb"] = sourceMB;
  state.counters["cooked_mb"] = FileMB(cooked);
  state.counters["peak_per_source"] = double(peakKB) / 1024.0 / sourceMB;
}
BENCHMARK(BM_CookLargeSource)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
