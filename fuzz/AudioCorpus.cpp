// The seeds of the fuzz targets that read sounds and tunes: waves, chip tunes
// and PC-speaker play strings.
#include "fuzz/CorpusWriter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/nm2c/Nm2c.h"
#include "tools/sfxgen/SfxGen.h"

namespace corpus {

// Waves from the sound-effect generator, chunks it does not write, and cut files.
void Waves() {
  auto render = [](const char* text) {
    sfxgen::Description d;
    std::string error;
    if (!sfxgen::Parse(text, d, error)) {
      std::fprintf(stderr, "wave seed: %s\n", error.c_str());
      gOk = false;
    }
    return sfxgen::EncodeWave16(sfxgen::Render(d), d.channels);
  };
  const Bytes mono = render("length 0.002\nsine 440\n");
  Put("wav", "valid-mono16.wav", mono);
  Put("wav", "valid-stereo16.wav", render("channels 2\nlength 0.002\nsquare 880 pan -0.5\nnoise 0 volume 0.2\n"));
  const uint8_t bytes8[] = {0x80, 0xC0, 0xFF, 0xC0, 0x80, 0x40, 0x00, 0x40, 0x80};
  Put("wav", "valid-mono8-odd.wav", sfxgen::EncodeWave(1, 8, 11025, bytes8, sizeof(bytes8)));
  Put("wav", "valid-stereo8-22050.wav", sfxgen::EncodeWave(2, 8, 22050, bytes8, 8));
  Put("wav", "valid-empty.wav", sfxgen::EncodeWave(2, 16, 44100, nullptr, 0));

  // A LIST chunk before "fmt " and an odd-sized one, with its pad byte, before "data".
  Bytes chunky(mono.begin(), mono.begin() + 12);
  Text(chunky, "LIST");
  U32(chunky, 4);
  Text(chunky, "INFO");
  chunky.insert(chunky.end(), mono.begin() + 12, mono.begin() + 36);
  Text(chunky, "JUNK");
  U32(chunky, 3);
  Text(chunky, "abc");
  chunky.push_back(0);
  chunky.insert(chunky.end(), mono.begin() + 36, mono.end());
  Put("wav", "valid-chunks.wav", chunky);

  Put("wav", "cut-in-data.wav", Bytes(mono.begin(), mono.begin() + 60));
  Put("wav", "cut-in-fmt.wav", Bytes(mono.begin(), mono.begin() + 30));
  Bytes floats = mono;
  floats[20] = 3;
  Put("wav", "float-format.wav", floats);
  Bytes huge = mono;
  for (int i = 0; i < 4; ++i) huge[16 + i] = 0xFF;  // "fmt " size
  Put("wav", "chunk-size-forged.wav", huge);
}

// Tunes from the tune compiler, an older header, and damaged ones.
void Tunes() {
  auto compile = [](const char* text) {
    nm2c::Tune tune;
    std::string error;
    if (!nm2c::Compile(text, tune, error)) {
      std::fprintf(stderr, "tune seed: %s\n", error.c_str());
      gOk = false;
    }
    return nm2c::Encode(tune);
  };
  const Bytes all = compile(
      "loop 2.5\npulse1 d25 v12 g1 C4:3 E4:3 G4:3 -:3\npulse2 d12 v8 E4:6 G4:6\ntriangle v15 C2:12\n"
      "noise [ v15 f3 long n100:2 v6 short n140:1 ]4\n");
  Put("nm2", "valid-four-channels.nm2", all);
  Put("nm2", "valid-once.nm2", compile("loop off\npulse1 A4:3\n"));
  Put("nm2", "valid-version-1.0.nm2", compile("version 1.0\ntriangle A2:2 E3:2\n"));
  Put("nm2", "cut-in-rows.nm2", Bytes(all.begin(), all.begin() + 29 + 16 * 3 + 5));
  Put("nm2", "cut-in-header.nm2", Bytes(all.begin(), all.begin() + 22));
  Bytes rows = all;
  for (int i = 0; i < 4; ++i) rows[20 + i] = i == 3 ? 0x7F : 0xFF;  // data bytes
  Put("nm2", "rows-forged.nm2", rows);
  Bytes noRowSize = all;
  for (int i = 0; i < 4; ++i) noRowSize[16 + i] = 0;
  Put("nm2", "bytes-per-row-zero.nm2", noRowSize);
  Bytes loopForged = all;
  const uint8_t nan[4] = {0x00, 0x00, 0xC0, 0x7F};
  for (int i = 0; i < 4; ++i) loopForged[25 + i] = nan[i];
  Put("nm2", "loop-point-not-a-number.nm2", loopForged);
}

// Play strings: every word of the language, the clamps, and no notes at all.
void PlayStrings() {
  PutText("playstring", "valid-a440.txt", "T120 O4 A");
  PutText("playstring", "valid-melody.txt", "T150 L8 O4 C D E F G4 P75 A B > C2 < R4 B. A# Ab <<G");
  PutText("playstring", "valid-clamps.txt", "<<<<<<C O9 B O99999999999999999999 D P250 E P0 F");
  PutText("playstring", "valid-idle.txt", "1R");
  PutText("playstring", "valid-tiny-notes.txt", "T999999999 999999999 C D E");
  PutText("playstring", "zero-tempo-and-length.txt", "T0 0 O");
  PutText("playstring", "lower-case-only.txt", "c d e f g a b r");
  PutText("playstring", "empty.txt", "");
}

}  // namespace corpus
