#include "tools/common/Usage.h"

#include <cstdio>
#include <cstring>

#include "engine/core/NPrintableText.h"
#include "tools/common/WriteOutput.h"

namespace tools {

namespace {

bool IsHelp(const char* word) { return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0; }

bool IsOption(const char* word) { return word[0] == '-' && word[1] != 0; }

std::string Quoted(const char* word) { return "\"" + PrintableText(word) + "\""; }

// An empty word names nothing: taken for a name, it would reach a file
// only after work had begun, or stand for a folder it never named (the
// root, the working folder).
void RefuseEmpty(Arguments& words) {
  if (words.refusal.empty()) words.refusal = "an empty word \"\" names nothing";
}

}  // namespace

bool Arguments::Has(const char* name) const {
  for (const GivenOption& given : options)
    if (std::strcmp(given.name, name) == 0) return true;
  return false;
}

const char* Arguments::Value(const char* name) const {
  const char* value = nullptr;
  for (const GivenOption& given : options)
    if (std::strcmp(given.name, name) == 0) value = given.value;
  return value;
}

Arguments ReadArguments(int argc, const char* const* argv, std::initializer_list<Option> options) {
  Arguments words;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const char* word = argv[i];
    if (IsHelp(word)) {
      words.helpAsked = true;
    } else if (!IsOption(word)) {
      if (word[0] == 0) RefuseEmpty(words);
      words.operands.push_back(word);
    } else if (words.refusal.empty()) {
      const Option* known = nullptr;
      for (const Option& option : options)
        if (std::strcmp(option.name, word) == 0) known = &option;
      if (!known) {
        words.refusal = "unknown option " + Quoted(word);
      } else if (!known->takesValue) {
        words.options.push_back({known->name, nullptr});
      } else if (i + 1 == argc) {
        words.refusal = "option " + Quoted(word) + " needs a value";
      } else if (IsHelp(argv[i + 1])) {
        // A request for help there is seen on the next turn.
      } else if (IsOption(argv[i + 1])) {
        // A forgotten value would make the next option (or "--") a file's
        // name; a value that begins with '-' is given as "./-x".
        words.refusal = "option " + Quoted(word) + " needs a value, not " + Quoted(argv[i + 1]);
      } else if (argv[i + 1][0] == 0) {
        // Forgotten as well, its place kept by an empty word ("--root $unset").
        words.refusal = "option " + Quoted(word) + " needs a value, not " + Quoted(argv[++i]);
      } else {
        words.options.push_back({known->name, argv[++i]});
      }
    }
  }
  for (++i; i < argc; ++i) {
    if (argv[i][0] == 0) RefuseEmpty(words);
    words.operands.push_back(argv[i]);
  }
  return words;
}

int SayUsage(const char* tool, const char* usage, const Arguments& words) {
  if (words.helpAsked) return WriteStandardOutput(tool, "the usage", usage, std::strlen(usage)) ? 0 : 1;
  if (!words.refusal.empty()) std::fprintf(stderr, "%s: %s\n", tool, words.refusal.c_str());
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace tools
