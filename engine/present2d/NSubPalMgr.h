#pragma once
// The master palette: 56 colours in 4 rows of 14 columns, read once from the
// RIFF palette "nes_palette_w_trans.pal". A colour is named by its key, the
// 24-bit (red << 16) | (green << 8) | blue of its bytes; a key with any bit of
// its top byte set is a special code (the three default sub-palette slots,
// drawn white, light grey and dark grey, and black for any other). Also keeps
// the one global palette fade and the row shift it implies: row 0 holds the
// darkest colours, and fading moves a colour towards it.

#include <cstddef>
#include <cstdint>

#include "engine/core/NUtilMap.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NPointRect.h"

class NSubPalMgr {
 public:
  static constexpr int kColumns = 14;
  static constexpr int kRows = 4;
  static constexpr int kColorCount = kColumns * kRows;
  // Entries in the file's table; a row of the palette is 16 of them, of
  // which the first 14 are used.
  static constexpr int kFileEntries = 256;
  static constexpr int kFileRowStride = 16;
  static constexpr uint32_t kSlotRed = 0xFF000001u;
  static constexpr uint32_t kSlotGreen = 0xFF000002u;
  static constexpr uint32_t kSlotBlue = 0xFF000003u;
  static const char* const kFileName;

  // Made, and the palette read, on first use; destroyed by the ordered
  // shut-down.
  static NSubPalMgr* Instance;
  static NSubPalMgr* GetInstance();
  static void DestroyInstance();

  // Reads kFileName through the stream manager.
  NSubPalMgr();
  // Reads the palette from bytes; `where` names them in log lines.
  NSubPalMgr(const uint8_t* data, size_t size, const char* where);
  virtual ~NSubPalMgr();
  NSubPalMgr(const NSubPalMgr&) = delete;
  NSubPalMgr& operator=(const NSubPalMgr&) = delete;

  // Alpha takes no part.
  static uint32_t GetColorKey(NColor8 colour);
  // The special codes as described above; a key of the palette gives its
  // colour with the file's alpha; any other key magenta, so a wrong key shows.
  NColor32f GetColor(uint32_t key) const;
  // Stored within 0 to 1; not a number counts as 0.
  void SetFadePct(float fraction);
  float GetFadePct() const { return fadePct; }
  // floor(fraction x 5), at most 4.
  int GetFadeShift() const;
  // The palette colour `shift` rows below (towards row 0); beyond row 0 the
  // colour of row 0, column 13; above row 3, row 3. A colour that is not in
  // the palette comes back unchanged.
  NColor8 GetShiftedColor(NColor8 colour, int shift) const;
  // Stores one colour at (column, row); a key met again names the later
  // position. Positions outside the palette are refused.
  void CreatePaletteEntry(NColor8 colour, POINT position);

  // Reads the file's table of kFileEntries colours from its bytes, checking
  // the header and every count against what is there; `where` names the
  // bytes in log lines. False, with entries untouched, when the bytes are no
  // RIFF palette; a short table is read as far as it goes and logged.
  static bool ReadPaletteFile(const uint8_t* data, size_t size, const char* where,
                              NColor8 (&entries)[kFileEntries]);

  float fadePct = 0.0f;
  NColor8 byteColors[kColorCount];
  NColor32f floatColors[kColorCount];
  // Colour key to position.
  NUtilMap<POINT, uint32_t> keyMap;

 private:
  // Fills the 56 positions from the file's entries; anything the bytes do not
  // supply stays opaque black.
  void Load(const uint8_t* data, size_t size, const char* where);
};
