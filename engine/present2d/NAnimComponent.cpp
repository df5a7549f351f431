/*
 * Plays named frame sequences for a sprite and answers which frame, texture window and quad to
 * draw. The definition is read into a list sorted by rising priority, and the playing sequence
 * nearest its end is the current one. Each game tick advances the playing sequences by time or by
 * the entity's motion; the current one also fires notifies, sets attachments and picks the
 * collision primitive. Play and Stop requests are handed on to hard-attached children and followed
 * by an update of no time. Drawing only reads, placing the frame between fixed steps where these
 * are in use.
 */
#include "engine/present2d/NAnimComponent.h"

#include <cmath>
#include <cstdio>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/core/NQuickSort.h"
#include "engine/entity/NBodyInterface.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NSpriteComponent.h"

namespace {

// The names are hashed once, when AnimKeySet is first called, and shared by every definition read
// after that.
struct AnimKeys {
  NHashedString attachTemp{"AttachTemp"}, sequence{"Sequence"}, frame{"Frame"}, attachInst{"AttachInst"};
  NHashedString name{"Name"}, duration{"Duration"}, loop{"Loop"}, startPlaying{"StartPlaying"};
  NHashedString scrub{"Scrub"}, scrubX{"ScrubX"}, scrubY{"ScrubY"}, scrubOmni{"ScrubOmni"}, jump{"Jump"};
  NHashedString priority{"Priority"}, trumpStop{"TrumpStop"}, primitive{"Primitive"};
  NHashedString onBegin{"OnBegin"}, onEnd{"OnEnd"};
  NHashedString x{"X"}, y{"Y"}, w{"W"}, h{"H"}, offX{"SpOffX"}, offY{"SpOffY"}, sclX{"SpSclX"}, sclY{"SpSclY"};
  NHashedString durWeight{"DurWeight"};
};
const AnimKeys& AnimKeySet() {
  static const AnimKeys keys;
  return keys;
}

// The saved name of one field of the sequence at a sorted index.
NHashedString SequenceKey(unsigned index, const char* field) {
  // The longest key, CachedFrameNum with a ten-digit index, has 36 characters and fits the buffer.
  char text[64];
  std::snprintf(text, sizeof text, "Sequences[%u].%s", index, field);
  return NHashedString(text);
}

// "True" in any letter case, and nothing else, is true.
bool IsTrueText(const NString& value) { return value ^ "True"; }

// The fallback stands in only for a missing key: a DurWeight written as 0 is read as a number and
// does not become 1.
float FloatOr(const NDefFileNode& node, NHashedString key, float fallback) {
  const NString* value = node.Keys(key);
  return value ? value->GetFloat() : fallback;
}

int IntOr(const NDefFileNode& node, NHashedString key) {
  const NString* value = node.Keys(key);
  return value ? value->GetInt() : 0;
}

bool BoolOr(const NDefFileNode& node, NHashedString key) {
  const NString* value = node.Keys(key);
  return value && value->GetBool();
}

void AppendChildren(const NDefFileNode& node, NHashedString name, NUtilVector<NDefFileNode>& out) {
  for (NDefFileNodeIterator it = node.IterBegin(name); it(); it.Advance()) out.push(it.Get());
}

// Pixels of the sheet as a share of its side; a sheet not loaded has no
// size, and a frame on it no texture window.
float Share(int pixels, float side) { return side > 0.0f ? float(pixels) / side : 0.0f; }

// Turns pixel rectangles into shares of the sheet: X 32 on a sheet 256 wide gives a uOffset of
// 0.125. The caller owns the new frame; once pushed into a sequence, it is deleted by that
// sequence's destructor.
NAnimFrame* ReadFrame(const NDefFileNode& node, NVec2 sheet, const NAttachmentPointInstance::TemplateMap& templates) {
  const AnimKeys& k = AnimKeySet();
  NAnimFrame* frame = new NAnimFrame;
  frame->uOffset = Share(IntOr(node, k.x), sheet.x);
  frame->vOffset = Share(IntOr(node, k.y), sheet.y);
  frame->uScale = Share(IntOr(node, k.w), sheet.x);
  frame->vScale = Share(IntOr(node, k.h), sheet.y);
  const int width = IntOr(node, k.sclX), height = IntOr(node, k.sclY);
  frame->quadWidth = float(width);
  frame->quadHeight = float(height);
  // An odd-sized quad centred on a whole unit would put its pixel edges on
  // half units.
  frame->quadOffsetX = float(IntOr(node, k.offX)) + (width > 0 && width % 2 == 1 ? 0.5f : 0.0f);
  // A height of 15 with SpOffY 2 gives 2.5, so the quad runs from -5 to 10 instead of from -5.5 to
  // 9.5.
  frame->quadOffsetY = float(IntOr(node, k.offY)) + (height > 0 && height % 2 == 1 ? 0.5f : 0.0f);
  frame->DurWeight = FloatOr(node, k.durWeight, 1.0f);
  AppendChildren(node, k.onBegin, frame->beginNotifies);
  AppendChildren(node, k.onEnd, frame->endNotifies);
  for (NDefFileNodeIterator it = node.IterBegin(k.attachInst); it(); it.Advance())
    frame->attachments.push(NAttachmentPointInstance::FromDefinition(it.Get(), templates));
  return frame;
}

// The running game object, if any; drawing never makes one.
NBaseGame* RunningGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

}  // namespace

