#pragma once
// The listening side of a conversation, on the entity that reads it (the
// player). It types the provider's text out, splits a page that does not fit
// the dialog box into further pages, offers the options with a marker on
// the selected one and the "Accept" prompt, places the box backdrop at the
// top or the bottom of the screen, and stops game time while text shows.
// Closing runs the provider's "OnClosed" event, then the deferred actions,
// then the closing callbacks.
//
// It is not a tickable: its owner calls Tick, then Render, once a frame, and
// turns its controls into AdvanceDialog, MoveSelectedOption and CloseDialog.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/gameplay/NDialogNodes.h"
#include "engine/input/NCachedControlString.h"
#include "engine/present2d/NDialogBackdrop.h"

class NDialogProviderComponent;
class NEntity;
class NFont;

class NDialogConsumerComponent : public NSerialComponent {
  NRTTI_DECLARE(NDialogConsumerComponent, NSerialComponent)

 public:
  // Characters per second when the provider sets no speed.
  static constexpr float kDefaultTextSpeed = 64.0f;
  // Seconds a completed page refuses a further advance.
  static constexpr float kAdvanceDelay = 0.1f;
  static constexpr float kTalkyVolume = 0.65f;
  // Option rows shown at once; the selection keeps to the middle one.
  static constexpr int32_t kVisibleOptions = 5;
  // The game screen the box is laid out on.
  static constexpr float kScreenWidth = 256.0f;
  static constexpr float kDefaultBoxWidth = 208.0f;

  NDialogConsumerComponent();
  // A conversation still open is closed (its actions and callbacks run) and
  // game time runs again: the world must not stay frozen behind a listener
  // that is gone.
  ~NDialogConsumerComponent() override;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Attaches the conversation (null detaches): takes the provider's text,
  // starts typing it and preselects its default option, and becomes the
  // provider's partner.
  void SetProvider(NDialogProviderComponent* provider);
  // The provider's options on the last page of a live conversation, else an
  // empty list.
  NUtilVector<DialogOption>& GetOptions();
  bool CanAdvanceDialog() const { return AdvanceDelay < 0.0f; }
  // Once a frame: types on by the unscaled frame time.
  void Tick();
  // Completes the page being typed, else shows the next page, else moves the
  // provider on with the selected option. False when that ended the
  // conversation (it is closed then).
  bool AdvanceDialog();
  // Moves the selection by step, wrapping; false while the page is typed or
  // when there are no options.
  bool MoveSelectedOption(int32_t step);
  // Ends the conversation; see the file comment for what runs, in order.
  // Actions run with the provider as self even when it is gone by then.
  void CloseDialog();
  // Lays the page out (which sets Overflow), draws it with the options and
  // the prompt, sizes the backdrop and sets the game-time scale. anchor is a
  // DialogAnchor; other values put the text at height 0.
  void Render(int32_t anchor);

  // Visible characters of the page that fit the box.
  int32_t GetPageLimit() const { return Text.CalcPercLen() - Overflow.CalcPercLen(); }
  bool IsTypingComplete() const { return Shown >= GetPageLimit(); }
  // The first option row of a window of five that keeps selected in its
  // middle row where it can.
  static int32_t FirstVisibleFor(int32_t selected, int32_t count);

  // Called with the owner when a conversation with a live provider closes.
  NDelegate<VOID_TYPE, NEntity*> ClosedCallbacks;
  // Empty when no conversation is attached.
  NHandle Provider;
  // The page; the layout writes line breaks into it at the wrap points.
  NString Text;
  // Characters typed so far, with the fraction.
  float Typed = 0.0f;
  // Visible characters shown; an inline image counts as one.
  int32_t Shown = 0;
  // The end of Text that did not fit at the last Render: the next page.
  NString Overflow;
  // The selected option; -1 when none.
  int32_t Selected = -1;
  int32_t FirstVisible = 0;
  NUtilVector<DialogOption> EmptyOptions;
  // Logic actions to run when the conversation closes.
  NUtilVector<NString> DeferredActions;
  NCachedControlString AcceptPrompt;
  // Seconds before an advance is taken again; negative means at once.
  float AdvanceDelay = -1.0f;

 private:
  NDialogProviderComponent* LiveProvider() const;
  // Typing reached the page limit: shown whole, cue 6 and the delay.
  void CompletePage();
  // A new page typed from the start.
  void StartPage(const NString& text);
  static void Cue(int32_t value);
};
