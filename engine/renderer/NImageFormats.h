#pragma once
// What the image's format readers share, and no other folder includes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/NFileByteReader.h"
#include "engine/core/NPrintableText.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NImageFile.h"

namespace image_formats {

// Reads a whole image file and hands its bytes to one of the image's decoders.
inline bool LoadWith(NImage& image, const char* fileName,
                     bool (NImage::*decode)(const uint8_t*, size_t, const char*)) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!NReadImageFile(fileName, bytes, size)) return false;
  // The decoders name the file in their log lines as given: escaped here.
  return (image.*decode)(bytes.get(), size, PrintablePath(fileName).c_str());
}

// Opens an image file and runs one of the image's readers straight over it.
inline bool ReadWith(NImage& image, const char* fileName,
                     bool (NImage::*read)(NFileByteReader&, const char*)) {
  FILE* file = nullptr;
  size_t size = 0;
  if (!NOpenImageFile(fileName, file, size)) return false;
  NFileByteReader r(file, size);
  const bool ok = (image.*read)(r, PrintablePath(fileName).c_str());
  std::fclose(file);
  return ok;
}

// The most pixels `bytes` of data can stand for when every `unitBytes` of it
// give at most `pixelsPerUnit` pixels. Readers refuse a larger declared size
// before allocating, so a forged header cannot make a huge picture of a few
// bytes.
inline int64_t PixelsBackedBy(size_t bytes, int64_t unitBytes, int64_t pixelsPerUnit) {
  return int64_t(bytes) / unitBytes * pixelsPerUnit;
}

// The same for a picture that its data leaves mostly blank: the data could
// hold at most 128 pixels per 2-byte run packet, and a header alone one packet.
inline int64_t BlankPixelsBackedBy(size_t bytes) { return PixelsBackedBy(bytes > 2 ? bytes : 2, 2, 128); }

// Zeroes the padding after each row's pixels, for a reader that set the
// picture up without zeroing and writes every pixel itself.
inline void ClearRowPadding(NImage& image) {
  const size_t rowBytes = size_t(image.width) * size_t(image.bytesPerPixel);
  if (!image.pixels || rowBytes >= size_t(image.stride)) return;
  for (int y = 0; y < image.height; ++y)
    std::memset(image.rowPointer(y) + rowBytes, 0, size_t(image.stride) - rowBytes);
}

// The source's name in log lines.
inline const char* Where(const char* where) { return where ? where : "(memory)"; }

}  // namespace image_formats
