#pragma once
// The credits: two groups of lines from the string file, left-aligned, the
// lines after a group's first indented, and Back.

#include "engine/ui/NGameMenu.h"

class CreditsMenu : public NGameMenu {
 public:
  static constexpr float kLineHeight = 33.6f;

  CreditsMenu();
  ~CreditsMenu() override = default;

  void Handle(const EMenuMessage& message, void* parameter) override;
  // A label at (256 + indent, y), then y moves down a line.
  void AddLine(const NString& text, float indent, float& y);
  void AdvanceLine(float& y) { y += kLineHeight; }
};
