// Cooks readable definition sources into ".ndd" files and dumps them back.
//
//   nddcook cook [--root DIR] [--depfile FILE] <source.xml|source.ini> <out.ndd>
//   nddcook dump <in.ndd> [out.xml]
//
// An output named "-" (or a dump given none) is standard output; a file of
// that name is reached as "./-".
//
// XML sources hold the definition's top-level nodes as a sequence of
// elements; INI sources become one node per section.
//
// A top-level <Include File="Entities/X.ndd.xml"/> in an XML source is
// replaced by the top-level elements of that file (relative to the data
// folder: --root, else the source's own folder). The including file's own
// elements replace every included element of the same name and are appended
// otherwise, so an instance file can pull in a definition and override its
// GUID, Name or Spatial. --depfile writes the sources read, for the build;
// the output and the depfile are written both or neither.
//
// Elements go through the engine's own XML reader and INI entries through
// its INI parser; each record comes out as the engine would write the tree,
// its names spelled and its keys ordered as the engine's name table has
// them. Nothing is held as a tree: records are written as the reader meets
// their elements, so a source costs a few times its own size whatever its
// shape.
//
// A source is refused, with its line and the reason, when it holds a NUL
// byte, leaves an XML element, comment or section open, closes an element
// with another element's name or closes none, nests elements past the
// reader's depth, names an element, attribute, section or key with something
// that is not an XML name of at most 255 bytes (nor one holding a character
// that shows nothing or that a terminal obeys), opens an INI section header
// without closing it, or includes a file whose name holds a control byte. A
// dump refuses a cooked file whose names would not make XML, and writes the
// hidden characters of values as character references.

#include "tools/nddcook/nddcook.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"
#include "tools/nddcook/CookINI.h"
#include "tools/nddcook/CookText.h"
#include "tools/nddcook/CookXML.h"
#include "tools/nddcook/DumpCooked.h"

namespace nddcook {

namespace {

int Usage(const tools::Arguments& words) {
  return tools::SayUsage(
      "nddcook",
      "usage: nddcook cook [--root DIR] [--depfile FILE] <source.xml|source.ini> <out.ndd>\n"
      "       nddcook dump <in.ndd> [out.xml]\n",
      words);
}

bool EndsWithIgnoringCase(const char* text, const char* suffix) {
  const size_t t = std::strlen(text), s = std::strlen(suffix);
  return t >= s && strcasecmp(text + t - s, suffix) == 0;
}

std::string EscapeForDepfile(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') escaped += '\\';
    if (c == '$') escaped += '$';
    escaped += c;
  }
  return escaped;
}

std::string DepfileText(const char* out, const std::vector<std::string>& read) {
  std::string text = EscapeForDepfile(out) + ":";
  for (const std::string& path : read) text += " \\\n  " + EscapeForDepfile(path);
  text += "\n";
  return text;
}

int Cook(const char* source, const char* out, const char* root, const char* depfile) {
  CookState state;
  state.root = root ? root : FolderOfPath(source);
  if (depfile) {
    // Every name the depfile would hold, before anything is cooked.
    for (const std::string& name : {std::string(source), std::string(out), state.root}) {
      if (!HoldsControlByte(name)) continue;
      std::fprintf(stderr, "nddcook: \"%s\" holds a control byte; a depfile cannot name it\n",
                   PrintablePath(name).c_str());
      return 1;
    }
  }
  NOutputFile output;
  const bool cooked = EndsWithIgnoringCase(source, ".ini") ? CookINI(source, out, state, output)
                                                           : CookXML(source, out, state, output);
  if (!cooked) return 1;
  // The build trusts an output only with the sources its depfile names: the
  // two land together or neither does.
  NOutputFile dependencies;
  std::vector<NOutputFile*> outputs = {&output};
  if (depfile) {
    const std::string text = DepfileText(out, state.read);
    if (!tools::StageOutput("nddcook", dependencies, depfile, text.data(), text.size())) return 1;
    outputs.push_back(&dependencies);
  }
  return tools::CommitTogether("nddcook", outputs) ? 0 : 1;
}

}  // namespace

int Run(int argc, char** argv) {
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  const tools::Arguments words = tools::ReadArguments(argc, argv, {{"--root", true}, {"--depfile", true}});
  if (!words.Usable() || words.operands.empty()) return Usage(words);
  const std::vector<const char*>& operands = words.operands;
  const size_t count = operands.size();
  // The outputs are judged before anything is said: it would land in them.
  if (std::strcmp(operands[0], "cook") == 0 && count == 3) {
    if (tools::StandardErrorHoldsAnOutput({operands[2], words.Value("--depfile")})) return 1;
    return Cook(operands[1], operands[2], words.Value("--root"), words.Value("--depfile"));
  }
  // A dump takes no options.
  if (std::strcmp(operands[0], "dump") == 0 && (count == 2 || count == 3) && words.options.empty()) {
    if (tools::StandardErrorHoldsAnOutput({count == 3 ? operands[2] : nullptr})) return 1;
    return Dump(operands[1], count == 3 ? operands[2] : nullptr);
  }
  return Usage(words);
}

}  // namespace nddcook
