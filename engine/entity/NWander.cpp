/*
 * Produces a smooth, wandering 2D offset by adding up several taps that travel round one shared
 * closed loop of points, each at its own rate and weight. The constructor fills the loop from a
 * fixed table, and Init can replace it with a random set that passes a spread test.
 * Tick_CalcUpdate moves each tap's Index and Phase; GetWander only reads them, so it returns the
 * same value until the next tick or set-up.
 */
#include "engine/entity/NWander.h"

#include <cmath>

#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"

namespace {
constexpr int kDefaultPointCount = 32;
// Copied by InitDefault as it stands; only the sets drawn in Init go through AcceptPoints.
const NVec2 kDefaultPoints[kDefaultPointCount] = {
    {0.032831810f, -0.966995f},     {-0.598084330f, 0.7385339f},    {0.158727170f, 0.853431760f},
    {0.4410353f, 0.85566f},         {0.794372560f, -0.5015382f},    {0.037485290f, -0.7541786f},
    {0.165502850f, -0.162421610f},  {0.035394177f, -0.936538460f},  {-0.9294351f, -0.180988570f},
    {0.280416f, 0.696548040f},      {0.4317181f, -0.262602540f},    {0.2209184f, 0.229557220f},
    {0.524335440f, 0.116687830f},   {0.9250034f, 0.127618120f},     {0.077406496f, 0.038536232f},
    {-0.139131190f, -0.489940760f}, {-0.187346550f, -0.6129424f},   {-0.236656130f, -0.235659960f},
    {-0.495722120f, 0.7905226f},    {-0.197162660f, 0.6540189f},    {-0.8284774f, -0.490972850f},
    {-0.9165524f, -0.338094320f},   {-0.223490070f, -0.314122260f}, {-0.7068394f, -0.5269642f},
    {0.4431129f, 0.110903720f},     {-0.6060886f, 0.557209550f},    {-0.062364586f, 0.9173544f},
    {-0.516632260f, 0.7290977f},    {0.7027498f, -0.5970888f},      {0.6917241f, 0.601793170f},
    {-0.279385860f, -0.8182311f},   {0.634866540f, 0.1590258f},
};

// A 31-bit random value as a fraction of 2^31.
double Unit31(uint32_t r) { return double(r) * (1.0 / 2147483648.0); }

// The spread test: along each direction the points must reach past 0.9 of the
// radius on both sides and be centred within 0.05.
bool AcceptPoints(const NUtilVector<NVec2>& points) {
  static const NVec2 kDirections[4] = {
      {1.0f, 0.0f}, {0.0f, 1.0f}, {0.707106770f, 0.707106770f}, {-0.707106770f, 0.707106770f}};
  // These keep the worst result over the four directions, so one weak direction refuses the set:
  // lows of -0.95, -0.92, -0.85 and -0.97 give largestMin -0.85, which fails the -0.9 limit.
  float largestMin = -1.0f;
  float smallestMax = 1.0f;
  float largestMean = 0.0f;
  for (const NVec2& direction : kDirections) {
    float lowest = 1.0f;
    float highest = -1.0f;
    float sum = 0.0f;
    for (const NVec2& p : points) {
      const float d = p.dot(direction);
      lowest = std::fmin(lowest, d);
      highest = std::fmax(highest, d);
      sum += d;
    }
    const float mean = sum / float(points.size());
    largestMin = std::fmax(largestMin, lowest);
    smallestMax = std::fmin(smallestMax, highest);
    largestMean = std::fmax(largestMean, std::fabs(mean));
  }
  return largestMin < -0.9f && smallestMax > 0.9f && largestMean < 0.05f;
}

// Index into a loop of n points, whatever value an owner left in k.
int Wrap(int64_t k, int n) {
  // The remainder takes the sign of k, so -1 in a loop of 32 gives -1 and is lifted to 31. n must
  // not be zero; the callers return early on an empty loop.
  const int64_t r = k % n;
  return int(r < 0 ? r + n : r);
}
}  // namespace

NWander::NWander() {
  NumPoints = 32;
  NumTaps = 3;
  // Must be set before InitDefault, which reads TapRatio for the weights but does not set it.
  TapRatio = 0.618034f;
  Speed = 1.0f;
  Normalizer = 1.0f;
  InitDefault();
}

NWander::~NWander() {
  Points.free();
  Taps.free();
}

void NWander::RandomizeTaps() {
  const double n = double(Points.size());
  for (NWanderTap& tap : Taps) {
    const uint32_t r1 = NextRandom31();
    const uint32_t r2 = NextRandom31();
    // Scales the draw to the point count: with 32 points, a draw of 2^30 lands on index 16.
    int index = int((double(r1) + 0.5) * (1.0 / 2147483648.0) * n);
    // (2^31 - 0.5) / 2^31 stays below 1, so this holds already; kept against rounding.
    if (index >= int(n)) index = int(n) - 1;
    tap.Index = index < 0 ? 0 : index;
    tap.Phase = float(Unit31(r2));
    // The largest draws round up to 1.0f as a float, while Phase has to stay below 1.
    if (tap.Phase >= 1.0f) tap.Phase = 0.0f;
  }
}

void NWander::InitDefault() {
  NumTaps = 3;
  NumPoints = kDefaultPointCount;
  Speed = 1.0f;
  TimeScale = 1.0f;
  Taps.setSize(3);
  Points.setSize(unsigned(NumPoints));
  // Needs both sizes set already, but not the point values, since it draws from the count alone.
  RandomizeTaps();
  float sum = 0.0f;
  float weight = 1.0f;
  for (int i = 0; i < NumTaps; ++i) {
    sum += weight;
    weight *= TapRatio;
  }
  // With a ratio of 0.618034 the weights are 1, 0.618 and 0.382, so the sum is about 2 and
  // Normalizer about 0.5.
  Normalizer = 1.0f / sum;
  for (int i = 0; i < kDefaultPointCount; ++i) Points[unsigned(i)] = kDefaultPoints[i];
}

