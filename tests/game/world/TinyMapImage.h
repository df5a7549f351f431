#pragma once
// One map file written out byte by byte: a version 5.0 map with every kind of
// field, its rooms stored 1 x 1 cells of 1 layer so the image stays short.
// The map compiler must write exactly this for kTinyMapSource, and the
// world's reader must read it as the comments say.

#include <cstdint>

inline constexpr const char* kTinyMapSource =
    "map 5.0\n"
    "size 1 1 1\n"
    "tile X raw 7 -3 0 palette 2 sub 9\n"
    "room 5 -6\n"
    "instance 305419896 text \"A\" \"B\" \"C\" numbers 11 -12 extra 1 2 3 4 5 6 7 8\n"
    "edge top map \"M\"\n"
    "layer 0\n"
    "X\n"
    "region 2 -1 3 2 color 10203040 metadata <A/>\n"
    "remap 0 5\n";

// Offsets of the fields the damage tests forge.
enum TinyMapOffset : unsigned {
  kTinyMajor = 0,
  kTinyWidth = 2,
  kTinyHeight = 6,
  kTinyLayers = 10,
  kTinyRoomCount = 30,
  kTinyInstanceCount = 42,
  kTinyText1 = 46,
  kTinyCell = 81,
  kTinyTopEdgeFlags = 87,
  kTinyTopEdgeMap = 88,
  kTinyBottomEdgeFlags = 94,
  kTinyRegionCount = 99,
  kTinyRegionWidth = 111,
  kTinyMetadata = 124,
  kTinyRemapCount = 132,
  kTinySize = 144,
};

inline constexpr uint8_t kTinyMap[kTinySize] = {
    5, 0,                    // 0: version 5.0
    1, 0, 0, 0,              // 2: rooms stored 1 cell across
    1, 0, 0, 0,              // 6: and 1 down
    1, 0, 0, 0,              // 10: of 1 layer
    0, 0, 0, 0, 0, 0, 0, 0,  // 14: reserved
    0, 0, 0, 0, 0, 0, 0, 0,  // 22: reserved
    1, 0, 0, 0,              // 30: one room record
    5, 0, 0, 0,              // 34: room x 5
    0xFA, 0xFF, 0xFF, 0xFF,  // 38: room y -6
    1, 0, 0, 0,              // 42: one instance
    1, 0, 0, 0, 'A',         // 46: text 1
    1, 0, 0, 0, 'B',         // 51: text 2
    1, 0, 0, 0, 'C',         // 56: text 3 (3.4 on)
    0x78, 0x56, 0x34, 0x12,  // 61: GUID 0x12345678
    11, 0, 0, 0,             // 65: two numbers, 11
    0xF4, 0xFF, 0xFF, 0xFF,  // 69: and -12
    1, 2, 3, 4, 5, 6, 7, 8,  // 73: extra bytes (3.3 on)
    7, 0xFD, 0, 2, 9,        // 81: the cell: column 7, row -3, static, palette 2 (3.2 on), sub-palette 9 (4.3 on)
    0, 2,                    // 86: top edge: kind 0, flags 2 (target map)
    1, 0, 0, 0, 'M',         // 88: target map "M"
    0, 0,                    // 93: bottom edge: kind 0, no flags
    0, 0,                    // 95: left edge
    0, 0,                    // 97: right edge
    1, 0, 0, 0,              // 99: one scroll region
    2, 0, 0, 0,              // 103: x 2
    0xFF, 0xFF, 0xFF, 0xFF,  // 107: y -1
    3, 0, 0, 0,              // 111: width 3
    2, 0, 0, 0,              // 115: height 2
    1,                       // 119: has colour (3.1 on)
    0x30, 0x20, 0x10, 0x40,  // 120: colour as blue, green, red, alpha
    4, 0, 0, 0, '<', 'A', '/', '>',  // 124: metadata "<A/>"
    1, 0, 0, 0,              // 132: one remap pair (4.4 on)
    0, 0, 0, 0,              // 136: from 0
    5, 0, 0, 0,              // 140: to 5
};
