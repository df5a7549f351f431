/*
 * Decodes TGA pictures into an NImage, from bytes in memory or from a named file. Both entry
 * points hand a byte reader to the same template, readTGA, so the two sources share one set of
 * checks. The header's sizes are first weighed against the bytes left, then pixel storage is set
 * up, and then raw (type 2) or run-length (type 10) pixels are copied in. The work goes into a
 * local image that is moved into this object only at the end, so a readTGA that fails leaves the
 * object as it was.
 */
#include "engine/renderer/NImage.h"

#include <utility>

#include "engine/core/NLogger.h"
#include "engine/renderer/NImageFormats.h"

using image_formats::BlankPixelsBackedBy;
using image_formats::ClearRowPadding;
using image_formats::PixelsBackedBy;
using image_formats::ReadWith;
using image_formats::Where;

bool NImage::decodeTGA(const uint8_t* data, size_t size, const char* where) {
  NByteReader r(data, size);
  return readTGA(r, where);
}

template <class Reader>
bool NImage::readTGA(Reader& r, const char* where) {
  const size_t size = r.size();
  uint8_t idLength = 0, colorMapType = 0, imageType = 0, colorMapDepth = 0, depth = 0, descriptor = 0;
  uint16_t colorMapFirst = 0, colorMapLength = 0, xOrigin = 0, yOrigin = 0, w = 0, h = 0;
  // The reads follow the header's layout: six single bytes and six 16-bit fields, 18 bytes in all.
  // A failed read stays recorded in the reader, so one check after the last field covers them all.
  r.read(idLength);
  r.read(colorMapType);
  r.read(imageType);
  r.read(colorMapFirst);
  r.read(colorMapLength);
  r.read(colorMapDepth);
  r.read(xOrigin);
  r.read(yOrigin);
  r.read(w);
  r.read(h);
  r.read(depth);
  r.read(descriptor);
  if (r.failed()) {
    NLog("TGA %s: file of %zu bytes is shorter than its 18-byte header", Where(where), size);
    return false;
  }
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
    NLog("TGA %s: unsupported pixel depth %u", Where(where), depth);
    return false;
  }
  if (w == 0 || h == 0) {
    NLog("TGA %s: refused size %u x %u", Where(where), w, h);
    return false;
  }
  // The map is only stepped over, never used. Entry sizes round up to whole bytes: 256 entries of
  // 15 bits take 256 * 2 = 512 bytes.
  const size_t colorMapBytes = colorMapType == 1 ? size_t(colorMapLength) * ((colorMapDepth + 7u) / 8u) : 0;
  if (!r.skip(idLength) || !r.skip(colorMapBytes)) {
    NLog("TGA %s: identification field and colour map run past the end of the file", Where(where));
    return false;
  }
  const int bpp = depth / 8;
  const int64_t pixelCount = int64_t(w) * h;
  const int64_t rowBytes = int64_t(w) * bpp;
  // Compared before setUp, so a short file that claims huge dimensions is refused before storage
  // is asked for it. A 100 x 100 picture at 24 bits needs 30000 bytes.
  if (imageType == 2 && pixelCount > PixelsBackedBy(r.remaining(), bpp, 1)) {
    NLog("TGA %s: %u x %u pixels need %lld bytes, the file has %zu", Where(where), w, h,
         (long long)(pixelCount * bpp), r.remaining());
    return false;
  }
  // The longest run packet is 1 + bpp bytes for 128 pixels.
  if (imageType == 10 && pixelCount > PixelsBackedBy(r.remaining(), 1 + bpp, 128)) {
    NLog("TGA %s: %zu bytes of packets cannot hold %u x %u pixels", Where(where), r.remaining(), w, h);
    return false;
  }
  // Other types are not read and leave the picture blank.
  if (imageType != 2 && imageType != 10 && pixelCount > BlankPixelsBackedBy(r.remaining())) {
    NLog("TGA %s: %zu bytes of image type %u cannot stand for %u x %u pixels", Where(where), r.remaining(),
         imageType, w, h);
    return false;
  }

  // The pixels of the two types read are all written below; only the rows'
  // padding is cleared here.
  const bool decoded = imageType == 2 || imageType == 10;
  NImage img;
  if (!img.setUp(w, h, bpp, -1, !decoded)) return false;
  if (decoded) ClearRowPadding(img);
  // Rows run from the bottom up, as in memory, unless the descriptor's origin
  // bit says the first row is the top one.
  const bool topFirst = (descriptor & 0x20) != 0;
  // Maps a row's place in the file to its place in memory, where the bottom row comes first. With
  // h = 4 and topFirst set, file row 0 lands in memory row 3.
  const auto fileRowStart = [&img, topFirst, h](int64_t fileRow) {
    return img.pixels.get() + size_t(topFirst ? h - 1 - fileRow : fileRow) * size_t(img.stride);
  };
  if (bpp == 2 && (imageType == 2 || imageType == 10))
    NLog("TGA %s: 16-bit pixels are not read; the image stays blank", Where(where));
  if (imageType == 2) {
    // One read for the whole picture works only when the file's row order matches memory and rows
    // carry no padding. With 9-byte rows and a stride of 12, a single read would put the next
    // row's pixels into the padding.
    if (!topFirst && rowBytes == img.stride) {
      r.readBytes(img.pixels.get(), size_t(pixelCount * bpp));
    } else {
      for (int y = 0; y < h && !r.failed(); ++y) r.readBytes(fileRowStart(y), size_t(rowBytes));
    }
    if (r.failed()) {
      NLog("TGA %s: the file ended inside its pixels", Where(where));
      return false;
    }
  } else if (imageType == 10) {
    // Packets may cross rows.
    int64_t fileRow = 0;
    // rowStart is kept in step with fileRow, and column counts pixels within that row. done counts
    // pixels over the whole picture and decides when to stop.
    uint8_t* rowStart = fileRowStart(0);
    int64_t done = 0;
    int64_t column = 0;
    while (done < pixelCount) {
      uint8_t header = 0;
      if (!r.read(header)) break;
      // The low seven bits hold the count less one and the top bit picks the kind: 0x83 repeats
      // one pixel 4 times, while 0x03 is followed by 4 separate pixels.
      int64_t count = (header & 0x7F) + 1;
      // This bound also protects the copy loops below, which do not test for the last row
      // themselves.
      if (done + count > pixelCount) {
        NLog("TGA %s: packet of %lld pixels at offset %zu reaches past the last pixel", Where(where),
             (long long)count, r.offset() - 1);
        return false;
      }
      if (header & 0x80) {
        // Four bytes are enough because the depth check above admits at most 32 bits.
        uint8_t value[4] = {};
        if (!r.readBytes(value, size_t(bpp))) break;
        while (count > 0) {
          // Cuts the packet at the row's end. With w = 10, column = 8 and count = 5, the first
          // span is 2 pixels and the next, on the following row, is 3.
          const int64_t span = count < w - column ? count : w - column;
          uint8_t* dst = rowStart + column * bpp;
          for (int64_t i = 0; i < span; ++i, dst += bpp)
            for (int b = 0; b < bpp; ++b) dst[b] = value[b];
          count -= span;
          done += span;
          column += span;
          if (column == w) {
            column = 0;
            // After the last row there is no next start to compute; done has then reached
            // pixelCount and the loops end.
            if (++fileRow < h) rowStart = fileRowStart(fileRow);
          }
        }
      } else {
        while (count > 0) {
          const int64_t span = count < w - column ? count : w - column;
          if (!r.readBytes(rowStart + column * bpp, size_t(span * bpp))) break;
          count -= span;
          done += span;
          column += span;
          if (column == w) {
            column = 0;
            if (++fileRow < h) rowStart = fileRowStart(fileRow);
          }
        }
        // The break above leaves only the span loop, so the packet loop needs its own way out.
        if (r.failed()) break;
      }
    }
    if (r.failed()) {
      NLog("TGA %s: run-length data ends after %lld of %lld pixels", Where(where), (long long)done,
           (long long)pixelCount);
      return false;
    }
  } else {
    NLog("TGA %s: image type %u is not read; the image stays blank", Where(where), imageType);
  }
  *this = std::move(img);
  return true;
}

bool NImage::loadTGA(const char* fileName) {
  // The reader type is named here because a member pointer gives the compiler no argument to
  // deduce it from.
  return ReadWith(*this, fileName, &NImage::readTGA<NFileByteReader>);
}
