#pragma once
// Entry points of the fuzz targets. Each takes any bytes, runs them through
// one reader and, when the reader accepts them, through the checks that what
// it built is consistent (round trips, every reported range inside the
// input). A broken check aborts with a message, so the fuzzer and the replay
// test both see it.
//
// Each returns 1 when the reader accepted the bytes and 0 when it refused
// them; the libFuzzer wrappers drop the value.
//
// An entry whose whole work costs too much for every input splits it into
// variants and does one a call; its libFuzzer source picks the variant from
// the input's size, and the replay test runs every variant on every seed.

#include <cstddef>
#include <cstdint>

int FuzzPack(const uint8_t* data, size_t size);
int FuzzNdd(const uint8_t* data, size_t size);
// Variant 1 builds the text with case-sensitive names too.
int FuzzIni(const uint8_t* data, size_t size, int variant);
int FuzzXml(const uint8_t* data, size_t size);
int FuzzSimpleXml(const uint8_t* data, size_t size);
int FuzzBmp(const uint8_t* data, size_t size);
int FuzzTga(const uint8_t* data, size_t size);
int FuzzPng(const uint8_t* data, size_t size);
int FuzzPal(const uint8_t* data, size_t size);
int FuzzNci(const uint8_t* data, size_t size);
int FuzzDds(const uint8_t* data, size_t size);
int FuzzConsole(const uint8_t* data, size_t size);
int FuzzHttp(const uint8_t* data, size_t size);
int FuzzM3d(const uint8_t* data, size_t size);
int FuzzNsd(const uint8_t* data, size_t size);
int FuzzWav(const uint8_t* data, size_t size);
int FuzzPlayString(const uint8_t* data, size_t size);
int FuzzNm2(const uint8_t* data, size_t size);
int FuzzNir(const uint8_t* data, size_t size);
// The tile world's map file and palette side files (WorldFuzzEntries.cpp).
int FuzzMap(const uint8_t* data, size_t size);
int FuzzTileCollision(const uint8_t* data, size_t size);
int FuzzTileAnimations(const uint8_t* data, size_t size);
int FuzzTileCustoms(const uint8_t* data, size_t size);
// The world entity's "World" and "DynEntRec" sections of every package of a
// loaded save store, read back as the world components read them.
class NSerialResource;
void CheckWorldSaveSections(NSerialResource& store, const char* target);
// The 2D presentation's master palette and glyph mapping (PresentFuzzEntries.cpp).
int FuzzMasterPalette(const uint8_t* data, size_t size);
int FuzzGlyphMapping(const uint8_t* data, size_t size);
// The game's damage rule texts (ActorFuzzEntries.cpp).
int FuzzDamageRules(const uint8_t* data, size_t size);
// The dialog text markup (GameplayFuzzEntries.cpp).
int FuzzDialogMarkup(const uint8_t* data, size_t size);
// A save slot's summary read from its save file and drawn (MenuFuzzEntries.cpp);
// variant 0 fills the slot from the death checkpoint, 1 from the game-over one.
int FuzzSlotSummary(const uint8_t* data, size_t size, int variant);
// "ControlBindings.bnd" over the game's controls (InputFuzzEntries.cpp).
int FuzzControlBindings(const uint8_t* data, size_t size);
// The host tools' readable sources (ToolFuzzEntries.cpp): mapc's map and
// side-file sources, nm2c's tune texts, sfxgen's sound descriptions,
// fontbake's pixel fonts, crtmesh's mesh descriptions and nddcook's cooking
// of XML and INI.
int FuzzMapSource(const uint8_t* data, size_t size);
int FuzzTuneSource(const uint8_t* data, size_t size);
int FuzzSoundSource(const uint8_t* data, size_t size);
int FuzzFontSource(const uint8_t* data, size_t size);
int FuzzMeshSource(const uint8_t* data, size_t size);
int FuzzCookXml(const uint8_t* data, size_t size);
int FuzzCookIni(const uint8_t* data, size_t size);

// What the game's frame does between two frames, done between two inputs:
// the temporary texts of the input are freed. Without it they pile up and
// every input looks to the fuzzer's leak check like one that leaks.
void FuzzFrameUpkeep();

// The targets by name, as their corpus folders are named.
struct FuzzTarget {
  using Entry = int (*)(const uint8_t* data, size_t size);
  using VariantEntry = int (*)(const uint8_t* data, size_t size, int variant);
  const char* name;
  Entry entry = nullptr;
  // Set instead of entry where the work is split into variants 0..variants-1.
  VariantEntry variantEntry = nullptr;
  int variants = 1;
};
extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;
// The libFuzzer entry of every target fuzz/CMakeLists.txt lists, compiled
// from its "<target>_fuzz.cpp" under a name of its own (test builds only).
extern const FuzzTarget kLibFuzzerEntries[];
extern const size_t kLibFuzzerEntryCount;
// The game's console commands and the daily reply's dump (FrameFuzzEntries.cpp).
template <typename T>
class NUtilVector;
class NSXMLElement;
void FuzzGameConsoleLine(NUtilVector<char*>& args);
void FuzzDailiesDump(NSXMLElement& reply);
