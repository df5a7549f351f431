#pragma once
// The game's application object: the engine's game with the game's own steps
// added to each phase of the life cycle. There is one, held in
// NCore::Instance, which every engine singleton getter reads.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NSimpleXML.h"
#include "game/frame/VorlikFrameRules.h"
#include "game/world/DynEntRecord.h"
#include "game/world/VorlikWorld.h"

class GroupManager;
class NAudioInterface;
class NStreamingAudio_NMS;
class NDefaultOptionsMenu;
class NControlConfig;
class NEntity;
class NFont;
class NMesh;
class NRenderableInst;
class NPlayerProfile;
class NResSensQuad;
class NSerialDataPackage;
class NSeamReport;
class VorResSensQuad;
class NGlyphSet;
class NTexture;
class NWander;
class ShadowMaterial;
class SpriteMaterial;
class VorResSensCamera;
class VorlikShadow;
class VorlikSprite;
class WorldEntity;
class DynWorldEntity;
class DynEntRecComponent;
class WorldComponent;

// Where the game's menus and opening sequences come from: the folders that
// build them fill these at their start-up. An empty slot makes the factory
// answer null, and the engine's callers skip what they were not given.
struct VorlikGameFactories {
  static NGameMenu* (*NewTitleScreenMenu)(bool flag);
  // Constructs only: the game object sets the buttons up once it is whole.
  static NDefaultOptionsMenu* (*NewOptionsMenu)();
  static NGameMenu* (*NewAudioMenu)();
  static NGameMenu* (*NewGameOptionsMenu)();
  static NSubroutine* (*NewSplashCinematic)();
  static NSubroutine* (*NewPreTitleSubroutine)();
  // The demo's idle prompt: without its Resume button when noResume, back to
  // the title screen when its countdown (seconds) runs out.
  static NGameMenu* (*NewDemoIdleMenu)(bool noResume, float countdown);
  // The level title card that starts play: fresh for a new game, else it
  // continues the loaded save; a play time above 0 replaces the player's.
  static NSubroutine* (*NewLevelTitleCard)(bool freshStart, float playTime);
  // The first playable character's side-view and overworld definitions, for
  // the "QuickStart" switch; false when none is listed.
  static bool (*FirstPlayableCharacter)(NString& definition, NString& overworldDefinition);

  // Adds every factory to the report, filled or not.
  static void ListSlots(NSeamReport& report);
};

class VorlikGame : public NBaseGame {
 public:
  // The game object in NCore::Instance; one is made and stored there first
  // when it is empty. Null when that slot holds an object of another class.
  static VorlikGame* GetInstance();
  // The game object in NCore::Instance, or null; never makes one (for code
  // that may run under another game object, or none).
  static VorlikGame* Running() { return dynamic_cast<VorlikGame*>(NCore::Instance); }

  VorlikGame();
  ~VorlikGame() override;

  // The engine's start-up, then the game's hooks on the engine's chains,
  // each after the engine's own.
  void preinit() override;
  // The engine's, then the game's assets.
  void init() override;
  // Every open and queued menu deleted, then the game's assets, then the
  // engine's shut-down.
  void deinit() override;
  // The engine's seam slots and the game's (game/frame/VorlikGameSeams.cpp).
  void ListSeamSlots(NSeamReport& report) override;
  // Before the engine's frame work the composite frames swap; after it the
  // demo watermark and idle prompt (DemoMode), the camera wander and the
  // music's level under a menu backdrop.
  void update_engine() override;
  // The engine's string files, then the game's.
  void AddLocStringFiles() override;

  // ---- Fixed answers ----
  const char* GetLocalAppDataPathName() override { return "Cindervale"; }
  const char* GetSplashScreenFileName() override { return "splash.bmp"; }
  const char* GetLanguageListFileName() override { return "Vorlik Language List.ini"; }
  const char* GetProjectName() override { return "Cindervale"; }
  // "0.02.<build>", the build at least four digits; a frame-lived text.
  const char* GetProjectVersion() override;
  int GetProjectChangelist() override;
  int GetPloventaID() override { return 4; }
  void* GetAppIcon() override { return nullptr; }
  bool AllowConsoleInDemoMode() override { return true; }
  // The engine's, and in demo mode R pressed with left Control held, which
  // opens the demo's idle prompt.
  int32_t FirstPressOpeningOverPlay() override;
  bool DrawTextualTitle() override { return false; }
  bool DrawTexturalTitle() override { return false; }
  const char* GetDefaultTitleScreenTextureFilename() override { return "title_text.dds"; }
  const char* GetDefaultCalibrationTextureFilename() override { return "calibration.dds"; }
  float GetDefaultMasterVolume() override { return 0.7f; }
  float GetDefaultBGMVolume() override { return 0.4f; }
  float GetDefaultSFXVolume() override { return 0.7f; }

