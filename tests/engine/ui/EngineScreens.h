#pragma once
// The engine's screens for the layout check, opened as a program opens them:
// through the game object's menu factories and console commands, so a game
// that replaces a menu is checked with its own. Programs run these with
// ScreenLayoutRun and add their own screens.

#include <string>
#include <vector>

#include "tests/engine/ui/ScreenLayout.h"

namespace layout_test {

// Enough for the engine's and a game's groups and their longest list.
constexpr int kMostGroups = 8;
constexpr int kMostPages = 3;
// The colour filter's types: none and four filters.
constexpr int kColourFilterTypes = 5;

// The pause, settings, controls and language menus (the accessibility menu
// with each colour filter), the widget test menu,
// every page of every visible group's bindings (a group or page that does not
// exist opens nothing), the rebinding prompt of the control with the longest
// name, every question the engine's menus ask, the export's message and the
// console over long output with a word typed that many commands hold. The
// options, audio and game-options menus and the title screen are left out:
// games replace them.
std::vector<ScreenCase> EngineScreenCases();

// The name of the accessibility menu's case showing a filter type.
std::string AccessibilityMenu(int filterType);
// The name of a bindings page's case.
std::string BindingsPage(int group, int page);
// The visible groups the bindings cases found.
size_t VisibleGroupsSeen();
// The names of the questions' cases.
std::vector<std::string> QuestionCases();

// Every screen of the cases below at every size, captured, showing text and
// laid out by the rules.
void ExpectLaidOut(const std::string& name, const std::vector<Size>& sizes, const Rules& rules = Rules());
// The screen's menu panel (the one around all of the menu) stands in the
// middle of the menus' space, across and down, at every size.
void ExpectPanelCentred(const std::string& name, const std::vector<Size>& sizes);
// Every bindings page the run showed.
void ExpectBindingsPagesLaidOut(const std::vector<Size>& sizes);

}  // namespace layout_test
