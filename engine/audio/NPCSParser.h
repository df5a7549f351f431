#pragma once
// PC-speaker tunes: play strings in a small music-macro language, parsed into
// lists of square-wave notes.
//
//   digits       default length (4 = quarter note); 0 is ignored
//   O<digits>    octave; T<digits> tempo in quarter notes a minute (0 is
//                ignored); P<digits> percentage of each note that sounds
//   < >          octave shift down, up
//   A..G         a note: then "#" (up) or "b" (down), then digits that set
//                the octave for it and every later note, then "." for one
//                and a half times as long
//   R            a rest of the default length (digits after it set the
//                default length of what follows)
// Letters are upper case; anything else is skipped. Defaults: octave 4,
// length 4, 100 %, tempo 120.

#include <cstddef>
#include <cstdint>

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

// One note: an index into the note table (0..107, 57 is the A of 440 Hz) or
// -1 for a rest, its length and the share of it that sounds.
struct NPCSDatum {
  int32_t Note = -1;
  float Duration = 0.0f;    // seconds
  float OnFraction = 1.0f;  // 0..1
};

struct NPCSTune {
  NUtilVector<NPCSDatum> Notes;
  bool bLoop = true;
  int32_t Priority = 0;
};

class NPCSParser {
 public:
  static constexpr int kNoteCount = 108;

  // Replaces the tune's notes with those of the text; the loop flag and the
  // priority are left alone. False when the text holds no note or rest, which
  // leaves a tune that cannot be played.
  static bool ParsePlayString(const NString& text, NPCSTune& tune);
  static bool ParsePlayString(const char* text, NPCSTune& tune);
  // The first length bytes of text (zero bytes among them are skipped).
  static bool ParsePlayString(const char* text, size_t length, NPCSTune& tune);
};
