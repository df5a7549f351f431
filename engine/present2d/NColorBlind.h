#pragma once
// The colour matrices of the colour-blind filters, one pair per mode: 0 no
// filter, 1 red-blind, 2 green-blind, 3 blue-blind, 4 no colour. A simulation
// shows what the mode's viewer sees; a correction moves the colour that mode
// loses into channels it keeps. Built once at start-up; stored transposed, so
// an effect multiplying a colour by the matrix gets the rows' formulas.

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"

class NColorBlind {
 public:
  static constexpr int kModeCount = 5;
  static NMat4 SimulationMatrix[kModeCount];
  static NMat4 CorrectionMatrix[kModeCount];

  static void InitMatrices();
  // The correction for a simulation given as rows R', G', B': the row least
  // like the other two picks it; a tie gives the identity.
  static NMat4 CorrectFor(NMat4 const& simulation);
  // Rescales a colour so that its smallest component becomes 0 and the
  // components add up to 1. A grey (all components equal) is left as it is.
  static void NormalizeVector(NVec3& v);

  NColorBlind() = delete;
};
