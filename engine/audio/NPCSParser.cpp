/*
 * Turns play-string text into timed notes in one pass from left to right. Two overloads only work
 * out a length, 0 for null text, and call the third, which parses. It carries octave, shift,
 * default length, tempo and sounding share as running state, so a command affects only the notes
 * and rests after it.
 */
#include "engine/audio/NPCSParser.h"

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads a run of digits at i, saturating far above any value that matters,
// so a long run cannot overflow.
bool ReadNumber(const char* text, size_t length, size_t& i, int64_t& value) {
  if (i >= length || !IsDigit(text[i])) return false;
  value = 0;
  while (i < length && IsDigit(text[i])) {
    // Digits past the limit are still consumed. The last step starts below 1,000,000,000, so the
    // value stays under 10,000,000,000.
    if (value < 1000000000) value = value * 10 + (text[i] - '0');
    ++i;
  }
  return true;
}

}  // namespace

bool NPCSParser::ParsePlayString(const NString& text, NPCSTune& tune) {
  return ParsePlayString(text.text, text.text && text.length > 0 ? size_t(text.length) : 0, tune);
}

bool NPCSParser::ParsePlayString(const char* text, NPCSTune& tune) {
  return ParsePlayString(text, text ? std::strlen(text) : 0, tune);
}

bool NPCSParser::ParsePlayString(const char* text, size_t length, NPCSTune& tune) {
  tune.Notes.clear();
  if (!text) return false;
  int64_t octave = 4;
  int64_t defaultLength = 4;
  int64_t onPercentage = 100;
  int64_t tempo = 120;
  int64_t shift = 0;
  auto onFraction = [&] {
    // P250 gives 2.5, which is clamped to 1.
    const float f = float(onPercentage) / 100.0f;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  };

  size_t i = 0;
  while (i < length) {
    const char c = text[i];
    int64_t number = 0;
    if (IsSpace(c)) {
      ++i;
    } else if (IsDigit(c)) {
      ReadNumber(text, length, i, number);
      // A length of 0 would make a note that never ends.
      if (number > 0) defaultLength = number;
    } else if (c == 'O' || c == 'T' || c == 'P') {
      ++i;
      if (!ReadNumber(text, length, i, number)) continue;
      if (c == 'O') octave = number;
      else if (c == 'T' && number > 0) tempo = number;
      else if (c == 'P') onPercentage = number;
    } else if (c == '<') {
      --shift;
      ++i;
    } else if (c == '>') {
      ++shift;
      ++i;
    } else if (c >= 'A' && c <= 'G') {
      static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
      int64_t accidental = 0;
      ++i;
      if (i < length && text[i] == '#') {
        accidental = 1;
        ++i;
      } else if (i < length && text[i] == 'b') {
        // Only a lower-case b flattens: "Ab" is one note, "AB" is two.
        accidental = -1;
        ++i;
      }
      if (ReadNumber(text, length, i, number)) octave = number;
      // The "." stays for the main loop, which skips it.
      const bool dotted = i < length && text[i] == '.';
      // C4 gives 0 + 4 * 12 = 48. The shift is kept apart from the octave, so it outlasts an O
      // command or a note's own digits: after one ">", C4 gives 60.
      int64_t note = kSemitone[c - 'A'] + (octave + shift) * 12 + accidental;
      if (note < 0) note = 0;
      if (note > kNoteCount - 1) note = kNoteCount - 1;
      NPCSDatum d;
      d.Note = int32_t(note);
      // A whole note is four quarters of 60 / tempo seconds. The defaults give 240 / 120 / 4 = 0.5
      // s, or 0.75 s dotted. Neither divisor can be 0, as zeros are not stored.
      d.Duration = 240.0f / float(tempo) / float(defaultLength);
      if (dotted) d.Duration *= 1.5f;
      d.OnFraction = onFraction();
      tune.Notes.push(d);
    } else if (c == 'R') {
      ++i;
      NPCSDatum d;
      d.Note = -1;
      d.Duration = 240.0f / float(tempo) / float(defaultLength);
      d.OnFraction = onFraction();
      tune.Notes.push(d);
    } else {
      ++i;
    }
  }
  return !tune.Notes.empty();
}
