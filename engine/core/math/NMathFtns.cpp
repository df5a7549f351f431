/*
 * Solves quadratics, parses hex, converts fields of view, runs cosine transforms in one and two
 * dimensions, spells out the bits of a float and reads sines from a table. The functions are
 * independent apart from a few pairs. The transforms share Scale and Step, and work from a copy of
 * their input because they write results over it. AnalyzeFloat formats its three texts through
 * OutputFloatBits into static buffers, and tcos goes through tsin.
 */
#include "engine/core/math/NMathFtns.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

bool QuadraticFormula(float a, float b, float k, float& root1, float& root2) {
  // Set before the checks, so a failed call still leaves both roots defined.
  root1 = 0.0f;
  root2 = 0.0f;
  const float d = b * b - 4.0f * a * k;
  // Written as a negated test so that a discriminant that is not a number is refused along with a
  // negative one.
  if (!(d >= 0.0f)) return false;
  if (!(std::fabs(a) > 0.0f)) return false;
  const float root = std::sqrt(d);
  // For a = 1, b = -3, k = 2 the discriminant is 1, giving root1 = (1 + 3) / 2 = 2 and root2 = (3
  // - 1) / 2 = 1. A negative a swaps which root is larger.
  root1 = (root - b) / (2.0f * a);
  root2 = (-b - root) / (2.0f * a);
  return true;
}

int atox(const char* text) {
  if (text == nullptr) return 0;
  // Unsigned, so digits shifted out of the top are dropped without signed overflow. Eight F digits
  // come back as -1.
  uint32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char ch = *p;
    uint32_t digit = 0;
    if (ch >= '1' && ch <= '9') digit = static_cast<uint32_t>(ch - '0');
    else if (ch >= 'a' && ch <= 'f') digit = static_cast<uint32_t>(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F') digit = static_cast<uint32_t>(ch - 'A' + 10);
    // The shift happens even for a character that is not a hex digit. "1F" gives 16 + 15 = 31 and
    // "0x1F" gives the same, as its leading characters add zeros, but "1 F" gives 0x10F, or 271.
    value = (value << 4) + digit;
  }
  return static_cast<int>(value);
}

float HorizontalFOV(float verticalDegrees, float aspect) {
  const float half = verticalDegrees * kDegreesToRadians * 0.5f;
  // The aspect ratio scales the tangent of the half angle, not the angle itself: 90 degrees
  // vertical at aspect 2 gives about 126.9 degrees, not 180. VerticalFOV divides by the same ratio
  // and so undoes this. Both need angles below 180 degrees, since the tangent has no finite value
  // at a half angle of 90.
  return 2.0f * std::atan(std::tan(half) * aspect) * kRadiansToDegrees;
}

float VerticalFOV(float horizontalDegrees, float aspect) {
  const float half = horizontalDegrees * kDegreesToRadians * 0.5f;
  return 2.0f * std::atan(std::tan(half) / aspect) * kRadiansToDegrees;
}

namespace {
// Orthonormal scale of term k of an n-point transform.
float Scale(int k, int n) {
  // Term 0 has a smaller factor because its cosine is 1 throughout. For n = 4 the factors are 0.5
  // for term 0 and about 0.707 for the rest. With them the inverse is just the transposed sum,
  // with no further division by n.
  return std::sqrt((k == 0 ? 1.0f : 2.0f) / static_cast<float>(n));
}

// Angle step pi/(2n), with pi/2 taken as the float nearest it.
float Step(int n) { return kHalfPi / static_cast<float>(n); }
}  // namespace

void DCT(float* values, int count) {
  if (values == nullptr || count <= 0) return;
  // Each output needs every input, and values is overwritten from the first pass on. The time
  // taken grows with the square of count.
  const std::vector<float> x(values, values + count);
  const float step = Step(count);
  for (int k = 0; k < count; ++k) {
    const float angle = static_cast<float>(k) * step;
    float sum = 0.0f;
    for (int j = 0; j < count; ++j) sum += x[j] * std::cos(angle * static_cast<float>(2 * j + 1));
    // Four values of 1 give 0.5 * 4 = 2 in term 0 and about 0 in the others.
    values[k] = Scale(k, count) * sum;
  }
}

void DCTi(float* values, int count) {
  if (values == nullptr || count <= 0) return;
  const std::vector<float> x(values, values + count);
  const float step = Step(count);
  for (int i = 0; i < count; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < count; ++j) {
      const float angle = static_cast<float>(j) * step;
      // The scale belongs to the input term here, so it sits inside the sum, unlike in DCT. The
      // terms {2, 0, 0, 0} give 0.5 * 2 = 1 in each place, which undoes the example in DCT.
      sum += Scale(j, count) * x[j] * std::cos(angle * static_cast<float>(2 * i + 1));
    }
    values[i] = sum;
  }
}

