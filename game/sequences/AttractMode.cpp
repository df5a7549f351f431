/*
 * Plays a recorded demo on top of a loaded saved state, then goes back to a title menu. Start runs
 * the subroutine only after CanPlay has read and checked both files. Init resets the game, loads
 * the recording and the state, and switches playback on. Update draws the fade and the blinking
 * line, and sets Duration once playback has stopped, which gives the demo its end. Deinit stops
 * the recorder and, unless forced, resets the game and opens the title menu.
 */
#include "game/sequences/AttractMode.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NInputRecorder.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/world/WorldEntity.h"

namespace {

// The recording has run out, or was never there to play.
bool PlaybackOver(const NInputRecorder& recorder) {
  // Both the state and the flag must say playing; either one failing counts as over.
  return !(recorder.state == RecorderState_Playing && recorder.playing);
}

// The whole file through the data sources; false when it is missing or
// cannot be read.
bool ReadData(const NString& name, std::unique_ptr<uint8_t[]>& owned, int& size) {
  uint8_t* data = nullptr;
  size = -1;
  const uint8_t sources = SourceFlag_Packs | SourceFlag_Folders;
  NStreamMgr* streams = NStreamMgr::GetInstance();
  if (!streams->FileExistsS(name.text, sources)) return false;
  streams->ReadContentsAlloc(name.text, data, size, sources);
  // Ownership is taken before the result is checked, so the buffer is freed even when the read
  // counts as failed. An earlier buffer held by owned is released here.
  owned.reset(data);
  return data && size >= 0;
}

}  // namespace

AttractMode::AttractMode(NString const& loop) : LoopName(loop) {
  Name = NHashedString("The Attract Mode");
  TickFlags = kTickMaskRender;
  // Negative means no end is known yet; Update treats zero or less as unset.
  Duration = -1.0f;
  SkipDelay = kFadeTime;
  SkipPromptTime = 0.0f;
  Priority = 0;
}

float AttractMode::BlinkValue(float elapsed) {
  // The table has 256 steps to a turn, and the added quarter turn makes its sine a cosine. At
  // elapsed 0, x is 64 and the value 1, so the line is hidden; at about 0.39, x is 128, the value
  // is near 0 and the line shows.
  const float x = (4.0f * elapsed + kHalfPi) * 256.0f / kTwoPi;
  const int i = int(x);
  const float f = x - float(i);
  // Elapsed time is never negative; the masks keep the index in the table.
  return sintable[i & 255] * (1.0f - f) + sintable[(i + 1) & 255] * f;
}

float AttractMode::Fade(float elapsed, float duration) {
  if (elapsed < kFadeTime) return std::clamp(1.0f - elapsed / kFadeTime, 0.0f, 1.0f);
  // Update sets duration to the moment playback ended plus kFadeTime, so this ramp begins at once.
  // Playback ending at 20 gives 20.65, and the result climbs from 0 at 20 through 0.5 at 20.325 to
  // 1 at 20.65.
  if (duration > 0.0f && elapsed >= duration - kFadeTime)
    return std::clamp(1.0f - (duration - elapsed) / kFadeTime, 0.0f, 1.0f);
  return 0.0f;
}

void AttractMode::SetPressStartText(bool force) {
  static const NHashedString kGroup("VisOnly"), kControl("PressStart");
  PressStartControlText.group = kGroup;
  PressStartControlText.control = kControl;
  bool changed = false;
  const NString& control = PressStartControlText.GetString(&changed);
  // Update calls this every time it runs, so the lookup and the new text are skipped while the
  // control's name stays the same.
  if (!(changed || force)) return;
  const NString line = NLocMgr::GetInstance()->GetString(NHashedString("VorlikMenus"), NHashedString("VorlikTitleMenu"),
                                                         NHashedString("PressStart"));
  // The localised text marks the control's place with %s, so each language can put it where its
  // grammar needs it.
  PressStartLine = NFontParams(line.Replace(NString("%s"), control), 1.0f);
  PressStartLine.colour = NColor8(252, 252, 252, 255);
  PressStartLine.bottomColour = NColor8(255, 255, 255, 255);
  PressStartLine.shadowX = 1.0f;
  PressStartLine.shadowY = 1.0f;
}