  // ---- Menus and opening sequences, from VorlikGameFactories ----
  NGameMenu* GetTitleScreenMenu(bool flag) override;
  // Built whole first, so the game's list of sub-menus makes the buttons.
  NGameMenu* GetOptionsMenu() override;
  NGameMenu* GetAudioMenu() override;
  NGameMenu* GetGameOptionsMenu() override;
  NSubroutine* GetSplashCinematic() override;
  NSubroutine* GetPreTitleSubroutine() override;

  // What the game draws and owns from init to shut-down: the cameras, and
  // on a running renderer the sprite quad and the "Dialog Backdrop" and
  // "Popup Backdrop" entities (made once). DeleteAssets releases it with the
  // player and the dynamic and persistent entities, and may run twice or
  // when nothing was made.
  void CreateAssets();
  void DeleteAssets();
  // The popup messages' panel, kept among the persistent entities and drawn
  // in "Popup Backdrop Group"; made once, only on a running renderer.
  void CreatePopupBackdrop();

  // Achievements are checked by the platform layer, which has none here.
  void CheckAchievements(NString const& /*name*/) {}

  // The current player's handle; the null handle without one.
  NHandle GetPlayerHandle() override;
  // The current player (a Player or a MapPlayer); the entity factory owns it.
  NEntity* PlayerEntity = nullptr;

  // The engine's viewports, then the game picture's fixed width: whatever
  // the window, the game is drawn W x 240 game pixels (W = 256).
  void OnSetScreenRes() override;

  // The game picture's width in game pixels, its half and the reciprocal of
  // the half; 0 until the screen resolution is first applied.
  int32_t ScreenWidth = 0;
  int32_t HalfScreenWidth = 0;
  float InvHalfScreenWidth = 0.0f;
  // ---- Cameras and the filmic look (game/crt/FilmicCamera.cpp) ----
  // The two game cameras, the wander generators and the menu hooks; the
  // engine camera placed before the screen model.
  void CreateCameraAssets();
  void DeleteCameraAssets();
  // The default game camera; null until the assets are made.
  NCamera* GetDefaultCameraForComponents() override;
  float GetDefaultCameraFOV() override { return 15.0f; }
  NMaterial* GetNewPreHUDPassMaterial() override;
  // Stands the engine camera where its effective field of view shows the
  // screen model's face, -1..1, whole.
  void OnSetFOV() override;
  // CRT / Sim on and HighPerfMode off.
  bool UseCRTSim();
  // 0 (off) to 1: how strongly the filmed-camera look shows now.
  float GetModifiedFilmicScalar();
  // Degrees: the configured field of view blended towards CRT / FilmicFOV by
  // the filmic scalar, in the tangent of the half angle.
  float GetEffectiveCameraFOV();
  // This frame's wander of the engine camera; force runs it even while the
  // filmic scalar is 0.
  void UpdateWandering(bool force);
  // Both game cameras back to their rest position.
  void ResetGameCameras();
  // "Camera Effects Pass" visible exactly while the filmic scalar is above 0.
  static void ConfigCallback_CameraEffects();
  // The menu manager's listeners: a menu open is queued, its messages ran.
  static void PreOpenMenu();
  static void PostMenuMessages();

  std::unique_ptr<VorResSensCamera> DefaultGameCamera;
  std::unique_ptr<VorResSensCamera> SecondGameCamera;
  // 1 turns and tilts the camera, 2 rolls it, 3 zooms it.
  std::unique_ptr<NWander> Wanderers[3];

  // ---- The game frame's small materials (game/crt/FrameMaterials.h) ----
  // A VorlikBackdropMaterial: black until PostIntro, the caller owns it.
  NMaterial* GetNewDepthBackdropMaterial() override;
  NVec4 GetDefaultBackgroundColor() override { return NVec4(0.0625f, 0.0625f, 0.0625f, 1.0f); }
  // The screen as what follows the intro expects it: the CRT or the flat
  // picture shown, the game cameras at rest, and the depth backdrop drawing
  // the configured background colour from now on.
  void PostIntro();

  // ---- Sprites (game/crt/SpriteMaterials.h) ----
  // The one quad and material every sprite instance shares; made only on a
  // running renderer.
  void CreateSpriteAssets();
  void DeleteSpriteAssets();
  NRenderable* GetSpriteRenderableTemplate() override;
  NMaterial* GetSpriteRenderableMaterial() override;
  NHashedString GetSpriteRenderableGroupName() override;
  std::unique_ptr<SpriteMaterial> SpriteMat;
  std::unique_ptr<VorlikSprite> SpriteTemplate;
  // The drop shadows' quad and material, made and dropped with the sprites'.
  std::unique_ptr<ShadowMaterial> ShadowMat;
  std::unique_ptr<VorlikShadow> ShadowTemplate;
  // Gives an entity with a "Shadow" its drawn shadow (render group "World
  // Shadows Group", under the sprites) unless it has one.
  void GiveShadow(NEntity* entity);

