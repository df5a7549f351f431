// The seeds of the host tools' readers of their sources (maps, tunes,
// sounds, fonts, meshes and definitions to cook): the project's own from
// data/, a few small ones and the kinds of mistake each tool refuses.
#include "fuzz/CorpusWriter.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fontbake/FontBake.h"
#include "tools/nm2c/Nm2c.h"
#include "tools/mapc/MapCompiler.h"
#include "tools/sfxgen/SfxGen.h"

namespace corpus {
namespace {

// A file of the checkout, by its path from the checkout's top.
std::string SourceText(const std::string& relative) {
  // ReadAll's result is judged by its size, so a source that exists but is empty counts as
  // unreadable too. The run goes on with an empty text and gOk cleared.
  const Bytes bytes = ReadAll(std::string(TROV_SOURCE_DIR) + "/" + relative);
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", relative.c_str());
    gOk = false;
  }
  return std::string(bytes.begin(), bytes.end());
}

// A file of the checkout as "valid-data-<file name>", or "data-<file name>"
// when the tool is not expected to accept it on its own.
void PutSource(const std::string& target, const std::string& relative, bool valid = true) {
  // Only the part after the last slash is kept: data/tunes/Tunes/bass.nm2.txt becomes
  // valid-data-bass.nm2.txt. Two sources with the same file name under one target would therefore
  // get the same seed name.
  const size_t slash = relative.find_last_of('/');
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  PutText(target, (valid ? "valid-data-" : "data-") + name, SourceText(relative));
}

// data/<relative>, as PutSource puts it.
void PutData(const std::string& target, const std::string& relative, bool valid = true) {
  PutSource(target, "data/" + relative, valid);
}

}  // namespace

// Here the map compiler's input is itself the seed, so the texts are written as they stand and not
// compiled. From grid-cut-short.txt on, each text holds a mistake the compiler refuses.
void MapSources() {
  for (const char* name : {"Sample.map.txt", "Annex.map.txt", "SampleTiles.col.txt", "SampleTiles.anim.txt",
                           "SampleTiles.cust.txt", "SampleSky.col.txt"})
    PutData("mapc", std::string("maps/Maps/") + name);
  // Covers forms the shipped maps need not use: escaped quotes in a string, an empty string,
  // negative numbers, a comment line, a bare word where a quoted one could stand, and a colour of
  // eight digits.
  PutText("mapc", "valid-small-rooms.txt",
          "map 4.4\nsize 4 3 2\ntile # static 1 0 palette 2 sub 3\ntile ~ animated 0 sub none\ntile x raw -1 7 9\n"
          "# a comment\nroom 0 0\ninstance 7 text \"Bat \\\"x\\\"\" \"Bat.ndd\" \"\" numbers -1 2 extra 1 2 3 4 5 6 7 8\n"
          "edge top kind 1 room 0 -1 map \"Other\" entry Door alt 2 3 flagged\nlayer 1\n#~x#\n#..#\n####\n"
          "room 1 0\nlayer 0\n....\n.##.\n....\nregion 0 0 2 1 color 203040AA metadata <Music Name=\"Cave\"/>\n"
          "remap 0 5\n");
  // The numbers sit at the edge of the signed 32-bit range: 2147483647 is its largest value, and
  // the region's 1 plus 2147483646 just reaches it.
  PutText("mapc", "valid-older-map.txt", "map 2.0\nroom -3 2147483647\nregion 1 1 1 2147483646\n");
  // The type 9 is given by the number 200 and the others by name, so both ways of naming a
  // collision type are read.
  PutText("mapc", "valid-collision-names.txt",
          "collision 1.0\nsize 3 2\ntype # Solid\ntype H Ladder\ntype 9 200\ngrid\n#H\n.9\nH#\n");
  PutText("mapc", "valid-animations.txt",
          "animations 1.0\nanimation \"Slow water\" duration 1.5 phase 3 frames 4 0 4 1\nanimation Still duration 0\n");
  PutText("mapc", "valid-customs.txt",
          "customs 1.0\ncustom Door definition <Replace Visual=\"1\"/>\nstate Shut 0 2\nstate Open 1 2 definition "
          "<Sound Name=\"creak\"/>\ncustom Bare\n");
  // The size asks for three rows and the text ends after two.
  PutText("mapc", "grid-cut-short.txt", "map 5.0\nsize 3 3\nroom 0 0\nlayer 0\n...\n...\n");
  PutText("mapc", "unnamed-tile.txt", "map 5.0\nsize 2 1\nroom 0 0\nlayer 0\n.?\n");
  // The text stops inside the string without even a line end, so the search for the closing quote
  // has to stop at the end of the input.
  PutText("mapc", "quote-left-open.txt", "map 5.0\nroom 0 0\ninstance 1 text \"open");
  PutText("mapc", "unknown-kind.txt", "palette 1.0\n");
  PutText("mapc", "version-out-of-range.txt", "map 6.0\n");
  PutText("mapc", "state-before-custom.txt", "customs 1.0\nstate A 0 0\n");
  PutText("mapc", "empty.txt", "");
  PutText("mapc", "animation-running-backwards.txt", "animations 1.0\nanimation A duration -1 frames 0 0\n");
  PutText("mapc", "frame-left-of-the-sheet.txt", "animations 1.0\nanimation A duration 1 frames -1 0\n");
  // 2000000000 still fits a signed 32-bit integer, so it parses as a number and has to be refused
  // by its range.
  PutText("mapc", "frame-past-the-sheet.txt", "animations 1.0\nanimation A duration 1 frames 2000000000 0\n");
  PutText("mapc", "definition-left-open.txt", "customs 1.0\ncustom Door definition <Replace Visual=\"1\">\n");
  std::string deep;
  // Each pass wraps what is there in one more pair, which gives 300 balanced levels in 2100
  // characters. The markup is well formed, so its depth alone is the mistake.
  for (int i = 0; i < 300; ++i) deep = "<a>" + deep + "</a>";
  PutText("mapc", "definition-nested-too-deep.txt", "customs 1.0\ncustom A\nstate s 0 0 definition " + deep + "\n");
}

