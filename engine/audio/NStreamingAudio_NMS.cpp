#include "engine/audio/NStreamingAudio_NMS.h"

#include <cmath>
#include <cstring>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/core/NTimer.h"

namespace {

constexpr float kNMSSampleSeconds = 0.000022675737f;  // 1 / 44100

double Seconds() { return double(NTimer::GetCounter()) / double(NTimer::GetFrequency()); }

}  // namespace

NStreamingAudio_NMS::NStreamingAudio_NMS() {
  // Finished tunes leave the list during refills, which must not reallocate.
  Tunes.noShrink = true;
  PlayTune(NM2Tune(), gNullStr, NMSTU_None);
}

NStreamingAudio_NMS::~NStreamingAudio_NMS() {
  DeinitEffectsChain();
  Effects.free();
  Tunes.free();
}

void NStreamingAudio_NMS::AllocateBuffers(uint32_t ringBytes) {
  BufferBytes = ringBytes;
  const uint32_t samples = ringBytes / 2;
  MixBuffer.reset(samples ? new float[samples]() : nullptr);
  OutBuffer.reset(samples ? new int16_t[samples]() : nullptr);
  EffectBuffer.reset(samples ? new float[samples]() : nullptr);
  CommittedPos = 0;
}

void NStreamingAudio_NMS::MsT_InitialBufferFill(void* data, unsigned int bytes) {
  if (data) std::memset(data, 0, bytes);
}

// ---- Tunes (main thread) ----

void NStreamingAudio_NMS::GetTunesPlaying(NUtilVector<NM2Tune_Playing>& out) {
  NStreamingAssetLock lock;
  out.clear();
  for (const NM2Tune_Playing& t : Tunes) out.push(t);
}

void NStreamingAudio_NMS::PlayTune(const NM2Tune& tune, const NHashedString& name, const NMSTuneUsage& usage) {
  NStreamingAssetLock lock;
  if (name != gNullStr && IsTunePlaying(name)) return;
  NM2Tune_Playing t;
  t.Tune = tune;
  t.Name = name;
  t.Usage = usage;
  Tunes.push(t);
}

void NStreamingAudio_NMS::ClearTunes() {
  NStreamingAssetLock lock;
  Tunes.clear();
  PlayTune(NM2Tune(), gNullStr, NMSTU_None);
}

bool NStreamingAudio_NMS::IsTunePlaying(const NHashedString& name) {
  NStreamingAssetLock lock;
  for (const NM2Tune_Playing& t : Tunes)
    if (t.Name == name) return true;
  return false;
}

void NStreamingAudio_NMS::StopTune(const NHashedString& name) {
  NStreamingAssetLock lock;
  for (unsigned i = 0; i < Tunes.size();) {
    if (Tunes[i].Name == name) Tunes.erase(i);
    else ++i;
  }
}

// ---- Effects (music thread) ----

void NStreamingAudio_NMS::MsT_PassMsg(unsigned int w) {
  if ((w >> 30) != 0) return;
  const float high = float((w >> 20) & 0x3FFu);
  const float low = float((w >> 12) & 0xFFu);
  const float dry = float((w >> 8) & 0xFu) / 15.0f;
  const float wet = float((w >> 4) & 0xFu) / 15.0f;
  const float atten = float(w & 0xFu);
  InitEffectsChain(high, low, dry, wet, atten);
}

void NStreamingAudio_NMS::DeinitEffectsChain() {
  for (NAudioEffect* e : Effects) delete e;
  Effects.clear();
}

void NStreamingAudio_NMS::InitEffectsChain(float highDelay, float lowDelay, float dryMix, float wetMix,
                                           float attenSpeed) {
  DeinitEffectsChain();
  Effects.push(new NDCBias(0.005f, 1.0f));
  Effects.push(new NFIRFilter(FT_LowPass, 14000.0f));
  Effects.push(new NFIRFilter(FT_HighPass, 90.0f));
  if (!(highDelay > 0.0f && highDelay >= lowDelay && wetMix > 0.0f)) return;
  // The delays shrink by the golden ratio down to the shortest; a shortest
  // delay under a millisecond would never be reached (or make lines of no
  // samples), so it is held at one, and the chain at a bounded length.
  const float shortest = lowDelay > kMinReverbDelayMs ? lowDelay : kMinReverbDelayMs;
  float d = highDelay;
  for (int links = 0; links < kMaxReverbLinks && d >= shortest; ++links) {
    Effects.push(new NReverbLink(d, dryMix, wetMix, attenSpeed));
    d /= kGoldenRatio;
  }
}

// ---- Synthesis (music thread) ----

uint16_t NStreamingAudio_NMS::ClockNoise(uint16_t reg, bool shortMode) {
  const uint16_t feedback = uint16_t((reg ^ (reg >> (shortMode ? 6 : 1))) & 1u);
  return uint16_t((feedback << 14) | ((reg >> 1) & 0x3FFFu));
}

