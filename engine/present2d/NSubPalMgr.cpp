/*
 * Reads the master palette from a RIFF file and answers colour lookups from it. Load resets the
 * tables, has ReadPaletteFile decode the bytes over a black default, and stores each position
 * through CreatePaletteEntry, which keeps byteColors, floatColors and keyMap in step. GetColor and
 * GetShiftedColor then go from a colour key through keyMap to a position, and from there to a
 * colour. When the file is missing or is no RIFF palette, that is logged and the black entries
 * stay, so lookups still work.
 */
#include "engine/present2d/NSubPalMgr.h"

#include <cmath>
#include <string>

#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"

NSubPalMgr* NSubPalMgr::Instance = nullptr;
const char* const NSubPalMgr::kFileName = "nes_palette_w_trans.pal";

namespace {

// The first character goes into the lowest byte, so "RIFF" becomes 0x46464952, as a little-endian
// read of the file yields it.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Header fields as the file lays them out.
struct PaletteHeader {
  uint32_t riff = 0;
  uint32_t riffSize = 0;
  uint32_t form = 0;
  uint32_t chunk = 0;
  uint32_t chunkSize = 0;
  uint16_t version = 0;
  int16_t count = 0;
};
constexpr size_t kHeaderBytes = 24;

// Row by row: column 3 of row 2 is 2 x 14 + 3 = 31. The position must already be within the
// palette.
int IndexOf(POINT p) { return p.y * NSubPalMgr::kColumns + p.x; }

}  // namespace

NSubPalMgr* NSubPalMgr::GetInstance() {
  if (!Instance) Instance = new NSubPalMgr();
  return Instance;
}

void NSubPalMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NSubPalMgr::NSubPalMgr() {
  uint8_t* data = nullptr;
  int size = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(kFileName, data, size, SourceFlag_Packs | SourceFlag_Folders);
  if (!data || size < 0) {
    NLog("NSubPalMgr: palette file \"%s\" not found; every colour is opaque black", kFileName);
    Load(nullptr, 0, kFileName);
  } else {
    Load(data, size_t(size), kFileName);
  }
  delete[] data;
}

NSubPalMgr::NSubPalMgr(const uint8_t* data, size_t size, const char* where) { Load(data, size, where); }

NSubPalMgr::~NSubPalMgr() = default;

void NSubPalMgr::Load(const uint8_t* data, size_t size, const char* where) {
  fadePct = 0.0f;
  for (int i = 0; i < kColorCount; ++i) {
    byteColors[i] = NColor8();
    floatColors[i] = NColor32f();
  }
  keyMap.clear();

  NColor8 entries[kFileEntries];
  for (NColor8& e : entries) e = NColor8(0, 0, 0, 255);
  if (data && !ReadPaletteFile(data, size, where, entries)) NLog("NSubPalMgr: every colour is opaque black");

  // The file's rows are 16 entries apart, so column 0 of row 1 comes from entry 16, and entries 14
  // and 15 are passed over. Where several positions are black, key 0 names the last of them.
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      CreatePaletteEntry(entries[row * kFileRowStride + column], POINT(column, row));
}

