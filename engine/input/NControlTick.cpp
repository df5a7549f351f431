// The control tick and the input recorder's channels.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NTickable.h"
#include "engine/input/NControlConfig.h"

namespace {
bool TakesPart(const NControlGroup& g, unsigned char mask) {
  // The mask is compared whole, not bit by bit, so both bits together select no group. Each group
  // thus ages its timers and edges on a single clock.
  return (g.perFrame && mask == kTickMaskEngine) || (!g.perFrame && mask == kTickMaskGame);
}
}  // namespace

void NControlConfig::Tick(float dt, float now, unsigned char mask) {
  const EHighLevelDevice before = primaryDevice;

  for (NControlGroup* g : groups) {
    if (!TakesPart(*g, mask)) continue;
    for (NNamedControl* c : g->controls) {
      c->rawValue = c->inputs.GetState(false, c->down, c->mouseMoved, primaryDevice, now);
      // Stops at zero, which IsRepeating takes as ready to fire.
      c->repeatTimer = std::max(0.0f, c->repeatTimer - dt);
    }
  }

  for (NControlGroup* g : groups) {
    if (!TakesPart(*g, mask)) continue;
    for (NNamedControl* c : g->controls) {
      // Must precede the new value, since the edge queries compare the two. Tick2D later replaces
      // value but not previousValue, so edges work for stick directions too.
      c->previousValue = c->value;
      if (c->down && !c->mouseMoved) {
        c->response.Ramp(c->rawValue, dt, now);
        c->value = c->response.Shape(c->rawValue) * c->shapedScale;
      } else {
        // Nothing held, or a relative mouse axis: the value follows directly.
        c->response.ResetRamp();
        c->value = c->rawValue * c->directScale;
      }
    }
  }

  // Runs after the loop above because it overwrites the values written there, working from the raw
  // ones.
  if (mask == kTickMaskGame)
    for (NControl2D* c : controls2D) Tick2D(*c, dt, now);

  // Told once, after all values are in place. A device that changes and changes back within one
  // tick is not reported.
  if (primaryDevice != before)
    if (NBaseGame* game = NBaseGame::GetInstance()) game->OnPrimaryDeviceChanged(before, primaryDevice);
}

void NControlConfig::Tick2D(NControl2D& c, float dt, float now) {
  NNamedControl* f = GetNamedControl(c.group, c.first);
  NNamedControl* s = GetNamedControl(c.group, c.second);
  NNamedControl* t = GetNamedControl(c.group, c.third);
  NNamedControl* r = GetNamedControl(c.group, c.fourth);
  // Registration guarantees all four; nothing is ever unregistered.
  if (!f || !s || !t || !r) return;

  NControlResponse& response = c.response;
  const bool anyDown = f->down || s->down || t->down || r->down;
  const bool anyMouse = f->mouseMoved || s->mouseMoved || t->mouseMoved || r->mouseMoved;
  if (!anyDown || anyMouse) {
    response.ResetRamp();
    // The four controls keep the values the per-control pass gave them.
    return;
  }

  // Opposite directions held equally cancel to 0.
  const float u = s->rawValue - f->rawValue;
  const float v = t->rawValue - r->rawValue;
  const float squared = u * u + v * v;
  const float length = std::sqrt(squared);
  const float inverse = 1.0f / length;
  // With no net direction the inverse is infinite; the zero factor keeps NaN out of the direction
  // and values.
  const float factor = inverse <= FLT_MAX ? inverse : 0.0f;
  const float nu = u * factor;
  const float nv = v * factor;
  // Clamped to the unit circle.
  const float magnitude = squared <= 1.0f ? length : std::sqrt(nu * nu + nv * nv);

  const float d = c.lastDirection[0] * nv + c.lastDirection[1] * nu;
  // A full reversal gives a dot product of -1 and restarts the ramp; a quarter turn gives 0 and,
  // at the default threshold, lets it continue. Resetting before Ramp lets a new ramp start in the
  // same tick.
  if (d < c.reversalThreshold || magnitude < 0.0001f) response.ResetRamp();
  c.lastDirection[0] = nv;
  c.lastDirection[1] = nu;

  response.Ramp(magnitude, dt, now);
  const float shaped = response.Shape(magnitude);
  const float a = nu * shaped;
  const float b = nv * shaped;
  // Only one control of an opposing pair gets a positive value; the other is set to 0.
  f->value = std::max(0.0f, -a) * f->shapedScale;
  s->value = std::max(0.0f, a) * s->shapedScale;
  t->value = std::max(0.0f, b) * t->shapedScale;
  r->value = std::max(0.0f, -b) * r->shapedScale;
}

// ---- Recording channels ----

void NControlConfig::ExportRecordableDataHeader(NUtilVector<RecChannel>& channels,
                                                const NUtilVector<NHashedString>& excludedGroups) const {
  channels.clear();
  for (unsigned gi = 0; gi < groups.size(); ++gi) {
    if (excludedGroups.find(groups[gi]->name) >= 0) continue;
    for (unsigned ci = 0; ci < groups[gi]->controls.size(); ++ci) {
      RecChannel channel;
      // Excluded groups still count in the index, so it matches the full group list on import.
      channel.groupIndex = int32_t(gi);
      channel.controlIndex = int32_t(ci);
      channels.push(channel);
    }
  }
}

namespace {
// The channel's control, or null for a channel of another configuration.
NNamedControl* ChannelControl(const NUtilVector<NControlGroup*>& groups, const RecChannel& channel) {
  if (channel.groupIndex < 0 || unsigned(channel.groupIndex) >= groups.size()) return nullptr;
  const NControlGroup* g = groups[unsigned(channel.groupIndex)];
  if (channel.controlIndex < 0 || unsigned(channel.controlIndex) >= g->controls.size()) return nullptr;
  return g->controls[unsigned(channel.controlIndex)];
}
}  // namespace

void NControlConfig::ExportRecordableDataFrameDelta(NUtilVector<RecChannel>& channels) const {
  for (RecChannel& channel : channels) {
    const NNamedControl* c = ChannelControl(groups, channel);
    if (!c) continue;
    // Copied as bits so that playback restores the exact float.
    std::memcpy(&channel.value, &c->value, sizeof(channel.value));
    channel.delta = c->value - c->previousValue;
  }
}

void NControlConfig::ImportRecordableDataFrame(const NUtilVector<RecChannel>& channels) {
  for (const RecChannel& channel : channels) {
    NNamedControl* c = ChannelControl(groups, channel);
    // Import must follow the group's tick, which would otherwise overwrite the value. The next
    // tick moves it to previousValue, so edges follow the recording.
    if (c) std::memcpy(&c->value, &channel.value, sizeof(c->value));
  }
}
