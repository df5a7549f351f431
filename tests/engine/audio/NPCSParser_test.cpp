// Play strings: what each word of the little music language makes.
#include "engine/audio/NPCSParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Note {
  int note;
  float duration;
  float on;
};

std::vector<Note> Parse(const char* text) {
  NPCSTune tune;
  NPCSParser::ParsePlayString(NString(text), tune);
  std::vector<Note> notes;
  for (const NPCSDatum& d : tune.Notes) notes.push_back({d.Note, d.Duration, d.OnFraction});
  return notes;
}

TEST(PlayString, WordsMakeTheNotesOfTheTable) {
  struct Case {
    const char* text;
    std::vector<Note> notes;
  };
  // At tempo 120 a quarter note lasts 0.5 s; index 57 is the A of 440 Hz.
  const Case kCases[] = {
      {"T120 O4 A", {{57, 0.5f, 1.0f}}},
      {"A.", {{57, 0.75f, 1.0f}}},
      {"A#", {{58, 0.5f, 1.0f}}},
      {"Ab", {{56, 0.5f, 1.0f}}},
      {"C5 D", {{60, 0.5f, 1.0f}, {62, 0.5f, 1.0f}}},  // the octave digits stay
      {"8 C", {{48, 0.25f, 1.0f}}},
      {"C8", {{96, 0.5f, 1.0f}}},                     // digits after a note set its octave
      {"<<<<<C", {{0, 0.5f, 1.0f}}},                  // -12 held at 0
      {"O9 B", {{107, 0.5f, 1.0f}}},                  // 119 held at 107
      {"> C < < D", {{60, 0.5f, 1.0f}, {38, 0.5f, 1.0f}}},
      {"P50 C", {{48, 0.5f, 0.5f}}},
      {"P250 C", {{48, 0.5f, 1.0f}}},
      {"R8 C", {{-1, 0.5f, 1.0f}, {48, 0.25f, 1.0f}}},  // the 8 is the next notes' length
      {"1R", {{-1, 2.0f, 1.0f}}},
      {"T60 2 E.", {{52, 3.0f, 1.0f}}},
      {"O T P A", {{57, 0.5f, 1.0f}}},  // bare letters are ignored
      {"c d e", {}},
      {"\t\r\nX?!A#.", {{58, 0.75f, 1.0f}}},
      // A tempo or length of 0 would make a note that never ends: ignored.
      {"T0 A", {{57, 0.5f, 1.0f}}},
      {"0 A", {{57, 0.5f, 1.0f}}},
      {"O99999999999999999999 C", {{107, 0.5f, 1.0f}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::vector<Note> got = Parse(c.text);
    ASSERT_EQ(got.size(), c.notes.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].note, c.notes[i].note) << "note " << i;
      EXPECT_FLOAT_EQ(got[i].duration, c.notes[i].duration) << "note " << i;
      EXPECT_FLOAT_EQ(got[i].on, c.notes[i].on) << "note " << i;
    }
  }
}

TEST(PlayString, ATextWithoutNotesMakesNoTuneAndKeepsTheRest) {
  NPCSTune tune;
  tune.bLoop = false;
  tune.Priority = 7;
  for (const char* text : {"", "   ", "cde", "T120 O4 <>"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(NPCSParser::ParsePlayString("A B", tune));
    EXPECT_FALSE(NPCSParser::ParsePlayString(text, tune));
    EXPECT_TRUE(tune.Notes.empty()) << "the earlier notes are replaced";
  }
  EXPECT_FALSE(tune.bLoop);
  EXPECT_EQ(tune.Priority, 7);
}

}  // namespace
