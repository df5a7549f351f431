/*
 * Holds an entity's named GenericData variables and moves them between definition text, memory and
 * saved text. Loading sends each Datum through the keyword table and ParseValue into SetValue;
 * saving walks Variables and writes the same keys with TypeKeyword and FormatValue, so the two
 * directions must stay in step. Reads and changes share one pattern: registered handlers are asked
 * first, and Variables is used only when they decline or do not apply. A change that succeeds on
 * either path ends in TryWriteCallback, while creating a variable does not.
 */
#include "engine/logic/NDataComponent.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NGUIDComponent.h"

namespace {

NHashedString Name(const char* text) { return NHashedString(text, false); }

// The key names are function-local statics, built on the first call, so they do not depend on the
// order in which globals of different source files are initialised.
const NHashedString& DatumName() {
  static const NHashedString name = Name("Datum");
  return name;
}
const NHashedString& DataNameKey() {
  static const NHashedString name = Name("Name");
  return name;
}
const NHashedString& TypeKey() {
  static const NHashedString name = Name("Type");
  return name;
}
const NHashedString& ValueKey() {
  static const NHashedString name = Name("Value");
  return name;
}

// The "Type" keyword of each type, as saves write it; definitions may write
// it in any case. None has none.
const char* TypeKeyword(GenDataType type) {
  switch (type) {
    case GenDataType::Int: return "int";
    case GenDataType::Float: return "float";
    case GenDataType::Bool: return "bool";
    case GenDataType::Vec2: return "vec2";
    case GenDataType::Vec3: return "vec3";
    case GenDataType::Vec4: return "vec4";
    case GenDataType::Mat4: return "mat4";
    case GenDataType::Quat: return "quat";
    case GenDataType::String: return "string";
    case GenDataType::HashedString: return "hashedstring";
    case GenDataType::Handle: return "handle";
    case GenDataType::VoidPtr: return "voidptr";
    case GenDataType::Callback: return "callback";
    default: return nullptr;
  }
}

// The type a keyword names, None for one that is no type. Interned once, so
// the lookup compares ids.
GenDataType TypeOfKeyword(NHashedString keyword) {
  static const struct {
    NHashedString name;
    GenDataType type;
  } kTypes[] = {
      {Name("int"), GenDataType::Int},       {Name("float"), GenDataType::Float},
      {Name("bool"), GenDataType::Bool},     {Name("vec2"), GenDataType::Vec2},
      {Name("vec3"), GenDataType::Vec3},     {Name("vec4"), GenDataType::Vec4},
      {Name("mat4"), GenDataType::Mat4},     {Name("quat"), GenDataType::Quat},
      {Name("string"), GenDataType::String}, {Name("hashedstring"), GenDataType::HashedString},
      {Name("handle"), GenDataType::Handle}, {Name("voidptr"), GenDataType::VoidPtr},
      {Name("callback"), GenDataType::Callback},
  };
  // A keyword that matches no row ends as None, which ParseValue rejects, so a Datum with a
  // misspelt type still declares its variable but gives it no value.
  for (const auto& entry : kTypes)
    if (entry.name == keyword) return entry.type;
  return GenDataType::None;
}

// Up to count numbers separated by blanks; the ones missing stay 0.
void ReadFloats(const NString& text, float* out, int count) {
  // Zeroing first lets the loop below stop early: "1 2" read with a count of 4 gives 1, 2, 0, 0.
  for (int i = 0; i < count; ++i) out[i] = 0.0f;
  const char* cursor = text.text ? text.text : "";
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const float value = std::strtof(cursor, &end);
    // strtof leaves end at the start when it finds no number. Reading stops there for good, so "1
    // x 3" gives 1, 0, 0.
    if (end == cursor) return;
    out[i] = value;
    cursor = end;
  }
}

// Floats as "%.9g", joined by spaces: nine significant digits give back the
// very same float on reading.
NString FormatFloats(const float* values, int count) {
  NString out;
  // The longest piece is a blank plus 15 characters, as in "-1.17549435e-38", so 32 bytes hold it
  // with room to spare.
  char text[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, i ? " %.9g" : "%.9g", double(values[i]));
    out += text;
  }
  return out;
}

