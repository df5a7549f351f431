// Every shipped definition that shows a sprite also carries a camera
// component: without one the sprite's transform is the identity, and the
// whole sheet is drawn across the middle of the screen for as long as the
// entity lives (a landing puff once did exactly that). And the game's sheets
// paint their ground in the see-through magenta its sprite effect leaves
// out: a black ground drew a black box round every sprite, which hid the
// player standing on a checkpoint's flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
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

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// "" when the 8-bit palettised BMP's ground (palette entry 1, the sheets'
// '.') is magenta and no pixel is drawn in pure black; else what is wrong.
std::string GroundProblem(const std::string& bmp) {
  if (bmp.size() < 54 + 1024 || bmp.compare(0, 2, "BM") != 0) return "not a palettised BMP";
  const uint32_t offset = U32(bmp, 10), width = U32(bmp, 18), height = U32(bmp, 22);
  if (uint8_t(bmp[28]) != 8 || width == 0 || height == 0 || width > 4096 || height > 4096) return "not 8 bits a pixel";
  const size_t rowBytes = (size_t(width) + 3) / 4 * 4;
  if (offset < 54 + 1024 || offset + rowBytes * height > bmp.size()) return "cut short";
  auto colour = [&](unsigned i) {
    const size_t at = 54 + 4 * size_t(i);
    return std::to_string(uint8_t(bmp[at + 2])) + "," + std::to_string(uint8_t(bmp[at + 1])) + "," +
           std::to_string(uint8_t(bmp[at]));
  };
  if (colour(1) != "255,0,255") return "ground " + colour(1);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x)
      if (colour(uint8_t(bmp[offset + y * rowBytes + x])) == "0,0,0") return "a black pixel";
  return "";
}

}  // namespace

TEST(ShippedSprites, TheGamesSheetsHaveASeeThroughGround) {
  std::set<std::string> sheets;
  for (const auto& entry : fs::recursive_directory_iterator(TROV_DATA_SOURCE_DIR)) {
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
    EXPECT_EQ(GroundProblem(ReadFile(fs::path(TROV_DATA_SOURCE_DIR) / sheet)), "");
  }
}
