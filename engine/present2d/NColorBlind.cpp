/*
 * Fills the two matrix tables from fixed simulation weights. InitMatrices writes the simulations
 * by rows, derives the corrections from them and transposes both tables last, so it has to run
 * before an effect reads them, and CorrectFor must be given the form before transposing.
 */
#include "engine/present2d/NColorBlind.h"

#include <initializer_list>

NMat4 NColorBlind::SimulationMatrix[NColorBlind::kModeCount];
NMat4 NColorBlind::CorrectionMatrix[NColorBlind::kModeCount];

namespace {
// A colour matrix from its three rows; the fourth row keeps alpha.
NMat4 FromRows(NVec3 r, NVec3 g, NVec3 b) {
  return NMat4(NVec4(r, 0.0f), NVec4(g, 0.0f), NVec4(b, 0.0f), NVec4(0.0f, 0.0f, 0.0f, 1.0f));
}

NVec3 MatrixRow(NMat4 const& m, int row) { return NVec3(m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]); }
}  // namespace

void NColorBlind::InitMatrices() {
  SimulationMatrix[0] = NMat4();
  // The weights of each row add up to 1 in every mode, so greys come through unchanged.
  SimulationMatrix[1] = FromRows({0.567f, 0.433f, 0.0f}, {0.558f, 0.442f, 0.0f}, {0.0f, 0.242f, 0.758f});
  SimulationMatrix[2] = FromRows({0.625f, 0.375f, 0.0f}, {0.7f, 0.3f, 0.0f}, {0.0f, 0.3f, 0.7f});
  SimulationMatrix[3] = FromRows({0.95f, 0.05f, 0.0f}, {0.0f, 0.433f, 0.567f}, {0.0f, 0.475f, 0.525f});
  SimulationMatrix[4] =
      FromRows({0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f});
  // Mode 0 comes out as the identity, because its rows have dot products of 0 and tie.
  for (int i = 0; i < 4; ++i) CorrectionMatrix[i] = CorrectFor(SimulationMatrix[i]);
  CorrectionMatrix[4] = NMat4();
  for (int i = 0; i < kModeCount; ++i) {
    SimulationMatrix[i] = SimulationMatrix[i].getTranspose();
    CorrectionMatrix[i] = CorrectionMatrix[i].getTranspose();
  }
}

NMat4 NColorBlind::CorrectFor(NMat4 const& simulation) {
  const NVec3 a = MatrixRow(simulation, 0), b = MatrixRow(simulation, 1), c = MatrixRow(simulation, 2);
  // Each sum tells how much one row resembles the other two: p the second, q the first, r the
  // third. Mode 1 gives about 0.615, 0.613 and 0.212, so r is smallest and the third case applies.
  const float p = a.dot(b) + b.dot(c);
  const float q = a.dot(b) + a.dot(c);
  const float r = a.dot(c) + b.dot(c);
  if (q < p && q < r)
    return FromRows({0.72397095f, 0.0f, 0.27602905f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  if (p < q && p < r)
    return FromRows({0.0f, 0.0f, 1.0f}, {0.33747178f, 0.6625282f, 0.0f}, {0.0f, 0.0f, 1.0f});
  if (r < p && r < q)
    return FromRows({1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.8373752f, 0.16262482f});
  return NMat4();
}

void NColorBlind::NormalizeVector(NVec3& v) {
  float lo = v.x, hi = v.x;
  for (float c : {v.y, v.z}) {
    lo = c < lo ? c : lo;
    hi = c > hi ? c : hi;
  }
  // No spread to rescale by.
  if (!(hi > lo)) return;
  // (0.2, 0.4, 0.6) becomes (0, 0.5, 1) here and then (0, 1/3, 2/3). The largest component is now
  // 1, so the sum below can't be zero.
  NVec3 n((v.x - lo) / (hi - lo), (v.y - lo) / (hi - lo), (v.z - lo) / (hi - lo));
  n /= n.x + n.y + n.z;
  v = n;
}
