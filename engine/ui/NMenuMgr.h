#pragma once
// The single owner of all open menus. Menus live in a stack whose top alone
// receives input and is drawn; requests to open a menu, close the top one or
// close them all are queued and applied by the manager's own per-frame
// update once the top menu has faded out. The manager turns the "Menus"
// controls and the mouse into menu messages, runs the fades (opacity, a
// horizontal slide and the darkening backdrop), pauses the game while any
// menu is open, and answers whether menus are open.
//
// Requests made while the update runs (from a menu's handling of Opened,
// FadeInDone or FadeOutDone) are refused; requests made while handling input
// or the per-frame message are accepted and applied at the next update.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NVecMath.h"
#include "engine/input/NHeldPresses.h"

class NGameMenu;
class NMenuBackdrop;

// A message to a menu or widget, always sent with a parameter that is null
// except for MenuMsg_Mouse. Values 0, 1, 12 and 13 are never sent.
enum EMenuMessage : int32_t {
  MenuMsg_InputBegin = 2,
  MenuMsg_InputEnd = 3,
  MenuMsg_Up = 4,
  MenuMsg_Down = 5,
  MenuMsg_Left = 6,
  MenuMsg_Right = 7,
  MenuMsg_Next = 8,
  MenuMsg_Accept = 9,
  MenuMsg_Cancel = 10,
  MenuMsg_Mouse = 11,
  MenuMsg_Opened = 14,
  MenuMsg_Closing = 15,
  MenuMsg_Uncovered = 16,
  MenuMsg_FadeOutDone = 17,
  MenuMsg_FadeInDone = 18,
  MenuMsg_Covered = 19,
  MenuMsg_Frame = 20,
  MenuMsg_BeginEdit = 21,
  MenuMsg_EndEdit = 22,
};

// Which way a menu change goes; it sets the direction of the slide. Any
// other value slides nothing.
enum MenuNavigation : int32_t { MenuNav_Forward = 0, MenuNav_Back = 1 };

enum MenuState : int32_t { MenuState_Ready = 0, MenuState_FadingIn = 1, MenuState_FadingOut = 2 };

// When a question takes an answer: only once it has shown at rest for a
// while, so that the second press of a double press that asked it, or a
// press made while it came in, answers nothing. Told once a frame whether
// the frame before showed it at rest; a menu's question comes to rest as
// its fade-in ends, a screen's question with nothing to fade in as it first
// shows.
class NQuestionRest {
 public:
  // The frame before showed the question, at rest or not, delta seconds
  // after the one before it.
  void Shown(bool atRest, float delta) { ShownFor = atRest ? (ShownFor < 0.0f ? 0.0f : ShownFor + delta) : -1.0f; }
  // Asked anew, or gone: not yet shown at rest.
  void Reset() { ShownFor = -1.0f; }
  // A press read now was made once it had shown at rest for `rest` seconds.
  bool TakesPresses(float rest) const { return ShownFor >= rest; }

  // Seconds it has shown at rest; below 0 while it has not.
  float ShownFor = -1.0f;
};

// The parameter of MenuMsg_Mouse; lives on the sender's stack for the call.
struct MenuMouseInput {
  NVec2 Position;  // game-screen pixels
  NVec3 Delta;     // since the previous input frame; z is 0
  bool Clicked = false;
  bool Held = false;  // held and not pressed this frame
  bool Released = false;
};

class NMenuMgr {
 public:
  enum : int32_t { APIMsg_Open = 1, APIMsg_Close = 2, APIMsg_CloseAll = 3 };
  struct APIMessage {
    int32_t Type = 0;
    NGameMenu* Menu = nullptr;
  };

  static NMenuMgr* Instance;
  // Created on first use; it needs the renderer for its backdrop.
  static NMenuMgr* GetInstance();
  // The ordered shut-down's step: the remaining menus are closed (and get
  // their closing message) and deleted.
  static void DestroyInstance();

  NMenuMgr();
  ~NMenuMgr();
  NMenuMgr(const NMenuMgr&) = delete;
  NMenuMgr& operator=(const NMenuMgr&) = delete;

  // ---- Requests ----
  // Queues the menu and takes it over, sets the direction and runs the
  // pre-open listeners. A request refused because the update runs deletes
  // the menu (with a log line). A null menu is queued like any other and
  // skipped when the queue is applied, so it opens nothing.
  void OpenMenu(NGameMenu* menu, MenuNavigation navigation);
  void CloseMenu(MenuNavigation navigation);
  void CloseAll(MenuNavigation navigation);