  // ---- Fonts and glyph sets (game/crt/GameFonts.h) ----
  // The engine's first, then the game's: the pixel controller sets and the
  // HUD set (render group "Glyph Group"), the menu font, the demo font and
  // the game font ("Font Group"); only on a running renderer.
  void PreLoadEngineAssets() override;
  void DeleteFontAssets();
  // The game's own; null until made (every caller draws nothing then).
  NFont* GetDefaultMenuFont() override;
  NFont* GetDefaultInGameFont() override;
  // The popup messages' font: the watermark's font, in screen pixels, as
  // the engine's 8-pixel font is too small at the popup's scale; the
  // engine's until it is made. The engine's overlays keep the engine's font.
  NFont* GetPopupFont() override;
  // One material for the menu underlay, made on the first call and kept by
  // the game for its whole life, whoever asks.
  NMaterial* GetMeshUnderlayMaterial() override;
  // Each owns its material.
  std::unique_ptr<NGlyphSet> GameGlyphSets[4];
  std::unique_ptr<NFont> MenuFontObject;
  std::unique_ptr<NFont> DemoFont;
  std::unique_ptr<NFont> GameFontObject;
  std::unique_ptr<NMaterial> UnderlayMaterial;

  // The NTSC pass's colour cube "NTSC_LUT_Texture"; the renderer owns it.
  NTexture* NTSCLUTTexture = nullptr;

  // The localised text of section.key in the kernel's string file of that
  // base name (KernelPrefix + file), else in the campaign's (CampaignPrefix
  // + file), else "[Unable to resolve string file.section.key.]". The file
  // without a prefix is not asked.
  NString ResolveLocSource(const char* file, NHashedString section, NHashedString key) override;
  // The same for given prefixes, for callers without a game object.
  static NString ResolveLocSource(NString const& kernelPrefix, NString const& campaignPrefix,
                                  const char* file, NHashedString section, NHashedString key);

