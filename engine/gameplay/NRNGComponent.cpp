/*
 * Keeps a map of generators by name and sends every draw through GetRNG, which makes a missing
 * stream on the spot. Loading takes two stages: ApplyDefinitionData collects declarations in
 * PendingSeeds and lets RestoreStream remove those it can continue from save data, then PostLoad
 * seeds whatever is left. Saving writes each generator's seed, regeneration count and index, the
 * three numbers RestoreStream needs to rebuild it. A stream's results depend on the order and
 * number of draws, so adding or removing one shifts all later values of that stream.
 */
#include "engine/gameplay/NRNGComponent.h"

#include <cmath>
#include <cstdio>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NGUIDComponent.h"

namespace {

// Interned once; compared as ids from then on.
struct RNGNames {
  NHashedString tag{"RNG"};
  NHashedString rand{"Rand"};
  NHashedString name{"Name"};
  NHashedString seed{"Seed"};
  NHashedString initSeed{"INIT_Seed"};
  NHashedString initSets{"INIT_Sets"};
  NHashedString initIndex{"INIT_Index"};
};
const RNGNames& RNGNameSet() {
  // Built on the first call, so it does not depend on the order in which source files initialize
  // their globals.
  static const RNGNames names;
  return names;
}

// 2^-32, exact in every precision used here.
constexpr long double kTwoToMinus32 = 1.0L / 4294967296.0L;
// π as a single-precision value.

// The seed type a declaration's "Seed" text names; RS_Value for any other
// text, whose hexadecimal value goes to value.
RandomSeed SeedTypeOf(const NString& text, uint32_t& value) {
  value = 0;
  if ((text ^ "time")) return RS_Time;
  if ((text ^ "guid")) return RS_GUID;
  if ((text ^ "timeguid") || (text ^ "guidtime")) return RS_TimeGUID;
  // An unknown word is not rejected; it is read as hexadecimal like any other text.
  value = uint32_t(text.GetHex());
  return RS_Value;
}

}  // namespace

NRNGComponent::NRNGComponent() { Priority = -100; }

NRNGComponent::~NRNGComponent() {
  for (auto& entry : Streams) {
    delete entry.value.Twister;
    entry.value.Twister = nullptr;
  }
}

LiveTwister* NRNGComponent::GetRNG(NHashedString name) {
  if (LiveTwister* stream = Streams(name)) return stream;
  // LiveTwister has no destructor, so the generator outlives this local; the component's
  // destructor deletes it.
  LiveTwister fresh;
  fresh.Twister = new NMersenne(0u);
  fresh.SeedType = RS_None;
  Streams.insert(fresh, name);
  // Looked up again so that the caller gets the map's own entry and not the local.
  return Streams(name);
}

NMersenne& NRNGComponent::Twister(NHashedString const& name) { return *GetRNG(name)->Twister; }

float NRNGComponent::GetFloat_1Inc(NHashedString const& name) { return Twister(name).GetRand_1Inc(); }

float NRNGComponent::GetFloat_1Exc(NHashedString const& name) { return Twister(name).GetRand_1Exc(); }

float NRNGComponent::GetFloat_0Exc(NHashedString const& name) { return Twister(name).GetRand_0Exc(); }

float NRNGComponent::GetFloat_01Exc(NHashedString const& name) { return Twister(name).GetRand_01Exc(); }

// The added half keeps the fraction strictly between 0 and 1, so the result cannot reach n. For n
// = 6 and b = 1, y = 2^31 scales to just over 3 and gives 4, and the largest y scales to just
// under 6 and gives 6.
int NRNGComponent::GetInt(int n, int b, NHashedString const& name) {
  const uint32_t y = Twister(name).Extract();
  // Extended precision, truncated toward zero; the product is never rounded
  // to single precision.
  const long double scaled =
      (static_cast<long double>(y) + 0.5L) * kTwoToMinus32 * static_cast<long double>(n);
  // Added in 64 bits, where the sum cannot overflow; the return keeps the low 32 bits, so a sum
  // past the int range wraps around.
  const int64_t sum = int64_t(b) + int64_t(scaled);
  return int(int32_t(uint32_t(uint64_t(sum))));
}

// Draws 0.75 and 0.75 give u = v = 0.5 and s = 0.5, so root is about 1.665; mean 10 and sigma 2
// then yield about 11.67. The second deviate the method could give from v is not kept.
float NRNGComponent::GetNormal(float mean, float sigma, NHashedString const& name) {
  float u = 0.0f;
  long double s = 0.0L;
  do {
    const float r1 = GetFloat_1Inc(name);
    const float r2 = GetFloat_1Inc(name);
    u = static_cast<float>(2.0L * r1 - 1.0L);
    const long double v = 2.0L * r2 - 1.0L;
    s = static_cast<long double>(u) * u + v * v;
  } while (s >= 1.0L || s == 0.0L);
  const long double q = -2.0L * static_cast<long double>(std::log(static_cast<double>(s))) / s;
  const float root = static_cast<float>(std::sqrt(q));
  return static_cast<float>(mean + static_cast<long double>(sigma) * u * root);
}

NVec3 NRNGComponent::GetVector(NHashedString const& name) {
  // Two separate statements fix which draw becomes the angle around z; inside one expression C++
  // would not guarantee the order.
  const float r1 = GetFloat_1Inc(name);
  const float r2 = GetFloat_1Inc(name);
  // The cosine is drawn evenly, not the angle, which would crowd points at the poles. Draws 0.25
  // and 0.5 give a quarter turn for both angles, hence roughly (0, 1, 0).
  const float theta = std::acos(static_cast<float>(2.0L * r2 - 1.0L));
  const long double phi = 2.0L * kPi * r1;
  const long double sinTheta = std::sin(static_cast<long double>(theta));
  return NVec3(static_cast<float>(sinTheta * std::cos(phi)), static_cast<float>(sinTheta * std::sin(phi)),
               static_cast<float>(std::cos(static_cast<long double>(theta))));
}