// ---- Sequences ----

NAnimSequence::NAnimSequence(NAnimComponent* owner_) : owner(owner_) {}

NAnimSequence::~NAnimSequence() {
  for (NAnimFrame* frame : frames) delete frame;
  frames.clear();
  RemoveAllAttachments();
}

// Finds the frame by laying the frames' weighted shares of the duration end to end and taking the
// first whose end reaches the position. Returns -1 without frames or without positive total
// weight, so callers must check before indexing.
int NAnimSequence::GetCurrFrameNum(bool forDrawing) {
  if (!(totalWeight > 0.0f) || frames.count == 0) return -1;
  float p = Position;
  float d = Duration;

  if (forDrawing) {
    // Drawing stands between the last two fixed steps.
    if (NBaseGame* game = RunningGame()) {
      bool fixed = false;
      float step = 0.0f;
      game->GetEffFixedGameDeltaTime(fixed, step);
      // With Position 0.5, LastStep 0.1 and a fraction of 0.25, drawing uses 0.425. Just after a
      // wrap this can fall below zero, which the loop handling below folds back.
      if (fixed) p = Position + (game->interpolationFraction - 1.0f) * LastStep;
    }
  }

  if (Jump) {
    NEntity* entity = owner ? owner->Owner : nullptr;
    NSpatialComponent* spatial = Resolve<NSpatialComponent>(entity);
    NBodyInterface* body = NBodyInterface::Instance;
    if (spatial && body && body->HasPhysicsComponent(entity)) {
      // Rising at take-off speed is the first frame, the apex the middle,
      // falling at take-off speed the last.
      const float u = body->GetJumpTakeOffSpeed(entity);
      // Position and duration become speeds here: with a take-off speed of 10, d is 20, and p is 0
      // when rising at 10, 10 at the apex and 20 when falling at 10.
      d = 2.0f * u;
      const NVec3 v = forDrawing ? spatial->Render_Curr.Velocity : spatial->Game_Curr.Velocity;
      p = u - v.dot(NPhysicsGlobals::WorldUp);
      // A fall faster than the take-off speed stays on the last frame.
      p = std::fmax(0.0f, std::fmin(p, d));
    }
  }

  // Wrapped in one step: adding the duration over and over never ends for
  // a large negative position and a short cycle.
  if (Loop && d > 0.0f && p < 0.0f) {
    p = std::fmod(p, d);
    // fmod keeps the sign, so -0.055 in a cycle of 0.8 stays -0.055 and becomes 0.745 here.
    if (p < 0.0f) p += d;
  }

  float end = 0.0f;
  for (unsigned i = 0; i < frames.count; ++i) {
    // Weights 1, 1 and 2 over 0.8 end at 0.2, 0.4 and 0.8, so position 0.3 is frame 1. A position
    // exactly on an end still belongs to the earlier frame.
    end += d * (frames[i]->DurWeight / totalWeight);
    if (end >= p) return int(i);
  }
  // Reached when the position is past the last end, as in the step that completes a cycle: a loop
  // already shows its first frame, anything else holds its last.
  return Loop ? 0 : int(frames.count) - 1;
}

