/*
 * Plays still pictures with typed captions as one timed subroutine, run from a single elapsed
 * clock. The constructor reads the scenes and adds their lengths into Duration. Each Update turns
 * the elapsed time into a scene, a local time and two fades through the static timing functions,
 * swaps the picture when the scene changes and draws the caption typed so far. The pictures take
 * turns under one texture name, which the card's material binds. Deinit opens what comes next,
 * then gives up the card, the texture and the palette fade.
 */
#include "game/sequences/VorlikIntroSequence.h"

#include <algorithm>
#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/crt/PictureCard.h"
#include "game/frame/VorlikGame.h"
#include "game/sequences/SequenceGameInterface.h"

namespace {

struct IntroNames {
  NHashedString file{"Intro.ndd"}, intro{"Intro"}, scene{"Scene"}, image{"Image"}, text{"Text"};
  NHashedString texture{"Texture_Intro"}, shader{"Intro Card Shader"}, technique{"IntroCardTech"};
  NHashedString tex{"IntroCardTex"}, group{"Intro Card Group"}, cardClass{"IntroCard"};
  NHashedString name{"Vorlik Intro Sequence"};
};
// Built on first use rather than during static initialisation, then shared by the sequence and its
// card classes.
const IntroNames& IntroNameSet() {
  static const IntroNames names;
  return names;
}

// An ease with zero slope at both ends; 0.5 gives 0.125 * (0.5 * -12 + 10) = 0.5.
float IntroSmooth(float f) { return f * f * f * (f * (6.0f * f - 15.0f) + 10.0f); }

int QuickStartValue() {
  NBaseGame* game = NBaseGame::GetInstance();
  return game ? game->QuickStart() : 0;
}

}  // namespace

// ---- Timing ----

float VorlikIntroSequence::SceneDuration(int visibleChars) {
  // Typing starts together with the fade-in, so the full caption stands for kFadeIn + kHold =
  // 3.125 s before the fade-out. 64 characters make 0.625 + 2.5 + 2 + 0.625 + 0.375 = 6.125 s.
  return kFadeIn + kHold + float(visibleChars) / kCharsPerSecond + kFadeOut + kGap;
}

VorlikIntroSequence::Showing VorlikIntroSequence::FindScene(const NUtilVector<IntroScene>& scenes, float elapsed) {
  float start = kLeadIn;
  for (unsigned i = 0; i < scenes.size(); ++i) {
    const float d = scenes[i].duration;
    // On a shared boundary the earlier scene wins: after a first scene of 6.125 s, elapsed 7.625
    // still gives scene 0 at local 6.125.
    if (elapsed >= start && elapsed <= start + d) return Showing{int(i), elapsed - start, d};
    start += d;
  }
  // During the lead-in this picks scene 0, so its picture is loaded before it fades in. Past the
  // last scene, local 0 makes SceneFadeAt return 1, which is black.
  return Showing{};
}

float VorlikIntroSequence::ScreenFadeAt(float elapsed) {
  const float f = elapsed / kLeadIn;
  // Written as a negation so that a NaN also gives 0.
  if (!(f > 0.0f)) return 0.0f;
  if (f < 1.0f) return IntroSmooth(f);
  return 1.0f;
}

float VorlikIntroSequence::SceneFadeAt(float elapsed, float local, float duration) {
  if (elapsed < kLeadIn) return 1.0f;
  // The scene's last kGap seconds are black. With a duration of 6.125, o is 5.75: full colour from
  // 0.625 to 5.125, then fading out until 5.75.
  const float o = duration - kGap;
  if (local < kFadeIn) return 1.0f - local / kFadeIn;
  if (local > o) return 1.0f;
  if (local > o - kFadeOut) return (local - (o - kFadeOut)) / kFadeOut;
  return 0.0f;
}

