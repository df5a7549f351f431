/*
 * Turns one readable source into one binary file, from the command line or through Compile. Run
 * checks the words and the version option first, then reads the source, compiles it in memory and
 * writes the output last, so a source that fails to parse never reaches the write. Compile joins
 * the parser to the writer that fits the kind the source names.
 */
#include "tools/mapc/MapCompiler.h"

#include <cstdio>
#include <cstring>

#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "tools/common/ReadSource.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"

namespace mapc {

// Bytes are produced only after the whole source has parsed; on failure `out` keeps what it held
// and `error` says why. `version` and `dropped` matter for maps alone, and a null `version` leaves
// the map at the one its source names.
bool Compile(const std::string& text, const std::string& name, std::vector<uint8_t>& out, std::string& error,
             const Version* version, std::vector<std::string>* dropped) {
  Source source;
  if (!Parse(text, name, source, error)) return false;
  switch (source.kind) {
    case Kind::Map:
      out = WriteMap(source.map, version ? *version : source.map.version, dropped);
      break;
    case Kind::Collision:
      out = WriteCollision(source.collision);
      break;
    case Kind::Animations:
      out = WriteAnimations(source.animations);
      break;
    case Kind::Customs:
      out = WriteCustoms(source.customs);
      break;
  }
  return true;
}

int Run(int argc, const char* const* argv) {
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  const char* usage = "usage: mapc [--version M.m] <source> <output>\n";
  const tools::Arguments words = tools::ReadArguments(argc, argv, {{"--version", true}});
  if (!words.Usable() || words.operands.size() != 2) return tools::SayUsage("mapc", usage, words);
  const std::vector<const char*>& paths = words.operands;
  // Before anything is said: it would land in the output.
  if (tools::StandardErrorHoldsAnOutput({paths[1]})) return 1;
  Version version;
  // A value outside the range ends the run with 2 before the source is read; failures of the
  // source or the output give 1.
  for (const tools::Arguments::GivenOption& given : words.options) {
    if (!ParseVersion(given.value, version) || version.major < 2 || version.major > 5) {
      std::fprintf(stderr, "mapc: map versions run from 2.0 to 5.0, not \"%s\"\n",
                   PrintableText(given.value).c_str());
      return 2;
    }
  }
  // Without the option `version` is still 0.0, so this flag decides whether Compile gets it or
  // null.
  const bool versionGiven = words.Has("--version");
  std::string text;
  if (!tools::ReadSource("mapc", paths[0], text)) return 1;
  // Named in every message as a terminal may show it.
  const std::string source = PrintablePath(paths[0]);
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<std::string> dropped;
  // `error` already starts with the source's name and line, so only the tool's name goes in front.
  if (!Compile(text, source, bytes, error, versionGiven ? &version : nullptr, &dropped)) {
    std::fprintf(stderr, "mapc: %s\n", error.c_str());
    return 1;
  }
  // Left-out features are warnings: the file is still written and the exit code depends on the
  // write alone.
  for (const std::string& what : dropped)
    std::fprintf(stderr, "mapc: %s: the version written has no room for %s; left out\n", source.c_str(),
                 what.c_str());
  return tools::WriteReplacing("mapc", paths[1], bytes.data(), bytes.size()) ? 0 : 1;
}

}  // namespace mapc
