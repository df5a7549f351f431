#pragma once
// Stand-ins for the folders the logic reaches through the entity framework's
// seams: each registers itself for its lifetime, puts back what was there
// before, and writes every call it gets into `calls` as one line of text
// (names in lower case, numbers as %g), with the object it was aimed at in
// `targets`.

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/DamageInstance.h"
#include "engine/entity/NAIInterface.h"
#include "engine/entity/NDefinedComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/entity/NRNGInterface.h"
#include "engine/entity/NSpawnInterface.h"

namespace logic_test {

inline std::string Lower(NHashedString name) {
  const char* text = name.getString();
  std::string out = text ? text : "";
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Zero of either sign prints as 0.
inline std::string Number(double value) {
  if (value == 0) value = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The call log shared by every double.
class CallLog {
 public:
  void Note(NRTTIBase* target, const std::string& call) {
    targets.push_back(target);
    calls.push_back(call);
  }
  void Clear() {
    targets.clear();
    calls.clear();
  }

  std::vector<NRTTIBase*> targets;
  std::vector<std::string> calls;
};

// Registers the seam I for its lifetime. I is the double's first base, so it
// is whole by the time this one is made.
template <typename I>
class Registered {
 public:
  explicit Registered(I* self) : previous_(I::Instance) { I::SetInstance(self); }
  ~Registered() { I::SetInstance(previous_); }
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;

 private:
  I* previous_;
};

// Health with a maximum and a value per object; heals and damage records are
// logged, not applied, so that a test sees exactly what the action built.
class RecordingHealth : public NHealthInterface, public Registered<NHealthInterface>, public CallLog {
 public:
  RecordingHealth() : Registered(this) {}
  bool SuppressMotion(NRTTIBase*) override { return false; }
  void ConditionalKillKnockback(NRTTIBase*, NCollisionResult const&) override {}
  bool GetMaxHealth(NRTTIBase* object, int& out) override {
    auto found = maximum.find(object);
    if (found == maximum.end()) return false;
    out = found->second;
    return true;
  }
  void SetMaxHealth(NRTTIBase* object, int value) override {
    if (maximum.count(object)) maximum[object] = value;
    Note(object, "max " + std::to_string(value));
  }
  void Heal(NRTTIBase* object, DamageInstance& record) override {
    Note(object, "heal " + std::to_string(record.Damage));
    records.push_back(record);
  }
  void Damage(NRTTIBase* object, DamageInstance& record) override {
    Note(object, "damage " + std::to_string(record.Damage));
    records.push_back(record);
  }

  // Objects with health, and their maximum.
  std::map<NRTTIBase*, int> maximum;
  std::vector<DamageInstance> records;
};

class RecordingPresentation : public NPresentationInterface,
                              public Registered<NPresentationInterface>,
                              public CallLog {
 public:
  RecordingPresentation() : Registered(this) {}
  void SetRenderableVisibility(NRTTIBase* object, bool visible) override {
    Note(object, visible ? "show" : "hide");
  }
  void SetSubpalette(NRTTIBase* object, NHashedString name, bool asOverride) override {
    Note(object, std::string(asOverride ? "override " : "subpalette ") + Lower(name));
  }
  void PlayAnimation(NRTTIBase* object, NHashedString sequence, bool rewind, float rate) override {
    Note(object, "play " + Lower(sequence) + " rewind=" + std::to_string(rewind) + " rate=" + Number(rate));
  }
  void StopAnimation(NRTTIBase* object, NHashedString sequence, bool rewind) override {
    Note(object, "stop " + Lower(sequence) + " rewind=" + std::to_string(rewind));
  }
  void StopAllAnimations(NRTTIBase* object, bool rewind) override {
    Note(object, "stopall rewind=" + std::to_string(rewind));
  }
  void StopAllAnimationsAndPlay(NRTTIBase* object, NHashedString sequence, bool rewind) override {
    Note(object, "stopallandplay " + Lower(sequence) + " rewind=" + std::to_string(rewind));
  }
  void SetShadowStatic(NRTTIBase* object, bool on) override {
    Note(object, on ? "shadow static" : "shadow free");
  }
};

class RecordingAI : public NAIInterface, public Registered<NAIInterface>, public CallLog {
 public:
  RecordingAI() : Registered(this) {}
  void ChooseBehavior(NRTTIBase* object) override { Note(object, "choose"); }
  void SetMoveAttempt(NRTTIBase* object, NVec3 move, bool jump, float distance) override {
    Note(object, "move (" + Number(move.x) + " " + Number(move.y) + " " + Number(move.z) +
                     ") jump=" + std::to_string(jump) + " distance=" + Number(distance));
  }
  void Turn(NRTTIBase* object) override { Note(object, "turn"); }
  void Wait(NRTTIBase* object, float seconds) override { Note(object, "wait " + Number(seconds)); }
  void RunBehavior(NRTTIBase* object, NHashedString behavior) override {
    Note(object, "run " + Lower(behavior));
  }
  void Kill(NRTTIBase* object) override { Note(object, "kill"); }
  bool FacingPlayer(NRTTIBase* object) override {
    Note(object, "facing?");
    return facingPlayer;
  }

  bool facingPlayer = false;
};

// A spawner on every object, answering `canSpawn`.
class RecordingSpawn : public NSpawnInterface, public Registered<NSpawnInterface>, public CallLog {
 public:
  RecordingSpawn() : Registered(this) {}
  bool CanSpawn(NRTTIBase* object, int count) override {
    Note(object, "canspawn " + std::to_string(count));
    return canSpawn;
  }
  void DoAutonomousSpawn(NRTTIBase* object) override { Note(object, "spawn"); }
  void Respawn(NRTTIBase* object) override { Note(object, "respawn"); }

  bool canSpawn = true;
};

// Streams that hand out the listed draws in turn, on the objects listed.
class ScriptedRNG : public NRNGInterface, public Registered<NRNGInterface>, public CallLog {
 public:
  ScriptedRNG() : Registered(this) {}
  bool GetFloat_1Exc(NRTTIBase* object, NHashedString const& stream, float& out) override {
    auto found = streams.find(object);
    if (found == streams.end()) return false;
    Note(object, "draw " + Lower(stream));
    std::vector<float>& draws = found->second;
    out = draws[next % draws.size()];
    ++next;
    return true;
  }

  std::map<NRTTIBase*, std::vector<float>> streams;
  size_t next = 0;
};

// Collect components with their roles; pickups and dialogs are logged.
class RecordingInteraction : public NInteractionInterface,
                             public Registered<NInteractionInterface>,
                             public CallLog {
 public:
  RecordingInteraction() : Registered(this) {}
  struct Collect {
    NDefinedComponent* component;
    bool collectable;
    bool collector;
  };
  void PickedUpBy(NRTTIBase* pickup, NEntity* carrier) override {
    Note(pickup, "pickedup");
    carriers.push_back(carrier);
  }
  NDefinedComponent* GetCollectComponent(NRTTIBase* object, bool& collectable, bool& collector) override {
    NEntity* entity = Resolve<NEntity>(object);
    auto found = collects.find(entity);
    if (found == collects.end()) return nullptr;
    collectable = found->second.collectable;
    collector = found->second.collector;
    return found->second.component;
  }
  void InitDialog(NRTTIBase* provider, NRTTIBase* consumer) override {
    Note(provider, "dialog");
    consumers.push_back(consumer);
  }

  std::map<NEntity*, Collect> collects;
  std::vector<NEntity*> carriers;
  std::vector<NRTTIBase*> consumers;
};

}  // namespace logic_test
