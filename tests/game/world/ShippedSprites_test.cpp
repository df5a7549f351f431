// Every shipped definition that shows a sprite also carries a camera
// component: without one the sprite's transform is the identity, and the
// whole sheet is drawn across the middle of the screen for as long as the
// entity lives (a landing puff once did exactly that).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(ShippedSprites, EverySpriteDefinitionIsDrawnThroughACamera) {
  std::vector<std::string> missing;
  size_t sprites = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TROV_DATA_SOURCE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < 8 || name.compare(name.size() - 8, 8, ".ndd.xml") != 0) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    if (s.find("<Sprite ") == std::string::npos) continue;
    ++sprites;
    if (s.find("<Camera") == std::string::npos) missing.push_back(entry.path().string());
  }
  EXPECT_GT(sprites, 10u) << "the data folder was not found or holds no sprites";
  EXPECT_TRUE(missing.empty()) << "sprites without a camera, first: " << (missing.empty() ? "" : missing[0]);
}
