#include <string>

#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"

namespace {

const NHashedString& BoopName() {
  static const NHashedString name("Boop");
  return name;
}

const NHashedString& SynthName() {
  static const NHashedString name("MultiSynth");
  return name;
}

// The footstep sets the side-view player walks with, four steps each; both
// feet share a set's sounds.
const char* const kFootstepSurfaces[] = {"Stone", "Wood", "Earth"};
constexpr int kFootstepsPerSurface = 4;

template <typename Each>
void ForEachFootstep(Each each) {
  for (const char* surface : kFootstepSurfaces)
    for (int k = 1; k <= kFootstepsPerSurface; ++k)
      for (const char* side : {"Right", "Left"}) {
        const std::string file = std::string("Sounds\\Step_") + surface + "_" + std::to_string(k) + ".wav";
        const std::string name = std::string("Footstep_") + surface + "_" + side + "_" + std::to_string(k);
        each(file.c_str(), NHashedString(name.c_str()));
      }
}

}  // namespace

void VorlikGame::CreateAudioAssets() {
  // Each load takes a reference: a second start-up gives the first ones back.
  DeleteAudioAssets();
  // The engine's start-up makes the manager; without one nothing can play.
  NAudioMgr* audio = NAudioMgr::Instance;
  if (!audio) return;
  // The menus' sound: accept, selection moves and the end of editing.
  if (audio->LoadSound("menu.wav", BoopName(), GetAudioGroupSFX(), false))
    if (NMenuMgr* menus = NMenuMgr::Instance) menus->AcceptSound = BoopName();
  // One synthesizer plays every tune; it runs, silent between tunes, until
  // the game quits.
  SynthSound = audio->LoadSound(nullptr, SynthName(), gNullStr, true);
  if (SynthSound) SynthSound->Play(true);
  ForEachFootstep([audio, this](const char* file, NHashedString name) {
    audio->LoadSound(file, name, GetAudioGroupSFX(), false);
  });
  ConfigCallback_Reverb();
}

void VorlikGame::DeleteAudioAssets() {
  if (NAudioMgr* audio = NAudioMgr::Instance) {
    audio->UnloadSound(BoopName());
    ForEachFootstep([audio](const char*, NHashedString name) {
      if (audio->GetSound(name)) audio->UnloadSound(name);
    });
    // Quitting may have given the synthesizer back already; a name that is
    // not loaded is passed over.
    if (SynthSound) audio->UnloadSound(SynthName());
  }
  SynthSound = nullptr;
}

NStreamingAudio_NMS* VorlikGame::GetSynth() const {
  return SynthSound ? dynamic_cast<NStreamingAudio_NMS*>(SynthSound->GetStreamingSound()) : nullptr;
}

bool VorlikGame::PlayTuneFile(const NString& file, NHashedString name, int32_t usage) {
  NStreamingAudio_NMS* synth = GetSynth();
  if (!synth) return false;
  const NString path = ResolveSource(file);
  if (!path.text || path.length <= 0) {
    NLog("VorlikGame: no tune \"%s\" found", PrintablePath(file.text ? file.text : "").c_str());
    return false;
  }
  // An unknown usage plays unscaled rather than at a volume nobody set.
  const NMSTuneUsage kind = usage >= NMSTU_None && usage <= NMSTU_Sound ? NMSTuneUsage(usage) : NMSTU_None;
  synth->PlayTune(NM2Tune(path.text), name, kind);
  return true;
}
