#pragma once
// A save file (".nsd", the current version) as lines of text, one for every
// field it holds: the header but its save time, each data set's name and
// GUID counter, and per entity package every key of its node tree with the
// path of sections above it, and its loose strings. Two saves of the same
// game compare line by line, and a difference names the entity, the section
// and the key. Keys listed as masked (a section on the key's path, such as a
// component's tag, and the key's name) have their value replaced by "*", so
// fields that follow the clock rather than the game can be set aside by
// name.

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

inline std::string Name(const NHashedString& name) { return name.getString() ? name.getString() : "?"; }

inline void NodeLines(const NDefFileNode& node, const std::string& path, std::vector<std::string> sections,
                      const std::set<SaveKey>& masked, std::vector<std::string>& out) {
  sections.push_back(Name(node.Name));
  const std::string here = path + "/" + sections.back();
  for (const auto& key : node.Keys) {
    const std::string name = Name(key.key);
    bool hidden = false;
    for (const std::string& section : sections) hidden = hidden || masked.count(SaveKey(section, name)) != 0;
    const NString& value = key.value;
    out.push_back(here + " " + name + " = " +
                  (hidden ? std::string("*") : std::string(value.text ? value.text : "", size_t(value.length))));
  }
  for (const NDefFileNode& child : node.Children) NodeLines(child, here, sections, masked, out);
}

}  // namespace save_image_detail

// False, with why, for bytes that are not a whole save of the current
// version; lines then holds what was read before.
inline bool SaveImageLines(const std::vector<uint8_t>& bytes, const std::set<SaveKey>& masked,
                           std::vector<std::string>& lines, std::string& why) {
  using save_image_detail::Name;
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
      NDefFileNode node;
      if (hasNode != 0 && !NDefFile::LoadCooked_Node(in, node, "save image")) {
        why = "the node of " + where + " is damaged";
        return false;
      }
      if (hasNode != 0) save_image_detail::NodeLines(node, where, {}, masked, lines);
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
// order, at most limit of them.
inline std::string SaveLinesDiffer(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                   size_t limit = 20) {
  const std::multiset<std::string> inA(a.begin(), a.end()), inB(b.begin(), b.end());
  std::string out;
  size_t shown = 0;
  for (const std::string& line : a)
    if (inB.count(line) < inA.count(line) && shown++ < limit) out += "- " + line + "\n";
  for (const std::string& line : b)
    if (inA.count(line) < inB.count(line) && shown++ < limit) out += "+ " + line + "\n";
  return out;
}

}  // namespace trov_test
