/*
 * Keeps a table of grouped controls with their bound inputs, and answers whether a control is
 * down, up, newly pressed or repeating. Groups must be registered before their controls, and
 * controls before the 2-D sticks that name them; the table then only grows until the singleton is
 * destroyed. Binding calls fill the input lists, the tick turns those into value and
 * previousValue, and the queries compare these two with a threshold. Value and edge queries pass
 * through Queryable, which hides blocked groups, while plain lookups see them all. ReadPresses
 * merges these per-tick answers with the key presses polled by the input handler.
 */
#include "engine/input/NControlConfig.h"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include <algorithm>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NHeldPresses.h"
#include "engine/input/NInputHandler.h"

NControlConfig* NControlConfig::Instance = nullptr;

NControlConfig* NControlConfig::GetInstance() {
  // Instance is assigned only after the constructor returns, so nothing the constructor runs may
  // call GetInstance, or it would start building another table.
  if (!Instance) Instance = new NControlConfig;
  return Instance;
}

// Group, control and rule pointers handed out earlier die here. A later GetInstance builds a new
// table with nothing registered.
void NControlConfig::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NControlGroup::~NControlGroup() {
  for (NNamedControl* control : controls) delete control;
}

NControlConfig::NControlConfig() { SetDefaultPrimaryDevice(); }

NControlConfig::~NControlConfig() {
  // Each group deletes its own controls. The 2-D controls and rules refer to controls by name, not
  // by pointer, so the order of these loops doesn't matter.
  for (NControlGroup* group : groups) delete group;
  for (NControl2D* control : controls2D) delete control;
  for (NMutualInputRule* rule : rules) delete rule;
}

// ---- Response ----

void NControlResponse::ResetRamp() {
  rampStartTime = INFINITY;
  currentCap = startCap;
}

void NControlResponse::Ramp(float raw, float dt, float now) {
  // An idle ramp has an infinite start time, which is later than any finite now and also keeps the
  // second branch false. Once started, the ramp goes on even if raw drops below the threshold;
  // only ResetRamp ends it.
  if (rampStartTime > now && raw > rampThreshold) {
    rampStartTime = now;
    currentCap = startCap;
  } else if (now > rampStartTime + rampDelay) {
    const float k = std::clamp(dt * rampRate, 0.0f, 1.0f);
    // The cap closes a share of its gap to raw on each call, and the max stops it from falling.
    // With cap 0.4, raw 1, dt 0.1 and rate 2, k is 0.2 and the cap becomes 0.52. Clamping k to 1
    // keeps a long step from overshooting raw.
    currentCap += k * (std::max(currentCap, raw) - currentCap);
  }
}

float NControlResponse::Shape(float raw) const {
  const float q = float(std::pow(double(raw), double(responsePower)));
  // The cap limits the curved value, although it ramps toward the uncurved one. Raw 0.5 with power
  // 2 gives 0.25, which a cap of 0.2 cuts to 0.2.
  return std::min(currentCap, q);
}

// ---- Registration ----

NControlGroup* NControlConfig::RegisterGroup(NHashedString name, bool blockable, bool clearable,
                                             bool perFrame, bool hidden) {
  // Names must be unique because lookups return the first match, so a second group of the same
  // name could never be reached by name.
  if (GetGroup(name)) return nullptr;
  auto* group = new NControlGroup;
  group->name = name;
  group->blockable = blockable;
  group->clearable = clearable;
  group->perFrame = perFrame;
  group->hidden = hidden;
  groups.push(group);
  return group;
}

NNamedControl* NControlConfig::RegisterControl(NHashedString group, NHashedString name, bool hidden) {
  NControlGroup* g = GetGroup(group);
  if (!g || GetNamedControl(group, name)) return nullptr;
  auto* control = new NNamedControl;
  control->name = name;
  control->hidden = hidden;
  g->controls.push(control);
  return control;
}

NControl2D* NControlConfig::RegisterControl2D(NHashedString group, NHashedString first, NHashedString second,
                                              NHashedString third, NHashedString fourth) {
  // The tick reads all four controls; a missing one is refused here rather
  // than found missing on every step.
  if (!GetGroup(group)) return nullptr;
  for (NHashedString name : {first, second, third, fourth})
    if (!GetNamedControl(group, name)) return nullptr;
  auto* control = new NControl2D;
  control->group = group;
  control->first = first;
  control->second = second;
  control->third = third;
  control->fourth = fourth;
  controls2D.push(control);
  return control;
}

