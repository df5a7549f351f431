/*
 * Converts one picture file into an uncompressed texture, built whole in memory before anything is
 * written. Run checks the arguments, reads the source bytes and hands them to DecodeSource, whose
 * image goes to BuildDDS for the header and pixel levels. A failure at any of these steps returns
 * 1 before the target is written.
 */
#include "tools/ddsconv/DDSConv.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "engine/renderer/NBlitter.h"
#include "engine/renderer/NDDSFile.h"
#include "engine/renderer/NImage.h"
#include "tools/common/EngineLogEcho.h"
#include "tools/common/ReadSource.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"

namespace ddsconv {

namespace {

// The last four characters in lower case, so "a.PNG" gives ".png". A shorter path gives an empty
// string, which matches no decoder.
std::string LowerEnding(const char* path) {
  const size_t n = std::strlen(path);
  std::string ending = n >= 4 ? std::string(path + n - 4) : std::string();
  // The cast matters: tolower is undefined for the negative values a plain char can hold.
  for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ending;
}

// Every layout (palette, grey, RGB) becomes RGBA through the pixel access.
NImage ToRGBA(const NImage& image) {
  NImage rgba;
  rgba.init(image.width, image.height, 4, -1);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) rgba.setPixel(x, y, image.getPixel(x, y));
  return rgba;
}

}  // namespace

bool DecodeSource(const char* path, const uint8_t* data, size_t size, NImage& image) {
  const std::string ending = LowerEnding(path);
  // Only the path decides, not the bytes: a PNG named ".tga" goes to the TGA decoder.
  if (ending == ".bmp") return image.decodeBMP(data, size, path);
  if (ending == ".png") return image.decodePNG(data, size, path);
  if (ending == ".tga") return image.decodeTGA(data, size, path);
  NLog("\"%s\" is not a .bmp, .png or .tga picture", path);
  return false;
}

bool BuildDDS(const NImage& image, Format format, bool mips, std::vector<uint8_t>& out) {
  if (image.width < 1 || image.height < 1 || image.width > NDDS::kMaxDimension ||
      image.height > NDDS::kMaxDimension) {
    NLog("cannot make a texture of %d x %d", image.width, image.height);
    return false;
  }
  // An explicit format overrides the image: RGB drops the alpha of a 4-byte picture.
  const bool alpha = format == Format::RGBA || (format == Format::Auto && image.bytesPerPixel == 4);
  const int elementBytes = alpha ? 4 : 3;
  // One level per halving of the longer side down to 1: 5 x 3 counts 5, 2, 1, so three levels.
  int levels = 1;
  if (mips)
    for (int s = image.width > image.height ? image.width : image.height; s > 1; s >>= 1) ++levels;

  NByteWriter w;
  w.write<uint32_t>(NDDS::kMagic);
  w.write<uint32_t>(NDDS::kHeaderSize);
  // Caps, height, width, pitch and pixel format; the mip count when there is a chain.
  w.write<uint32_t>(0x100F | (mips ? NDDS::kFlagMipMapCount : 0u));
  w.write<uint32_t>(uint32_t(image.height));
  w.write<uint32_t>(uint32_t(image.width));
  // Bytes in one row of the top level, without padding: 5 pixels of RGB make 15.
  w.write<uint32_t>(uint32_t(image.width * elementBytes));
  w.write<uint32_t>(0);
  w.write<uint32_t>(mips ? uint32_t(levels) : 0u);
  for (int i = 0; i < 11; ++i) w.write<uint32_t>(0);
  w.write<uint32_t>(32);
  w.write<uint32_t>(NDDS::kPixelRGB | (alpha ? 0x1u : 0u));
  w.write<uint32_t>(0);
  w.write<uint32_t>(uint32_t(elementBytes * 8));
  // The masks for red, green, blue and alpha put blue in the lowest byte. Rows are copied below
  // without swapping, so the image's byte order must agree with them.
  w.write<uint32_t>(0x00FF0000);
  w.write<uint32_t>(0x0000FF00);
  w.write<uint32_t>(0x000000FF);
  w.write<uint32_t>(alpha ? 0xFF000000u : 0u);
  w.write<uint32_t>(0x1000 | (mips ? 0x400008u : 0u));
  for (int i = 0; i < 4; ++i) w.write<uint32_t>(0);

  // One 4-byte layout serves the scaling and both row writers, whatever the source held.
  NImage level = ToRGBA(image);
  for (int i = 0; i < levels; ++i) {
    if (i > 0) {
      NImage smaller;
      // Halves round down but stop at 1, so 5 x 3 goes to 2 x 1, then 1 x 1, matching the count
      // above.
      const int lw = level.width > 1 ? level.width / 2 : 1;
      const int lh = level.height > 1 ? level.height / 2 : 1;
      smaller.init(lw, lh, 4, -1);
      NBlitter::ScaleDownBlit(smaller, level, 0, 0, 0, 0, lw, lh, level.width, level.height, false, true);
      // Replaced only after scaling, because the blit still reads the larger level.
      level = std::move(smaller);
    }
    for (int y = 0; y < level.height; ++y) {
      const uint8_t* row = level.rowPointer(y);
      if (alpha) {
        w.writeBytes(row, size_t(level.width) * 4);
      } else {
        // Steps four bytes but writes three, leaving out alpha.
        for (int x = 0; x < level.width; ++x) w.writeBytes(row + 4 * x, 3);
      }
    }
  }
  // Reached only on success; a refused size leaves out untouched.
  out = std::move(w.bytes());
  return true;
}

int Run(int argc, const char* const* argv) {
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  const char* usage = "usage: ddsconv [--mips] [--rgb | --rgba] <source.bmp|png|tga> <target.dds>\n";
  const tools::Arguments words = tools::ReadArguments(argc, argv, {{"--mips"}, {"--rgb"}, {"--rgba"}});
  if (!words.Usable() || words.operands.size() != 2) return tools::SayUsage("ddsconv", usage, words);
  // Before anything is said: it would land in the output.
  if (tools::StandardErrorHoldsAnOutput({words.operands[1]})) return 1;
  const bool mips = words.Has("--mips");
  Format format = Format::Auto;
  // The last of "--rgb" and "--rgba" counts.
  for (const tools::Arguments::GivenOption& given : words.options) {
    if (std::strcmp(given.name, "--rgb") == 0) format = Format::RGB;
    if (std::strcmp(given.name, "--rgba") == 0) format = Format::RGBA;
  }
  const char* const* paths = words.operands.data();
  const std::string source = PrintablePath(paths[0]);
  // Declared outside the block because it must outlive the log echo, source bytes and image, which
  // are released before the write.
  std::vector<uint8_t> dds;
  {
    // The decoders say why they fail in the engine's log.
    const tools::EngineLogEcho echo("ddsconv");
    std::string bytes;
    if (!tools::ReadSource("ddsconv", paths[0], bytes)) return 1;
    NImage image;
    if (!DecodeSource(paths[0], reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) {
      std::fprintf(stderr, "ddsconv: \"%s\" is not a picture it can read\n", source.c_str());
      return 1;
    }
    if (!BuildDDS(image, format, mips, dds)) {
      std::fprintf(stderr, "ddsconv: \"%s\" makes no texture\n", source.c_str());
      return 1;
    }
  }
  return tools::WriteReplacing("ddsconv", paths[1], dds.data(), dds.size()) ? 0 : 1;
}

}  // namespace ddsconv