int VorlikIntroSequence::TypedChars(float local, int n) {
  const int k = int(std::floor(local * kCharsPerSecond));
  // std::clamp needs its upper bound at or above the lower one, hence the max for a negative n. At
  // local 0.5, k is 16.
  return std::clamp(k, 0, std::max(n, 0));
}

NString VorlikIntroSequence::WrapCaption(NFont* font, const NString& caption) {
  if (!font) return caption;
  NFontParams params(caption, 1.0f);
  params.wrapWidth = kCaptionWidth;
  params.boxHeight = kCaptionHeight;
  params.lineSpacing = kCaptionSpacing;
  params.insertBreaks = true;
  return font->WrapText(params);
}

// ---- Sequence ----

VorlikIntroSequence::VorlikIntroSequence() {
  Name = IntroNameSet().name;
  TickFlags = kTickMaskRender;
  BlockInput = true;
  SkipDelay = kLeadIn;
  SkipPromptTime = 0.0f;
  Priority = 0;
  scenes.clear();
  if (VorlikGame* game = VorlikGame::GetInstance()) game->PostIntro();
  LoadScenes();
  float total = kLeadIn;
  for (const IntroScene& scene : scenes) total += scene.duration;
  // Any non-zero quick start gives the intro no length; Deinit still decides what follows.
  Duration = QuickStartValue() != 0 ? 0.0f : total;
  // Matches no scene index, so the first Update always calls ShowPicture.
  currentScene = -1;
  card = nullptr;
}

void VorlikIntroSequence::LoadScenes() {
  const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(IntroNameSet().file);
  if (root.Null) return;
  const NDefFileNode& intro = root.GetChildByName(IntroNameSet().intro);
  if (intro.Null) return;
  NFont* font = SequenceGameInterface::Get().GetInGameFont();
  for (NDefFileNodeIterator it = intro.IterBegin(IntroNameSet().scene); it(); it.Advance()) {
    const NDefFileNode& node = it.Get();
    IntroScene scene;
    const NString& image = node.GetKeyValue(IntroNameSet().image);
    if (!scene.picture.loadBMP(image.text ? image.text : "") || scene.picture.width <= 0 ||
        scene.picture.height <= 0) {
      // The scene still runs, over black.
      NLog("VorlikIntroSequence: picture \"%s\" of scene %u could not be read; the scene shows black",
           PrintablePath(image.text ? image.text : "").c_str(), scenes.size());
      scene.picture.free();
    }
    const NString caption =
        NString::ResolveEscapeChars(NLocMgr::GetString(node.GetKeyValue(IntroNameSet().text)));
    // Wrapping works on a copy: the localised text stays as the manager has it.
    scene.caption = WrapCaption(font, caption);
    // Measured on the wrapped caption, the same text and length that Update types out.
    scene.duration = SceneDuration(scene.caption.perceivedLength);
    scenes.push(scene);
  }
}

void VorlikIntroSequence::Init() {
  NTimedSubroutine::Init();
  NEntity* built = NEntityFactory::BuildEntity(gNullStr, IntroNameSet().cardClass, NHandle());
  // ShowPicture casts the card to IntroCard without a check, so an entity of another class is
  // destroyed here. With card left null, the captions still run.
  if (built && built->IsA(IntroNameSet().cardClass))
    card = built;
  else if (built)
    NEntityFactory::DestroyEntity(built);
  // Sets the first picture and both fades at once. The card must exist by now: ShowPicture runs
  // only on a scene change, so a later card would miss its visibility setting.
  Update(0.0f, 0.0f);
}

void VorlikIntroSequence::ShowPicture(int index) {
  currentScene = index;
  NRenderer* r = NRenderer::Instance;
  // The name is reused for each picture, so the old texture goes first; the material keeps binding
  // the same name.
  if (r) r->unloadTexture(IntroNameSet().texture);
  const bool hasPicture = index >= 0 && unsigned(index) < scenes.size() && scenes[unsigned(index)].picture.width > 0 &&
                          scenes[unsigned(index)].picture.height > 0;
  if (r && hasPicture) r->makeTexture(scenes[unsigned(index)].picture, IntroNameSet().texture, nullptr);
  // Without a picture the card stays hidden and the scene is drawn on black.
  if (card)
    if (NRenderableInterface* quad = static_cast<IntroCard*>(card)->GetQuad()) quad->visible = hasPicture;
}