NMutualInputRule* NControlConfig::RegisterMutualInputRule(NHashedString group,
                                                          const NUtilVector<NHashedString>& names) {
  if (!GetGroup(group)) return nullptr;
  auto* rule = new NMutualInputRule;
  rule->group = group;
  // The names are not checked against the group. One without a control has no effect, since
  // ArePaired only compares names.
  rule->names = names;
  rules.push(rule);
  return rule;
}

// ---- Lookup ----

NControlGroup* NControlConfig::GetGroup(NHashedString name) const {
  for (NControlGroup* group : groups)
    if (group->name == name) return group;
  return nullptr;
}

NNamedControl* NControlConfig::GetNamedControl(NHashedString group, NHashedString control) const {
  const NControlGroup* g = GetGroup(group);
  if (!g) return nullptr;
  for (NNamedControl* c : g->controls)
    if (c->name == control) return c;
  return nullptr;
}

// Indices follow registration order, and the recording channels store them, so registering groups
// in another order makes an old channel point at a different group.
int NControlConfig::FindGroupIndex(NHashedString group) const {
  for (unsigned i = 0; i < groups.size(); ++i)
    if (groups[i]->name == group) return int(i);
  return -1;
}

int NControlConfig::FindControlIndex(NHashedString group, NHashedString control) const {
  const NControlGroup* g = GetGroup(group);
  if (!g) return -1;
  for (unsigned i = 0; i < g->controls.size(); ++i)
    if (g->controls[i]->name == control) return int(i);
  return -1;
}

NInputControl* NControlConfig::GetControl(NHashedString group, NHashedString control) const {
  NNamedControl* c = GetNamedControl(group, control);
  return c ? &c->inputs : nullptr;
}

NHashedString NControlConfig::GetGroupName(int index) const {
  if (index < 0 || unsigned(index) >= groups.size()) return NHashedString();
  return groups[unsigned(index)]->name;
}

NHashedString NControlConfig::GetControlName(NHashedString group, int index) const {
  const NControlGroup* g = GetGroup(group);
  if (!g || index < 0 || unsigned(index) >= g->controls.size()) return NHashedString();
  return g->controls[unsigned(index)]->name;
}

// On failure out keeps its old value, so callers must test the result before using it. The index
// is not advanced here, and a caller that forgets to step it gets the same group again.
bool NControlConfig::GetNextGroup(NControlGroup*& out, int& index) const {
  if (index < 0 || unsigned(index) >= groups.size()) return false;
  out = groups[unsigned(index)];
  return true;
}

bool NControlConfig::GetNextControl(NHashedString group, NNamedControl*& out, int& index) const {
  const NControlGroup* g = GetGroup(group);
  if (!g || index < 0 || unsigned(index) >= g->controls.size()) return false;
  out = g->controls[unsigned(index)];
  return true;
}

int NControlConfig::GetNumControls(NHashedString group) const {
  const NControlGroup* g = GetGroup(group);
  return g ? int(g->controls.size()) : 0;
}

int NControlConfig::GetNumVisibleGroups() const {
  int n = 0;
  for (const NControlGroup* group : groups) n += group->hidden ? 0 : 1;
  return n;
}

int NControlConfig::GetNumVisibleControls(NHashedString group) const {
  const NControlGroup* g = GetGroup(group);
  if (!g) return 0;
  int n = 0;
  for (const NNamedControl* c : g->controls) n += c->hidden ? 0 : 1;
  return n;
}

bool NControlConfig::AreAllControlsBoundInGroup(NHashedString group) const {
  const NControlGroup* g = GetGroup(group);
  // A missing group counts as fully bound, as does one without controls.
  if (!g) return true;
  for (const NNamedControl* c : g->controls)
    if (c->inputs.inputs.empty()) return false;
  return true;
}

// ---- Bindings ----

bool NControlConfig::ArePaired(NHashedString group, NHashedString a, NHashedString b) const {
  // Both names must stand in the same rule. Pairing doesn't chain: rules {a, b} and {b, c} leave a
  // and c unpaired.
  for (const NMutualInputRule* rule : rules)
    if (rule->group == group && rule->names.find(a) >= 0 && rule->names.find(b) >= 0) return true;
  return false;
}

