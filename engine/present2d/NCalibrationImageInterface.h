#pragma once
// The material of a calibration picture: the image the brightness and
// colour-filter menus show while the player adjusts the display. The menus
// frame the picture by its shape, so every such material tells it.

#include "engine/renderer/NMaterial.h"

class NCalibrationImageInterface : public NMaterial {
 public:
  ~NCalibrationImageInterface() override = default;
  // The picture's width divided by its height.
  virtual float GetImageRatio() = 0;
};
