#pragma once
// The CRT tuner pages: a Back button, a description line for the selected
// row and one slider row per tuning variable, each row writing its variable
// live so the picture behind the page changes while the player drags. The
// pages differ only in their rows (and two of them in extra notches).

#include <cstdint>

#include "engine/ui/NGameMenu.h"

class NConfigSlider;

// One slider row: the label key (its description key adds "Desc"), the
// variable (a null section is the headerless one), the curve exponent and
// the shown and written formats.
struct CRTTunerRow {
  const char* label;
  const char* section;
  const char* key;
  float exponent;
  const char* shown;
  const char* written;
};

struct CRTTunerRows {
  const CRTTunerRow* rows;
  uint32_t count;
};

class CRTTunerMenu : public NGameMenu {
 public:
  CRTTunerMenu() = default;
  // Hides the tuner's pictures again.
  ~CRTTunerMenu() override;

  // Opening shows the tuner's pictures beside the rows. Accept on Back
  // closes the page; Cancel already does by default.
  void Handle(const EMenuMessage& message, void* parameter) override;
  // No backdrop: the picture stays fully visible behind the page.
  void OverrideBackdropOpacity(float& opacity) override { opacity = 0; }
  // Builds the page once, before it is opened.
  virtual void SetUpButtons() {}

  // The slider of row k.
  NConfigSlider* RowSlider(uint32_t k) const;

  static CRTTunerRows ShapeRows();
  static CRTTunerRows ColorRows();
  static CRTTunerRows LightingRows();
  static CRTTunerRows PostRows();
  static CRTTunerRows CameraRows();

 protected:
  // Back, the description label, the rows and the bottom panel. A row whose
  // variable is missing or has no range is shown disabled, writing nothing.
  void BuildPage(CRTTunerRows rows);
  // The slider of the row with this label key; null when the page has none.
  NConfigSlider* FindRow(CRTTunerRows rows, const char* label) const;
};

class CRTTunerMenu_Shape : public CRTTunerMenu {
 public:
  // Without the simulation the curvature rows are disabled; the pixel aspect
  // gets notches at square pixels and at the screen's own shape.
  void SetUpButtons() override;
};

class CRTTunerMenu_Color : public CRTTunerMenu {
 public:
  void SetUpButtons() override;
};

class CRTTunerMenu_Lighting : public CRTTunerMenu {
 public:
  void SetUpButtons() override { BuildPage(LightingRows()); }
};

class CRTTunerMenu_Post : public CRTTunerMenu {
 public:
  void SetUpButtons() override { BuildPage(PostRows()); }
};

class CRTTunerMenu_Camera : public CRTTunerMenu {
 public:
  void SetUpButtons() override { BuildPage(CameraRows()); }
};
