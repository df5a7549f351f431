/*
 * Turns the text of a route file into legs made of steps, stopping at the first mistake. Parse
 * takes the text line by line, cuts comments, splits words and handles "leg" and "start" itself;
 * ReadStep turns any other line into a Step. The condition readers share a position in the word
 * list and move it past what they took, so a word left over at the end of a step is an error. A
 * reader that fails puts its reason in why, and Parse adds the source and line number. Names of
 * controls, maps and entities are passed on unchecked.
 */
#include "tests/game/campaign/RouteScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace route {

namespace {

// Words of a line; a double-quoted word may hold spaces. False for an
// unclosed quote.
bool Split(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // A quote is special only where a word begins; inside a word it is an ordinary character. An
    // empty pair of quotes gives an empty word.
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

bool Number(const std::string& word, double& out) {
  // Without this test an empty word would pass as 0, since strtod stops at once on the terminator.
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  // The whole word must be used up, so "12px" fails. "nan", "inf" and values too large for a
  // double, such as "1e999", are refused by isfinite.
  return end && *end == '\0' && std::isfinite(out);
}

// Judges the value and not the spelling: "3.0" and "1e2" pass as 3 and 100, "2.5" doesn't. The
// limit of 1e9 keeps the conversion within a 32-bit int. A refused word leaves out as it was.
bool WholeNumber(const std::string& word, int& out) {
  double value = 0;
  if (!Number(word, value) || value != std::floor(value) || std::fabs(value) > 1e9) return false;
  out = int(value);
  return true;
}

bool IsLegName(const std::string& word) {
  if (word.empty()) return false;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // have.
  for (char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// "=" is accepted for var, foe and health, but not for the x and y positions.
bool IsComparison(const std::string& word, bool allowEqual) {
  return word == "<" || word == ">" || word == "<=" || word == ">=" || (allowEqual && word == "=");
}

// Reads one condition from words[at...], moving at past it.
bool ReadCondition(const std::vector<std::string>& w, size_t& at, Condition& c, std::string& why) {
  c = Condition();
  // Only one "not" is taken; a second would be read as the kind and refused as unknown.
  if (at < w.size() && w[at] == "not") {
    c.negate = true;
    ++at;
  }
  if (at >= w.size()) {
    why = "a condition is missing";
    return false;
  }
  const std::string kind = w[at++];
  // Checks that n words remain after the kind, before any of them is indexed. For "room 3", at is
  // 1 and the size 2, so needing 2 words fails, as 3 is more than 2.
  auto need = [&](size_t n) {
    if (at + n <= w.size()) return true;
    why = "\"" + kind + "\" needs " + std::to_string(n) + " more word" + (n > 1 ? "s" : "");
    return false;
  };
  if (kind == "room") {
    if (!need(2)) return false;
    c.kind = Condition::Room;
    if (!WholeNumber(w[at], c.roomX) || !WholeNumber(w[at + 1], c.roomY)) {
      why = "a room is two whole numbers";
      return false;
    }
    at += 2;
    return true;
  }
  if (kind == "x" || kind == "y") {
    if (!need(2)) return false;
    c.kind = kind == "x" ? Condition::X : Condition::Y;
    c.compare = w[at];
    if (!IsComparison(c.compare, false) || !Number(w[at + 1], c.value)) {
      why = "\"" + kind + "\" is followed by <, >, <= or >= and a number";
      return false;
    }
    at += 2;
    return true;
  }
  if (kind == "var" || kind == "foe") {
    if (!need(3)) return false;
    c.kind = kind == "var" ? Condition::Var : Condition::Foe;
    c.name = w[at];
    c.compare = w[at + 1];
    if (!IsComparison(c.compare, true) || !Number(w[at + 2], c.value)) {
      why = "\"" + kind + " <name>\" is followed by <, >, <=, >= or = and a number";
      return false;
    }
    at += 3;
    return true;
  }
  if (kind == "health") {
    if (!need(2)) return false;
    c.kind = Condition::Health;
    c.compare = w[at];
    if (!IsComparison(c.compare, true) || !Number(w[at + 1], c.value)) {
      why = "\"health\" is followed by <, >, <=, >= or = and a number";
      return false;
    }
    at += 2;
    return true;
  }
  if (kind == "at") {
    if (!need(3)) return false;
    c.kind = Condition::At;
    c.name = w[at];
    if (!Number(w[at + 1], c.x) || !Number(w[at + 2], c.y)) {
      why = "\"at <name>\" is followed by two numbers, x and y";
      return false;
    }
    at += 3;
    return true;
  }
  struct Named {
    const char* word;
    Condition::Kind kind;
  };
  // These kinds take exactly one word as it stands, so even "and" or "within" can be a name here.
  for (const Named& named : {Named{"map", Condition::Map}, Named{"item", Condition::Item},
                             Named{"checkpoint", Condition::Checkpoint}, Named{"gone", Condition::Gone},
                             Named{"says", Condition::Says}, Named{"popup", Condition::Popup}}) {
    if (kind != named.word) continue;
    if (!need(1)) return false;
    c.kind = named.kind;
    c.name = w[at++];
    return true;
  }
  for (const Named& flag : {Named{"grounded", Condition::Grounded}, Named{"climbing", Condition::Climbing},
                            Named{"swimming", Condition::Swimming}, Named{"lifted", Condition::Lifted},
                            Named{"talking", Condition::Talking}, Named{"saved", Condition::Saved},
                            Named{"dead", Condition::Dead}, Named{"drawn", Condition::Drawn}}) {
    if (kind != flag.word) continue;
    c.kind = flag.kind;
    return true;
  }
  why = "unknown condition \"" + kind + "\"";
  return false;
}

// Conditions joined by "and" up to the end or the word "within".
bool ReadConditions(const std::vector<std::string>& w, size_t& at, std::vector<Condition>& out, std::string& why) {
  // Stops at the first word that isn't "and" and leaves it for the caller to judge. A trailing
  // "and" goes round again and fails as a missing condition.
  for (;;) {
    Condition c;
    if (!ReadCondition(w, at, c, why)) return false;
    out.push_back(c);
    if (at < w.size() && w[at] == "and") {
      ++at;
      continue;
    }
    return true;
  }
}

bool ReadControls(const std::string& word, std::vector<std::string>& out, std::string& why) {
  std::stringstream parts(word);
  std::string part;
  while (std::getline(parts, part, '+')) {
    if (part.empty()) {
      why = "an empty control name in \"" + word + "\"";
      return false;
    }
    out.push_back(part);
  }
  if (out.empty()) why = "no controls";
  return !out.empty();
}

// Needs at least one word, which Parse ensures by skipping blank lines, and an empty why. The line
// and text of the step are the caller's to set.
bool ReadStep(const std::vector<std::string>& w, double stepSeconds, Step& s, std::string& why) {
  const std::string& verb = w[0];
  size_t at = 1;
  // "wait until" is read as a hold without controls, so it shares the conditions and the "within"
  // limit; "wait 2" goes to the branch for seconds further down.
  const bool waitUntil = verb == "wait" && w.size() > 1 && w[1] == "until";
  if (verb == "hold" || verb == "tap" || waitUntil) {
    s.kind = verb == "tap" ? Step::Tap : Step::Hold;
    if (waitUntil) {
      at = 2;
    } else {
      const bool holding = verb == "tap" && w.size() > 3 && w[2] == "holding";
      // "holding" and its controls push "until" from word 2 to word 4. The size test below also
      // asks for one word after it: "hold Jump until grounded" has 4 words, just enough.
      const size_t until = holding ? 4 : 2;
      if (w.size() < until + 2 || w[until] != "until") {
        why = "\"" + verb + " <controls>" + (verb == "tap" ? " [holding <controls>]" : "") +
              " until <conditions>\"";
        return false;
      }
      if (!ReadControls(w[1], s.controls, why)) return false;
      if (holding && !ReadControls(w[3], s.held, why)) return false;
      at = until + 1;
    }
    if (!ReadConditions(w, at, s.conditions, why)) return false;
    // Set first, so that "within" only has to replace it.
    s.steps = kDefaultHoldSteps;
    if (at < w.size() && w[at] == "within") {
      // The count must be the last word of the line, and 0 is refused.
      if (at + 2 != w.size() || !WholeNumber(w[at + 1], s.steps) || s.steps <= 0) {
        why = "\"within\" is followed by a number of steps above 0, last";
        return false;
      }
      at += 2;
    }
  } else if (verb == "press" || verb == "frob") {
    s.kind = Step::Press;
    s.steps = 1;
    if (verb == "frob") {
      s.controls.push_back("Interact");
    } else {
      if (w.size() < 2 || !ReadControls(w[1], s.controls, why)) {
        // Keeps the reason ReadControls gave; why is still empty only when the controls word is
        // missing altogether.
        if (why.empty()) why = "\"press <controls>\"";
        return false;
      }
      at = 2;
      if (at < w.size() && w[at] == "for") {
        if (at + 2 > w.size() || !WholeNumber(w[at + 1], s.steps) || s.steps <= 0) {
          why = "\"for\" is followed by a number of steps above 0";
          return false;
        }
        at += 2;
      }
    }
  } else if (verb == "wait") {
    s.kind = Step::Wait;
    double seconds = 0;
    if (w.size() != 2 || !Number(w[1], seconds) || seconds < 0 || seconds > 3600) {
      why = "\"wait <seconds>\"";
      return false;
    }
    // Rounds to the nearest step: at 1/60 s a step, 0.5 s gives 30 steps, 0.01 s gives 1 and 0.005
    // s gives 0. The upper limit of 3600 s is 216000 steps, well within an int.
    s.steps = int(std::lround(seconds / stepSeconds));
    at = 2;
  } else if (verb == "continue" || verb == "damage" || verb == "newgame") {
    s.kind = verb == "continue" ? Step::Continue : verb == "damage" ? Step::Damage : Step::NewGame;
  } else if (verb == "expect") {
    // Has no "within", as it is checked at once; the word would be refused below as unexpected.
    s.kind = Step::Expect;
    if (!ReadConditions(w, at, s.conditions, why)) return false;
  } else {
    why = "unknown step \"" + verb + "\"";
    return false;
  }
  // The common end of every branch: each has moved at past the words it used, so "frob twice" or
  // "continue now" fails here.
  if (at != w.size()) {
    why = "unexpected \"" + w[at] + "\"";
    return false;
  }
  return true;
}

}  // namespace

void PrintTo(const Script& leg, std::ostream* out) { *out << "leg " << leg.name; }

bool Parse(const std::string& text, const char* source, double stepSeconds, std::vector<Script>& legs,
           std::string& error) {
  legs.clear();
  std::stringstream lines(text);
  std::string line;
  int number = 0;
  // Always returns false, so callers can return it directly. It reports whatever number holds at
  // the time, which is why the empty-leg checks change number first.
  auto fail = [&](const std::string& why) {
    error = std::string(source) + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  // Where the current leg began, so that an empty leg is reported at its own line and not where
  // the next one starts.
  int legLine = 0;
  // A leg without steps is a mistake wherever it ends.
  auto closeLeg = [&]() { return legs.empty() || !legs.back().steps.empty(); };
  while (std::getline(lines, line)) {
    ++number;
    // The comment is cut before quotes are looked at, so a quoted word can't contain '#'.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::vector<std::string> words;
    if (!Split(line, words)) return fail("an unclosed quote");
    if (words.empty()) continue;
    if (words[0] == "leg") {
      if (words.size() != 2 || !IsLegName(words[1])) return fail("\"leg <name>\", the name of letters, digits and '_'");
      for (const Script& leg : legs)
        if (leg.name == words[1]) return fail("a second leg \"" + words[1] + "\"");
      if (!closeLeg()) {
        const int here = number;
        number = legLine;
        fail("leg \"" + legs.back().name + "\" has no steps");
        number = here;
        return false;
      }
      legs.emplace_back();
      legs.back().name = words[1];
      legLine = number;
      continue;
    }
    // Steps or a "start" before any leg line open the leg "route", so a later "leg route" is
    // refused as a second one.
    if (legs.empty()) {
      legs.emplace_back();
      legs.back().name = "route";
      legLine = number;
    }
    Script& out = legs.back();
    if (words[0] == "start") {
      // A campaign already set is the sign that this leg has had its "start".
      if (!out.steps.empty() || !out.campaign.empty()) return fail("\"start\" comes once, before every step of its leg");
      if (words.size() != 5 || !WholeNumber(words[3], out.roomX) || !WholeNumber(words[4], out.roomY))
        return fail("\"start <campaign file> <map> <room x> <room y>\"");
      out.campaign = words[1];
      out.map = words[2];
      continue;
    }
    Step step;
    step.line = number;
    // Always finds a character, since the line gave at least one word. The right end was trimmed
    // above.
    const size_t first = line.find_first_not_of(" \t");
    step.text = line.substr(first);
    std::string why;
    if (!ReadStep(words, stepSeconds, step, why)) return fail(why);
    out.steps.push_back(step);
  }
  if (legs.empty()) {
    number = 0;
    return fail("no steps");
  }
  // The last leg has no leg line after it to trigger the check in the loop, so it is made here; a
  // leg with only a "start" fails too.
  if (!closeLeg()) {
    number = legLine;
    return fail("leg \"" + legs.back().name + "\" has no steps");
  }
  return true;
}

}  // namespace route