namespace {
std::vector<float> CopyRows(float** rows, int rowCount, int columnCount) {
  std::vector<float> x(static_cast<size_t>(rowCount) * static_cast<size_t>(columnCount));
  for (int r = 0; r < rowCount; ++r) {
    // The rows may lie anywhere in memory, but each pointer must lead to columnCount floats.
    // Element (r, c) ends up at r * columnCount + c, the layout both 2D transforms index.
    std::memcpy(&x[static_cast<size_t>(r) * columnCount], rows[r], sizeof(float) * columnCount);
  }
  return x;
}
}  // namespace

void DCT2(float** rows, int rowCount, int columnCount) {
  if (rows == nullptr || rowCount <= 0 || columnCount <= 0) return;
  const std::vector<float> x = CopyRows(rows, rowCount, columnCount);
  const float stepR = Step(rowCount);
  const float stepC = Step(columnCount);
  // i and j number the output terms, k and l the input samples. The sum is taken directly rather
  // than as separate row and column passes, so an 8 x 8 block costs 64 * 64 = 4096 inner steps.
  for (int i = 0; i < rowCount; ++i) {
    const float angleI = static_cast<float>(i) * stepR;
    for (int j = 0; j < columnCount; ++j) {
      const float angleJ = static_cast<float>(j) * stepC;
      float sum = 0.0f;
      for (int k = 0; k < rowCount; ++k) {
        // Depends on the row alone, so it is worked out once for each pass of the inner loop.
        const float ck = std::cos(angleI * static_cast<float>(2 * k + 1));
        for (int l = 0; l < columnCount; ++l) {
          sum += x[static_cast<size_t>(k) * columnCount + l] * ck *
                 std::cos(angleJ * static_cast<float>(2 * l + 1));
        }
      }
      rows[i][j] = Scale(i, rowCount) * Scale(j, columnCount) * sum;
    }
  }
}

void DCT2i(float** rows, int rowCount, int columnCount) {
  if (rows == nullptr || rowCount <= 0 || columnCount <= 0) return;
  const std::vector<float> x = CopyRows(rows, rowCount, columnCount);
  const float stepR = Step(rowCount);
  const float stepC = Step(columnCount);
  for (int j = 0; j < rowCount; ++j) {
    for (int k = 0; k < columnCount; ++k) {
      float sum = 0.0f;
      for (int l = 0; l < rowCount; ++l) {
        // The roles are reversed from DCT2: l and m number the input terms, each with its own
        // scale, while j and k are the output position. cl holds the row part of the weight for
        // the whole inner loop.
        const float cl = Scale(l, rowCount) *
                         std::cos(static_cast<float>(l) * stepR * static_cast<float>(2 * j + 1));
        for (int m = 0; m < columnCount; ++m) {
          sum += cl * Scale(m, columnCount) * x[static_cast<size_t>(l) * columnCount + m] *
                 std::cos(static_cast<float>(m) * stepC * static_cast<float>(2 * k + 1));
        }
      }
      rows[j][k] = sum;
    }
  }
}

void OutputFloatBits(unsigned int bits, char* text, int length) {
  if (text == nullptr) return;
  if (length < 0) length = 0;
  // Keeps the shift below at 31 or less, as shifting a 32-bit value by 32 or more is undefined. A
  // negative length has become 0 and yields an empty text.
  if (length > 32) length = 32;
  for (int i = 0; i < length; ++i) {
    // Leading zeros are kept: bits 5 with length 4 gives "0101".
    text[i] = ((bits >> (length - 1 - i)) & 1u) ? '1' : '0';
  }
  text[length] = '\0';
}

// Splits the float into 1 sign, 8 exponent and 23 mantissa bits. -6.5 is -1.625 * 2^2, so the
// texts are "1", "10000001" (2 plus the bias of 127) and "101" followed by twenty zeros. Copy the
// texts before the next call if they must last; calls from several threads share the same buffers.
NFloatBitTexts AnalyzeFloat(float value) {
  static char SignStr[32];
  static char ExpoStr[32];
  static char MantStr[32];
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  OutputFloatBits(bits >> 31, SignStr, 1);
  OutputFloatBits((bits >> 23) & 0xFFu, ExpoStr, 8);
  OutputFloatBits(bits & 0x7FFFFFu, MantStr, 23);
  return {SignStr, ExpoStr, MantStr};
}

