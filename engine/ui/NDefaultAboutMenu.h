#pragma once
// The engine's about screen: a line of text, a button showing the maker's
// web page (accepting it hands the address to the game object, which leaves
// fullscreen for the browser; the menu stays), and Back.

#include "engine/ui/NGameMenu.h"

class NDefaultAboutMenu : public NGameMenu {
 public:
  NDefaultAboutMenu();
  ~NDefaultAboutMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;

  // The maker's web page: the game object's author site.
  static NString SiteURL();
};