uint16_t NStreamingAudio_NMS::ClockNoise(uint16_t reg, bool shortMode, int count) {
  const int tap = shortMode ? 6 : 1;
  // The feedback of the first 15 - tap clocks reads only bits the register
  // holds before them, so that many are taken in one step.
  const int most = 15 - tap;
  uint32_t r = reg & 0x7FFFu;
  while (count > 0) {
    const int k = count < most ? count : most;
    const uint32_t feedback = (r ^ (r >> tap)) & ((1u << k) - 1u);
    r = (r >> k) | (feedback << (15 - k));
    count -= k;
  }
  return uint16_t(r);
}

float NStreamingAudio_NMS::MixChannels(float o0, float o1, float o2, float o3) {
  const float pulseSum = o0 + o1;
  const float pulse = pulseSum > 0.0f ? 95.88f / (8128.0f / pulseSum + 100.0f) : 0.0f;
  const float tndSum = o2 * 0.00012155099f + o3 * 0.00008169267f;
  const float tnd = tndSum > 0.0f ? 159.79f / (1.0f / tndSum + 100.0f) : 0.0f;
  return (pulse + tnd) * 0.8f;
}

int16_t NStreamingAudio_NMS::ToSample(float v) {
  const float scaled = (v + 1.0f) * 0.5f * 65535.0f;
  const double s = std::trunc(double(scaled)) - 32768.0;
  if (!(s > -32768.0)) return -32768;
  if (s >= 32767.0) return 32767;
  return int16_t(s);
}

float NStreamingAudio_NMS::SynthesizeSample(NM2Tune_Playing& t) {
  t.RowTime += kNMSSampleSeconds;
  if (t.bFinished) return 0.0f;
  const unsigned rows = t.Tune.Rows.size();
  // A tune without rows, or one that would loop to a row it does not have,
  // plays on as finished silence.
  if (rows == 0 || t.Row < 0 || unsigned(t.Row) >= rows) {
    t.bFinished = true;
    return 0.0f;
  }
  // Each pass of the loop either ends the tune or takes a row's length off;
  // a loop point whose fraction takes back almost all of it could stall the
  // float arithmetic, so the time left over waits for the next sample.
  for (int guard = 0; t.RowTime > kRowSeconds && guard < 64; ++guard) {
    t.RowTime -= kRowSeconds;
    ++t.Row;
    t.ElapsedTime += kRowSeconds;
    if (unsigned(t.Row) < rows) continue;
    const float loopPoint = t.Tune.LoopPoint;
    if (!t.Tune.bLoop || !(loopPoint >= 0.0f && loopPoint < float(rows))) {
      t.bFinished = true;
      return 0.0f;
    }
    const float whole = std::floor(loopPoint);
    t.Row = int32_t(whole);
    t.RowTime += (loopPoint - whole) * kRowSeconds;
  }

  const NM2Datum& row = t.Tune.Rows[unsigned(t.Row)];
  float out[4];
  int noiseClocks = 0;
  for (int c = 0; c < 4; ++c) {
    const NM2SingleDatum& d = row.Channel(c);
    float phase = t.Phase[c] + d.PhaseStep;
    // The high notes step hundreds of cycles a sample; taking the whole
    // cycles off at once gives the same value as one at a time, since each
    // subtraction is exact.
    const float cycles = std::floor(phase);
    phase -= cycles;
    float wave = 0.0f;
    if (c < 2) {
      wave = phase >= d.Duty ? 1.0f : 0.0f;
    } else if (c == 2) {
      wave = std::floor(2.0f * std::fabs(phase - 0.5f) * 15.999f) * 0.06666667f;
    } else {
      noiseClocks = int(cycles);
      wave = float((NoiseLFSR >> 14) & 1u);
    }
    float step = d.Volume - t.ChannelVolume[c];
    if (step > kVolumeSlide) step = kVolumeSlide;
    if (step < -kVolumeSlide) step = -kVolumeSlide;
    const float v = t.ChannelVolume[c] + step;
    if (v <= 0.0f) {
      t.ChannelVolume[c] = 0.0f;
      out[c] = 0.0f;
    } else {
      t.ChannelVolume[c] = v < 15.0f ? v : 15.0f;
      out[c] = wave * t.ChannelVolume[c];
    }
    t.Phase[c] = phase;
  }

  // The register and its mode belong to the stream: tunes rendered one after
  // another clock the same register.
  bNoiseShort = row.Noise.bShortNoise;
  NoiseLFSR = ClockNoise(NoiseLFSR, bNoiseShort, noiseClocks);
  return MixChannels(out[0], out[1], out[2], out[3]);
}

void NStreamingAudio_NMS::GetNMSBufferValueForTune(NM2Tune_Playing& t, float* out) {
  float value = SynthesizeSample(t);
  if (t.Usage == NMSTU_Music) value *= MusicScale;
  else if (t.Usage == NMSTU_Sound) value *= SoundScale;
  *out += value;
}

