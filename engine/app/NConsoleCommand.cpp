/*
 * Splits a console line into tokens and keeps the table of named handlers that autocomplete
 * searches. Parsing writes terminators into a private copy, so the argument pointers last only
 * until the next parse, a clear or the end of their NConsoleArgs. The parse result tells
 * GetAutocompleteMatches whether the first token is finished and must match a whole name, or is
 * still being typed and may match a part.
 */
#include "engine/app/NConsoleCommand.h"

#include <strings.h>
#include <cstring>

#include "engine/core/NText.h"

namespace {
bool IsCommandSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

ConsoleCommandData::ConsoleCommandData() : handler(nullptr), usage(gEmptyStr), developerOnly(false) {}

void NConsoleArgs::clear() {
  args.clear();
  buffer.reset();
}

bool NConsoleArgs::parse(const char* line) {
  args.clear();
  buffer.reset();
  if (!line || !*line) return false;
  const size_t length = std::strlen(line);
  buffer.reset(new char[length + 1]);
  std::memcpy(buffer.get(), line, length + 1);

  bool ended = false;
  char* p = buffer.get();
  while (*p) {
    if (IsCommandSeparator(*p)) {
      *p++ = '\0';
      continue;
    }
    // A quote counts only at the start of a token: say "a b" gives two tokens, while a"b stays
    // one. An empty pair of quotes gives an empty token.
    if (*p == '"' || *p == '\'') {
      const char quote = *p++;
      args.push(p);
      ended = true;
      char* close = std::strchr(p, quote);
      if (!close) break;  // the token runs to the end of the line
      *close = '\0';
      p = close + 1;
      continue;
    }
    args.push(p);
    while (*p && !IsCommandSeparator(*p)) ++p;
    if (!*p) break;
    *p++ = '\0';
    ended = true;
  }
  return ended;
}

void NConsoleCommandRegistry::Register(NHashedString name, ConsoleCommandHandler handler,
                                       const NString& usage, bool developerOnly) {
  ConsoleCommandData data;
  data.handler = handler;
  data.usage = NHashedString(usage.text ? usage.text : "", false);
  data.developerOnly = developerOnly;
  commands.insert(data, name);
}

const ConsoleCommandData* NConsoleCommandRegistry::Find(NHashedString name) const { return commands(name); }

int NConsoleCommandRegistry::GetAutocompleteMatches(const char* line,
                                                    NUtilVector<ConsoleCommandMatch>& matches,
                                                    bool devMode) const {
  matches.clear();
  NConsoleArgs parsed;
  const bool exact = parsed.parse(line);
  if (parsed.args.empty()) return 0;
  const char* typed = parsed.args[0];
  for (const auto& node : commands) {
    const char* name = node.key.getString();
    if (!name) continue;
    int position = 0;
    if (exact) {
      if (strcasecmp(name, typed) != 0) continue;
    } else {
      // Typing res gives position 0 for "reset" and 3 for "setres".
      const char* at = stristr(name, typed);
      if (!at) continue;
      position = int(at - name);
    }
    if (node.value.developerOnly && !devMode) continue;
    ConsoleCommandMatch match;
    match.command = node.key;
    match.usage = node.value.usage;
    match.matchPosition = position;
    matches.push(match);
  }
  // Quotes are not counted, since the token starts behind the opening one.
  return int(std::strlen(typed));
}
