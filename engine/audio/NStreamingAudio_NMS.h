#pragma once
// The streaming sound that plays chip tunes. It synthesizes any number of
// ".nm2" tunes at once at 44,100 Hz, each with two pulse channels, a triangle
// and a noise channel mixed by a nonlinear formula, sums the tunes, runs the
// sum through its effects chain (DC-bias removal, a low-pass and a high-pass
// filter and an optional reverb of several delay lines) and writes 16-bit mono
// samples into its ring. The game keeps one for all its music and tune sound
// effects and starts and stops tunes on it by name.
//
// Every refill recomputes the whole write-ahead from the accumulated mix with
// fresh speculative effect state, so a tune started at any moment enters the
// part of the ring already written ahead, and the effects stay continuous
// across refills.

#include <cstdint>
#include <memory>

#include "engine/audio/NAudioEffect.h"
#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio.h"
#include "engine/core/NHashedString.h"

// The volume scale of a playing tune.
enum NMSTuneUsage : int32_t {
  NMSTU_None = 0,   // unscaled
  NMSTU_Music = 1,  // times the audio manager's MusicVolume
  NMSTU_Sound = 2,  // times its SoundVolume
};

struct NM2Tune_Playing {
  NM2Tune Tune;             // the stream's own copy
  float ElapsedTime = 0.0f;  // grows by a row length at every row
  float RowTime = 0.0f;      // seconds into the current row
  int32_t Row = 0;
  int32_t RenderPos = -1;  // ring byte where it renders next; -1 before its first render
  bool bFinished = false;
  NHashedString Name;
  NMSTuneUsage Usage = NMSTU_None;
  float Phase[4] = {0, 0, 0, 0};          // per channel, 0 <= phase < 1
  float ChannelVolume[4] = {0, 0, 0, 0};  // per channel, the volume applied, 0..15
  int64_t RenderAbs = -1;  // RenderPos on the stream's write count (bytes)
};

class NStreamingAudio_NMS : public NStreamingAudio {
 public:
  // A row lasts slightly longer than 1/60 s.
  static constexpr float kRowSeconds = 0.0166667f;
  // Volume units a channel may move per sample (3,200 a second).
  static constexpr float kVolumeSlide = 0.07256236f;
  static constexpr float kGoldenRatio = 1.618034f;
  // Reverb bounds: the shortest delay a link may have and the most links.
  static constexpr float kMinReverbDelayMs = 1.0f;
  static constexpr int kMaxReverbLinks = 16;

  // Starts the idle tune; the effects chain stays empty until the first
  // reverb word.
  NStreamingAudio_NMS();
  ~NStreamingAudio_NMS() override;

  void MsT_UpdateStream(NStreamHealth& health) override;
  // The reverb word: bits 20-29 the longest delay (ms), 12-19 the shortest
  // (ms), 8-11 dry mix x 15, 4-7 wet mix x 15, 0-3 attenuation speed; a word
  // with bit 30 or 31 set is ignored. 0 builds the chain without reverb.
  void MsT_PassMsg(unsigned int word) override;
  // Silence.
  void MsT_InitialBufferFill(void* data, unsigned int bytes) override;

  // Main thread; each holds the streams' lock throughout.
  // Deep copies of every tune, in order.
  virtual void GetTunesPlaying(NUtilVector<NM2Tune_Playing>& out);
  // Starts a copy of the tune at the next refill, unless a tune of that name
  // (other than gNullStr) is already in the list, finished or not.
  virtual void PlayTune(const NM2Tune& tune, const NHashedString& name, const NMSTuneUsage& usage);
  // Removes every tune, then starts the idle tune again.
  virtual void ClearTunes();
  virtual bool IsTunePlaying(const NHashedString& name);
  // Removes every tune of that name; gNullStr names the idle tune too.
  virtual void StopTune(const NHashedString& name);

  // Music thread.
  void InitEffectsChain(float highDelay, float lowDelay, float dryMix, float wetMix, float attenSpeed);
  void DeinitEffectsChain();
  // Adds every tune's newly reached samples of the write-ahead
  // [write, write + toWrite) into the mix. A new tune starts half the write
  // delay after the write cursor; one the write cursor has overtaken skips
  // what it missed; one already rendered past this write-ahead waits. The
  // stream's write clock (MsT_WriteClock) stands at write.
  void FillNMSBuffer(uint32_t play, uint32_t write, uint32_t toWrite);
  // Adds one sample of the tune (scaled by its usage) to *out.
  void GetNMSBufferValueForTune(NM2Tune_Playing& tune, float* out);
  // One sample of a tune's four channels, before the usage scale: advances
  // the tune, its channels and the shared noise register.
  float SynthesizeSample(NM2Tune_Playing& tune);
  // One clock of the 15-bit noise register: bit 0 XOR bit 6 (short mode) or
  // bit 1 (long) shifted in at bit 14.
  static uint16_t ClockNoise(uint16_t reg, bool shortMode);
  // The register clocked count times (none when count is 0 or less).
  static uint16_t ClockNoise(uint16_t reg, bool shortMode, int count);
  // The nonlinear mix of four channel outputs (each 0..15).
  static float MixChannels(float pulse1, float pulse2, float triangle, float noise);
  // A mix value as a 16-bit sample: -1 gives -32768, 1 gives 32767, 0 gives -1.
  static int16_t ToSample(float v);

  // The work buffers, sized for the ring and zeroed; made by the asset before
  // the stream is queued.
  void AllocateBuffers(uint32_t ringBytes);

  NUtilVector<NM2Tune_Playing> Tunes;  // in the order they were started
  uint32_t PrevToWrite = 0;
  uint16_t NoiseLFSR = 1;  // 15 bits, shared by every tune
  bool bNoiseShort = false;
  std::unique_ptr<float[]> MixBuffer;     // one float per ring sample
  std::unique_ptr<int16_t[]> OutBuffer;   // as long as the ring
  // The span of the mix going through the effects, laid out in order.
  std::unique_ptr<float[]> EffectBuffer;
  uint32_t BufferBytes = 0;
  uint32_t CommittedPos = 0;  // sample up to which the mix is final and committed
  NUtilVector<NAudioEffect*> Effects;  // owned, applied in order

 private:
  // Copies mix samples [first, first + n) (wrapping at the ring's end) into
  // EffectBuffer and runs the chain over them with the given state.
  void RunEffects(uint32_t first, uint32_t n, AudioEffectState state);

  float MusicScale = 1.0f;  // volumes read for the current refill
  float SoundScale = 1.0f;
};
