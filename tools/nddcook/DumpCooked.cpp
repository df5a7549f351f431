#include "tools/nddcook/DumpCooked.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/NPrintableText.h"
#include "engine/core/NUTF8.h"
#include "engine/deffile/NDefFile.h"
#include "tools/common/EngineLogEcho.h"
#include "tools/common/ReadSource.h"
#include "tools/common/WriteOutput.h"
#include "tools/nddcook/CookText.h"

namespace nddcook {

namespace {

// A node or key whose name is no XML name would make a dump that is no XML.
bool CheckDumpNames(const char* in, const NDefFileNode& node, bool root) {
  const char* name = node.Name.getString();
  if (!root) {
    const std::string why = NameProblem(name, name ? int(std::strlen(name)) : 0);
    if (!why.empty()) {
      std::fprintf(stderr, "nddcook: \"%s\": node <%s>: %s; its dump would not be XML\n",
                   PrintablePath(in).c_str(), PrintableText(name ? name : "").c_str(), why.c_str());
      return false;
    }
  }
  for (const auto& pair : node.Keys) {
    const char* key = pair.key.getString();
    const std::string why = NameProblem(key, key ? int(std::strlen(key)) : 0);
    if (!why.empty()) {
      std::fprintf(stderr, "nddcook: \"%s\": key %s of node <%s>: %s; its dump would not be XML\n",
                   PrintablePath(in).c_str(), Quoted(key ? key : "").c_str(),
                   PrintableText(name ? name : "").c_str(), why.c_str());
      return false;
    }
  }
  for (const NDefFileNode& child : node.Children)
    if (!CheckDumpNames(in, child, false)) return false;
  return true;
}

// The characters that show nothing or that a terminal obeys written as
// character references, as control bytes are, so that a dump shown on a
// terminal shows every value as it is. Names hold none (CheckDumpNames), so
// only values change.
std::string ReferToHiddenCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (uint8_t(text[at]) < 0x80) {
      out += text[at++];
      continue;
    }
    int size = 0;
    const int c =
        NUTF8Helper::GetCodePoint(text.data() + at, int(std::min<size_t>(text.size() - at, 4)), &size);
    const bool whole = c != NUTF8Helper::ReplacementCharacter || size == 3;
    if (whole && IsHiddenCharacter(uint32_t(c)))
      out += "&#" + std::to_string(c) + ";";
    else
      out.append(text.substr(at, size_t(size)));
    at += size_t(size);
  }
  return out;
}

}  // namespace

int Dump(const char* in, const char* out) {
  std::string bytes;
  if (!tools::ReadSource("nddcook", in, bytes)) return 1;
  std::string text;
  {
    NDefFile def;
    bool loaded = false;
    {
      // The reader says in its log where and why the file does not read.
      const tools::EngineLogEcho echo("nddcook");
      loaded = def.LoadCookedFromMemory(bytes.data(), bytes.size(), in);
    }
    if (!loaded) {
      std::fprintf(stderr, "nddcook: \"%s\" is damaged\n", PrintablePath(in).c_str());
      return 1;
    }
    // The tree holds its own copies; the file's bytes, and then the tree and
    // its first text, are let go as soon as the next step stands without them.
    std::string().swap(bytes);
    if (!CheckDumpNames(in, def.Root, true)) return 1;
    NString xml;
    def.OutputXMLText(xml, 0);
    text = ReferToHiddenCharacters(std::string_view(xml.text, size_t(xml.length > 0 ? xml.length : 0)));
  }
  // No output named, or "-": standard output, said as such when it fails.
  if (!out || tools::IsStandardOutputName(out))
    return tools::WriteStandardOutput("nddcook", "the dump", text.data(), text.size()) ? 0 : 1;
  if (!tools::WriteReplacing("nddcook", out, text.data(), text.size())) return 1;
  return 0;
}

}  // namespace nddcook
