#pragma once
// A reader for the X window dumps that xwd writes of the test's X display:
// the header's 32-bit fields are big-endian, the pixels are in the byte
// order the header names. Only the true-colour layouts an X server gives a
// 24-bit screen are taken (32 or 24 bits a pixel, 8-bit channel masks);
// anything else, or a size that does not add up, is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/game/WindowShot.h"

namespace e2e {

// False, with the reason in error, when the bytes are no readable dump.
bool ReadXwd(const uint8_t* data, size_t size, game_test::WindowShot& out, std::string& error);
bool ReadXwdFile(const std::string& path, game_test::WindowShot& out, std::string& error);

}  // namespace e2e