// Tunes from data/ first, then two small ones that are accepted and five that are not.
void TuneSources() {
  for (const char* name : {"Tunes/bass.nm2.txt", "Tunes/drums.nm2.txt", "Tunes/scale.nm2.txt", "sickle.nm2.txt"})
    PutData("nm2c", std::string("tunes/") + name);
  // D#4 and Eb4 are two spellings of one pitch, and C-1 and G9 are the ends of the MIDI note
  // range. The nested brackets on the noise line play n1 twice in each of two rounds, four times
  // in all.
  PutText("nm2c", "valid-every-word.txt",
          "# all of it\nversion 1.1\nloop 2.5\nrows 40\npulse1 l3 v12 d25 f1 g1 C4 D#4:2 Eb4:6 -:3 n100:2\n"
          "pulse2 d12 d75 [ E4 G4 ]3\ntriangle C-1:2 G9\nnoise long n3:2 short n255 [ v15 [ n1 ]2 ]2\n");
  PutText("nm2c", "valid-once.txt", "loop off\nnoise n200:12\n");
  // The loop point 99 lies far beyond the tune's single short note.
  PutText("nm2c", "loop-past-the-end.txt", "loop 99\npulse1 C4:2\n");
  PutText("nm2c", "bracket-left-open.txt", "pulse1 [ C4 D4\n");
  PutText("nm2c", "no-rows.txt", "version 2.0\n");
  // H is not among the letters A to G, and C10 lies above G9, the highest note used in the
  // accepted seed.
  PutText("nm2c", "note-out-of-range.txt", "triangle H4 C10\n");
  // Three nested repeats of 1000 ask for 1000000000 notes from one short line, so the limit has to
  // hold before the notes are laid out.
  PutText("nm2c", "repeat-too-deep.txt", "pulse1 [ [ [ C4 ]1000 ]1000 ]1000\n");
}

