/*
 * Builds a set of the known probe names, then parses each .keys script in the source directory and
 * looks up the names its steps carry, without starting a game.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/e2e/KeyScript.h"
#include "tests/e2e/ScreenProbes.h"
#include "tests/support/TestPaths.h"

namespace {

// A script that names a probe nobody wrote fails only when the game reaches
// that line, minutes into a run; every shipped script is read here instead.
TEST(ShippedKeyScripts, ReadWholeAndNameOnlyProbesThatExist) {
  std::set<std::string> probes;
  for (const e2e::Probe& p : e2e::ScreenProbes()) probes.insert(p.name);
  const std::filesystem::path dir = trov_test::SourcePath(E2E_SCRIPT_DIR);
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".keys") scripts.push_back(entry.path());
  // Directory order is unspecified; sorting keeps failures in the same order from run to run.
  std::sort(scripts.begin(), scripts.end());
  // With no scripts found, the loop below would pass having checked nothing.
  ASSERT_GE(scripts.size(), 4u) << "the four launches' scripts are not in " << dir;

  for (const auto& path : scripts) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<e2e::ScriptStep> steps;
    std::string error;
    // A script that does not parse ends the whole test here, while an unknown name below is
    // reported and the checking goes on.
    ASSERT_TRUE(e2e::ParseKeyScript(text.str(), steps, error)) << error;
    for (const e2e::ScriptStep& step : steps) {
      // Either may be empty, which the check below accepts as no probe.
      std::vector<std::string> named{step.until, step.prompt};
      // Only a See step's text is looked up as a probe name.
      if (step.kind == e2e::ScriptStep::See) named.push_back(step.text);
      for (const auto& s : step.stepping) named.push_back(s.probe);
      for (const std::string& name : named)
        EXPECT_TRUE(name.empty() || probes.count(name)) << "line " << step.line << " names no probe: " << name;
    }
  }
}

}  // namespace