  // ---- The picture chain (game/crt/GameRenderPipeline.cpp) ----
  // The post-process chain's quads, meshes and the entities that draw them;
  // made only on a running renderer. DeleteRenderChainAssets releases them
  // in the fixed order of DeleteAssets' first steps.
  void CreateRenderChainAssets();
  void DeleteRenderChainAssets();
  // Before the engine's frame work: the composite pass writes one feedback
  // frame while the screen materials read the other, alternating per frame.
  void SwapCompositeFrames();
  bool CompFrameToggle = false;
  // Just before the frame is drawn (prerender): points the scene setter at
  // the picture crt::WantedScenePicture names and the camera effects' setter
  // at crt::WantedCameraEffectsPicture's (UseChainPictures), and shows the
  // bloom's passes only while the bloom adds to the picture.
  void ChooseScenePicture();
  // Points the scene's, the camera effects' and the bloom upsample's setters
  // at the named pictures (a name without a picture leaves its setter as it
  // is) and keeps the names for the pictures' readers. While the scene is
  // the game frame itself the pre-HUD copy is hidden; the HUD clear always
  // is, the copy covering it whole.
  void UseChainPictures(NHashedString scene, NHashedString cameraEffects, NHashedString upsampled);
  NHashedString ScenePictureName, CameraEffectsPictureName, UpsampledPictureName;
  // With the CRT picture, from ChooseScenePicture: draws the tube's terms
  // frames ("Tube Terms") only when what they are drawn from differs from
  // what they were last drawn from (every parameter the terms shader
  // declares, as its materials and the screen's entity give it now, and
  // the frames' size and making) and has held still since the last frame,
  // and lets the screen read them once drawn; until then the screen works
  // them out itself.
  void ChooseTubeTerms();
  // The terms' instances of the loaded screen's mesh with their materials,
  // and the list of what the terms shader declares.
  void CreateTubeTerms();
  void prerender() override;
  // The monitor housing around the picture; null until the assets exist.
  NMesh* MonitorMesh = nullptr;
  NEntity* MonitorEntity = nullptr;
  // The picture's glow on the housing, drawn into "Housing Glow Frame" over
  // the housing's tube coordinates for the housing to read; visible with the
  // housing. Null without a housing with texture coordinates.
  NMesh* HousingGlowMesh = nullptr;
  // Makes it for the loaded housing (again: the old one goes).
  void CreateHousingGlow();
  // The engine's render path, then the game's "RenderPath_Vorlik.ndd".
  void CreateRenderPasses() override;
  // The engine's switches; once the chain exists, the CRT or the flat
  // branch by UseCRTSim; then "HighPerfOptOut" off in high-performance mode.
  void OnRenderPipelineChanged() override;
  // CRT / BloomBufferScale: the downsample quad and "Downsample View".
  // "CRT"/"Sim" and "CRT"/"PixelSharpness": the pipeline follows the setting.
  static void ConfigCallback_CRTSim();
  static void ConfigCallback_PixelSharpness();
  static void ConfigCallback_BloomBufferScale();
  // NTSC / Tint, IScalar, QScalar: the palette and its colour cube again.
  static void ConfigCallback_RebuildNTSCLUT();
  // Shows or hides the CRT reference picture (game/crt/CRTRefCommand.cpp).
  static void CC_CRTRef(NUtilVector<char*>& args, void* context);
  // The rest of the chain, each renderable owned with its material and
  // released in DeleteRenderChainAssets' fixed order; the entities belong to
  // the entity factory. Raw like MonitorMesh: the entities and the renderer
  // point at them until that order lets them go.
  NResSensQuad* CameraEffectsQuad = nullptr;
  NResSensQuad* DownsampleQuad = nullptr;
  NMesh* UpsampleMesh = nullptr;
  VorResSensQuad* FadeQuad = nullptr;
  NEntity* FadeEntity = nullptr;
  VorResSensQuad* NTSCQuad = nullptr;
  NEntity* NTSCEntity = nullptr;
  VorResSensQuad* CompositeQuad = nullptr;
  NEntity* CompositeEntity = nullptr;
  // The tube's glow into "Glow Frame" for the screen to read.
  VorResSensQuad* GlowQuad = nullptr;
  VorResSensQuad* WipeQuad = nullptr;
  NEntity* WipeEntity = nullptr;
  NMesh* TunerBackMesh = nullptr;
  NEntity* TunerBackEntity = nullptr;
  NMesh* TunerBallMesh = nullptr;
  NEntity* TunerBallEntity = nullptr;
  NMesh* HUDClearMesh = nullptr;
  NMesh* ScreenMesh = nullptr;
  NEntity* ScreenEntity = nullptr;
  // Instances of the screen's mesh drawing the tube's terms frames ("Tube
  // Terms Mask Group", "Tube Terms Light Group"), each owning its material.
  NRenderableInst* TubeTermsMask = nullptr;
  NRenderableInst* TubeTermsLight = nullptr;
  // What the terms were last drawn from, what they would be drawn from
  // now and at the last frame (see ChooseTubeTerms), and the parameters the
  // terms shader declares: name, asked of the mesh (else of the material).
  std::vector<uint8_t> TubeTermsInputs, TubeTermsAsked, TubeTermsLastAsked;
  std::vector<std::pair<NHashedString, bool>> TubeTermsParams;
  NResSensQuad* NoCRTQuad = nullptr;

  // ---- Sounds (game/frame/VorlikGameAudio.cpp) ----
  // "Boop" and the looping "MultiSynth" stream that plays the tunes; the
  // audio manager owns both and they are released by name.
  void CreateAudioAssets();
  void DeleteAudioAssets();
  NAudioInterface* SynthSound = nullptr;
  // The chip-tune synthesizer SynthSound streams; null while there is none.
  NStreamingAudio_NMS* GetSynth() const;
  // Plays a tune file found through ResolveSource on the synthesizer under
  // name (usage as NMSTuneUsage). False, with a log line for a missing file,
  // when there is no synthesizer or no such file.
  bool PlayTuneFile(const NString& file, NHashedString name, int32_t usage);
  // Sends the "Reverb" settings to the synthesizer (game/frame/VorlikGameConfig.cpp);
  // does nothing until the synthesizer exists.
  static void ConfigCallback_Reverb();

  // The file to open for a plain content name: the name itself, else the
  // kernel's prefixed name, else the campaign's; empty when none exists.
  NString ResolveSource(NString const& name) override;

  // ---- Settings, controls and content lookup (VorlikGameConfig.cpp,
  // VorlikGameControls.cpp, VorlikGameContent.cpp) ----
  // The engine's settings, then the game's, each in "Config.ini" order.
  void registerConfigVars() override;
  // The synthesizer's reverb word from the "Reverb" settings; 0 while
  // "Reverb" of "Audio" is off.
  static uint32_t GetReverbWord();
  // Shows or hides the monitor housing by "ShowBorder"; nothing until the
  // monitor exists.
  static void ConfigCallback_ShowBorder();
  // The game's control groups ahead of the engine's, and their defaults
  // after the engine's.
  void CreateControls() override;
  void SetUpDefaultControlBindings() override;
  // The engine's pack, the game's two packs, then every "*.xpk" found.
  void addStreamSources() override;
  void SetUpAchievements() override;
  // The campaign's string file: CampaignPrefix + "Strings".
  NHashedString GetDialogLocFilename() override;
  // Closing a conversation or finishing its page stops the typing sound.
  void PlayDialogAudio(const DialogAudioCue& cue) override;
  // Whether an ID read from data may become a file-name prefix: no path
  // separator, no "..", no control character.
  static bool IsSafeContentId(const NString& id);
  // The prefixes for a kernel and a campaign ID (ID + "_"); an unsafe ID is
  // logged and leaves its prefix empty. False when either was refused.
  bool SetContentPrefixes(const NString& kernelId, const NString& campaignId);

