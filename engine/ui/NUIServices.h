#pragma once
// Fills the entries through which the folders below reach this one: the
// localisation manager's lookups, its test mode and its loading steps for
// the application frame, and the localisation proxy's component tag; the
// menu manager's update, input and questions for the frame, the menus' state
// for the presentation's materials, the engine's text-entry menu for the
// game object's factory and "uitest", and the engine's other menus (pause,
// options, the settings menus, the confirmation) for its factories; the
// controller glyph sets for the engine's interface assets. Each manager goes
// at its place in the ordered shut-down, and its entries with it, so nothing
// after that makes a new one.

class NUIServices {
 public:
  static void Install();
};