bool NWander::Init(const NWanderParams& params) {
  const bool usable = params.NumPoints >= kMinRandomPoints && params.NumPoints <= kMaxPoints &&
                      params.NumTaps >= 1 && params.NumTaps <= kMaxTaps && std::isfinite(params.TapRatio) &&
                      params.TapRatio > 0.0f && std::isfinite(params.Speed) &&
                      std::isfinite(params.Normalizer);
  if (!usable) {
    NLog("NWander::Init: refused %d points, %d taps, tap ratio %g, speed %g, normalizer %g",
         int(params.NumPoints), int(params.NumTaps), double(params.TapRatio), double(params.Speed),
         double(params.Normalizer));
    return false;
  }

  // Drawn aside, so a refusal leaves the current set-up running.
  NUtilVector<NVec2> points;
  points.setSize(unsigned(params.NumPoints));
  // Bounds the total points drawn rather than the tries, so larger sets get fewer attempts.
  const int attempts = kMaxPointDraws / params.NumPoints;
  bool accepted = false;
  for (int attempt = 0; attempt < attempts && !accepted; ++attempt) {
    for (NVec2& p : points) {
      const uint32_t a = NextRandom31();
      const uint32_t b = NextRandom31();
      // The square root spreads points evenly over the disc's area instead of crowding the centre.
      // Adding 1 moves the range from 0 up to just below 1 to just above 0 up to 1, so the rim can
      // be reached.
      const float radius = float(std::sqrt(Unit31(b + 1)));
      const float angle = float(Unit31(a)) * kTwoPi;
      p = NVec2(radius * std::cos(angle), radius * std::sin(angle));
    }
    accepted = AcceptPoints(points);
  }
  if (!accepted) {
    NLog("NWander::Init: no spread set of %d points found in %d tries; set-up unchanged",
         int(params.NumPoints), attempts);
    return false;
  }

  NumPoints = params.NumPoints;
  NumTaps = params.NumTaps;
  TapRatio = params.TapRatio;
  Speed = params.Speed;
  Normalizer = params.Normalizer;
  Points = points;
  Taps.setSize(unsigned(NumTaps));
  // Comes after the new loop and tap count are in place, as old indices may lie outside a smaller
  // loop.
  RandomizeTaps();
  return true;
}

void NWander::Tick_CalcUpdate(float delta, unsigned char /*mask*/) {
  const int n = int(Points.size());
  if (n == 0) return;
  const float step = delta * Speed * TimeScale;
  // A ratio below 1 makes every later tap faster as GetWander makes it weaker: at 0.618034 the
  // rates are 1, 1.618 and 2.618.
  const float speedUp = 1.0f / TapRatio;
  float rate = 1.0f;
  for (NWanderTap& tap : Taps) {
    // Whole points passed are split off at once, so a huge delta costs no more
    // than a small one.
    const double phase = double(tap.Phase) + double(rate) * double(step);
    rate *= speedUp;
    // Leaves this tap where it was; rate has already been advanced, so the following taps keep
    // their own speeds.
    if (!std::isfinite(phase)) continue;
    // Rounding down also serves backward steps: phase -0.25 splits into whole -1 and fraction
    // 0.75, so a tap at index 0 moves to the loop's last point.
    double whole = std::floor(phase);
    float fraction = float(phase - whole);
    // A fraction just under 1 can round to 1.0f; it is carried into the index so the tap does not
    // jump back a point.
    if (fraction >= 1.0f) {
      fraction = 0.0f;
      whole += 1.0;
    }
    tap.Phase = fraction;
    // Reduced while still a double, because converting a value too large for int64_t is undefined.
    const double passed = std::fmod(whole, double(n));
    tap.Index = Wrap(int64_t(tap.Index) + int64_t(passed), n);
  }
}

NVec2 NWander::GetWander() const {
  const int n = int(Points.size());
  NVec2 sum;
  if (n == 0) return sum;
  float weight = 1.0f;
  for (const NWanderTap& tap : Taps) {
    const int k = Wrap(tap.Index, n);
    const NVec2 p0 = Points[unsigned(Wrap(int64_t(k) - 1, n))];
    const NVec2 p1 = Points[unsigned(k)];
    const NVec2 p2 = Points[unsigned(Wrap(int64_t(k) + 1, n))];
    const NVec2 p3 = Points[unsigned(Wrap(int64_t(k) + 2, n))];
    // Half the neighbours' difference: a wider swing than Catmull-Rom's sixth.
    const NVec2 c1 = p1 + (p2 - p0) / 2.0f;
    const NVec2 c2 = p2 - (p3 - p1) / 2.0f;
    // m, nn and the bracket below are the cubic Bezier coefficients for p1, c1, c2, p2. The curve
    // is at p1 for t = 0 and at p2 for t = 1, where its slope, 1.5 * (p3 - p1), equals the next
    // segment's starting slope, so a tap passes points without a kink.
    const NVec2 m = (c1 - p1) * 3.0f;
    const NVec2 nn = (c2 - c1) * 3.0f - m;
    const float t = tap.Phase;
    const NVec2 value = p1 + (m + (nn + (p2 - p1 - m - nn) * t) * t) * t;
    sum += value * weight;
    weight *= TapRatio;
  }
  return sum * Normalizer;
}