  // ---- Per-frame work and game flow (game/frame/VorlikGame.cpp) ----
  // One game step: the engine's, the deferred logic actions, the tile world,
  // the checkpoints reached during them, then, unless paused, quick save and
  // quick load on their down edges, the save first.
  void update_game() override;
  // Quick save and quick load on the down edges of their controls, taken
  // only from presses made in play: nothing in a step that began or ended
  // with a death, a game over or a level's start staged (staged), and after
  // one, nothing until both keys have read up since with no change of
  // theirs made during the staging still waiting in the input handler.
  void TakeQuickSaveKeys(const NControlConfig& controls, bool staged);
  // Set by a staged step; cleared once play has seen the keys let go.
  bool QuickSaveKeysWait = false;
  // The input handler's poll count at the last staged step: key changes
  // reported before that poll were made during the staging.
  uint32_t QuickSaveKeysStagedPoll = 0;
  // The tile world's step of this many seconds (0 while paused).
  virtual void UpdateWorld(float stepSeconds);
  // ---- Saving, loading and checkpoints (game/frame/VorlikGameSaves.cpp) ----
  // Every entity saved, then every data set written to the profile's
  // "quicksave"; the player is told it is saved, or, when the write fails,
  // that the previous file stays. Nothing while DeathIsStaged().
  virtual void DoQuickSave();
  // The world reset, then "quicksave" loaded and the world entity post-built
  // from it. Without a quick save holding the world's data the running game
  // is kept, the console says "no quick save" and the player is told.
  // Nothing while DeathIsStaged().
  virtual void DoQuickLoad();
  // The player's health has run out, or a death, a game over or the start
  // of a level is being staged ("Death and Dying", "Game Over Card", "Level
  // Title Card", "Level Intro"). A quick save then would keep a dead player,
  // and a quick load would take the player out of the death before its
  // staging restores the checkpoint and takes the life.
  bool DeathIsStaged();
  // The player's health has run out (it may still be playing out its hurt).
  bool PlayerHealthIsGone();
  // A new game starts in the current profile: its quick save belongs to the
  // game before, and is set aside (kept on disk, out of play) so that a
  // quick load finds none.
  void SetQuickSaveAside();
  // Shows the text of key in section of the game's strings as a popup
  // message of the player, each control reference ("{Gameplay:Interact}") as
  // the input bound to it and "%1", "%2" as first and second. False when
  // nothing was shown: no player, no popup, or no such text.
  bool TellPlayer(const char* section, NHashedString key, const NString& first = NString(),
                  const NString& second = NString());
  // Throws the running world away before a load: dynamic entities and their
  // records, map data, player, session and world-loot entities, location.
  void ResetWorld();
  // Whether the profile's saved game exists on disk with the world entity's
  // data in its live set, so loading it can rebuild the world.
  bool CanRebuildFrom(NHashedString saveName);
  // A checkpoint reached (checkpoint: its component) is taken at once
  // outside a game step; one reached during a game step is taken when the
  // step has ended, so that its save holds the whole step: an entity that
  // had not ticked yet is not saved half-way through it, and a continue
  // from the save takes no checkpoint that the step took.
  void GameDoCheckpoint(NHandle checkpoint, NHandle other, NString const& hint) override;
  // With everything saved: saves the world again with the entity as the
  // re-entry point, copies the live set to "checkpoint_<hint>"
  // ("checkpoint_death" without a hint) and writes "defaultsave". The
  // running world is left as it is.
  virtual void TakeCheckpoint(NHandle entity, NString const& hint);
  // The checkpoints reached during the step that has just ended, taken in
  // the order they were reached from one save of everything. None is taken
  // when the step ended with the player dying, and none reached in a room
  // the step then left: such a save would bring a continue back to a dying
  // player, or to another room with a re-entry point gone with the room
  // left. The last checkpoint taken before stays the one a continue finds.
  void TakeCheckpointsOfStep();
  // A save replaced a file that did not read: the player is told where its
  // old bytes are kept (the folder under the per-user folder and the name),
  // once no staged sequence hides the room: the first save of a new game is
  // written behind the level title card, where a popup would run out unseen.
  void GameDamagedSaveKept(const char* file, const char* kept) override;
  // Shows the kept damaged save's popup when nothing hides the room and a
  // player can carry it; called every game step while one waits.
  void TellOfKeptDamagedSave();
  // The folder and name of a kept damaged save not yet told; empty when
  // there is none.
  NString KeptDamagedFolder, KeptDamagedName;
  // "LastSave" of the pause menu's strings, "%1" and "%2" filled in.
  NString GetAdditionalDataForReset() override;
  // The developer save commands on "CC_Test_Save".
  static void CC_ForceSave(NUtilVector<char*>& args, void* context);
  static void CC_ForceLoad(NUtilVector<char*>& args, void* context);
  static void CC_NukeSave(NUtilVector<char*>& args, void* context);
  static void CC_ForceRebuild(NUtilVector<char*>& args, void* context);
  // The save profile every saved game of play goes under; "etc" until the
  // save-slot menu chooses one, and again whenever the title opens.
  NHashedString ProfileName{"etc"};
  // Set while a game step runs: checkpoints reached wait for its end.
  bool InGameStep = false;
  // Checkpoints reached during the running step: the checkpoint's entity,
  // the hint and the place the world was at, in the order reached.
  struct ReachedCheckpoint {
    NHandle Entity;
    NString Hint;
    NHashedString Campaign, Map;
    POINT Room;
  };
  NUtilVector<ReachedCheckpoint> CheckpointsReached;

