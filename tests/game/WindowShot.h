#pragma once
// A picture of the running game's window, read back from the back buffer at
// the end of a frame (the frame ends drawing into the window), for the tests
// that run the real program; saved as a BMP when the named environment
// variable gives a folder.

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/renderer/NImage.h"

namespace game_test {

struct WindowShot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  int R(int x, int y) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
  int G(int x, int y) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + 1]; }
  int B(int x, int y) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + 2]; }
  int Luma(int x, int y) const { return (R(x, y) * 3 + G(x, y) * 6 + B(x, y)) / 10; }

  static WindowShot Read(int width, int height) {
    WindowShot shot;
    shot.width = width;
    shot.height = height;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    shot.rgb.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          shot.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] =
              rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
    return shot;
  }

  // Saved as <dir>/<prefix><name>.bmp when the variable names a folder.
  void Save(const char* folderVariable, const std::string& prefix, const std::string& name) const {
    const char* dir = std::getenv(folderVariable);
    if (!dir || !*dir) return;
    NImage image;
    image.init(width, height, 3, -1);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, NColor8(uint8_t(R(x, y)), uint8_t(G(x, y)), uint8_t(B(x, y)), 255));
    image.saveBMP((std::string(dir) + "/" + prefix + name + ".bmp").c_str());
  }
};

}  // namespace game_test