// sin(2 pi k / 256), k = 0 to 255, to six decimal places.
const float sintable[256] = {
    0.000000f, 0.024541f, 0.049068f, 0.073565f, 0.098017f, 0.122411f, 0.146730f, 0.170962f,
    0.195090f, 0.219101f, 0.242980f, 0.266713f, 0.290285f, 0.313682f, 0.336890f, 0.359895f,
    0.382683f, 0.405241f, 0.427555f, 0.449611f, 0.471397f, 0.492898f, 0.514103f, 0.534998f,
    0.555570f, 0.575808f, 0.595699f, 0.615232f, 0.634393f, 0.653173f, 0.671559f, 0.689541f,
    0.707107f, 0.724247f, 0.740951f, 0.757209f, 0.773010f, 0.788346f, 0.803208f, 0.817585f,
    0.831470f, 0.844854f, 0.857729f, 0.870087f, 0.881921f, 0.893224f, 0.903989f, 0.914210f,
    0.923880f, 0.932993f, 0.941544f, 0.949528f, 0.956940f, 0.963776f, 0.970031f, 0.975702f,
    0.980785f, 0.985278f, 0.989177f, 0.992480f, 0.995185f, 0.997290f, 0.998795f, 0.999699f,
    1.000000f, 0.999699f, 0.998795f, 0.997290f, 0.995185f, 0.992480f, 0.989177f, 0.985278f,
    0.980785f, 0.975702f, 0.970031f, 0.963776f, 0.956940f, 0.949528f, 0.941544f, 0.932993f,
    0.923880f, 0.914210f, 0.903989f, 0.893224f, 0.881921f, 0.870087f, 0.857729f, 0.844854f,
    0.831470f, 0.817585f, 0.803208f, 0.788346f, 0.773010f, 0.757209f, 0.740951f, 0.724247f,
    0.707107f, 0.689541f, 0.671559f, 0.653173f, 0.634393f, 0.615232f, 0.595699f, 0.575808f,
    0.555570f, 0.534998f, 0.514103f, 0.492898f, 0.471397f, 0.449611f, 0.427555f, 0.405241f,
    0.382683f, 0.359895f, 0.336890f, 0.313682f, 0.290285f, 0.266713f, 0.242980f, 0.219101f,
    0.195090f, 0.170962f, 0.146730f, 0.122411f, 0.098017f, 0.073565f, 0.049068f, 0.024541f,
    0.000000f, -0.024541f, -0.049068f, -0.073565f, -0.098017f, -0.122411f, -0.146730f, -0.170962f,
    -0.195090f, -0.219101f, -0.242980f, -0.266713f, -0.290285f, -0.313682f, -0.336890f, -0.359895f,
    -0.382683f, -0.405241f, -0.427555f, -0.449611f, -0.471397f, -0.492898f, -0.514103f, -0.534998f,
    -0.555570f, -0.575808f, -0.595699f, -0.615232f, -0.634393f, -0.653173f, -0.671559f, -0.689541f,
    -0.707107f, -0.724247f, -0.740951f, -0.757209f, -0.773010f, -0.788346f, -0.803208f, -0.817585f,
    -0.831470f, -0.844854f, -0.857729f, -0.870087f, -0.881921f, -0.893224f, -0.903989f, -0.914210f,
    -0.923880f, -0.932993f, -0.941544f, -0.949528f, -0.956940f, -0.963776f, -0.970031f, -0.975702f,
    -0.980785f, -0.985278f, -0.989177f, -0.992480f, -0.995185f, -0.997290f, -0.998795f, -0.999699f,
    -1.000000f, -0.999699f, -0.998795f, -0.997290f, -0.995185f, -0.992480f, -0.989177f, -0.985278f,
    -0.980785f, -0.975702f, -0.970031f, -0.963776f, -0.956940f, -0.949528f, -0.941544f, -0.932993f,
    -0.923880f, -0.914210f, -0.903989f, -0.893224f, -0.881921f, -0.870087f, -0.857729f, -0.844854f,
    -0.831470f, -0.817585f, -0.803208f, -0.788346f, -0.773010f, -0.757209f, -0.740951f, -0.724247f,
    -0.707107f, -0.689541f, -0.671559f, -0.653173f, -0.634393f, -0.615232f, -0.595699f, -0.575808f,
    -0.555570f, -0.534998f, -0.514103f, -0.492898f, -0.471397f, -0.449611f, -0.427555f, -0.405241f,
    -0.382683f, -0.359895f, -0.336890f, -0.313682f, -0.290285f, -0.266713f, -0.242980f, -0.219101f,
    -0.195090f, -0.170962f, -0.146730f, -0.122411f, -0.098017f, -0.073565f, -0.049068f, -0.024541f,
};

float tsin(float angle) {
  // The factor is 256 / (2 pi), table steps per radian, so half a turn comes to about 128 steps.
  const float t = angle * 40.743664f;
  const float whole = std::trunc(t);
  const float frac = t - whole;
  // Past what an index holds (or not a number) the angle has no meaning
  // left; the start of the table serves. & 255 is the true modulus for
  // negative indices as well.
  const long long i = std::fabs(whole) < 1e15f ? static_cast<long long>(whole) : 0;
  // A position of 10.5 gives the mean of entries 10 and 11, about 0.254847. The mask on i + 1
  // pairs entry 255 with entry 0, so the table needs no extra closing entry.
  return (1.0f - frac) * sintable[i & 255] + frac * sintable[(i + 1) & 255];
}

// A quarter turn is 64 table steps, so tcos(0) reads at entry 64, which is 1.
float tcos(float angle) { return tsin(angle + kHalfPi); }
