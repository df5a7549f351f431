#pragma once
// Console commands: the registry of named handlers, the one tokenizer every
// typed or passed line goes through, and the autocomplete query.
//
// Each parse owns its own copy of the line, so a handler may run another line
// while it still reads its own arguments, and a line may be of any length.

#include <cstdint>
#include <memory>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

// Element 0 of the arguments is the command name as typed; the context is null
// when the console dispatches.
using ConsoleCommandHandler = void (*)(NUtilVector<char*>& args, void* context);

// One row of a table of commands registered together.
struct ConsoleCommandRow {
  const char* name;
  ConsoleCommandHandler handler;
  const char* usage;
  bool developerOnly;
};

struct ConsoleCommandData {
  ConsoleCommandData();

  ConsoleCommandHandler handler;
  NHashedString usage;
  // Offered by autocomplete only in developer mode; runs when typed either way.
  bool developerOnly;
};

struct ConsoleCommandMatch {
  NHashedString command;
  NHashedString usage;
  // Where the typed text starts inside the command name.
  int32_t matchPosition = 0;
};

// A tokenized line: the argument pointers and the storage they point into.
class NConsoleArgs {
 public:
  NConsoleArgs() = default;
  NConsoleArgs(const NConsoleArgs&) = delete;
  NConsoleArgs& operator=(const NConsoleArgs&) = delete;

  // Replaces the arguments with the tokens of line (null counts as empty).
  // True when some token was ended by a separator or was quoted.
  bool parse(const char* line);
  void clear();

  NUtilVector<char*> args;

 private:
  std::unique_ptr<char[]> buffer;
};

class NConsoleCommandRegistry {
 public:
  // Names are case-insensitive; registering a name again replaces its entry.
  void Register(NHashedString name, ConsoleCommandHandler handler, const NString& usage, bool developerOnly);
  // Null when the name is not registered.
  const ConsoleCommandData* Find(NHashedString name) const;
  // Fills matches with the commands fitting the line's first token and returns
  // that token's length (0 without a token). Without a separator after the
  // token the name only has to contain it; with one it must equal it.
  int GetAutocompleteMatches(const char* line, NUtilVector<ConsoleCommandMatch>& matches, bool devMode) const;

  NUtilMap<ConsoleCommandData, NHashedString> commands;
};