// The Datum value for a type, as definitions write it. False for the types
// no text holds.
bool ParseValue(GenDataType type, const NString& text, GenericData& out) {
  switch (type) {
    case GenDataType::Int:
      out = GenericData::MakeInt(text.GetInt());
      return true;
    case GenDataType::Float:
      out = GenericData::MakeFloat(text.GetFloat());
      return true;
    case GenDataType::Bool:
      out = GenericData::MakeBool(text.GetBool());
      return true;
    case GenDataType::Vec2: {
      const NVec4 v = text.GetVector();
      out = GenericData::MakeVec2(NVec2(v.x, v.y));
      return true;
    }
    case GenDataType::Vec3: {
      const NVec4 v = text.GetVector();
      out = GenericData::MakeVec3(NVec3(v.x, v.y, v.z));
      return true;
    }
    case GenDataType::Vec4:
      out = GenericData::MakeVec4(text.GetVector());
      return true;
    case GenDataType::Mat4: {
      NMat4 m;
      // ReadFloats overwrites all 16 entries, so an empty text gives the zero matrix, not the
      // identity; the quaternion below likewise becomes all zeros.
      ReadFloats(text, m.m, 16);
      out = GenericData::MakeMat4(m);
      return true;
    }
    case GenDataType::Quat: {
      // Scalar part first, as the value holds it.
      float q[4];
      ReadFloats(text, q, 4);
      out = GenericData::MakeQuat(NQuat(q[0], NVec3(q[1], q[2], q[3])));
      return true;
    }
    case GenDataType::String:
      out = GenericData::MakeString(text);
      return true;
    case GenDataType::HashedString:
      out = GenericData::MakeHashedString(text.GetHashed(false));
      return true;
    // Handle, VoidPtr, Callback and None end here with out untouched.
    default:
      return false;
  }
}

// The saved text of a value; false for the types that keep no value in a
// save. Handles and pointers name objects of this run only, so a save keeps
// just the variable (it comes back as type None).
bool FormatValue(const GenericData& value, NString& out) {
  const GenericData::GenDataStruct& d = value.data;
  char text[32];
  switch (value.type) {
    case GenDataType::Int:
      std::snprintf(text, sizeof text, "%d", d.intValue);
      out = text;
      return true;
    case GenDataType::Float:
      out = FormatFloats(&d.floatValue, 1);
      return true;
    case GenDataType::Bool:
      out = d.boolValue ? "true" : "false";
      return true;
    case GenDataType::Vec2: {
      const float v[2] = {d.vec2.x, d.vec2.y};
      out = FormatFloats(v, 2);
      return true;
    }
    case GenDataType::Vec3: {
      const float v[3] = {d.vec3.x, d.vec3.y, d.vec3.z};
      out = FormatFloats(v, 3);
      return true;
    }
    case GenDataType::Vec4: {
      const float v[4] = {d.vec4.x, d.vec4.y, d.vec4.z, d.vec4.w};
      out = FormatFloats(v, 4);
      return true;
    }
    case GenDataType::Mat4:
      out = FormatFloats(d.mat4.m, 16);
      return true;
    case GenDataType::Quat: {
      // Scalar part first, the order in which ParseValue reads the four numbers back; changing one
      // side alone would scramble saved rotations.
      const float q[4] = {d.quat.w, d.quat.x, d.quat.y, d.quat.z};
      out = FormatFloats(q, 4);
      return true;
    }
    case GenDataType::String:
      out = d.string;
      return true;
    case GenDataType::HashedString: {
      const char* name = d.hashedString.getString();
      out = name ? name : "";
      return true;
    }
    default:
      return false;
  }
}