// Moves the position by dt times Rate, then compares the frame before and after to see which
// frames were entered or left. The scrub path passes a dt already scaled by motion, so the step
// can be negative.
void NAnimSequence::Advance(float dt, bool isCurrent, bool becameCurrent) {
  const float before = Position;
  int oldFrame = GetCurrFrameNum(false);
  const float step = dt * Rate;
  Position += step;
  LastStep = step;
  // Frame 0 is entered by the step that leaves the start of the cycle, once:
  // an update by 0 (every Play and Stop runs one) enters nothing.
  if (oldFrame == 0 && before <= 0.0f && Position > 0.0f) oldFrame = -1;
  const int newFrame = GetCurrFrameNum(false);

  // A sequence that is not current only keeps time.
  if (!isCurrent) return;

  const int count = int(frames.count);
  if (oldFrame == newFrame) {
    // The frame is the same, but a sequence that has just taken over must still put its own
    // attachments in place.
    if (becameCurrent && newFrame >= 0 && newFrame < count) ApplyFrameAttachments(newFrame);
  } else if (count > 0) {
    // Unrolls a wrap so that skipped frames are visited too: from frame 3 to 1 of 4, last is 5 and
    // the loop visits 3, 0 and 1. Frame 3 gets its end notifies, 1 its begin notifies and 0 both.
    const int last = newFrame < oldFrame ? newFrame + count : newFrame;
    for (int i = oldFrame; i <= last; ++i) {
      // An old frame of -1 marks a fresh start: it has nothing to end, and frame 0 then differs
      // from it and gets its begin notifies.
      if (i < 0) continue;
      const int e = i % count;
      if (e != newFrame) owner->FireNotifies(frames[e]->endNotifies);
      if (e != oldFrame) owner->FireNotifies(frames[e]->beginNotifies);
      ApplyFrameAttachments(e);
    }
  }

  // Only the current sequence gets this far, so one that is covered by another can run past its
  // Duration without stopping or firing its end notifies. A Duration of 0 never ends.
  if (Duration > 0.0f && Position >= Duration) {
    // One step, however many cycles were passed; a position that is no
    // number any more starts again.
    Position = std::isfinite(Position) ? std::fmod(Position, Duration) : 0.0f;
    if (!Loop) {
      bPlaying = false;
      Position = 0.0f;
    }
    // Fired after the state is settled, so a notify that plays this sequence again is not undone
    // by the reset above.
    owner->FireNotifies(endNotifies);
  }
}

void NAnimSequence::ApplyFrameAttachments(int index) {
  // Frames never change once the definition is applied, so the points stay
  // where they are whatever the spawns do.
  if (index < 0 || unsigned(index) >= frames.count) return;
  UpdateAttachmentsForFrame(frames[unsigned(index)]->attachments);
}

// ---- The component ----

NAnimComponent::NAnimComponent() { SetPriority(-100); }

NAnimComponent::~NAnimComponent() {
  for (unsigned i = 0; i < sequences.count; ++i) {
    delete sequences[i];
    sequences[i] = nullptr;
  }
  sequences.clear();
}

