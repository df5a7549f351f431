#include "tests/e2e/TuneSpectra.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tests/engine/audio/SynthTestSupport.h"

namespace {

using e2e::TuneSpectra;

constexpr double kRate = 44100.0;

// A melody of pulse notes, each held for a fifth of a second, played once.
NM2Tune Melody(std::initializer_list<uint32_t> notes) {
  std::vector<uint32_t> rows;
  for (const uint32_t note : notes)
    for (int i = 0; i < 12; ++i) rows.push_back(synth_test::Word(note, 12, 2, 0));
  return synth_test::PulseTune(rows, false);
}

std::vector<int16_t> Render(const NM2Tune& tune, double seconds, float scale = 1.0f) {
  return synth_test::OnePass({tune}, size_t(seconds * kRate), synth_test::kDefaultReverb, scale);
}

size_t At(double seconds) { return TuneSpectra::At(size_t(seconds * kRate)); }

// A capture of silence, one melody turned down and another after it: each
// melody is found where it starts, whatever its level and however the
// start falls between two spectra, and neither is taken for the other or
// for the silence.
TEST(TuneSpectra, FindsAMelodyWhereItPlaysAndNotWhereAnotherOrNothingDoes) {
  const NM2Tune rising = Melody({60, 62, 64, 65, 67, 69, 71, 72});
  const NM2Tune falling = Melody({77, 75, 73, 70, 68, 66, 63, 61});
  // 1.3 s of silence and a few samples more, so that no spectrum starts
  // exactly where the first melody does.
  const size_t lead = size_t(1.3 * kRate) + 37;
  std::vector<int16_t> capture(lead, 0);
  for (const auto& part : {Render(rising, 1.8, 0.3f), Render(falling, 1.8)})
    capture.insert(capture.end(), part.begin(), part.end());
  const TuneSpectra heard(capture), risingAlone(Render(rising, 1.8)), fallingAlone(Render(falling, 1.8));
  const size_t length = At(1.5), risingStart = TuneSpectra::At(lead), fallingStart = At(1.3 + 1.8);

  const TuneSpectra::Match found = heard.Find(risingAlone, 0, heard.Count(), 0, length);
  EXPECT_GT(found.likeness, 0.95);
  EXPECT_NEAR(double(found.at), double(risingStart), 1.0);
  const TuneSpectra::Match second = heard.Find(fallingAlone, 0, heard.Count(), 0, length);
  EXPECT_GT(second.likeness, 0.95);
  EXPECT_NEAR(double(second.at), double(fallingStart), 1.0);

  struct Case {
    const char* what;
    const TuneSpectra& melody;
    size_t first, last;
  };
  const Case kNotThere[] = {
      {"the falling melody while the rising one plays", fallingAlone, 0, fallingStart - 1},
      {"the rising melody while the falling one plays", risingAlone, fallingStart + 1, heard.Count()},
      {"either in the silence", risingAlone, 0, risingStart - 2},
      {"either in the silence", fallingAlone, 0, risingStart - 2},
  };
  for (const Case& c : kNotThere) {
    SCOPED_TRACE(c.what);
    // From any start of the melody, as a looping tune is listened for.
    EXPECT_LT(heard.Find(c.melody, c.first, c.last, TuneSpectra::kAnyStart, At(0.6)).likeness, 0.5);
  }
  // A part too short for the stretch finds nothing.
  EXPECT_EQ(heard.Find(risingAlone, 0, length - 1, 0, length).likeness, 0.0);
}

}  // namespace