// The value as the debug line shows it.
NString DebugText(const GenericData& value) {
  const GenericData::GenDataStruct& d = value.data;
  // Three floats at their widest, 47 characters each, fit with their punctuation. Four can run
  // past the end, and snprintf then cuts the text at 159 characters.
  char text[160];
  switch (value.type) {
    case GenDataType::Int:
      std::snprintf(text, sizeof text, "%d", d.intValue);
      return NString(text);
    case GenDataType::Float:
      std::snprintf(text, sizeof text, "%f", double(d.floatValue));
      return NString(text);
    case GenDataType::Bool:
      return NString(d.boolValue ? "true" : "false");
    case GenDataType::Vec2:
      std::snprintf(text, sizeof text, "( %f, %f )", double(d.vec2.x), double(d.vec2.y));
      return NString(text);
    case GenDataType::Vec3:
      std::snprintf(text, sizeof text, "( %f, %f, %f )", double(d.vec3.x), double(d.vec3.y), double(d.vec3.z));
      return NString(text);
    case GenDataType::Vec4:
      std::snprintf(text, sizeof text, "( %f, %f, %f, %f )", double(d.vec4.x), double(d.vec4.y),
                    double(d.vec4.z), double(d.vec4.w));
      return NString(text);
    case GenDataType::String:
      return NString("\"") + d.string + "\"";
    case GenDataType::HashedString: {
      const char* name = d.hashedString.getString();
      return NString("'") + (name ? name : "") + "'";
    }
    // Matrices, quaternions, handles, pointers and None have no debug form, so DebugOut shows just
    // the name for them.
    default:
      return NString();
  }
}

}  // namespace

NDataComponent::NDataComponent() = default;
NDataComponent::~NDataComponent() = default;

NHashedString NDataComponent::GetSerialDataTag() {
  static const NHashedString tag = Name("Data");
  return tag;
}

// Declares each variable before assigning it, because SetValue refuses an absent one. As the
// assignment goes through SetValue, handlers may take it over and write notifications fire during
// loading. Datums are applied in child order: with no handler involved, an int "5" followed by an
// int "7" under one name leaves 7.
void NDataComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  // Copies: a write notification may change the tree the node lives in.
  NUtilVector<NDefFileNode> datums;
  for (const NDefFileNode& child : node.Children)
    if (child.Name == DatumName()) datums.push(child);
  for (const NDefFileNode& datum : datums) {
    const NString* nameText = datum.Keys(DataNameKey());
    const NString* typeText = datum.Keys(TypeKey());
    // Without both a name and a type the Datum is skipped whole, and the variable is not even
    // declared.
    if (!nameText || !typeText) continue;
    const NHashedString name = nameText->GetHashed(false);
    const GenDataType type = TypeOfKeyword(typeText->GetHashed(false));
    if (!Variables.exists(name)) CreateMappedValue(name);
    GenericData value;
    // When ParseValue declines, the variable stays as it was: None if just created, its earlier
    // value if it already existed.
    if (ParseValue(type, datum.GetKeyValue(ValueKey()), value)) SetValue(name, value);
  }
}

void NDataComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // Walks the map directly without asking the handlers, so a value that only a handler supplies is
  // not saved.
  for (const auto& variable : Variables) {
    NDefFileNode datum;
    datum.Name = DatumName();
    const char* name = variable.key.getString();
    datum.SetKeyValue(DataNameKey(), name ? name : "");
    if (const char* keyword = TypeKeyword(variable.value.type)) datum.SetKeyValue(TypeKey(), keyword);
    NString text;
    if (FormatValue(variable.value, text)) datum.SetKeyValue(ValueKey(), text);
    section.AddChild(std::move(datum));
  }
}

bool NDataComponent::DelegatesApply(bool listEmpty) const {
  // Testing the list first spares a component without handlers the handle lookup. The target is
  // looked up on every call, so handlers drop out once it can no longer be found.
  if (listEmpty) return false;
  return static_cast<NRTTIBase*>(DelegateTarget) != nullptr;
}

bool NDataComponent::HasValue(NHashedString name) {
  // A false answer from the handlers is not final; the map is still asked.
  if (DelegatesApply(HasValueDelegates.empty()) && HasValueDelegates(DelegateTarget, name)) return true;
  return Variables.exists(name);
}

bool NDataComponent::GetValue(NHashedString name, GenericData& out) {
  // The handlers write straight into out, so one that declines has to leave it alone: nothing here
  // restores it if the map lacks the name too.
  if (DelegatesApply(GetValueDelegates.empty()) && GetValueDelegates(DelegateTarget, name, out)) return true;
  const GenericData* value = Variables(name);
  if (!value) return false;
  out = *value;
  return true;
}