void NControlConfig::AddInputForControl(NHashedString group, NHashedString control,
                                        const NDefinedInput& input) {
  NNamedControl* target = GetNamedControl(group, control);
  // Checked before the strip, so naming a missing control takes no binding away from the others.
  if (!target) return;
  // The input may live in a list the strip is about to change.
  const NDefinedInput keep = input;
  // The strip covers the target as well, so binding an input it already has moves that input to
  // the end of its list instead of listing it twice.
  RemoveInputFromAnyControlsInGroup(group, control, keep);
  target->inputs.inputs.push(keep);
}

void NControlConfig::RemoveInputFromAnyControlsInGroup(NHashedString group, NHashedString control,
                                                       const NDefinedInput& input) {
  NControlGroup* g = GetGroup(group);
  if (!g) return;
  const NDefinedInput keep = input;
  for (NNamedControl* x : g->controls) {
    // The named control is stripped even when it appears in a rule; only its partners are spared.
    if (x->name != control && ArePaired(group, control, x->name)) continue;
    NUtilVector<NDefinedInput>& list = x->inputs.inputs;
    for (unsigned i = 0; i < list.size();) {
      // After an erase another entry stands at i, so i advances only when nothing was removed.
      if (list[i].IsSameBinding(keep))
        list.erase(i);
      else
        ++i;
    }
  }
}

void NControlConfig::RemoveAllInputsFromControlInGroup(NHashedString group, NHashedString control) {
  if (NNamedControl* c = GetNamedControl(group, control)) c->inputs.inputs.clear();
}

void NControlConfig::RemoveAllInputs(bool onlyClearable) {
  for (NControlGroup* g : groups) {
    if (onlyClearable && !g->clearable) continue;
    for (NNamedControl* c : g->controls) c->inputs.inputs.clear();
  }
}

void NControlConfig::ResetToDefaults() {
  // This also empties the groups that ClearAll spares. Without a game object no defaults follow
  // and every control stays unbound.
  RemoveAllInputs(false);
  if (NBaseGame* game = NBaseGame::GetInstance()) game->SetUpDefaultControlBindings();
}

// ---- Queries ----

NNamedControl* NControlConfig::Queryable(NHashedString group, NHashedString control) const {
  const NControlGroup* g = GetGroup(group);
  if (!g) return nullptr;
  NNamedControl* c = GetNamedControl(group, control);
  if (!c) return nullptr;
  // Blocking hides values but doesn't stop the tick from updating them. A control pressed during a
  // block and still held afterwards therefore reads as down, but its down edge has passed unseen.
  if (g->blockable && NSubroutineMgr::GetInstance()->IsBlockingInput()) return nullptr;
  return c;
}

bool NControlConfig::IsDown(NHashedString group, NHashedString control, float threshold) const {
  const NNamedControl* c = Queryable(group, control);
  return c && c->value >= threshold;
}

bool NControlConfig::IsUp(NHashedString group, NHashedString control, float threshold) const {
  const NNamedControl* c = Queryable(group, control);
  return c && c->previousValue < threshold;
}

bool NControlConfig::IsDownEdge(NHashedString group, NHashedString control, float threshold) const {
  const NNamedControl* c = Queryable(group, control);
  // Going from 0.3 to 0.7 is an edge at threshold 0.5, while 0.6 to 0.7 is none. Asking doesn't
  // use the edge up: every caller sees it until the next tick of the group.
  return c && c->value >= threshold && c->previousValue < threshold;
}

bool NControlConfig::IsUpEdge(NHashedString group, NHashedString control, float threshold) const {
  const NNamedControl* c = Queryable(group, control);
  return c && c->value < threshold && c->previousValue >= threshold;
}

namespace {
constexpr float kRepeatThreshold = 0.5f;
constexpr float kRepeatFirst = 0.35f;
constexpr float kRepeatNext = 0.075f;
}  // namespace

bool NControlConfig::IsRepeating(NHashedString group, NHashedString control) {
  NNamedControl* c = Queryable(group, control);
  if (!c) return false;
  // The press arms the longer first delay, replacing whatever an earlier hold left in the timer.
  if (c->value >= kRepeatThreshold && c->previousValue < kRepeatThreshold) {
    c->repeatTimer = kRepeatFirst;
    return true;
  }
  // Rearming makes this a one-time answer, so a second caller in the same tick gets false. Delays
  // round up to whole ticks: with steps of 0.02 s, 0.075 s takes four ticks, or 0.08 s. A timer
  // that ran out while nobody asked, for instance during a block, answers true on the first call
  // after it.
  if (c->value >= kRepeatThreshold && c->repeatTimer <= 0) {
    c->repeatTimer = kRepeatNext;
    return true;
  }
  return false;
}

