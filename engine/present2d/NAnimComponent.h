#pragma once
// Sprite-sheet animation. An entity's animation component holds named
// sequences, each a list of frames that name a rectangle of the sprite
// sheet, the size and offset of the drawn quad and a share of the
// sequence's duration. Several sequences may play at once; the playing one
// with the highest priority is current, and only the current one is drawn,
// fires its frame and end-of-cycle events and places its attachment points.
// A sequence advances with time, with the distance the entity travels
// ("Scrub"), or shows the frame that matches its vertical speed ("Jump").
// Play and stop requests pass on to the entities hard-attached to this one.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/present2d/NAttachmentPoint.h"

class NAnimComponent;
class NEntity;

// One frame, in texture and quad terms; owned by its sequence.
struct NAnimFrame {
  // The sheet rectangle as shares of the sheet's size.
  float uOffset = 0.0f;
  float vOffset = 0.0f;
  float uScale = 0.0f;
  float vScale = 0.0f;
  // The drawn quad in world units; an odd size is offset by half a unit so
  // that its pixels stay on whole units.
  float quadWidth = 0.0f;
  float quadHeight = 0.0f;
  float quadOffsetX = 0.0f;
  float quadOffsetY = 0.0f;
  float DurWeight = 1.0f;
  NUtilVector<NDefFileNode> beginNotifies;
  NUtilVector<NDefFileNode> endNotifies;
  // Points placed while this frame is shown; their spawned handles stay null.
  NUtilVector<NAttachmentPointInstance> attachments;
};

class NAnimSequence {
 public:
  explicit NAnimSequence(NAnimComponent* owner);
  // Frees the frames, then takes down every active attachment of the owner
  // with the entities hard-attached through them.
  ~NAnimSequence();
  NAnimSequence(const NAnimSequence&) = delete;
  NAnimSequence& operator=(const NAnimSequence&) = delete;

  // The frame at the position: -1 without frames or weight; while drawing
  // under fixed steps, the position is taken back to where drawing stands
  // between the last two steps. Past the cycle: 0 when looping, else the
  // last frame.
  int GetCurrFrameNum(bool forDrawing);
  // Moves the position by dt x Rate. Only the current sequence fires the
  // frames it passes (end of the old, begin of the new), places their
  // attachment points and wraps or ends at the end of its cycle.
  void Advance(float dt, bool isCurrent, bool becameCurrent);

  // Brings the owner's active attachments in line with a frame's points:
  // points that stay move (with their hard-attached entity), new points
  // spawn what they name, points gone are removed with their entity.
  void UpdateAttachmentsForFrame(NUtilVector<NAttachmentPointInstance> const& points);
  // Destroys every entity hard-attached through the owner's active points
  // (unbased first) and empties the list.
  void RemoveAllAttachments();
  // Whether a point of that name is in the list; index of the first, else -1.
  static bool IsAttachmentInSet(NHashedString const& name, NUtilVector<NAttachmentPointInstance> const& list,
                                int& index);

  // Owned.
  NUtilVector<NAnimFrame*> frames;
  // One cycle in seconds at rate 1.
  float Duration = 0.0f;
  bool Loop = false;
  NUtilVector<NDefFileNode> beginNotifies;
  NUtilVector<NDefFileNode> endNotifies;
  bool Jump = false;
  // 0: time-driven; otherwise the distance per cycle second (its sign
  // counts), with the weights of the x and y velocity.
  float Scrub = 0.0f;
  float ScrubX = 0.0f;
  float ScrubY = 0.0f;
  // Uses the speed instead of the weighted velocity.
  bool ScrubOmni = false;
  float Priority = 0.0f;
  NHashedString Name;
  bool StartPlaying = false;
  // Sum of the frames' weights.
  float totalWeight = 0.0f;
  // Stops when another sequence is current.
  bool TrumpStop = false;
  // The collision primitive made active while this sequence is current.
  NHashedString Primitive = gEmptyStr;
  bool bPlaying = false;
  float Rate = 1.0f;
  // Seconds into the cycle, scaled by the rate.
  float Position = 0.0f;
  float LastStep = 0.0f;
  // Not owned.
  NAnimComponent* owner;
  // Kept only for the save data.
  int32_t CachedFrameNum = -1;

