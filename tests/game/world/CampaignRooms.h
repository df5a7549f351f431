#pragma once
// Every room of the default campaign, map by map: the reachability test
// checks that the shipped maps hold exactly these, and the scripted route
// that it enters every one of them.

namespace campaign_rooms {

struct Room {
  const char* map;
  int x, y;
};

inline constexpr Room kRooms[] = {
    {"Overworld", 0, 0}, {"Overworld", 1, 0}, {"Overworld", 2, 0}, {"Sample", 0, 0}, {"Sample", 1, 0},
    {"Sample", 0, 1},    {"Sample", 3, 0},    {"Sample", 4, 0},    {"Annex", 0, 0},  {"Annex", 1, 0},
    {"Grotto", 0, 1},    {"Grotto", 1, 1},    {"Grotto", 1, 2},    {"Grotto", 1, 0},
};

}  // namespace campaign_rooms