// Builds the sequences, sorts them, starts the default one and only then loads saved values,
// because these are keyed by sorted index. The attachment templates are read first since the
// frames' attachment instances are made from them. A further call adds to the sequences already
// there.
void NAnimComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const AnimKeys& k = AnimKeySet();
  NSpriteComponent* sprite = Resolve<NSpriteComponent>(this);
  NAttachmentPointInstance::TemplateMap templates;
  NAttachmentPointInstance::ReadTemplates(node, templates);

  const unsigned before = sequences.count;
  for (NDefFileNodeIterator it = node.IterBegin(k.sequence); it(); it.Advance()) {
    const NDefFileNode& s = it.Get();
    NAnimSequence* seq = new NAnimSequence(this);
    const NString& name = s.GetKeyValue(k.name);
    seq->Name = name.length > 0 ? name.GetHashed() : gNullStr;
    seq->Duration = FloatOr(s, k.duration, 0.0f);
    seq->Loop = IsTrueText(s.GetKeyValue(k.loop));
    seq->StartPlaying = IsTrueText(s.GetKeyValue(k.startPlaying));
    seq->Scrub = FloatOr(s, k.scrub, 0.0f);
    seq->ScrubX = FloatOr(s, k.scrubX, 0.0f);
    seq->ScrubY = FloatOr(s, k.scrubY, 0.0f);
    seq->ScrubOmni = BoolOr(s, k.scrubOmni);
    seq->Jump = BoolOr(s, k.jump);
    seq->Priority = FloatOr(s, k.priority, 0.0f);
    seq->TrumpStop = BoolOr(s, k.trumpStop);
    seq->Primitive = s.GetKeyValue(k.primitive).GetHashed();
    // Frame rectangles are divided by the sheet's size here, so the sprite must know its texture
    // by now. Without a sprite component the sequence gets no frames and its frame number is
    // always -1.
    if (sprite) {
      const NVec2 sheet = sprite->GetTextureDimensions();
      if (!(sheet.x > 0.0f && sheet.y > 0.0f) && s.IterBegin(k.frame)())
        NLog("NAnimComponent: sequence \"%s\" framed on a sheet of no size; its frames show nothing",
             seq->Name.getString());
      for (NDefFileNodeIterator f = s.IterBegin(k.frame); f(); f.Advance())
        seq->frames.push(ReadFrame(f.Get(), sheet, templates));
    }
    seq->totalWeight = 0.0f;
    for (NAnimFrame* frame : seq->frames) seq->totalWeight += frame->DurWeight;
    AppendChildren(s, k.onBegin, seq->beginNotifies);
    AppendChildren(s, k.onEnd, seq->endNotifies);
    sequences.push(seq);
  }

  // Sorted only when sequences came in: the sort is not stable, and sorting
  // again would shuffle equal priorities away from their saved indices.
  if (sequences.count != before) QuickSort<NAnimSequence*>(sequences.data, sequences.count, &SortSequences, nullptr);
  // Set before the load below, so that a saved bPlaying has the last word.
  if (NAnimSequence* seq = GetDefaultSeq()) seq->bPlaying = true;

  for (unsigned i = 0; i < sequences.count; ++i) {
    NAnimSequence* seq = sequences[i];
    DoEZLoad(node, SequenceKey(i, "bPlaying"), seq->bPlaying);
    DoEZLoad(node, SequenceKey(i, "Rate"), seq->Rate);
    DoEZLoad(node, SequenceKey(i, "Position"), seq->Position);
    DoEZLoad(node, SequenceKey(i, "LastStep"), seq->LastStep);
    DoEZLoad(node, SequenceKey(i, "CachedFrameNum"), seq->CachedFrameNum);
    // Saved data is not trusted to hold numbers.
    if (!std::isfinite(seq->Rate)) seq->Rate = 1.0f;
    if (!std::isfinite(seq->Position)) seq->Position = 0.0f;
    if (!std::isfinite(seq->LastStep)) seq->LastStep = 0.0f;
  }
}

NHashedString NAnimComponent::GetSerialDataTag() {
  static const NHashedString tag("Anim");
  return tag;
}

void NAnimComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // Only playing state is saved, under the index and not the name, so the definition must yield
  // the same sorted order at load for the values to reach their sequences.
  for (unsigned i = 0; i < sequences.count; ++i) {
    const NAnimSequence* seq = sequences[i];
    DoEZSave(section, SequenceKey(i, "bPlaying"), seq->bPlaying);
    DoEZSave(section, SequenceKey(i, "Rate"), seq->Rate);
    DoEZSave(section, SequenceKey(i, "Position"), seq->Position);
    DoEZSave(section, SequenceKey(i, "LastStep"), seq->LastStep);
    DoEZSave(section, SequenceKey(i, "CachedFrameNum"), int(seq->CachedFrameNum));
  }
}

void NAnimComponent::Tick_CalcUpdate(float delta, unsigned char mask) {
  // Positions move in game ticks alone; render ticks get their in-between position from
  // GetCurrFrameNum.
  if (mask & kTickMaskGame) DoAnimUpdate(delta);
}

void NAnimComponent::Tick_CommitUpdate(float /*delta*/, unsigned char /*mask*/) {}

// Sorts by rising priority, which GetCurrSeq relies on when it searches from the back.
int NAnimComponent::SortSequences(NAnimSequence* const* a, NAnimSequence* const* b, void* /*userData*/) {
  return (*a)->Priority > (*b)->Priority ? 1 : -1;
}

// ---- Playing and stopping ----

void NAnimComponent::Play(NHashedString name, bool rewind, float rate) {
  if (NAnimSequence* seq = GetSeqByName(name)) {
    // Playing a sequence that already plays does not fire its begin notifies again.
    if (!seq->bPlaying) FireNotifies(seq->beginNotifies);
    seq->bPlaying = true;
    if (rate > 0.0f) seq->Rate = rate;
    if (rewind) {
      seq->Position = 0.0f;
      // A step left over from before the rewind would make drawing interpolate to a position
      // before the start.
      seq->LastStep = 0.0f;
    }
  }
  // Passed on even when this component has no sequence of that name, as a child may have one.
  PassOn(Request::Play, name, rewind);
  // Lets a change of current sequence take effect at once, attachments and primitive included,
  // instead of at the next game tick.
  DoAnimUpdate(0.0f);
}