  // ---- Session and world-loot entities (game/frame/VorlikGameSession.cpp) ----
  // The entity under "Session Entity" / "World Loot Entity" in the
  // persistent-entity map; null when missing. Neither adds the name.
  NEntity* GetSessionEntity();
  NEntity* GetWorldLootEntity();
  // Destroy the old one, build from "Session.ndd" / "WorldLoot.ndd" (which
  // take their saved data by the GUID in the definition) and store the
  // result, null or not.
  NEntity* BuildSessionEntity();
  NEntity* BuildWorldLootEntity();
  // Destroys (and so saves) the entity and forgets the name.
  void DestroySessionEntity();
  void DestroyWorldLootEntity();
  // Every campaign selection: the session entity, a reroll that waited for
  // it, then the world-loot entity.
  void RebuildSessionEntities();
  // Steps the seed by one (step) or takes the clock; waits for the next
  // session entity while there is no seed component.
  void RerollFixedTimeSeed(bool step) override;
  // The session's seed; 0 without a session entity or seed component.
  unsigned int GetFixedTimeSeed() override;
  bool RerollSeedPending = false;
  bool RerollSeedArg = false;

  // ---- Title, intro and new game (game/frame/VorlikGameTitle.cpp) ----
  // Throws away every trace of a game in progress, puts screen and cameras
  // at rest and starts the title theme.
  void OnTitleScreenOpened(NGameMenu* menu) override;
  // Forgets the dynamic entity records of an earlier game and hides the
  // wipe and tuner meshes; answers false.
  bool OnNewGameStart() override;
  // "theme.nm2" as "TitleThemeTune", unless it plays already.
  void PlayTitleTheme();
  void StopTitleTheme();
  // Whether the profile's "defaultsave" on disk holds the sets
  // "checkpoint_gameover" and "checkpoint_death"; each present name is
  // written to its out-parameter, a missing one left as passed. True only
  // when both are there.
  static bool GetBothSaves(const NPlayerProfile& profile, NHashedString& gameOver, NHashedString& death);
  // Whether a continue from both checkpoint sets restarts from the
  // game-over set, as a new run: the death set's player package was saved
  // at a game over (its spare lives below 0) or is missing (found false).
  // The level title card restores by it and the slot screen shows by it.
  static bool ContinuesFromGameOver(bool found, const NSerialDataPackage& deathPlayer);
  // The synthesizer goes first, then the engine's quit (which ends the game
  // with the player destroyed).
  void QuitGame() override;
  // The player destroyed when asked, then the dynamic entities cleared.
  void EndGame(bool destroyPlayer) override;
  // The engine's, as a window that was not minimised.
  using NBaseGame::ActivateWindow;
  virtual void ActivateWindow();
  void DebuggerHook() override {}
  // Shows or hides the world entities, the player's sprite and the dynamic
  // entities at once; whatever does not exist is skipped.
  void ToggleGameAssetVisibility(bool visible);
  // The watermark's text: "@" and one word.
  static const char* const DemoHashtag;
  // How far text drawn straight on the window keeps from an edge of the
  // given length in pixels: 4% of it, inside the part of the picture that
  // every screen shows (the broadcast action-safe area leaves 3.5%).
  static float WindowTextInset(int length);
  // The music's level, worked out at most ten times a second.
  VorlikMusicDucking MusicDucking;

