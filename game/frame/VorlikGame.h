#pragma once
// The game's application object: the engine's game with the game's own steps
// added to each phase of the life cycle. There is one, held in
// NCore::Instance, which every engine singleton getter reads.

#include <cstdint>

#include "engine/app/NBaseGame.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "game/world/VorlikWorld.h"

class NTexture;

class VorlikGame : public NBaseGame {
 public:
  // The game object in NCore::Instance; one is made and stored there first
  // when it is empty. Null when that slot holds an object of another class.
  static VorlikGame* GetInstance();

  VorlikGame() = default;
  ~VorlikGame() override = default;

  // The engine's start-up, then the game's hooks on the engine's chains,
  // each after the engine's own.
  void preinit() override;

  // The engine's viewports, then the game picture's fixed width: whatever
  // the window, the game is drawn W x 240 game pixels (W = 256).
  void OnSetScreenRes() override;

  // The game picture's width in game pixels, its half and the reciprocal of
  // the half; 0 until the screen resolution is first applied.
  int32_t ScreenWidth = 0;
  int32_t HalfScreenWidth = 0;
  float InvHalfScreenWidth = 0.0f;
  // The NTSC pass's colour cube "NTSC_LUT_Texture"; the renderer owns it.
  NTexture* NTSCLUTTexture = nullptr;

  // The localised text of section.key in the kernel's string file of that
  // base name (KernelPrefix + file), else in the campaign's (CampaignPrefix
  // + file), else "[Unable to resolve string file.section.key.]". The file
  // without a prefix is not asked.
  NString ResolveLocSource(const char* file, NHashedString section, NHashedString key);
  // The same for given prefixes, for callers without a game object.
  static NString ResolveLocSource(NString const& kernelPrefix, NString const& campaignPrefix,
                                  const char* file, NHashedString section, NHashedString key);

  // The tile world of the loaded map.
  VorlikWorld World;
  // The kernel's and the selected campaign's ID, each followed by "_"; empty
  // until a campaign is selected.
  NString KernelPrefix;
  NString CampaignPrefix;
};
