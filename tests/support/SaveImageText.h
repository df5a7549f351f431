#pragma once
// A save file (".nsd", the current version) as lines of text, one for every
// field it holds, in the order of its bytes: the header but its save time,
// each data set's name and GUID counter, and per entity package every key of
// its node tree with the path of sections above it, and its loose strings.
// Two saves of the same game compare line by line, so equal lines are equal
// bytes (but the save time), and a difference names the entity, the section
// and the key. Keys listed as masked (a section on the key's path, such as a
// component's tag, and the key's name) have their value replaced by "*", so
// fields that follow the clock rather than the game can be set aside by
// name. Nothing is interned: reading a save here changes no name's id in the
// process, so it cannot change the order of a later save.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSaveFile.h"

namespace trov_test {

// A key of a section: the name of a node on the key's path and the key's name.
using SaveKey = std::pair<std::string, std::string>;

namespace save_image_detail {

// One cooked node record as the bytes hold it: its name, its keys and its
// children, each key a line.
inline bool NodeLines(NByteReader& in, const std::string& path, std::vector<std::string> sections,
                      const std::set<SaveKey>& masked, std::vector<std::string>& out, int depth) {
  std::string name, key, value;
  uint32_t keys = 0, children = 0;
  if (depth > NDefFile::kMaxCookedDepth || !in.readLengthPrefixed(name, NDefFile::kMaxCookedString) ||
      !in.read(keys) || !in.read(children))
    return false;
  sections.push_back(name);
  const std::string here = path + "/" + name;
  for (uint32_t i = 0; i < keys; ++i) {
    if (!in.readLengthPrefixed(key, NDefFile::kMaxCookedString) ||
        !in.readLengthPrefixed(value, NDefFile::kMaxCookedString))
      return false;
    bool hidden = false;
    for (const std::string& section : sections) hidden = hidden || masked.count(SaveKey(section, key)) != 0;
    out.push_back(here + " " + key + " = " + (hidden ? std::string("*") : value));
  }
  for (uint32_t i = 0; i < children; ++i)
    if (!NodeLines(in, here, sections, masked, out, depth + 1)) return false;
  return true;
}

}  // namespace save_image_detail

// False, with why, for bytes that are not a whole save of the current
// version; lines then holds what was read before.
inline bool SaveImageLines(const std::vector<uint8_t>& bytes, const std::set<SaveKey>& masked,
                           std::vector<std::string>& lines, std::string& why) {
  lines.clear();
  NByteReader in(bytes.data(), bytes.size());
  uint8_t magic[4] = {};
  int16_t major = 0, minor = 0;
  uint32_t saveTime = 0;
  int32_t engine = 0, project = 0, sets = 0;
  if (!in.readBytes(magic, 4) || std::string(magic, magic + 4) != ".nsd" || !in.read(major) || !in.read(minor) ||
      major != NSaveFile::kMajor || minor != NSaveFile::kMinor) {
    why = "not a save of the current version";
    return false;
  }
  // The save time is the wall clock's: always left out.
  if (!in.read(saveTime) || !in.read(engine) || !in.read(project) || !in.read(sets) || sets < 0) {
    why = "header cut short";
    return false;
  }
  lines.push_back("change lists " + std::to_string(engine) + " " + std::to_string(project));
  std::string text;
  char guidText[16];
  for (int32_t s = 0; s < sets; ++s) {
    uint32_t counter = 0, packages = 0;
    if (!in.readLengthPrefixed(text, NSaveFile::kMaxSetName) || !in.read(counter) || !in.read(packages)) {
      why = "data set " + std::to_string(s) + " cut short";
      return false;
    }
    const std::string set = text.empty() ? "(live)" : text;
    std::snprintf(guidText, sizeof guidText, "%08X", counter);
    lines.push_back("set " + set + " next GUID " + guidText);
    for (uint32_t p = 0; p < packages; ++p) {
      uint32_t guid = 0, hasNode = 0, strings = 0;
      if (!in.read(guid) || !in.read(hasNode)) {
        why = "a package of set " + set + " cut short";
        return false;
      }
      std::snprintf(guidText, sizeof guidText, "%08X", guid);
      const std::string where = set + " " + guidText;
      lines.push_back(where);
      if (hasNode != 0 && !save_image_detail::NodeLines(in, where, {}, masked, lines, 0)) {
        why = "the node of " + where + " is damaged";
        return false;
      }
      if (!in.read(strings) || strings > in.remaining() / 4) {
        why = "the strings of " + where + " cut short";
        return false;
      }
      for (uint32_t i = 0; i < strings; ++i) {
        if (!in.readLengthPrefixed(text)) {
          why = "a string of " + where + " cut short";
          return false;
        }
        lines.push_back(where + " string " + text);
      }
    }
  }
  if (in.remaining() != 0) {
    why = std::to_string(in.remaining()) + " bytes after the last data set";
    return false;
  }
  return true;
}

// The lines of a that b lacks ("- ...") and of b that a lacks ("+ ..."), in
// order, at most limit of them; when both hold the same lines in another
// order, the first place they part.
inline std::string SaveLinesDiffer(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                   size_t limit = 20) {
  const std::multiset<std::string> inA(a.begin(), a.end()), inB(b.begin(), b.end());
  std::string out;
  size_t shown = 0;
  for (const std::string& line : a)
    if (inB.count(line) < inA.count(line) && shown++ < limit) out += "- " + line + "\n";
  for (const std::string& line : b)
    if (inA.count(line) < inB.count(line) && shown++ < limit) out += "+ " + line + "\n";
  if (!out.empty()) return out;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return "the same lines in another order, from line " + std::to_string(i) + ":\n- " + a[i] +
                             "\n+ " + b[i] + "\n";
  return out;
}

}  // namespace trov_test
