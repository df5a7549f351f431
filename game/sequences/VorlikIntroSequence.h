#pragma once
// The game's pre-title subroutine: the story told in still pictures before
// the title screen. Each scene of "Intro.ndd" is a full-screen picture on a
// card entity and a caption typed out in the game font, faded in and out
// through the sub-palette fade; a 1.5 s lead-in fades the whole screen up
// first. Its end opens the title-screen menu without its fade-in (or starts
// a new game on a command-line quick start).

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSubroutine.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"

class NFont;

struct IntroScene {
  NImage picture;  // empty when the file could not be read
  NString caption;
  float duration = 0.0f;
};

class VorlikIntroSequence : public NTimedSubroutine {
 public:
  static constexpr float kLeadIn = 1.5f;
  static constexpr float kFadeIn = 0.625f;
  static constexpr float kHold = 2.5f;
  static constexpr float kFadeOut = 0.625f;
  static constexpr float kGap = 0.375f;
  static constexpr float kCharsPerSecond = 32.0f;
  static constexpr float kCaptionX = 16.0f;
  static constexpr float kCaptionY = 152.0f;
  static constexpr float kCaptionWidth = 224.0f;
  static constexpr float kCaptionHeight = 80.0f;
  static constexpr float kCaptionSpacing = 2.0f;

  // Runs the game's post-intro set-up, then reads every scene.
  VorlikIntroSequence();
  ~VorlikIntroSequence() override = default;

  void Init() override;
  bool Update(float time, float delta) override;
  void Deinit(bool forced) override;

  // The scene on show at elapsed time E: its index, local time and length.
  // Spans include both ends; outside every span scene 0 with e 0 and d 1.
  struct Showing {
    int index = 0;
    float local = 0.0f;
    float duration = 1.0f;
  };
  static Showing FindScene(const NUtilVector<IntroScene>& scenes, float elapsed);
  static float SceneDuration(int visibleChars);
  // The whole screen's fade value over the lead-in.
  static float ScreenFadeAt(float elapsed);
  // The sub-palette fade fraction (0 colour, 1 black) of a scene.
  static float SceneFadeAt(float elapsed, float local, float duration);
  // How many of n characters are typed at local time e.
  static int TypedChars(float local, int n);
  // A wrapped copy of the caption; the text handed in is left as it was.
  static NString WrapCaption(NFont* font, const NString& caption);

  NUtilVector<IntroScene> scenes;
  int currentScene = -1;
  NEntity* card = nullptr;

 private:
  void ShowPicture(int index);
  void LoadScenes();
};

class IntroCardMaterial : public NMaterial {
 public:
  // "introcard.fxo" as "Intro Card Shader", default technique "IntroCardTech".
  IntroCardMaterial();
  ~IntroCardMaterial() override;
  IntroCardMaterial(const IntroCardMaterial&) = delete;
  IntroCardMaterial& operator=(const IntroCardMaterial&) = delete;

  // "IntroCardTex" names "Texture_Intro", "Scroll" is 0; the rest go on.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

// A clip-space quad over the whole screen, the picture's top row at the top;
// owns its buffers and its material.
class IntroCardQuad : public NMesh {
 public:
  IntroCardQuad();
  ~IntroCardQuad() override;
  IntroCardQuad(const IntroCardQuad&) = delete;
  IntroCardQuad& operator=(const IntroCardQuad&) = delete;
};

class IntroCard : public NEntity {
  NRTTI_DECLARE(IntroCard, NEntity)

 public:
  // A renderable component holding an IntroCardQuad under the empty name, in
  // "Intro Card Group".
  IntroCard();
  ~IntroCard() override;

  NRenderableInterface* GetQuad();
};