bool NDataComponent::SetValue(NHashedString name, const GenericData& value) {
  // This path returns before the map lookup, so a handler can accept a name that Variables does
  // not hold.
  if (DelegatesApply(SetValueDelegates.empty()) && SetValueDelegates(DelegateTarget, name, value)) {
    TryWriteCallback(name);
    return true;
  }
  GenericData* variable = Variables(name);
  if (!variable) return false;
  *variable = value;
  // Notifying comes after the store, so a callback that reads the variable finds the new value.
  TryWriteCallback(name);
  return true;
}

// The stored variable is the left operand of op, so its type picks the arithmetic. Int 10
// decreased by Int 3 becomes 7; Int 10 increased by a value from MakeFloat(2.5) stays 10, because
// the right side's int field is read and holds 0. A type that op does not define, such as String,
// turns the variable into None, and the call still answers true.
bool NDataComponent::ChangeValue(NHashedString name, const GenericData& value,
                                 const ChangeValueDelegate& delegates,
                                 GenericData (GenericData::*op)(const GenericData&) const) {
  if (DelegatesApply(delegates.empty()) && delegates(DelegateTarget, name, value)) {
    TryWriteCallback(name);
    return true;
  }
  GenericData* variable = Variables(name);
  if (!variable) return false;
  *variable = (variable->*op)(value);
  TryWriteCallback(name);
  return true;
}

bool NDataComponent::IncValue(NHashedString name, const GenericData& value) {
  return ChangeValue(name, value, IncValueDelegates, &GenericData::operator+);
}

bool NDataComponent::DecValue(NHashedString name, const GenericData& value) {
  return ChangeValue(name, value, DecValueDelegates, &GenericData::operator-);
}

// Keeps the smaller value, so the argument acts as an upper limit: with Int 100, a stored 120
// becomes 100 and 80 stays 80.
bool NDataComponent::MinValue(NHashedString name, const GenericData& value) {
  return ChangeValue(name, value, MinValueDelegates, &GenericData::ClampMin);
}

// The mirror image, a lower limit: with Int 0, a stored -5 becomes 0 and 5 stays 5.
bool NDataComponent::MaxValue(NHashedString name, const GenericData& value) {
  return ChangeValue(name, value, MaxValueDelegates, &GenericData::ClampMax);
}

bool NDataComponent::MulValue(NHashedString name, const GenericData& value) {
  return ChangeValue(name, value, MulValueDelegates, &GenericData::operator*);
}

// Int 7 divided by Int 2 stores 3, and by Int 0 stores 0; Float 7 divided by Float 2 stores 3.5.
bool NDataComponent::DivValue(NHashedString name, const GenericData& value) {
  return ChangeValue(name, value, DivValueDelegates, &GenericData::operator/);
}

void NDataComponent::CreateMappedValue(NHashedString name) {
  // An existing variable keeps its value, so repeated calls change nothing. The map's insert takes
  // the value first and the key second.
  if (!Variables.exists(name)) Variables.insert(GenericData(), name);
}

void NDataComponent::TryWriteCallback(NHashedString name) { WriteCallbacks(Owner, name); }

NString NDataComponent::DebugOut(NHashedString name) {
  if (!HasValue(name)) return NString();
  GenericData value;
  // The result can be ignored: if a handler claimed the name in HasValue but no value is supplied,
  // value is still None and the line ends after the name.
  GetValue(name, value);
  NString line("DEBUG: ");
  if (Owner && Owner->GetComponent<NGUIDComponent>()) {
    char guid[16];
    // Eight hex digits with prefix, blank and terminator take 12 of the 16 bytes; a GUID of 42
    // prints as 0x0000002a.
    std::snprintf(guid, sizeof guid, "0x%08x ", NGUIDComponent::GetGUIDOf(Owner));
    line += guid;
  }
  const char* text = name.getString();
  line += text ? text : "";
  line += " ";
  line += DebugText(value);
  // The line goes in as an argument, not as the format, so a percent sign inside a string value is
  // printed as it stands.
  NLog("%s", line.text);
  return line;
}
