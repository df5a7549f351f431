// Costs of the platform services: a log line, path joining under a base and
// reading length-prefixed strings.
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// A throw-away per-user folder for the whole run.
const std::string& ScratchFolder() {
  // The lambda runs on the first call and later calls return the same path, so the whole run
  // shares one folder and one XDG_DATA_HOME setting.
  static const std::string folder = [] {
    char pattern[] = "/tmp/trov-bench-XXXXXX";
    std::string made = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("XDG_DATA_HOME", made.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
    return made;
  }();
  return folder;
}

void BM_LogLineToOpenFile(benchmark::State& state) {
  // Called for its side effect: XDG_DATA_HOME has to be set before the logger is first asked for.
  ScratchFolder();
  NLogger* logger = NLogger::GetInstance();
  for (auto _ : state) {
    logger->SafeWrite("        Build INI file text....");
  }
  // The logger goes after the loop, so taking it down is not timed.
  NLogger::DestroyInstance();
}
BENCHMARK(BM_LogLineToOpenFile);

// The same line when the file is opened and closed for every line.
void BM_LogLineReopeningTheFile(benchmark::State& state) {
  const std::string path = ScratchFolder() + "/reopen.txt";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "ab");
    // Width 10 with zero padding prints 1.0 as 00001.0000, and the binary mode keeps the \r\n
    // exactly as written.
    std::fprintf(f, "%010.4f: %s\r\n", 1.0, "        Build INI file text....");
    std::fclose(f);
  }
}
BENCHMARK(BM_LogLineReopeningTheFile);

void BM_ConcatPathsUnderBase(benchmark::State& state) {
  const NString base("/home/player/.local/share/Hollowbrine/Cindervale/");
  const NString relative("Saves\\profile\\defaultsave\\packages.nsd");
  for (auto _ : state) {
    benchmark::DoNotOptimize(NPath::ConcatPaths(base, relative, PathTarget_File, false));
  }
}
BENCHMARK(BM_ConcatPathsUnderBase);

void BM_ReadString(benchmark::State& state) {
  const std::string path = ScratchFolder() + "/strings.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  for (int i = 0; i < 1000; ++i) {
    // 15 is the length of "HealthComponent" without its terminator.
    WriteString(f, "HealthComponent", 15);
  }
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  int read = 0;
  for (auto _ : state) {
    // After 1000 reads the file is used up, so the next pass rewinds. The counter restarts at 1,
    // not 0, because the read below is already the first of the new round.
    if (read++ == 1000) {
      std::fseek(f, 0, SEEK_SET);
      read = 1;
    }
    benchmark::DoNotOptimize(ReadString(f));
  }
  std::fclose(f);
}
BENCHMARK(BM_ReadString);
}  // namespace