void NAnimComponent::Stop(NHashedString name, bool rewind) {
  if (NAnimSequence* seq = GetSeqByName(name)) {
    seq->bPlaying = false;
    if (rewind) {
      seq->Position = 0.0f;
      seq->LastStep = 0.0f;
    }
    // When nothing plays any more, the default sequence is started without begin notifies.
    // Stopping the default while it is the only one playing therefore sets it going again.
    if (!GetCurrSeq())
      if (NAnimSequence* fallback = GetDefaultSeq()) fallback->bPlaying = true;
  }
  PassOn(Request::Stop, name, rewind);
  DoAnimUpdate(0.0f);
}

void NAnimComponent::StopAll(bool rewind) {
  // Sequences marked StartPlaying are left running.
  for (unsigned i = 0; i < sequences.count; ++i)
    if (!sequences[i]->StartPlaying) Stop(sequences[i]->Name, rewind);
  PassOn(Request::StopAll, gNullStr, rewind);
  DoAnimUpdate(0.0f);
}

void NAnimComponent::StopAllAndPlay(NHashedString name, bool rewind) {
  // Stopping first means that the begin notifies fire even if the sequence was already playing,
  // unless it is one that StopAll leaves running.
  StopAll(rewind);
  Play(name, rewind);
}

// Unlike the rate given to Play, this one is taken even when zero or negative, and it is not
// passed on to children.
void NAnimComponent::SetRate(NHashedString name, float rate) {
  if (NAnimSequence* seq = GetSeqByName(name)) seq->Rate = rate;
}

// Each child's Play, Stop or StopAll passes the request on in its turn, so it travels down the
// whole tree of hard attachments.
void NAnimComponent::PassOn(Request request, NHashedString name, bool rewind) {
  NBodyInterface* body = NBodyInterface::Instance;
  if (!body || !Owner) return;
  NUtilVector<NEntity*> children;
  body->GetHardAttachedChildren(Owner, children);
  // By handle: one child's update may take another child down.
  NUtilVector<NHandle> handles;
  for (NEntity* child : children)
    if (child) handles.push(child->GetHandle());
  for (NHandle handle : handles) {
    // Resolved just before use, so a child that went away during an earlier child's update is
    // skipped.
    NAnimComponent* anim = Resolve<NAnimComponent>(static_cast<NRTTIBase*>(handle));
    if (!anim || anim == this) continue;
    switch (request) {
      case Request::Play: anim->Play(name, rewind); break;
      case Request::Stop: anim->Stop(name, rewind); break;
      case Request::StopAll: anim->StopAll(rewind); break;
    }
  }
}

// ---- Questions ----

bool NAnimComponent::HasSequence(NHashedString name) { return GetSeqByName(name) != nullptr; }

NAnimSequence* NAnimComponent::GetSeqByName(NHashedString name) {
  for (NAnimSequence* seq : sequences)
    if (seq->Name == name) return seq;
  return nullptr;
}

bool NAnimComponent::IsPlayingSequence(NHashedString name, bool current) {
  NAnimSequence* seq = GetSeqByName(name);
  if (!seq || !seq->bPlaying) return false;
  return !current || seq == GetCurrSeq();
}

// The list is sorted by rising priority, so the first playing sequence from the back has the
// highest.
NAnimSequence* NAnimComponent::GetCurrSeq() {
  for (unsigned i = sequences.count; i-- > 0;)
    if (sequences[i]->bPlaying) return sequences[i];
  return nullptr;
}

// The lowest-priority sequence marked StartPlaying, or the lowest of all if none is marked; null
// only when there are no sequences.
NAnimSequence* NAnimComponent::GetDefaultSeq() {
  for (NAnimSequence* seq : sequences)
    if (seq->StartPlaying) return seq;
  return sequences.count > 0 ? sequences[0] : nullptr;
}

NHashedString NAnimComponent::GetPlayingSequence() {
  NAnimSequence* seq = GetCurrSeq();
  return seq ? seq->Name : gNullStr;
}

int NAnimComponent::GetCurrSeqFrameNum() {
  NAnimSequence* seq = GetCurrSeq();
  return seq ? seq->GetCurrFrameNum(true) : -1;
}

NAnimFrame* NAnimComponent::GetCurrFrame() {
  NAnimSequence* seq = GetCurrSeq();
  if (!seq) return nullptr;
  const int index = seq->GetCurrFrameNum(true);
  return index >= 0 && unsigned(index) < seq->frames.count ? seq->frames[unsigned(index)] : nullptr;
}