void NRNGComponent::SeedRNG(NHashedString name, RandomSeed type, unsigned int value) {
  LiveTwister* stream = GetRNG(name);
  stream->SeedType = type;
  // Reseeding starts the sequence again, whatever had been drawn from the stream before.
  stream->Twister->Seed(GetSeedForType(type, value));
}

unsigned int NRNGComponent::GetSeedForType(RandomSeed type, unsigned int value) {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  const unsigned int time = game ? game->GetFixedTimeSeed() : 0u;
  NGUIDComponent* guid = Resolve<NGUIDComponent>(this);
  switch (type) {
    case RS_Value:
      return value;
    case RS_Time:
      return time;
    case RS_GUID:
      return guid ? guid->GetGUID() : 0u;
    case RS_TimeGUID:
      // The XOR gives entities different seeds at the same time seed as long as their GUIDs
      // differ: 0x0C with 0x0A gives 0x06.
      return guid ? time ^ guid->GetGUID() : time;
    default:
      return 0u;
  }
}

void NRNGComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                        bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const RNGNames& n = RNGNameSet();
  // Order matters: a saved child finds its stream only if the declaration was read earlier, in
  // this call or a previous one.
  for (NDefFileNodeIterator it = node.IterBegin(n.rand); it(); it.Advance()) {
    const NDefFileNode& rand = it.Get();
    const NString* seed = rand.Keys(n.seed);
    if (!seed) continue;
    const NString* nameText = rand.Keys(n.name);
    const NHashedString name = nameText ? nameText->GetHashed() : NHashedString();
    if ((*seed ^ "file") || (*seed ^ "init")) {
      RestoreStream(rand, name);
      continue;
    }
    SeedDatum datum;
    datum.Name = name;
    datum.SeedType = SeedTypeOf(*seed, datum.Value);
    // Only noted here; no generator is made or seeded for it until PostLoad.
    PendingSeeds.push(datum);
  }
}

void NRNGComponent::RestoreStream(NDefFileNode const& rand, NHashedString name) {
  const RNGNames& n = RNGNameSet();
  int pending = -1;
  for (unsigned i = 0; i < PendingSeeds.size(); ++i) {
    if (PendingSeeds[i].Name == name) {
      pending = int(i);
      break;
    }
  }
  // A saved stream with no pending declaration is passed over, as is a second saved entry for one
  // already restored.
  if (pending < 0) return;
  const SeedDatum& datum = PendingSeeds[unsigned(pending)];
  const uint32_t savedSeed = uint32_t(rand.GetKeyValue(n.initSeed).GetHex());
  const int sets = rand.GetKeyValue(n.initSets).GetInt();
  const int index = rand.GetKeyValue(n.initIndex).GetInt();
  // If a definition's fixed seed changed from 1a to 2b, the saved place belongs to another
  // sequence, so the stream stays pending. A seed that uses the GUID has to compute to its saved
  // value already at this point.
  if (GetSeedForType(datum.SeedType, datum.Value) != savedSeed) return;
  // Save data is not trusted: a huge count would regenerate for minutes and
  // an index outside the block would read past it. Such a stream stays
  // pending and starts again from its declared seed.
  if (sets < 0 || sets > kMaxRestoredSets || index < 0 || index >= NMersenne::kStateSize) {
    const char* text = name.getString();
    NLog("NRNGComponent: stream \"%s\" saved at %d regenerations, index %d; seeded afresh instead",
         text ? text : "", sets, index);
    return;
  }
  // Rebuilt from the three saved numbers, then assigned into the stream's existing generator, so
  // the Twister pointer stays the same.
  const NMersenne restored(savedSeed, sets, index);
  *GetRNG(name)->Twister = restored;
  // Comes last because datum refers to this element. Once it is gone, PostLoad will not reseed the
  // restored stream.
  PendingSeeds.erase(unsigned(pending));
}

void NRNGComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  // Goes in order of declaration, so if a name is pending twice the later seed wins.
  for (const SeedDatum& datum : PendingSeeds) SeedRNG(datum.Name, datum.SeedType, datum.Value);
}

NHashedString NRNGComponent::GetSerialDataTag() { return RNGNameSet().tag; }

void NRNGComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  if (!Resolve<NGUIDComponent>(this)) return;
  const RNGNames& n = RNGNameSet();
  for (const auto& entry : Streams) {
    unsigned int seed = 0;
    int sets = 0, index = 0;
    entry.value.Twister->GetInitializers(seed, sets, index);
    NDefFileNode rand;
    rand.Name = n.rand;
    const char* name = entry.key.getString();
    rand.SetKeyValue(n.name, name ? name : "");
    // Marks the child as saved state, which sends it to RestoreStream on loading instead of
    // declaring a new stream.
    rand.SetKeyValue(n.seed, "init");
    char text[16];
    // Written in hexadecimal because RestoreStream reads it with GetHex: 255 becomes 000000ff.
    // Eight digits and the terminator fit easily in the 16 bytes.
    std::snprintf(text, sizeof text, "%08x", seed);
    rand.SetKeyValue(n.initSeed, text);
    rand.SetKeyValue(n.initSets, sets);
    rand.SetKeyValue(n.initIndex, index);
    section.AddChild(std::move(rand));
  }
}