bool VorlikIntroSequence::Update(float time, float delta) {
  const Showing showing = FindScene(scenes, Elapsed);
  if (showing.index != currentScene) ShowPicture(showing.index);

  const bool going = NTimedSubroutine::Update(time, delta);

  if (NBaseGame* game = NBaseGame::GetInstance()) game->screenFade = ScreenFadeAt(Elapsed);
  NSubPalMgr* palettes = NSubPalMgr::GetInstance();
  palettes->SetFadePct(SceneFadeAt(Elapsed, showing.local, showing.duration));

  // The index test matters when no scene was loaded, as FindScene then still answers 0.
  if (palettes->GetFadeShift() != 4 && unsigned(showing.index) < scenes.size()) {
    NFont* font = SequenceGameInterface::Get().GetInGameFont();
    const NString& caption = scenes[unsigned(showing.index)].caption;
    const int typed = TypedChars(showing.local, caption.perceivedLength);
    // The typed count is in visible characters, while the draw call takes a length in the stored
    // text.
    const int bytes = caption.PercToRealLen(typed);
    if (font && bytes > 0) {
      const NColor8 colour(252, 252, 252, 255);
      font->DrawText_Legacy(caption.text, bytes, kCaptionX, kCaptionY, 1.0f, 1.0f, colour, colour, false,
                            kCaptionWidth, kCaptionHeight, kCaptionSpacing, false);
    }
  }
  return going;
}

void VorlikIntroSequence::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  NBaseGame* game = NBaseGame::GetInstance();
  // Only the value 2 starts a new game; other quick-start values go on to the title menu.
  if (game && QuickStartValue() == 2) {
    game->OnNewGameStart();
  } else if (NGameMenu* menu = SequenceGameInterface::Get().NewTitleScreenMenu()) {
    menu->FadeSkips += 1;
    NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward);
  }
  if (card) {
    NEntityFactory::DestroyEntity(card);
    card = nullptr;
  }
  if (NRenderer::Instance) NRenderer::Instance->unloadTexture(IntroNameSet().texture);
  // The last scene ends fully faded to black, and without this reset that fade would carry over
  // into whatever follows.
  NSubPalMgr::GetInstance()->SetFadePct(0.0f);
}

// ---- Card ----

IntroCardMaterial::IntroCardMaterial() {
  SetDefaultTechnique(NRenderer::GetInstance()->loadShader("introcard.fxo", IntroNameSet().shader),
                      IntroNameSet().technique);
}

IntroCardMaterial::~IntroCardMaterial() {
  // Reads Instance with a null test, so destroying a material without a renderer does nothing
  // here.
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(IntroNameSet().shader);
}

bool IntroCardMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                 NShaderParamInformant* asker) {
  // The card's own parameters are tried first; a null mapping goes straight to the base class.
  if (mapping && crt::SetCardParam(mapping, IntroNameSet().tex, IntroNameSet().texture)) return true;
  return NMaterial::SetParam(mapping, passName, asker);
}

IntroCardQuad::IntroCardQuad() {
  crt::FillCardQuad(*this);
  material = new IntroCardMaterial();
}

IntroCardQuad::~IntroCardQuad() {
  delete material;
  // The base destructor runs after this body and must not find a dangling pointer.
  material = nullptr;
}

IntroCard::IntroCard() { crt::AttachCardQuad(*this, new IntroCardQuad(), IntroNameSet().group); }

// Releases the quad that the constructor allocated with new.
IntroCard::~IntroCard() { crt::DeleteCardQuad(*this); }

NRenderableInterface* IntroCard::GetQuad() { return crt::CardQuad(*this); }
