// The definition cooker's memory on large sources of every shape that costs
// it something of its own: 2 million elements all alike, at the top level
// or inside one root; 2 million element names all different, likewise; one
// element of 2 million attributes; an INI file of 2 million keys; a source
// that includes a file of 2 million elements alike and adds one; INI files
// of the shortest lines: 5 million "k=" in one section, 5 million "k=v"
// before any section, and 1.5 million sections, each with a key or none
// with one. Goal: a peak resident size of at most 8 times the source for
// each (counter peak_per_source); the cook once peaked at 4 times for the
// elements alike but at 20 for distinct names, 27 for the attributes and 32
// for the INI keys, and later at 12.7 for the "k=" lines, 10 for the "k=v"
// lines and 10.6 for the sections. Counters: peak_rss_mb, source_mb,
// cooked_mb.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ScratchFolder.h"
#include "bench/ToolPeak.h"

namespace {

constexpr int kCount = 2000000;
constexpr int kINILines = 5000000;
constexpr int kINISections = 1500000;

enum Shape {
  kAlike,
  kAlikeInRoot,
  kDistinct,
  kDistinctInRoot,
  kAttributes,
  kINIKeys,
  kIncluded,
  kINIEmptyValues,
  kINIValuesBeforeSections,
  kINISectionsWithAKey,
  kINISectionsWithoutKeys,
};
const char* const kShapeNames[] = {"alike",
                                   "alike in a root",
                                   "distinct names",
                                   "distinct names in a root",
                                   "attributes",
                                   "INI keys",
                                   "included",
                                   "INI k= lines in a section",
                                   "INI k=v lines",
                                   "INI sections with a key",
                                   "INI sections without keys"};

bool IsINI(Shape shape) { return shape == kINIKeys || shape >= kINIEmptyValues; }

double FileMB(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return double(st.st_size) / (1024.0 * 1024.0);
}

// The source of a shape, written to `out`.
void WriteSource(Shape shape, FILE* out) {
  switch (shape) {
    case kINIEmptyValues:
      std::fputs("[Section]\n", out);
      for (int i = 0; i < kINILines; ++i) std::fputs("k=\n", out);
      return;
    case kINIValuesBeforeSections:
      for (int i = 0; i < kINILines; ++i) std::fputs("k=v\n", out);
      return;
    case kINISectionsWithAKey:
    case kINISectionsWithoutKeys:
      for (int i = 0; i < kINISections; ++i)
        std::fprintf(out, shape == kINISectionsWithAKey ? "[s%d]\nk=v\n" : "[s%d]\n", i);
      if (shape == kINISectionsWithoutKeys) std::fputs("k=v\n", out);
      return;
    default:
      break;
  }
  const bool inRoot = shape == kAlikeInRoot || shape == kDistinctInRoot;
  if (inRoot) std::fputs("<Root>", out);
  if (shape == kAttributes) std::fputs("<a", out);
  if (shape == kINIKeys) std::fputs("[Section]\n", out);
  for (int i = 0; i < kCount; ++i) {
    switch (shape) {
      case kAlike:
      case kAlikeInRoot:
      case kIncluded: std::fputs("<a x=\"1\"/>", out); break;
      case kDistinct:
      case kDistinctInRoot: std::fprintf(out, "<e%07d/>", i); break;
      case kAttributes: std::fprintf(out, " k%07d=\"1\"", i); break;
      case kINIKeys: std::fprintf(out, "k%07d=1\n", i); break;
      default: break;
    }
  }
  if (shape == kAttributes) std::fputs("/>", out);
  if (inRoot) std::fputs("</Root>", out);
}

void BM_CookLargeSource(benchmark::State& state) {
  const Shape shape = Shape(state.range(0));
  state.SetLabel(kShapeNames[shape]);
  bench_support::ScratchFolder scratch("nddcook-bench");
  const std::string source = scratch.root + (IsINI(shape) ? "/Large.ini" : "/Large.ndd.xml");
  const std::string cooked = scratch.root + "/Large.ndd";
  {
    FILE* out = std::fopen(source.c_str(), "wb");
    if (!out) {
      state.SkipWithError("cannot write the source");
      return;
    }
    if (shape == kIncluded) {
      std::fputs("<Include File=\"Part.ndd.xml\"/><b x=\"2\"/>", out);
      std::fclose(out);
      out = std::fopen((scratch.root + "/Part.ndd.xml").c_str(), "wb");
      if (!out) {
        state.SkipWithError("cannot write the included source");
        return;
      }
    }
    WriteSource(shape, out);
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
  const double sourceMB =
      FileMB(source) + (shape == kIncluded ? FileMB(scratch.root + "/Part.ndd.xml") : 0.0);
  state.counters["peak_rss_mb"] = double(peakKB) / 1024.0;
  state.counters["source_mb"] = sourceMB;
  state.counters["cooked_mb"] = FileMB(cooked);
  state.counters["peak_per_source"] = double(peakKB) / 1024.0 / sourceMB;
}
BENCHMARK(BM_CookLargeSource)
    ->ArgName("shape")
    ->DenseRange(kAlike, kINISectionsWithoutKeys)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