  // ---- Frame ----
  // Applies the queue after the top menu's fade-out (at once on an empty
  // stack, or when the top menu has no fade-out), advances the fades, sizes
  // the backdrop and sends the top menu its per-frame message.
  void Update(float clock);
  // Turns this frame's controls and mouse into messages to the top menu,
  // in the order the keys were pressed. A press goes to the menu it was
  // made for: once a request is queued (by an earlier press of the same
  // frame, too), the presses after it are held for the menu the request
  // leaves on top, and so are the presses made while the top menu fades
  // in; they are sent, in order, on its first input frame at rest, before
  // that frame's own. A request drops what was held before it, as that was
  // made for a menu that is going. A menu that does not take held presses
  // (a question) drops them, and the presses read in the frame it comes to
  // rest too: it takes only presses made once it has shown at rest.
  void DoInput();
  // In the frame a request was made from outside the menus (the pause
  // key), holds this frame's presses made after the press at that place
  // (NControlConfig::ReadPresses) for the menu asked for. Nothing is
  // held when the place is not known (0).
  void HoldPressesAfter(int pressOrder);
  // ---- A screen that is no menu ----
  // A screen shown with no menu open (the save slots, which the title's
  // Play opens as it closes every menu) reads its own controls. What was
  // held for the menus that went, leaving none open, waits here for it, and
  // so does what it holds itself while it takes no input yet (it fades in):
  // its presses are numbered as the menu messages where they mean the same.
  // What the screen has neither held nor kept since an update is dropped
  // there.
  // Holds one of the screen's presses and keeps what is held.
  void HoldForScreen(int32_t press);
  // Keeps what is held for the screen through the next update.
  void KeepForScreen() { KeptForScreen = true; }
  // The oldest press held for the screen, removed; false when none is left.
  bool TakeLeftOverPress(int32_t& press);
  void DropLeftOverPresses() { LeftOverPresses.Clear(); }
  // Applies the whole queue (the update and the destructor).
  void RunMessages();
  void ProcessInput(float x, float y, bool accept, bool cancel, bool next);
  void ProcessMouseInput(NVec2 position, NVec2 delta, bool clicked, bool held, bool released);
  // Deletes every open and queued menu without a message (exit).
  void PrepareForShutdown();

  // ---- Messages and questions ----
  // To the top menu's current input handler; nothing with no menu.
  void MessageTopMenu(const EMenuMessage& message, void* parameter);
  void MessageInputHandler(const EMenuMessage& message, void* parameter) {
    MessageTopMenu(message, parameter);
  }
  NGameMenu* TopMenu() const;
  // No menu open and none asked for.
  bool Empty() const;
  bool IsTitleScreenOpen() const;
  bool IsClosingAll() const;
  bool IsAnyMenuOpening() const;
  float GetOpacity() const;
  float GetOpacityForBackdrop() const;
  void OverrideXOffset(float& offset) const;
  void OverrideYOffset(float& offset) const;
  void OverrideTitleYOffset(float& offset) const;
  float HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame() const;
  // Sets both continuity flags of every menu waiting to open; one kept in
  // place also skips its next fade-in.
  void FakeContinuity(bool keepBackdrop, bool keepPosition);
  bool AcceptingInput() const { return State == MenuState_Ready; }
  // Plays the accept sound (menus: accept, selection moves, end of editing).
  void PlayAcceptSound() const;

  // ---- Fades ----
  void UpdateColor();
  void UpdateOffset();
  bool FadeOutTopMenu();
  bool FadeInTopMenu();
  void Ready();
  void DrawMenu();
  void InitInputForNewMenu() {}

  NHashedString AcceptSound = gEmptyStr;
  NVec2 LastMousePos;
  NDelegate<VOID_TYPE> PostMenuMessagesDelegate;
  NDelegate<VOID_TYPE> PreOpenMenuDelegate;
  NUtilVector<APIMessage> Queue;
  bool AcceptingCalls = true;
  MenuState State = MenuState_Ready;
  MenuNavigation Navigation = MenuNav_Forward;
  NUtilVector<NGameMenu*> Stack;  // owned; the last is the top
  // The menu on top before the last push, or the one removed by the last
  // close: only ever compared with null (it may be gone).
  NGameMenu* PreviousTop = nullptr;
  float FadeStart = 0;
  float Opacity = 1;
  NColor8 Color = NColor8(255, 255, 255, 255);
  float Offset = 0;
  NMenuBackdrop* Backdrop = nullptr;
  // The engine clock of the latest update; fades are timed on it.
  float Clock = 0;
  // Navigation messages pressed for a menu that does not take input yet.
  NHeldPresses HeldPresses;
  // Those held when the last menu went, for whatever the game shows next,
  // and those a screen that is no menu held since.
  NHeldPresses LeftOverPresses;
  bool KeptForScreen = false;
  // How long the top menu has shown at rest before this update: a question
  // takes only presses made while it showed so.
  NQuestionRest TopRest;

 private:
  void SetPaused(bool paused);
  // The "Menus" controls of this frame as messages, in the order they were
  // pressed, a key pressed twice giving two: those whose place is not known
  // (a key held and repeating, a pad) first, in the order ProcessInput
  // sends them.
  static NFramePresses ReadPresses();
  // The top menu takes this frame's input: no request waits, it is not
  // settling, and a question has shown at rest.
  bool TakesInputNow() const;
  // To the top menu when it takes input now, else held for the coming menu.
  void SendOrHold(EMenuMessage message);
  // Held for the menu coming, fading in or settling, unless it takes no
  // held presses.
  void Hold(EMenuMessage message);
  // Sends what was held; the presses after one that asks for a change are
  // held again, for the menu it asks for.
  void SendHeldPresses();
  // Deletes and pops the top menu after its closing message.
  void CloseTop();
};
