#include "tests/e2e/KeyScript.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace e2e {

namespace {

struct Word {
  std::string text;
  bool quoted = false;
};

// Splits one line into words; false on an unclosed quote.
bool SplitLine(const std::string& line, std::vector<Word>& words) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      words.push_back({line.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#')
        ++end;
      words.push_back({line.substr(i, end - i), false});
      i = end;
    }
  }
  return true;
}

bool Seconds(const Word& word, double& out) {
  if (word.quoted || word.text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(word.text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 3600) return false;
  out = value;
  return true;
}

// A name handed to xdotool or used in a file name: letters, digits, '_' and '-'.
bool PlainName(const Word& word) {
  if (word.quoted || word.text.empty() || word.text.size() > 64) return false;
  for (const char c : word.text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

struct Command {
  const char* name;
  ScriptStep::Kind kind;
};
const Command kCommands[] = {
    {"launch", ScriptStep::Launch}, {"log", ScriptStep::Log},   {"see", ScriptStep::See},
    {"press", ScriptStep::Press},   {"confirm", ScriptStep::Confirm}, {"hold", ScriptStep::Hold},
    {"tap", ScriptStep::Tap},       {"down", ScriptStep::Down},     {"up", ScriptStep::Up},
    {"wait", ScriptStep::Wait},     {"steady", ScriptStep::Steady}, {"shot", ScriptStep::Shot},
    {"mark", ScriptStep::Mark},     {"exit", ScriptStep::Exit},
};

bool IsWord(const Word& word, const char* text) { return !word.quoted && word.text == text; }

// The reason the words are no step, or "" when step holds them.
std::string ParseStep(const std::vector<Word>& words, ScriptStep& step) {
  const Command* command = nullptr;
  for (const Command& c : kCommands)
    if (!words[0].quoted && words[0].text == c.name) command = &c;
  if (!command) return "unknown step \"" + words[0].text + "\"";
  step.kind = command->kind;
  const size_t n = words.size() - 1;
  auto optionalSeconds = [&](size_t at, double fallback) -> std::string {
    step.seconds = fallback;
    if (n < at) return "";
    if (n > at) return "too many words";
    return Seconds(words[at], step.seconds) ? "" : "\"" + words[at].text + "\" is no time in seconds";
  };
  switch (step.kind) {
    case ScriptStep::Launch:
      if (n == 1 && IsWord(words[1], "listening")) step.text = "listening";
      return n == 0 || step.text == "listening" ? "" : "launch takes nothing or \"listening\"";
    case ScriptStep::Log:
      if (n < 1 || !words[1].quoted || words[1].text.empty()) return "log needs a quoted text";
      step.text = words[1].text;
      return optionalSeconds(2, kDefaultTimeout);
    case ScriptStep::See:
      if (n < 1 || !PlainName(words[1])) return "see needs a name";
      step.text = words[1].text;
      return optionalSeconds(2, kDefaultTimeout);
    case ScriptStep::Press:
    case ScriptStep::Tap: {
      const bool tap = step.kind == ScriptStep::Tap;
      if (n < 1 || !PlainName(words[1])) return tap ? "tap needs a name" : "press needs a name";
      step.text = words[1].text;
      step.seconds = tap ? kDefaultTap : kDefaultHold;
      size_t at = 2;
      if (at <= n && !IsWord(words[at], "until") && !(tap && IsWord(words[at], "times"))) {
        if (!Seconds(words[at], step.seconds)) return "\"" + words[at].text + "\" is no time in seconds";
        ++at;
      }
      if (tap && at <= n && IsWord(words[at], "times")) {
        double presses = 0;
        if (at + 1 > n || !Seconds(words[at + 1], presses) || presses > 10 || presses != std::floor(presses))
          return "times needs a whole number from 1 to 10";
        step.presses = int(presses);
        at += 2;
      }
      if (at > n) return tap ? "tap needs until and a probe" : "";
      if (!IsWord(words[at], "until")) return "too many words";
      if (at + 1 > n || !PlainName(words[at + 1])) return "until needs a probe";
      step.until = words[at + 1].text;
      step.untilSeconds = kDefaultTimeout;
      at += 2;
      if (at <= n && !IsWord(words[at], "stepping") && !IsWord(words[at], "waiting")) {
        if (!Seconds(words[at], step.untilSeconds)) return "\"" + words[at].text + "\" is no time in seconds";
        ++at;
      }
      // stepping KEY2 [SECONDS2] while PROBE2, or waiting while PROBE2, as
      // often as given
      while (at <= n) {
        if (tap && IsWord(words[at], "waiting")) {
          if (at + 1 > n || !IsWord(words[at + 1], "while")) return "waiting needs while and a probe";
          if (at + 2 > n || !PlainName(words[at + 2])) return "while needs a probe";
          ScriptStep::Stepping waiting;
          waiting.probe = words[at + 2].text;
          step.stepping.push_back(waiting);
          at += 3;
          continue;
        }
        if (!tap || !IsWord(words[at], "stepping")) return "too many words";
        if (at + 1 > n || !PlainName(words[at + 1])) return "stepping needs a key";
        ScriptStep::Stepping stepping;
        stepping.key = words[at + 1].text;
        stepping.seconds = kDefaultStep;
        at += 2;
        if (at <= n && !IsWord(words[at], "while")) {
          if (!Seconds(words[at], stepping.seconds)) return "\"" + words[at].text + "\" is no time in seconds";
          ++at;
        }
        if (at > n || !IsWord(words[at], "while")) return "stepping needs while and a probe";
        if (at + 1 > n || !PlainName(words[at + 1])) return "while needs a probe";
        stepping.probe = words[at + 1].text;
        step.stepping.push_back(stepping);
        at += 2;
      }
      return "";
    }
    case ScriptStep::Confirm: {
      if (n < 1 || !PlainName(words[1])) return "confirm needs a name";
      step.text = words[1].text;
      step.seconds = kDefaultHold;
      size_t at = 2;
      double hold = 0;
      if (at <= n && Seconds(words[at], hold)) {
        step.seconds = hold;
        ++at;
      }
      if (at > n || !PlainName(words[at]) || words[at].text == "until") return "confirm needs a prompt";
      step.prompt = words[at].text;
      ++at;
      if (at > n || words[at].quoted || words[at].text != "until") return "confirm needs until and a probe";
      if (at + 1 > n || !PlainName(words[at + 1])) return "until needs a probe";
      step.until = words[at + 1].text;
      step.untilSeconds = kDefaultTimeout;
      if (at + 2 > n) return "";
      if (at + 2 < n) return "too many words";
      return Seconds(words[at + 2], step.untilSeconds) ? ""
                                                       : "\"" + words[at + 2].text + "\" is no time in seconds";
    }
    case ScriptStep::Hold:
      if (n < 1 || !PlainName(words[1])) return "hold needs a name";
      step.text = words[1].text;
      if (n < 2 || words[2].quoted || words[2].text != "until") return "hold needs until and a probe";
      if (n < 3 || !PlainName(words[3])) return "until needs a probe";
      step.until = words[3].text;
      step.untilSeconds = kDefaultTimeout;
      if (n > 4) return "too many words";
      if (n == 4 && !Seconds(words[4], step.untilSeconds))
        return "\"" + words[4].text + "\" is no time in seconds";
      return "";
    case ScriptStep::Down:
    case ScriptStep::Up:
    case ScriptStep::Shot:
    case ScriptStep::Mark:
      if (n != 1 || !PlainName(words[1])) return std::string(words[0].text) + " needs one name";
      step.text = words[1].text;
      return "";
    case ScriptStep::Steady:
      return optionalSeconds(1, kDefaultTimeout);
    case ScriptStep::Wait:
      if (n != 1) return "wait needs a time in seconds";
      return Seconds(words[1], step.seconds) ? "" : "\"" + words[1].text + "\" is no time in seconds";
    case ScriptStep::Exit: {
      if (n < 1 || words[1].quoted) return "exit needs a status";
      char* end = nullptr;
      const long code = std::strtol(words[1].text.c_str(), &end, 10);
      if (words[1].text.empty() || *end != '\0' || code < 0 || code > 255) return "exit needs a status 0 to 255";
      step.code = int(code);
      return optionalSeconds(2, kDefaultTimeout);
    }
  }
  return "unknown step";
}

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& out, std::string& error) {
  std::vector<ScriptStep> steps;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::vector<Word> words;
    if (!SplitLine(line, words)) {
      error = "line " + std::to_string(number) + ": unclosed quote";
      return false;
    }
    if (words.empty()) continue;
    ScriptStep step;
    step.line = number;
    const std::string reason = ParseStep(words, step);
    if (!reason.empty()) {
      error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    steps.push_back(step);
  }
  out = std::move(steps);
  return true;
}

std::string Describe(const ScriptStep& step) {
  std::ostringstream s;
  s << "line " << step.line << ": ";
  switch (step.kind) {
    case ScriptStep::Launch: s << "launch" << (step.text.empty() ? "" : " ") << step.text; break;
    case ScriptStep::Log: s << "log \"" << step.text << "\" " << step.seconds; break;
    case ScriptStep::See: s << "see " << step.text << " " << step.seconds; break;
    case ScriptStep::Press:
      s << "press " << step.text << " " << step.seconds;
      if (!step.until.empty()) s << " until " << step.until << " " << step.untilSeconds;
      break;
    case ScriptStep::Confirm:
      s << "confirm " << step.text << " " << step.seconds << " " << step.prompt << " until " << step.until << " "
        << step.untilSeconds;
      break;
    case ScriptStep::Hold: s << "hold " << step.text << " until " << step.until << " " << step.untilSeconds; break;
    case ScriptStep::Tap:
      s << "tap " << step.text << " " << step.seconds << " until " << step.until << " " << step.untilSeconds;
      for (const ScriptStep::Stepping& stepping : step.stepping) {
        if (stepping.key.empty())
          s << " waiting while " << stepping.probe;
        else
          s << " stepping " << stepping.key << " " << stepping.seconds << " while " << stepping.probe;
      }
      break;
    case ScriptStep::Down: s << "down " << step.text; break;
    case ScriptStep::Up: s << "up " << step.text; break;
    case ScriptStep::Wait: s << "wait " << step.seconds; break;
    case ScriptStep::Steady: s << "steady " << step.seconds; break;
    case ScriptStep::Shot: s << "shot " << step.text; break;
    case ScriptStep::Mark: s << "mark " << step.text; break;
    case ScriptStep::Exit: s << "exit " << step.code << " " << step.seconds; break;
  }
  return s.str();
}

}  // namespace e2e