  // The tile world of the loaded map.
  VorlikWorld World;
  // ---- Tile collision rules (game/world/CollisionDynamic.cpp) ----
  // Whether the edge between a cell and one neighbour gets a collision
  // line, and of which type. Neither reads the game object.
  static bool NeedsLineDef(VorlikTileType centre, VorlikTileType neighbour, TileOrientation orientation);
  static VorlikTileType GetLineDefTypeForEdge(VorlikTileType centre, VorlikTileType neighbour);
  // The kernel's and the selected campaign's ID, each followed by "_"; empty
  // until a campaign is selected.
  NString KernelPrefix;
  NString CampaignPrefix;

  // ---- Campaigns and map loading (game/world/VorlikCampaign.cpp, VorlikMapLoad.cpp) ----
  // Makes the campaign current: the session entities rebuilt, its and its
  // kernel's map, swatch and palette nodes gathered, its pre-loads loaded,
  // the player initialised, the prefixes set and its sub-palette atlas
  // uploaded. Called before LoadMap when the location changes campaign.
  void SelectCampaign(NString const& campaign);
  // The map and room play of a campaign starts in: EntryMapOverride at the
  // entry room its own map node declares ((0, 0) without one) when set,
  // else the campaign's "Metadata"/"Entry". Both
  // outputs are left alone while there is no world component.
  void GetEntryMap(NString const& campaign, NString& mapName, POINT& room);
  // Whether the campaign's map of that name (its own maps, then its
  // kernel's; the last of the name, as loading picks it) is walked by the
  // overworld player. False for a map it does not have.
  bool IsOverworldMap(NString const& campaign, NString const& mapName);
  // Commits map and room of the current campaign ("PrimaryRoomLoad";
  // flags: low byte defer spawns, high byte force reload) and lets the
  // player place itself by the entrance. Skipped, logged, without a world
  // component or a player.
  void PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags);
  // The default hero's two definitions and the default campaign.
  void PreSelectZeroContent();
  // Loads a map of the current campaign: its texts, palettes, tile atlas
  // "Texture_WorldTiles", side files and map file, the player of the kind
  // the map needs, and its default colour, music and water. Answers true.
  bool LoadMap(NString const& map);

  // The selected campaign's definition file, and the map that replaces its
  // entry map when not empty.
  NString CampaignFile;
  NString EntryMapOverride;
  // The side-view and overworld player definitions.
  NString CharacterFile;
  NString OverworldCharacterFile;
  // Copies of the campaign's, then its kernel's, nodes.
  NUtilVector<NDefFileNode> CampaignMaps;
  NUtilVector<NDefFileNode> CampaignSwatches;
  NUtilVector<NDefFileNode> CampaignPalettes;
  // The room of each entity GUID of the compiled rooms; a new campaign
  // empties it.
  NUtilMap<POINT, unsigned int> GUIDRooms;
  // The debug start markers of the compiled rooms, handed to the player
  // when it places itself.
  NUtilVector<NHandle> DebugStartHandles;

  // ---- Drawing the world (game/world/WorldEntity.cpp) ----
  // The (Column, Row) of the state a custom tile is drawn (Aspect 0) or
  // collides (Aspect 1) in; state 0 for an index past its states, (-1, -1)
  // for a tile without states.
  static POINT ChooseCustomTileState(CustomTile const& tile, CustomTileSwitch const& which);
  // Builds the static world entity from "World.ndd" (none is kept when the
  // definition lacks a component it needs) and the animated one.
  void CreateWorldAssets();
  void DeleteWorldAssets();
  // Swap, then hide the outgoing, buffers of both world entities.
  void BeginCycleMeshes();
  void EndCycleMeshes();
  // Layer 1 of both world entities, and the tile collision, over the active region.
  void RebuildBackgroundLayer();
  // Owned by the entity factory.
  WorldEntity* StaticWorldEntity = nullptr;
  // The group values' keeper, built with the assets (CreateGroupManager) and
  // destroyed last.
  void CreateGroupManager();
  GroupManager* GroupManagerEntity = nullptr;
  DynWorldEntity* AnimatedWorldEntity = nullptr;

  // ---- Room compile and the location (game/world/VorlikRoomCompile.cpp) ----
  // Compiles the area of the current room: its settings and camera bounds,
  // its meshes and tile collision, and its entities (named or tagged ones
  // only while deferSpawns, the rest left pending). Answers true.
  virtual bool CompileRoom(POINT room, bool deferSpawns);
  // Builds the pending instances and records; while deferSpawns only those
  // whose definition has a "Name" or "Tag" node, the others stay pending.
  void CreatePendingEntities(bool deferSpawns);
  // A built entity moves from its home room's frame into the current room's.
  void GamePostBuildEntity(NEntity* entity) override;
  // A dynamic entity is recorded in the current room; any entity moves back
  // into its home room's frame before it is saved.
  void GamePreDestroyEntity(NEntity* entity, bool saveOnly) override;
  // The engine's clear, after which the checkpoints that were in play (flags,
  // arrivals) forget their own saved state: what latches them, a flag's
  // "Reached" or an arrival's timers, lasts while their room is in play, so
  // the player who comes back can take them again. The checkpoint sets keep
  // that state as it was when they were taken, so a continue takes none of
  // them again.
  void ClearDynamicEntities(bool deferred) override;
  // The world entity is saved after every other entity, so the dynamic ones
  // a save records are in its data.
  int GameCompareEntitiesForSaveOrder(NEntity* const* a, NEntity* const* b) override;
  void ConstructWorldMeshes(VorlikWorld const& world, RECT area, NUtilVector<int32_t> const& layers);
  // The world entity's components; null while either is missing.
  WorldComponent* GetWorldComponent();
  DynEntRecComponent* GetDynEntRecComponent();
  // The longest campaign ID whose "<ID>_EntInst_xxxxxxxx.ndd" names fit in
  // 255 characters; a longer one is refused at selection.
  static constexpr int kMaxCampaignIdLength = 255 - 21;
  // Builds one pending entity; the entity factory unless replaced.
  static NEntity* (*BuildPendingEntity)(NHashedString definition, NHandle parent, unsigned int guid);
  NUtilVector<EntityInstance> PendingEntityInstances;
  NUtilVector<DynEntRecord> PendingDynEntRecords;

  // ---- Console commands and the command line (game/frame/VorlikGameConsole.cpp) ----
  // The engine's commands, then the game's fifteen.
  void RegisterConsoleCommands() override;
  // The game's built-in names first ("crtref" .. "glitch", any case), then
  // the engine's registry.
  void runConsoleCommand(NUtilVector<char*>& args) override;
  // First pass: "QuickStart" sets quick start. Second pass: "QuickStart C M X
  // Y" starts play in campaign C, map M, room (X, Y).
  void runCommandLine(NUtilVector<char*>& args, bool secondPass) override;
  static void CC_MultiSynthDebug(NUtilVector<char*>& args, void* context);
  static void CC_Respawn(NUtilVector<char*>& args, void* context);
  static void CC_GodMode(NUtilVector<char*>& args, void* context);
  // "attract record|play|stop name".
  static void CC_Attract(NUtilVector<char*>& args, void* context);
  // For QuickSort of start-point handles: higher priority first, then the
  // room nearest to room (0, 0); 0 when either cannot be compared.
  static int SortDebugStartHandles(NHandle const* a, NHandle const* b, void* context);
  // The code text of a value: 13 characters carrying the mask and the value
  // XOR the mask.
  static NString PackCode(uint32_t value, uint32_t mask);
  // False (nothing decoded) for a text too short to carry 64 bits.
  static bool UnpackCode(const char* text, uint32_t& value);
  // Seconds that seed the pack mask; the calendar unless a test replaces it.
  static int64_t (*PackClock)();

  // ---- Daily-challenge requests (game/frame/VorlikGameDailies.cpp) ----
  using DailiesReplyHandler = void (*)(NSXMLElement& reply, void* game);
  // Settings, section "VorDailies": Host (empty: requests are off), Port,
  // IdleTimeout (seconds).
  static void RegisterDailiesConfigVars();
  // Sends the form with "context" and "id_client" added; reply runs on the
  // main thread with the parsed reply. One slot: a second request replaces it.
  virtual void OpenVorDailiesRequest(NUtilMap<NString, NString> fields, DailiesReplyHandler reply);
  // "daily check|claim".
  static void CC_VorDailies(NUtilVector<char*>& args, void* context);
  // The request's worker: each hands its news to the main thread.
  static void OnVorDailiesRequestOpened(const char* data, int length, int expectedTotal, void* game);
  static void OnVorDailiesConnectionFailed(void* game);
  // Main thread: the slot is copied and cleared before the handler runs.
  void HandleDailiesReply(std::string const& body);
  void HandleDailiesFailure();
  // Prints the whole reply into the console.
  static void DEBUG_DailiesCallback(NSXMLElement& reply, void* game);
  static void DEBUG_DailiesCallback_RecConsoleLog(NSXMLElement const& element, int depth);
  // Replies bigger than this (header included) fail the request.
  static constexpr int kMaxDailiesReplyBytes = 64 * 1024;
  DailiesReplyHandler DailiesCallback = nullptr;
};