// The small accepted sounds last a few thousandths of a second, because a fuzzer runs its seeds
// over and over and the cost grows with the length.
void SoundSources() {
  for (const char* name : {"Chime.wav.txt", "Pickup.wav.txt", "Talky.wav.txt", "Throw.wav.txt"})
    PutData("sfxgen", std::string("sounds/Sounds/") + name);
  // In the first voice attack, decay and release of 0.001 each fill its length of 0.003 exactly.
  // The noise seed 4294967295 is the largest unsigned 32-bit value, and the pans of -1 and 1 are
  // the two ends that pan 2 below goes past.
  PutText("sfxgen", "valid-every-key.txt",
          "# short, so that it is drawn every run\nchannels 2\nlength 0.004\n"
          "sine 440 start 0 length 0.003 volume 0.5 pan -1 to 880 attack 0.001 decay 0.001 sustain 0.5 release 0.001\n"
          "square 1000 duty 0.25 pan 1\ntriangle 300\nsaw 20000 to 10\nnoise 0 seed 4294967295 volume 1\n");
  PutText("sfxgen", "valid-open-ended.txt", "length 0.002\nnoise 8000\n");
  PutText("sfxgen", "no-length.txt", "sine 440\n");
  PutText("sfxgen", "unknown-wave.txt", "length 1\nbuzz 440\n");
  PutText("sfxgen", "value-out-of-range.txt", "length 1\nsine 440 pan 2\n");
  PutText("sfxgen", "three-channels.txt", "channels 3\n");
  // Few bytes, much output: at 44100 samples a second, an hour in two channels would be 317520000
  // samples.
  PutText("sfxgen", "an-hour-in-three-lines.txt", "channels 2\nlength 3600\nsine 440\n");
  // Neither number is the whole story; the voice ends at their sum, 20 + 20 = 40.
  PutText("sfxgen", "voice-past-the-end.txt", "sine 440 start 20 length 20\n");
  PutText("sfxgen", "no-voice.txt", "channels 2\nlength 1\n");
  PutText("sfxgen", "empty.txt", "");
}

void FontSources() {
  PutData("fontbake", "fonts/Font_Tahoma_8_256.uv.txt");
  // The codes are written in three ways: a plain letter, U+ with hexadecimal digits, and a
  // character in UTF-8, whose bytes E2 82 AC are U+20AC. Each glyph has the three rows that height
  // asks for, while the widths differ.
  PutText("fontbake", "valid-small.txt",
          "; two glyphs and a space\nheight 3\nsheet 16 8\nspace 32 2\nglyph A 1 0\n.#.\n###\n#.#\n"
          "glyph U+00E9\n#\n.\n#\nglyph \xE2\x82\xAC 0 2\n##\n#.\n##\n");
  // Side by side the two glyphs need six of the sheet's four columns; stacked they take all four
  // rows, with none left for a gap.
  PutText("fontbake", "sheet-too-small.txt", "height 2\nsheet 4 4\nglyph A\n###\n###\nglyph B\n###\n###\n");
  PutText("fontbake", "repeated-code.txt", "height 1\nsheet 8 8\nglyph A\n#\nglyph A\n#\n");
  PutText("fontbake", "row-of-another-width.txt", "height 2\nsheet 8 8\nglyph A\n##\n#\n");
  // U+10000 is the first code that does not fit 16 bits, the size of the key in the font's glyph
  // map.
  PutText("fontbake", "code-past-ffff.txt", "height 1\nsheet 8 8\nglyph U+10000\n#\n");
  PutText("fontbake", "glyph-cut-short.txt", "height 3\nsheet 8 8\nglyph A\n#\n");
  PutText("fontbake", "empty.txt", "");
}

// Meshes for the screen and its surroundings, from data/ and by hand. Most of the refused ones
// parse without trouble and fail on how their values relate to each other.
void MeshSources() {
  for (const char* name : {"Screen.m3d.txt", "Monitor3.m3d.txt", "hbr.m3d.txt"}) PutData("crtmesh", std::string("meshes/") + name);
  PutText("crtmesh", "valid-small-screen.txt", "[Screen]\nWidth=4\nHeight=3\nRadius=4\nColumns=2\nRows=1\n");
  PutText("crtmesh", "valid-logo.txt",
          "[Logo]\nScale=0.5\nDepth=0.1\nCentreX=1\nCentreY=-1\nPiece1=0 0 1 0 1 1 0 1\nPiece2=0 0 2 0 1 1 1 1\n");
  // A 4 by 3 screen has its corners 2.5 from the centre, half the diagonal of 5, so a sphere of
  // radius 2 cannot reach them. The accepted screen above uses 4.
  PutText("crtmesh", "radius-short-of-the-corners.txt", "[Screen]\nWidth=4\nHeight=3\nRadius=2\nColumns=2\nRows=2\n");
  // A grid of 256 by 256 cells has 257 * 257 = 66049 corners, more than the 65536 a 16-bit index
  // can tell apart. The radius of 9 is ample, so only the count is wrong.
  PutText("crtmesh", "too-many-vertices.txt", "[Screen]\nWidth=4\nHeight=3\nRadius=9\nColumns=256\nRows=256\n");
  PutText("crtmesh", "bevel-wider-than-bezel.txt",
          "[Housing]\nWidth=4\nHeight=3\nBevelWidth=1\nBevelDepth=0.1\nBezel=0.5\nDepth=2\n");
  PutText("crtmesh", "two-sections.txt", "[Screen]\nWidth=1\n[Logo]\nScale=1\n");
  // The accepted logo gives eight numbers to a piece; here the last is left out.
  PutText("crtmesh", "piece-of-seven-numbers.txt", "[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1 0\n");
  // C's number parsing accepts "nan", and each ordered comparison with it is false, so a check
  // written as "less than the minimum" would let it through.
  PutText("crtmesh", "width-not-a-number.txt", "[Screen]\nWidth=nan\nHeight=3\nRadius=4\nColumns=2\nRows=1\n");
}