bool NSubPalMgr::ReadPaletteFile(const uint8_t* data, size_t size, const char* where,
                                 NColor8 (&entries)[kFileEntries]) {
  // Named in the log escaped: a name may be any bytes.
  const std::string shown = PrintablePath(where ? where : "(memory)");
  const char* name = shown.c_str();
  NByteReader r(data, data ? size : 0);
  PaletteHeader h;
  r.read(h.riff);
  r.read(h.riffSize);
  r.read(h.form);
  r.read(h.chunk);
  r.read(h.chunkSize);
  r.read(h.version);
  r.read(h.count);
  if (r.failed()) {
    NLog("NSubPalMgr: %s: %zu bytes cannot hold the %zu-byte palette header", name, data ? size : 0, kHeaderBytes);
    return false;
  }
  if (h.riff != FourCC('R', 'I', 'F', 'F') || h.form != FourCC('P', 'A', 'L', ' ') ||
      h.chunk != FourCC('d', 'a', 't', 'a')) {
    NLog("NSubPalMgr: %s: not a RIFF palette (expected \"RIFF\", \"PAL \", \"data\")", name);
    return false;
  }
  int count = h.count;
  if (count < 0) {
    NLog("NSubPalMgr: %s: entry count %d is negative; no entry read", name, count);
    count = 0;
  } else if (count > kFileEntries) {
    NLog("NSubPalMgr: %s: entry count %d is more than %d; only %d read", name, count, kFileEntries, kFileEntries);
    count = kFileEntries;
  }
  // Four bytes make one entry: with 100 bytes left, an announced count of 64 is cut to 25.
  const size_t available = r.remaining() / 4;
  if (size_t(count) > available) {
    NLog("NSubPalMgr: %s: %d entries announced at offset %zu, only %zu present; the rest are opaque black", name,
         count, r.offset(), available);
    count = int(available);
  }
  for (int i = 0; i < count; ++i) {
    NColor8& e = entries[i];
    r.read(e.r);
    r.read(e.g);
    r.read(e.b);
    r.read(e.a);
  }
  return true;
}

// Bytes (0, 120, 248) give 0x0078F8. The top byte is always 0, so a palette key cannot collide
// with the special slot codes.
uint32_t NSubPalMgr::GetColorKey(NColor8 c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }

void NSubPalMgr::CreatePaletteEntry(NColor8 colour, POINT position) {
  if (position.x < 0 || position.x >= kColumns || position.y < 0 || position.y >= kRows) {
    NLog("NSubPalMgr: palette position (%d, %d) is outside %d x %d; colour not stored", position.x, position.y,
         kColumns, kRows);
    return;
  }
  const int i = IndexOf(position);
  byteColors[i] = colour;
  floatColors[i] = NColor32f(colour);
  keyMap.insert(position, GetColorKey(colour));
}

NColor32f NSubPalMgr::GetColor(uint32_t key) const {
  if (key > 0xFFFFFFu) {
    switch (key) {
      case kSlotRed:
        return NColor32f(1.0f, 1.0f, 1.0f, 1.0f);
      case kSlotGreen:
        return NColor32f(0.667f, 0.667f, 0.667f, 1.0f);
      case kSlotBlue:
        return NColor32f(0.333f, 0.333f, 0.333f, 1.0f);
      default:
        return NColor32f(0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  if (const POINT* p = keyMap(key)) return floatColors[IndexOf(*p)];
  return NColor32f(1.0f, 0.0f, 1.0f, 1.0f);
}

void NSubPalMgr::SetFadePct(float fraction) {
  // Written as a negated test because an ordered comparison with a NaN is false, which sends it to
  // 0 here.
  if (!(fraction > 0.0f))
    fadePct = 0.0f;
  else if (fraction >= 1.0f)
    fadePct = 1.0f;
  else
    fadePct = fraction;
}

int NSubPalMgr::GetFadeShift() const {
  // Half a fade gives floor(2.5) = 2. A full fade gives 5, held to 4, which is enough to move even
  // row 3 past row 0 in GetShiftedColor.
  const int shift = int(std::floor(fadePct * 5.0f));
  return shift < 0 ? 0 : (shift > 4 ? 4 : shift);
}

NColor8 NSubPalMgr::GetShiftedColor(NColor8 colour, int shift) const {
  const POINT* p = keyMap(GetColorKey(colour));
  if (!p) return colour;
  // Computed in 64 bits so that an extreme shift cannot overflow. From row 2, a shift of 1 reads
  // row 1 of the same column, while a shift of 3 gives -1 and ends at row 0, column 13.
  const int64_t row = int64_t(p->y) - shift;
  if (row < 0) return byteColors[IndexOf(POINT(kColumns - 1, 0))];
  // A negative shift would name a row above the palette; the top row is the end.
  if (row >= kRows) return byteColors[IndexOf(POINT(p->x, kRows - 1))];
  return byteColors[IndexOf(POINT(p->x, int32_t(row)))];
}