 private:
  // The attachment points of frame `index` (a valid index) for the owner.
  void ApplyFrameAttachments(int index);
  // Makes the entity a new point names and places it; null when none.
  NEntity* SpawnForPoint(NAttachmentPointInstance const& point);
};

class NAnimComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NAnimComponent, NSerialComponent)

 public:
  NAnimComponent();
  // Deletes every sequence (and with them the hard-attached entities).
  ~NAnimComponent() override;
  NAnimComponent(const NAnimComponent&) = delete;
  NAnimComponent& operator=(const NAnimComponent&) = delete;

  // "AttachTemp" templates, then one sequence per "Sequence" child with its
  // "Frame" children (frames only on an entity with a sprite component,
  // whose sheet size turns pixels into texture shares); the new sequences
  // are sorted by priority, the default one plays, and saved sequence state
  // is restored by index.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings, bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // bPlaying, Rate, Position, LastStep and CachedFrameNum of each sequence
  // by its sorted index.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // DoAnimUpdate with the game step; nothing in other phases.
  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // Starts the named sequence (its begin events when it was not playing);
  // a rate above 0 replaces its rate. Passed on to hard-attached children,
  // then the component updates by 0.
  void Play(NHashedString name, bool rewind = false, float rate = -1.0f);
  // Stops it; when nothing plays any more, the default sequence plays.
  void Stop(NHashedString name, bool rewind);
  // Stops every sequence that does not start playing by itself.
  void StopAll(bool rewind);
  void StopAllAndPlay(NHashedString name, bool rewind);
  // As given, unchecked; nothing for an unknown name.
  void SetRate(NHashedString name, float rate);

  bool HasSequence(NHashedString name);
  // The first in sorted order with that name, or null.
  NAnimSequence* GetSeqByName(NHashedString name);
  // Exists and plays and, when current is set, is the current one.
  bool IsPlayingSequence(NHashedString name, bool current);
  // The playing sequence of the highest sorted index, or null.
  NAnimSequence* GetCurrSeq();
  // The first that starts playing by itself, else the first, else null.
  NAnimSequence* GetDefaultSeq();
  // The current sequence's name, or the null name.
  NHashedString GetPlayingSequence();
  // The current sequence's frame for drawing, or -1.
  int GetCurrSeqFrameNum();
  NAnimFrame* GetCurrFrame();
  // The current frame's rectangle of the sheet; the identity without one.
  NMat4 GetTextureMatrix();
  // The current frame's quad size and offset, the offset mirrored with the
  // facing; a scale of 0 (nothing drawn) without a frame.
  NMat4 GetWorldMatrix();
  // Where the first active point of that name stands: the entity's position
  // plus its location, mirrored with the facing; (0, 0) when there is no
  // such point or no spatial component.
  NVec2 GetAttachmentPosition(NHashedString name);

  // One update of every sequence.
  void DoAnimUpdate(float dt);
  // Runs each node's steps with this component as self and no other.
  void FireNotifies(NUtilVector<NDefFileNode> const& nodes);
  // Ascending priority; equal priorities compare as less.
  static int SortSequences(NAnimSequence* const* a, NAnimSequence* const* b, void* userData);

  // Owned; sorted by ascending priority.
  NUtilVector<NAnimSequence*> sequences;
  // The points of the frame on display of the current sequence, in the
  // order they were added.
  NUtilVector<NAttachmentPointInstance> activeAttachments;
  // The sequence that was current at the last update.
  NHashedString lastCurrentName;

  // Bound by a throw-informant component: what a "QueryCallback" point
  // spawns, the initial velocity of a free spawn, the token of its target,
  // how far ahead of the target it aims, and the data variable and amount a
  // spawn costs.
  NDelegate<NString, NEntity*, NHashedString> AttachmentEntityDelegate;
  NDelegate<NVec3, NEntity*, NHashedString> AttachmentVelocityDelegate;
  NDelegate<NHashedString, NEntity*> AttachmentTargetDelegate;
  NDelegate<float, NEntity*, NHandle> AttachmentLeadingDelegate;
  NDelegate<VOID_TYPE, NEntity*, NHashedString, NHashedString&, int&> AttachmentResourceDelegate;

 private:
  enum class Request { Play, Stop, StopAll };
  // Makes the same request of the animation of every child hard-attached
  // to the owner (Play passes no rate).
  void PassOn(Request request, NHashedString name, bool rewind);
};
