#pragma once
// The size of a room: 32 x 26 cells of 8 x 8 pixels, 256 x 208 pixels, x to
// the right and y downward. The game's camera shows one room at a time, so
// its view is a room's size too.

constexpr int kCellPixels = 8;
constexpr int kRoomCellsX = 32;
constexpr int kRoomCellsY = 26;
constexpr int kRoomPixelsX = kRoomCellsX * kCellPixels;
constexpr int kRoomPixelsY = kRoomCellsY * kCellPixels;
// The same in the floats that positions are held in.
constexpr float kRoomWidth = float(kRoomPixelsX);
constexpr float kRoomHeight = float(kRoomPixelsY);
