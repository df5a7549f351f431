#pragma once
// Free math helpers: pi, clamping, quadratic roots, hex text, field-of-view
// conversions, discrete cosine transforms, float bit texts and a sine table.

#include <numbers>

// Pi in float, the precision the engine computes angles in; each is the
// float nearest its exact value. Work in double uses std::numbers::pi.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = 0.5f * kPi;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;

// value held to [low, high]. A value that is not a number lands on low, so a
// damaged setting cannot get through. With low above high, a value below low
// gives low and any other high. Otherwise, for numbers, it is std::clamp.
template <typename T>
constexpr T Clamp(T value, T low, T high) {
  if (!(value >= low)) return low;
  return high < value ? high : value;
}

// Real roots of a*t^2 + b*t + k = 0; false (roots 0) when there are none or
// a is 0 (no linear fallback). With a > 0, root1 is the larger root.
bool QuadraticFormula(float a, float b, float k, float& root1, float& root2);

// Every character is a hex digit; anything not 1-9, a-f, A-F counts as 0.
// No sign, no prefix handling; only the last eight digits survive.
int atox(const char* text);

// Field-of-view conversions, in degrees.
float HorizontalFOV(float verticalDegrees, float aspect);
float VerticalFOV(float horizontalDegrees, float aspect);

// Orthonormal transforms in place, sums in floats. Counts of 0 (or less)
// leave the values untouched.
void DCT(float* values, int count);   // DCT-II
void DCTi(float* values, int count);  // DCT-III, the inverse of DCT
void DCT2(float** rows, int rowCount, int columnCount);
void DCT2i(float** rows, int rowCount, int columnCount);

// Writes `length` (at most 32) characters '0'/'1', bit length-1 first, then a
// NUL; text must hold length + 1 characters.
void OutputFloatBits(unsigned int bits, char* text, int length);

// The three texts AnalyzeFloat fills; they are static and each call
// overwrites them.
struct NFloatBitTexts {
  const char* SignStr;
  const char* ExpoStr;
  const char* MantStr;
};
NFloatBitTexts AnalyzeFloat(float value);

// sin(2 pi k / 256) for k = 0 to 255, to six decimal places: a full turn in
// 256 steps, for swings that interpolate between neighbouring entries.
extern const float sintable[256];

// Sine read from sintable, interpolated linearly between neighbouring
// entries: cheap, and the same on every machine.
float tsin(float angle);
// tsin a quarter turn on.
float tcos(float angle);

// x^3 (x (6x - 15) + 10): 0 at 0, 1 at 1, flat at both ends; the splashes and
// fades ease their ramps with it. Not clamped.
inline float SmoothRamp(float x) { return x * x * x * (x * (6.0f * x - 15.0f) + 10.0f); }