// Seeds for the two definition cookers, XML first and INI after. The XML ones are mostly about
// includes, which the cooker resolves against the fuzz entry's data folder.
void CookSources() {
  for (const char* name : {"definitions/Entities/Crate.ndd.xml", "definitions/Logo.ndd.xml"})
    PutData("nddcook_xml", name);
  // This one lies under tests/, so it goes through PutSource, without the "data/" that PutData
  // puts in front.
  PutSource("nddcook_xml", "tests/engine/gameplay/fixtures/Dialogs/TestDialog.ndd.xml");
  // Its include names a file outside the fuzzers' data folder.
  PutData("nddcook_xml", "maps/VS_EntInst_0000010b.ndd.xml", false);
  // The fuzz entry's data folder holds Base.ndd.xml (which includes
  // Inner.xml), Loop.xml (which includes itself) and Broken.xml.
  PutText("nddcook_xml", "valid-include-override.ndd.xml",
          "<?xml version=\"1.0\"?>\n<Include File=\"./Base.ndd.xml\"/>\n<Name Value=\"Mine\"/>\n<Extra/>\n");
  // Names one file twice in two spellings; after C++ escaping the second reads as a dot, two
  // backslashes and Inner.xml. Repeating an include is accepted, unlike the loops below.
  PutText("nddcook_xml", "valid-include-twice.ndd.xml",
          "<Include File=\"Inner.xml\"/><Include File=\".\\\\Inner.xml\"/>");
  PutText("nddcook_xml", "include-loop.ndd.xml", "<Include File=\"Loop.xml\"/>");
  // This closes a loop only while the fuzz entry knows its input as Source.ndd.xml; the name here
  // has to follow that one.
  PutText("nddcook_xml", "include-itself.ndd.xml", "<A/><Include File=\"Source.ndd.xml\"/>");
  PutText("nddcook_xml", "include-broken.ndd.xml", "<Include File=\"Broken.xml\"/>");
  // Base.ndd.xml does exist inside the data folder, so it is the step up with ".." that makes this
  // one wrong and not a missing file.
  PutText("nddcook_xml", "include-outside.ndd.xml", "<Include File=\"../Base.ndd.xml\"/>");
  PutText("nddcook_xml", "include-absolute.ndd.xml", "<Include File=\"/etc/hostname\"/>");
  PutText("nddcook_xml", "include-without-file.ndd.xml", "<Include/>");
  PutText("nddcook_xml", "not-well-formed.ndd.xml", "<A><B></A>");
  // The readers stop at a NUL and would cook what came before it.
  PutText("nddcook_xml", "nul-inside.ndd.xml", std::string("<A X=\"1\"/>\0<B><C>unclosed", 25));

  for (const char* name : {"effects/Effects/Sprite_SpriteTech_P0_State.ini", "effects/cameffects_CameraEffects_P0_State.ini"})
    PutData("nddcook_ini", name);
  // Its one section is empty, and the cooker refuses a source without entries.
  PutData("nddcook_ini", "strings/Language List.ini", false);
  // Lines a lenient reader has to cope with: a key before any section, a line without "=", an
  // empty value, both comment signs, CR LF line ends and blanks around a value.
  PutText("nddcook_ini", "valid-odd-lines.ini",
          "Loose=1\n[Section]\nno separator\nKey=\n; comment\n# comment\n[A]\r\nB = two words \r\n");
  // Names a dump could not write: the cooker refuses them.
  PutText("nddcook_ini", "names-refused.ini", "=no name\n[]\nKey=\n[Two words]\nx=1\n");
  // A header left open would name a junk section: the cooker refuses it.
  PutText("nddcook_ini", "open-section.ini", "[A]\nx=1\n[Open\nKey=2\n");
}

}  // namespace corpus
