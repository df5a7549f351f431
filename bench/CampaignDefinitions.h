#pragma once
// Cooked campaign (or kernel) definitions for the campaign benchmarks: an ID,
// an optional display name, an entry map and eight listed maps, as a
// campaign file in the data holds them.

#include <string>

#include "engine/deffile/NDefFile.h"

namespace bench_campaigns {

// Writes one cooked definition to path; tag is "Campaign" or "Kernel", a
// null name leaves the display name out.
inline void WriteDefinition(const std::string& path, const char* tag, int index, const char* name) {
  NDefFile file;
  NDefFileNode node;
  node.Name = NHashedString(tag);
  node.SetKeyValue(NHashedString("ID"), ("C" + std::to_string(index)).c_str());
  if (name) node.SetKeyValue(NHashedString("Name"), name);
  NDefFileNode& entry = node.GetChildForOutput(NHashedString("Metadata")).GetChildForOutput(NHashedString("Entry"));
  entry.SetKeyValue(NHashedString("MapName"), "Start");
  entry.SetKeyValue(NHashedString("MapX"), 0);
  entry.SetKeyValue(NHashedString("MapY"), 0);
  NDefFileNode& maps = node.GetChildForOutput(NHashedString("Maps"));
  for (int m = 0; m < 8; ++m) {
    NDefFileNode map;
    map.Name = NHashedString("Map");
    map.SetKeyValue(NHashedString("Name"), ("Map " + std::to_string(m)).c_str());
    map.SetKeyValue(NHashedString("Src"), ("Maps\\Map" + std::to_string(m) + ".map").c_str());
    maps.AddChild(map);
  }
  file.Root.AddChild(node);
  file.SaveCooked(path.c_str());
}

}  // namespace bench_campaigns