void NStreamingAudio_NMS::FillNMSBuffer(uint32_t, uint32_t, uint32_t toWrite) {
  const uint32_t length = BufferBytes;
  if (!MixBuffer || length < 2) return;
  NAudioMgr* audio = NAudioMgr::Instance;
  MusicScale = audio ? audio->MusicVolume.load() : 1.0f;
  SoundScale = audio ? audio->SoundVolume.load() : 1.0f;

  // New tunes start half the write delay (in time) after the write cursor,
  // but never beyond the write-ahead, where they would trail the play
  // cursor unheard.
  const float delaySetting = audio ? audio->StreamWriteDelay.load() : 0.05f;
  const int32_t bytesPerSecond = Asset ? Asset->BytesPerSecond() : 88200;
  const double wanted = double(delaySetting) * double(bytesPerSecond / 2);
  uint32_t delay = wanted > 0.0 ? (wanted < double(toWrite) ? uint32_t(wanted) : toWrite) : 0u;
  delay &= ~1u;

  const int64_t writeAbs = int64_t(WriteAbs);
  const int64_t endAbs = writeAbs + int64_t(toWrite);
  for (NM2Tune_Playing& t : Tunes) {
    if (t.RenderAbs < 0) {
      t.RenderAbs = writeAbs + delay;
    } else if (t.RenderAbs < writeAbs) {
      // Overtaken: the samples it missed are gone, but its time moves on.
      for (int64_t a = t.RenderAbs; a < writeAbs; a += 2) SynthesizeSample(t);
      t.RenderAbs = writeAbs;
    }
    int64_t a = t.RenderAbs & ~int64_t(1);
    for (; a < endAbs; a += 2) GetNMSBufferValueForTune(t, &MixBuffer[uint64_t(a) % length / 2]);
    t.RenderAbs = a;
    t.RenderPos = int32_t(uint64_t(a) % length);
  }
}

void NStreamingAudio_NMS::RunEffects(uint32_t first, uint32_t n, AudioEffectState state) {
  const uint32_t half = BufferBytes / 2;
  if (!EffectBuffer || n > half) return;
  // Effect by effect over the whole span: each still sees its inputs in
  // order, as sample by sample through the chain.
  const uint32_t head = n < half - first ? n : half - first;
  std::memcpy(EffectBuffer.get(), MixBuffer.get() + first, sizeof(float) * head);
  std::memcpy(EffectBuffer.get() + head, MixBuffer.get(), sizeof(float) * (n - head));
  for (NAudioEffect* e : Effects) e->ApplyBlock(EffectBuffer.get(), n, state);
}

void NStreamingAudio_NMS::MsT_UpdateStream(NStreamHealth& health) {
  const double started = Seconds();
  NStreamingAudio::MsT_UpdateStream(health);
  {
    NStreamingAssetLock lock;
    VELMAudioBuffer* ring = Ring();
    const uint32_t length = RingLength();
    if (ring && !MsT_RewindWhenEnded() && length >= 4 && length == BufferBytes && MixBuffer) {
      const uint32_t half = length / 2;
      uint32_t play = 0, write = 0;
      ring->GetCurrentPosition(&play, &write);
      const uint32_t advance = Advance(play, LastPlayPos, length);
      const uint32_t unsafe = UnsafeSize(write, play, length);
      health.UnsafeSize = unsafe;
      const uint64_t room = length - unsafe;
      const uint32_t toWrite = uint32_t(2ull * advance < room ? 2ull * advance : room);
      health.LockStepRatio = PrevToWrite ? float(advance) / float(PrevToWrite) : 0.0f;
      PrevToWrite = toWrite;

      if (toWrite >= Threshold() && toWrite > 0) {
        health.BytesWritten = toWrite;
        for (unsigned i = 0; i < Tunes.size();) {
          if (Tunes[i].bFinished) Tunes.erase(i);
          else ++i;
        }

        // Commit: the mix up to the write cursor is final.
        const uint32_t writeSample = write / 2;
        const uint32_t committed = CommittedPos % half;
        const uint32_t toCommit = (writeSample + half - committed) % half;
        RunEffects(committed, toCommit, AES_Committed);
        for (uint32_t i = 0, s = committed; i < toCommit; ++i) {
          MixBuffer[s] = 0.0f;
          if (++s >= half) s = 0;
        }
        for (NAudioEffect* e : Effects) e->Cycle();

        MsT_WriteClock(write);
        FillNMSBuffer(play, write, toWrite);

        // The write-ahead from the mix, with fresh speculative state.
        const uint32_t ahead = toWrite / 2;
        RunEffects(writeSample, ahead, AES_Speculative);
        for (uint32_t i = 0, s = writeSample; i < ahead; ++i) {
          OutBuffer[s] = ToSample(EffectBuffer[i]);
          if (++s >= half) s = 0;
        }

        CommittedPos = writeSample;
        void* region1 = nullptr;
        void* region2 = nullptr;
        uint32_t length1 = 0, length2 = 0;
        if (ring->Lock(write, toWrite, &region1, &length1, &region2, &length2, 0)) {
          const uint8_t* out = reinterpret_cast<const uint8_t*>(OutBuffer.get());
          if (region1 && length1) std::memcpy(region1, out + (write & ~1u), length1);
          if (region2 && length2) std::memcpy(region2, out, length2);
          ring->GetCurrentPosition(&play, &write);
          ring->Unlock(region1, length1, region2, length2);
          LastPlayPos = play;
        }
      }
    }
  }
  health.WriteDuration = float(Seconds() - started);
}
