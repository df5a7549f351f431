#pragma once
// Fills the entries through which the folders below reach this one: the
// localisation manager's lookups, its test mode and its loading steps for
// the application frame, and the localisation proxy's component tag. The
// manager goes at its place in the ordered shut-down, and the entries with it,
// so nothing after that makes a new one.

class NUIServices {
 public:
  static void Install();
};
