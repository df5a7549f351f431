#pragma once
// The engine's top options menu: a centred column of buttons, one per
// sub-menu, with Back last. A game derives its own options menu from this
// one: it lists its entries in AssembleSubMenuData and handles their names in
// HandleSubMenu after this class's own (which says whether it knew the name).
// Every sub-menu comes fresh from the game object's factory.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/ui/NGameMenu.h"

// One entry: the button's name, and where its text is.
struct NSubMenuDatum {
  NHashedString Name = gNullStr;
  NHashedString LocFile = gNullStr;
  NHashedString LocSection = gNullStr;
  NHashedString LocKey = gNullStr;
};

class NDefaultOptionsMenu : public NGameMenu {
 public:
  // Empty: the factory calls SetUpButtons once the object is whole.
  NDefaultOptionsMenu() = default;
  ~NDefaultOptionsMenu() override = default;

  // The listed entries and Back, 56 units apart, centred on y 384, in a panel.
  void SetUpButtons();
  void Handle(const EMenuMessage& message, void* parameter) override;
  // Appends the entries (never Back).
  virtual void AssembleSubMenuData(NUtilVector<NSubMenuDatum>& out);
  // Acts on a chosen entry; false for a name it does not know.
  virtual bool HandleSubMenu(NHashedString name);
};
