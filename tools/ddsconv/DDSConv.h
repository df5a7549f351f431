#pragma once
// Turns editable BMP, PNG and TGA pictures into ".dds" textures: uncompressed
// 24-bit RGB or 32-bit RGBA, optionally with a full mip chain.

#include <cstddef>
#include <cstdint>
#include <vector>

class NImage;

namespace ddsconv {

enum class Format { Auto, RGB, RGBA };

// Decodes a source picture by the ending of its path (".bmp", ".png",
// ".tga", any case). False, with a log line, for other endings or bad data.
bool DecodeSource(const char* path, const uint8_t* data, size_t size, NImage& image);

// The bytes of a ".dds" file for the image: header, then level after level,
// each level's rows top row first in blue, green, red[, alpha] order. Each
// mip level is the box mean of the level above it. Auto picks RGBA for
// 4-byte images and RGB otherwise.
bool BuildDDS(const NImage& image, Format format, bool mips, std::vector<uint8_t>& out);

// The command line: ddsconv [--mips] [--rgb | --rgba] <source> <target.dds>.
// Returns the process exit code.
int Run(int argc, const char* const* argv);

}  // namespace ddsconv
