#pragma once
// The save-slot screen the title opens for play: three slots, each bound to
// the save profile "slot1".."slot3", drawn as a frame entity with a summary
// of the saved game beside it, and a marker that walks beside the selected
// slot. The player moves the marker, deletes a slot after a confirmation or
// chooses one; a choice fades out and the screen's end starts a new game or
// continues the saved one behind the level title card.
//
// Not a menu: a timed subroutine updated in the render phase that draws
// straight with the game's in-game font.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NPlayerProfile.h"
#include "engine/entity/NSubroutine.h"
#include "engine/input/NCachedControlString.h"
#include "engine/input/NHeldPresses.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"

class NEntity;
class NFont;
class NSerialDataPackage;

// What a slot's summary shows, read from a save without loading it.
struct SnoopedData {
  SnoopedData() = default;
  ~SnoopedData() = default;

  bool HasData = false;
  // The slot's last checkpoint is a game over.
  bool GameOver = false;
  int32_t Health = 0;
  // Two points make one heart.
  int32_t MaxHealth = 0;
  int32_t Keys = 0;
  int32_t Bombs = 0;
  int32_t Ammo = 0;
  int32_t Coins = 0;
  // Seconds.
  float PlayTime = 0.0f;
  int32_t Lives = 0;
  // The map play continues in, and the campaign's string file that names it.
  NHashedString MapName;
  NHashedString StringsFile;
};

class ThreeSlot : public NTimedSubroutine {
 public:
  static constexpr int kSlots = 3;
  // Health values a save may give, as the HUD shows them: two rows of eight
  // hearts; more would draw hearts over the slot's name.
  static constexpr int32_t kMaxHealthPoints = 32;
  // The counters and the lives are shown in two digits; a save holding more
  // (or less than none) shows the nearest that fits the slot's frame.
  static constexpr int32_t kMaxCount = 99;
  // Seconds: 99:59:59.
  static constexpr float kMaxPlayTime = 359999.0f;
  static constexpr unsigned kPlayerGUID = 0x80000001u;
  static constexpr unsigned kWorldGUID = 0x80000002u;

  ThreeSlot();
  ~ThreeSlot() override;

  // Builds the frames and the marker, reads the three slots and fades the
  // palette to black; input waits for the fade-in, and what is pressed
  // during it, and after the title's Play while its menu went, acts as
  // soon as it has ended.
  void Init() override;
  // Destroys the entities; unless aborted or nothing was chosen, starts play
  // in the chosen slot's profile. Without a choice the palette fade goes back
  // to 0.
  void Deinit(bool aborted) override;
  // Draws the summaries and prompts, runs the fades and reads the input.
  bool Update(float time, float delta) override;

  // Fills slot from data set dataSet of the profile's "defaultsave" on disk.
  static void FillOutSlotFromSave(SnoopedData& slot, const NPlayerProfile& profile, const NHashedString& dataSet,
                                  bool gameOver);
  // The same from the player's and the world's packages already read.
  static void FillOutSlotFromPackages(SnoopedData& slot, const NSerialDataPackage& player,
                                      const NSerialDataPackage& world, bool gameOver);
  // The string file a saved campaign name points at: the text before its
  // first "_", then "_Strings". The null name unless it is made only of
  // letters, digits and "_" and the localisation manager lists it.
  static NHashedString StringsFileFor(const NString& campaign);
  // Draws slot index's summary with origin as its top left.
  void DrawHUDAt(int index, const NVec2& origin);

  // The profile of slot index (0..2): "slot1".."slot3".
  static NPlayerProfile SlotProfile(int index);
  // The play-time text: each part's localised text with its "%d" (or "%02d",
  // two digits) replaced by the number; the texts are never formats.
  static NString PlayTimeText(float seconds);
  // A localised text with every "%02d" and "%d" replaced by value.
  static NString ReplaceNumber(const NString& text, int value);
  // The ink of the confirmation flash at a running time.
  static NColor8 FlashInk(float runningTime);

  // Ends any running "Three Slot" screen and starts a new one.
  static void Open();

  // Frame entities, one per slot; null once destroyed. Owned by the entity factory.
  NEntity* SlotFrames[kSlots] = {nullptr, nullptr, nullptr};
  NEntity* Marker = nullptr;
  SnoopedData Slots[kSlots];
  int32_t Selection = 0;
  bool Chosen = false;
  bool Confirming = false;
  float FadeInStart = 0.1f;
  float FadeInEnd = 0.75f;
  float FadeOutStart = -1.0f;
  float FadeOutEnd = -1.0f;
  NString HeartFull;
  NString HeartHalf;
  NString HeartEmpty;
  NCachedControlString SelectControl;
  NCachedControlString DeleteControl;
  NCachedControlString AcceptControl;
  NCachedControlString CancelControl;
  NString SelectPrompt;
  NString DeletePrompt;
  NString AcceptPrompt;
  NString CancelPrompt;
  // How long the delete question has shown when this frame's presses are
  // read; it shows at rest from the first frame that draws it.
  NQuestionRest Question;
  // The question takes a press only once it has shown this long, as long
  // as the menus' questions take to fade in: the second press of a double
  // press on the delete control was not made by someone who read it.
  static constexpr float kQuestionRest = NGameMenu::kDefaultFadeTime;

 private:
  // What is pressed during the fade-in waits with the menu manager, with
  // what was held for the title's menu as it went; the actions that mean
  // what a menu message means take its number.
  enum SlotAction : int32_t {
    Slot_None = 0,
    Slot_Up = MenuMsg_Up,
    Slot_Down = MenuMsg_Down,
    Slot_Cancel = MenuMsg_Cancel,
    Slot_Choose = MenuMsg_Accept,
    // The screen's own, past every menu message.
    Slot_AskDelete = 100,
    Slot_Delete
  };
  // The actions this frame's controls ask for, for the question when it
  // shows, in the order they were pressed: those whose place is not known
  // (a pad, a key held and repeating) first, in the order of the screen's
  // tests. A Cancel ends the frame's input.
  NFramePresses PressedActions() const;
  void Act(SlotAction action);
  // Acts on what was held, oldest first. It stops at the first press that
  // chooses a slot or asks the question, and drops the rest, so none
  // answers a question the player has not seen.
  void ActOnHeldPresses(NMenuMgr& menus);
  // Acts on this frame's presses in turn, until one chooses a slot or asks
  // the question: a press made before the question showed at rest never
  // answers it.
  void ActOnFrame(const NFramePresses& frame);
  void RefreshPrompts();
  void DrawPrompts(NFont* font);
  void MoveMarker();
  void ChooseSelected();
  void DeleteSelected();
  void StartPlay();
};
