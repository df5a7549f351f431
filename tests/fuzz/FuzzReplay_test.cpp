// Replays every file of the fuzz corpus through its target's entry point, so
// what the fuzzers once found stays fixed without clang or libFuzzer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;

// Failure lines name the target instead of dumping its bytes.
void PrintTo(const FuzzTarget& target, std::ostream* os) { *os << target.name; }

namespace {

fs::path CorpusRoot() { return fs::path(trov_test::SourceDir()) / "fuzz" / "corpus"; }

std::vector<fs::path> FilesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The target's entry as its libFuzzer source calls it, or null when the
// build lists no source for it.
FuzzTarget::Entry LibFuzzerEntryOf(const char* name) {
  for (size_t i = 0; i < kLibFuzzerEntryCount; ++i)
    if (std::string(kLibFuzzerEntries[i].name) == name) return kLibFuzzerEntries[i].entry;
  return nullptr;
}

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, EveryCorpusFileRunsCleanAndValidSeedsAreAccepted) {
  const FuzzTarget target = GetParam();
  const FuzzTarget::Entry libFuzzerEntry = LibFuzzerEntryOf(target.name);
  ASSERT_NE(libFuzzerEntry, nullptr) << "fuzz/CMakeLists.txt lists no libFuzzer target " << target.name;
  const std::vector<fs::path> files = FilesOf(CorpusRoot() / target.name);
  ASSERT_FALSE(files.empty()) << "no corpus in " << (CorpusRoot() / target.name);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A heap block of exactly the file's size, so a read past it is caught.
    const size_t size = read.size();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    std::copy(read.begin(), read.end(), bytes.get());
    // Through the target's libFuzzer source, as the fuzzer runs it.
    EXPECT_EQ(libFuzzerEntry(bytes.get(), size), 0);
    // Seeds the engine's writers made must read back, or fuzzing them
    // would only ever walk the refusal paths.
    const bool valid = file.filename().string().rfind("valid-", 0) == 0;
    if (valid && target.entry) {
      EXPECT_EQ(target.entry(bytes.get(), size), 1);
      FuzzFrameUpkeep();
    }
    // The libFuzzer source runs one variant, picked by the size; every seed
    // goes through all of them here.
    if (target.variantEntry) {
      for (int variant = 0; variant < target.variants; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        const int accepted = target.variantEntry(bytes.get(), size, variant);
        if (valid) {
          EXPECT_EQ(accepted, 1);
        }
        FuzzFrameUpkeep();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, ::testing::ValuesIn(kFuzzTargets, kFuzzTargets + kFuzzTargetCount),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

TEST(FuzzCorpus, EveryFolderBelongsToATarget) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(CorpusRoot(), error)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    const bool known = std::any_of(kFuzzTargets, kFuzzTargets + kFuzzTargetCount,
                                   [&](const FuzzTarget& t) { return name == t.name; });
    EXPECT_TRUE(known) << name << " is replayed by no target";
  }
  EXPECT_FALSE(error) << error.message();
}

TEST(FuzzCorpus, TheBuildListsEveryTargetOnce) {
  std::vector<std::string> listed, entries;
  for (size_t i = 0; i < kLibFuzzerEntryCount; ++i) listed.push_back(kLibFuzzerEntries[i].name);
  for (size_t i = 0; i < kFuzzTargetCount; ++i) entries.push_back(kFuzzTargets[i].name);
  std::sort(listed.begin(), listed.end());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
  EXPECT_EQ(listed, entries);
}

}  // namespace