float NControlConfig::GetValue(NHashedString group, NHashedString control) const {
  const NNamedControl* c = Queryable(group, control);
  return c ? c->value : 0.0f;
}

namespace {
// Whether a modifier among mods is held in the snapshot.
bool ModifierHeld(const uint8_t* keys, uint16_t mods) {
  static const struct {
    uint16_t mod;
    int left, right;
  } kModifiers[] = {{KMOD_CTRL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
                    {KMOD_SHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
                    {KMOD_ALT, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
                    {KMOD_GUI, SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI}};
  // SDL's masks here cover the left and right bits together, so a refused modifier matches
  // whichever side is held. With mods 0 nothing matches.
  for (const auto& m : kModifiers)
    if ((mods & m.mod) && (keys[m.left] || keys[m.right])) return true;
  return false;
}

bool BindsKey(const NInputControl& control, int scancode) {
  // Built as a binding so that the comparison follows the same IsSameBinding rule as the stripping
  // of inputs.
  const NDefinedInput key = NDefinedInput::Button(ButtonCode_Key, scancode);
  for (const NDefinedInput& input : control.inputs)
    if (input.IsSameBinding(key)) return true;
  return false;
}
}  // namespace

void NControlConfig::ReadPresses(const NPressTest* tests, int count, NFramePresses& out) {
  const NInputHandler* handler = NInputHandler::Instance;
  // Every control is asked each frame, so its repeat keeps its timing. What
  // only the snapshots show is refused by the modifiers held now.
  for (int t = 0; t < count; ++t) {
    const NPressTest& test = tests[t];
    NNamedControl* c = Queryable(test.group, test.control);
    if (!c) continue;
    // Asked before the refusal is considered, because IsRepeating rearms the timer. A press
    // refused for a held modifier thus still uses up its turn and doesn't fire as soon as the
    // modifier is released.
    const bool pressed = test.repeats ? IsRepeating(test.group, test.control)
                                      : IsDownEdge(test.group, test.control, kRepeatThreshold);
    const bool refused = handler && ModifierHeld(handler->currentState.keys, test.refusedModifiers);
    // Place 0 is kept for these presses, which is why the polled ones below are numbered from i +
    // 1. Without a handler no modifier can be checked and none refuses.
    if (pressed && c->inputs.PressOrder() == 0 && !refused) out.Add(test.press, 0);
  }
  if (!handler) return;
  // A key press comes with the modifiers held as it was made.
  for (int i = 0; i < handler->PollPressCount(); ++i) {
    const NInputHandler::PressedKey& press = handler->PollPress(i);
    for (int t = 0; t < count; ++t) {
      const NPressTest& test = tests[t];
      const NNamedControl* c = Queryable(test.group, test.control);
      if (!c || !BindsKey(c->inputs, press.scancode) || (press.modifiers & test.refusedModifiers) != 0) continue;
      // Several tests may share one press number and one key, so the place is checked before
      // adding. The same key pressed twice has two list entries, say places 1 and 2, and both are
      // added.
      if (!out.Holds(test.press, i + 1)) out.Add(test.press, i + 1);
    }
  }
}

bool NControlConfig::KeyChangeWaitsFrom(NHashedString group, NHashedString control,
                                        uint32_t beforePoll) const {
  const NNamedControl* c = GetNamedControl(group, control);
  return c && c->inputs.KeyChangeWaitsFrom(beforePoll);
}

bool NControlConfig::AreAnyInputsActive() const {
  // Reads the values of the last tick directly, so blocked and hidden groups count too.
  for (const NControlGroup* g : groups)
    for (const NNamedControl* c : g->controls)
      if (c->value > 0) return true;
  return false;
}

void NControlConfig::SetDefaultPrimaryDevice() {
  // This is only a starting choice: the tick hands primaryDevice to each control's input read and
  // reports any change to the game.
  const NInputHandler* handler = NInputHandler::GetInstance();
  if (handler->controllerSlot >= 0)
    primaryDevice = HLD_GameController;
  else if (NInputHandler::sJoystick)
    primaryDevice = HLD_Joystick;
  else
    primaryDevice = HLD_KeyboardMouse;
}
