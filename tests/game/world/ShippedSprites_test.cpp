// Every shipped definition that shows a sprite also carries a camera
// component: without one the sprite's transform is the identity, and the
// whole sheet is drawn across the middle of the screen for as long as the
// entity lives (a landing puff once did exactly that). And the game's sheets
// paint their ground in the see-through magenta its sprite effect leaves
// out: a black ground drew a black box round every sprite, which hid the
// player standing on a checkpoint's flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/renderer/NImage.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ShippedSprites, EverySpriteDefinitionIsDrawnThroughACamera) {
  std::vector<std::string> missing;
  size_t sprites = 0;
  for (const auto& entry : fs::recursive_directory_iterator(trov_test::SourcePath(TROV_DATA_SOURCE_DIR))) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < 8 || name.compare(name.size() - 8, 8, ".ndd.xml") != 0) continue;
    const std::string s = ReadFile(entry.path());
    if (s.find("<Sprite ") == std::string::npos) continue;
    ++sprites;
    if (s.find("<Camera") == std::string::npos) missing.push_back(entry.path().string());
  }
  EXPECT_GT(sprites, 10u) << "the data folder was not found or holds no sprites";
  EXPECT_TRUE(missing.empty()) << "sprites without a camera, first: " << (missing.empty() ? "" : missing[0]);
}

namespace {

// "" when the palettised sheet's ground (palette entry 1, the sheets' '.')
// is magenta and no pixel is drawn in pure black; else what is wrong.
std::string GroundProblem(const std::string& bmp, const std::string& where) {
  NImage image;
  if (!image.decodeBMP(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), where.c_str()))
    return "not a BMP";
  if (image.bytesPerPixel != 1 || image.paletteSize < 2) return "not palettised";
  auto black = [&](int i) {
    const NPaletteEntry& e = image.palette[i];
    return e.red == 0 && e.green == 0 && e.blue == 0;
  };
  const NPaletteEntry& ground = image.palette[1];
  if (ground.red != 255 || ground.green != 0 || ground.blue != 255)
    return "ground " + std::to_string(ground.red) + "," + std::to_string(ground.green) + "," +
           std::to_string(ground.blue);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int index = image.rowPointer(y)[x];
      if (index < image.paletteSize && black(index)) return "a black pixel";
    }
  return "";
}

}  // namespace

TEST(ShippedSprites, TheGamesSheetsHaveASeeThroughGround) {
  std::set<std::string> sheets;
  for (const auto& entry : fs::recursive_directory_iterator(trov_test::SourcePath(TROV_DATA_SOURCE_DIR))) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < 8 || name.compare(name.size() - 8, 8, ".ndd.xml") != 0) continue;
    const std::string s = ReadFile(entry.path());
    for (size_t at = s.find("Sheet=\""); at != std::string::npos; at = s.find("Sheet=\"", at + 1)) {
      const size_t end = s.find('"', at + 7);
      if (end != std::string::npos) sheets.insert(s.substr(at + 7, end - at - 7));
    }
  }
  // The engine's own test sheet is drawn for the engine's effect, which
  // leaves black out.
  sheets.erase("test_sprite_sheet.bmp");
  EXPECT_GT(sheets.size(), 8u);
  for (const std::string& sheet : sheets) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(GroundProblem(ReadFile(trov_test::RuntimePath(sheet)), sheet),
              "");
  }
}