bool AttractMode::CanPlay(NString const& loop) {
  if (!loop.text || loop.length <= 0) {
    NLog("AttractMode: no loop name given");
    return false;
  }
  const NString recording = loop + ".nir";
  const NString state = loop + ".nsd";
  std::unique_ptr<uint8_t[]> bytes;
  int size = -1;
  if (!ReadData(recording, bytes, size)) {
    NLog("AttractMode: the loop \"%s\" has no readable recording %s; the title screen stays",
         PrintablePath(loop.text).c_str(), PrintablePath(recording.text).c_str());
    return false;
  }
  {
    // A recorder of its own: the one in use keeps what it holds.
    NInputRecorder scratch;
    if (!scratch.ReadRecording(bytes.get(), size_t(size), recording.text)) {
      NLog("AttractMode: the recording %s is damaged; the title screen stays",
           PrintablePath(recording.text).c_str());
      return false;
    }
  }
  // The scratch recorder's scope has closed, so it is gone before this read replaces the
  // recording's buffer.
  if (!ReadData(state, bytes, size)) {
    NLog("AttractMode: the loop \"%s\" has no readable saved state %s; the title screen stays",
         PrintablePath(loop.text).c_str(), PrintablePath(state.text).c_str());
    return false;
  }
  if (!NSaveFile::CheckImage(bytes.get(), size_t(size), state.text)) {
    NLog("AttractMode: the saved state %s is damaged; the title screen stays",
         PrintablePath(state.text).c_str());
    return false;
  }
  return true;
}

void AttractMode::Start(NString const& loop) {
  if (!CanPlay(loop)) return;
  NSubroutineMgr::GetInstance()->RunSubroutine(new AttractMode(loop), NHashedString(), -1);
}

void AttractMode::Init() {
  NTimedSubroutine::Init();
  VorlikGame* game = VorlikGame::Running();
  if (game) game->PreSelectZeroContent();
  NMenuMgr::GetInstance()->CloseAll(MenuNav_Forward);
  if (game) game->ResetGame(false);
  NSerialResource* saves = NSerialResource::GetInstance();
  // Memory is cleared and the new game begun before the saved state is loaded below; done
  // afterwards, the clearing would act on the state just loaded.
  saves->ClearMemory();
  if (game) game->OnNewGameStart();
  NInputRecorder* recorder = NInputRecorder::GetInstance();
  // A missing recording leaves the recorder empty: the demo ends once the
  // lead-in is over.
  recorder->LoadFromPackage(LoopName + ".nir");
  if (game) game->ResetWorld();
  // A failed load is only logged: Init carries on and playback is still switched on.
  if (!saves->LoadFromPackage(LoopName + ".nsd"))
    NLog("AttractMode: the saved state %s.nsd could not be loaded",
         PrintablePath(LoopName.text ? LoopName.text : "").c_str());
  if (game && game->StaticWorldEntity)
    NEntityFactory::PostBuildEntity(game->StaticWorldEntity, NHashedString(), NHandle());
  recorder->TogglePlayback();
  SetPressStartText(false);
}

bool AttractMode::Update(float time, float delta) {
  const bool running = NTimedSubroutine::Update(time, delta);
  const float e = Elapsed;
  NSubPalMgr::GetInstance()->SetFadePct(Fade(e, Duration));
  VorlikGame* game = VorlikGame::Running();
  if (game) game->suppressPauseMenu = true;
  // Set once, at the first update after the playback ended.
  if (PlaybackOver(*NInputRecorder::GetInstance()) && Duration <= 0.0f) Duration = e + kFadeTime;
  SetPressStartText(false);

  NFont* font = game ? game->GetDefaultInGameFont() : nullptr;
  if (font && PressStartVisible(e) && PressStartLine.text.length > 0) {
    float width = 0.0f, height = 0.0f;
    font->MeasureText(PressStartLine, width, height);
    // Centres the line on a width of 256: a text 100 wide starts at x = 78.
    PressStartLine.x = (256.0f - width) * 0.5f;
    PressStartLine.y = kLineY;
    font->DrawText(PressStartLine);
  }
  // The base class gave this answer before Duration could be set above, so a newly set end first
  // counts in the next update.
  return running;
}

void AttractMode::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  // Stopped however the demo ends: a recorder left playing would go on
  // driving the controls of whatever comes next.
  NInputRecorder* recorder = NInputRecorder::GetInstance();
  // The call is a toggle and would start a recorder that is not playing, hence the test.
  if (recorder->state == RecorderState_Playing) recorder->TogglePlayback();
  // A forced end leaves the game and the menus as they are; only the recorder has been stopped.
  if (forced) return;
  VorlikGame* game = VorlikGame::Running();
  if (game) game->ResetGame(true);
  NMenuMgr* menus = NMenuMgr::GetInstance();
  menus->CloseAll(MenuNav_Back);
  // With no running game or no title menu, nothing is opened after the menus close.
  if (NGameMenu* title = game ? game->GetTitleScreenMenu(false) : nullptr) menus->OpenMenu(title, MenuNav_Forward);
}
