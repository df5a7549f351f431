#pragma once
// The readable scripts the end-to-end test plays against the running game:
// one step a line, words split by blanks, text in double quotes, '#' starts
// a comment. Steps:
//   launch [listening]       start the game (./run.sh under xvfb-run); listening:
//                            its sound goes through SDL's disk driver into a
//                            capture file instead of the dummy driver
//   log "TEXT" [SECONDS]     wait until the game's log holds TEXT past the last match
//   see PROBE [SECONDS]      wait until the screen shows what PROBE looks for
//   press KEY [SECONDS]      key down, held (0.2 s unless given), key up
//   press KEY [SECONDS] until PROBE [SECONDS]
//                            the same, then wait until PROBE holds; pressed again
//                            after a few seconds while the screen has not changed
//                            (a press that fell between two slow frames is lost)
//   confirm KEY [SECONDS] PROMPT until PROBE [SECONDS]
//                            a skip that asks for a second press: KEY pressed,
//                            and pressed again as soon as PROMPT shows; a press
//                            that came after the prompt's window closed opens
//                            it again, and the next goes out well inside it;
//                            then until PROBE holds
//   hold KEY until PROBE [SECONDS]
//                            key down until the screen shows what PROBE looks
//                            for, then key up (walking or climbing to a place
//                            whatever the frame rate)
//   tap KEY [SECONDS] [times N] until PROBE [SECONDS]
//                            KEY pressed (held SECONDS, 0.4 s unless given) and
//                            let go as long again, over and over, until PROBE
//                            holds (strikes, each a fresh press, whatever the
//                            frame rate); times N: N such presses (1 to 10)
//                            between two looks, so that strikes keep coming
//                            while a slow machine reads the screen
//   tap KEY [SECONDS] [times N] until PROBE [SECONDS] stepping KEY2 [SECONDS2] while PROBE2 ...
//                            the same, but a look before each tap that finds
//                            PROBE2 holding first presses KEY2 (for SECONDS2,
//                            0.12 s unless given): a short step towards a
//                            target with the strikes straight after it; more
//                            "stepping KEY while PROBE" clauses may follow,
//                            the first whose probe holds taking the step
//   ... waiting while PROBE2 a look that finds PROBE2 holding (before any
//                            later clause) sends no key at all: no step and
//                            no tap, and the screen is looked at again (a
//                            walk that waits for an enemy to turn away)
//   down KEY / up KEY        one key event
//   wait SECONDS             a fixed pause
//   steady [SECONDS]         wait until the screen stops changing (fades, cards)
//   shot NAME                keep the screen as it is now under NAME
//   mark NAME                note how much sound a listening launch has
//                            captured so far, under NAME
//   exit CODE [SECONDS]      wait until the game ends with status CODE
// Waits default to 60 s. KEY is an X key name as xdotool takes it.

#include <string>
#include <vector>

namespace e2e {

struct ScriptStep {
  enum Kind { Launch, Log, See, Press, Confirm, Hold, Tap, Down, Up, Wait, Steady, Shot, Mark, Exit };
  Kind kind = Launch;
  std::string text;      // log text, probe, key, shot or mark name; launch: "listening" or ""
  double seconds = 0;    // timeout, hold or pause
  std::string until;     // press: the probe that ends the repeats, or ""; hold, tap, confirm: the probe
  std::string prompt;    // confirm: the probe of the prompt that asks for the second press
  double untilSeconds = 0;
  int presses = 1;       // tap: presses of text between two looks
  // tap: a step of key (held seconds) taken before the tap while the probe
  // holds; with no key, neither a step nor the tap (waiting).
  struct Stepping {
    std::string key;
    double seconds = 0;
    std::string probe;
  };
  std::vector<Stepping> stepping;
  int code = 0;          // expected exit status
  int line = 0;          // 1-based line in the script
};

constexpr double kDefaultTimeout = 60.0;
constexpr double kDefaultHold = 0.2;
// A tap's press, and the pause after it: long enough to span a slow frame.
constexpr double kDefaultTap = 0.4;
// A step between taps: short, so that a step on a slippery floor moves little.
constexpr double kDefaultStep = 0.12;
// A repeated press waits this long for its probe before pressing again.
constexpr double kRepeatSettle = 4.0;
// A confirming prompt stays up this long from the frame that saw the first
// press (the start-up notice's, in engine time, which runs with the clock).
constexpr double kPromptWindow = 4.0;
// A press that went out while the prompt showed ends the screen within this,
// or it opened the prompt again; the next press then still falls well inside
// that new window. A press that ended the screen after all, on a frame too
// slow to show it yet, falls into the next screen's lead-in, where presses
// do not count.
constexpr double kAfterPromptPress = 1.5;

// False, with "line N: reason" in error, at the first line that is no step.
bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& out, std::string& error);

// The step as the script would say it, for progress lines and failures.
std::string Describe(const ScriptStep& step);

}  // namespace e2e