NMat4 NAnimComponent::GetTextureMatrix() {
  const NAnimFrame* frame = GetCurrFrame();
  if (!frame) return NMat4();
  return CreateScaleMatrix(NVec3(frame->uScale, frame->vScale, 1.0f)) *
         CreateTranslationMatrix(NVec3(frame->uOffset, frame->vOffset, 0.0f));
}

NMat4 NAnimComponent::GetWorldMatrix() {
  const NAnimFrame* frame = GetCurrFrame();
  // With no frame to show, the quad shrinks to nothing in x and y.
  if (!frame) return CreateScaleMatrix(NVec3(0.0f, 0.0f, 1.0f));
  NFacingComponent* facing = Resolve<NFacingComponent>(this);
  const float x = facing && facing->FacingOppositeSource() ? -frame->quadOffsetX : frame->quadOffsetX;
  return CreateScaleMatrix(NVec3(frame->quadWidth, frame->quadHeight, 1.0f)) *
         CreateTranslationMatrix(NVec3(x, frame->quadOffsetY, 0.0f));
}

// ---- Updating ----

void NAnimComponent::DoAnimUpdate(float dt) {
  bool currentEnded = false;
  for (unsigned i = 0; i < sequences.count; ++i) {
    NAnimSequence* seq = sequences[i];
    // Asked afresh for each sequence, because a notify fired or a stop made earlier in this loop
    // may have changed which one is current.
    const bool isCurrent = seq == GetCurrSeq();
    bool becameCurrent = false;
    if (isCurrent) {
      // True in one update only, as the name is remembered right after.
      becameCurrent = seq->Name != lastCurrentName;
      lastCurrentName = seq->Name;
    }
    if (!seq->bPlaying) continue;
    // A sequence with TrumpStop does not wait underneath a higher one: it is stopped and rewound,
    // without end notifies.
    if (!isCurrent && seq->TrumpStop) {
      seq->bPlaying = false;
      seq->Position = 0.0f;
      seq->LastStep = 0.0f;
      continue;
    }
    // Its frame comes from the vertical speed.
    if (seq->Jump) continue;

    if (seq->Scrub == 0.0f) {
      seq->Advance(dt, isCurrent, becameCurrent);
      if (isCurrent && !seq->bPlaying) currentEnded = true;
      continue;
    }
    NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
    // Without a position in the world there is no motion to follow, so the frame stands still.
    if (!spatial) continue;
    NVec2 v(spatial->Game_Curr.Velocity.x, spatial->Game_Curr.Velocity.y);
    if (NFacingComponent* facing = Resolve<NFacingComponent>(this)) {
      const NVec3 f = facing->GetFacingScalar();
      v.x *= f.x;
      v.y *= f.y;
    }
    float motion;
    if (seq->ScrubOmni) {
      const float speed = v.length();
      motion = speed;
      if (v.y > 0.0f) {
        // Speed cannot be zero here, since v.y is above zero.
        const float r = v.y / speed;
        // Straight up r is 1 and motion is the full speed backwards; at 45 degrees up it is 0, and
        // close to level it nears the full speed forwards.
        motion = speed * (1.0f - 2.0f * r * r);
      }
    } else {
      motion = v.x * seq->ScrubX + v.y * seq->ScrubY;
    }
    // Scrub is the distance that moves the position by 1 at Rate 1: with Scrub 32, a motion of 64
    // for 0.25 seconds advances it by 0.5.
    seq->Advance(dt * motion / seq->Scrub, isCurrent, becameCurrent);
  }

  NAnimSequence* current = GetCurrSeq();
  // The sequence that takes over has a lower priority, so this loop has usually advanced it
  // already as a covered one, without attachments. They are applied here instead of an update
  // later.
  if (currentEnded && current) {
    const int index = current->GetCurrFrameNum(false);
    if (index >= 0 && unsigned(index) < current->frames.count)
      current->UpdateAttachmentsForFrame(current->frames[unsigned(index)]->attachments);
  }
  // Done on every update, even one of no time, so the active collision shape follows the current
  // sequence.
  if (current)
    if (NCollisionComponent* collision = Resolve<NCollisionComponent>(this))
      collision->ActivatePrimitive(current->Primitive);
}

void NAnimComponent::FireNotifies(NUtilVector<NDefFileNode> const& nodes) {
  for (const NDefFileNode& node : nodes) RunFunction_Internal(node, GetHandle(), NHandle());
}
