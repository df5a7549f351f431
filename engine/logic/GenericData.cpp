/*
 * Implements a tagged value: the type says which member of data is in use. The makers set both
 * together, the readers convert among Int, Float and Bool and otherwise answer with a default, and
 * CastTo joins a reader to a maker. Comparisons and arithmetic follow the left operand's type and
 * read that same member from the right operand without looking at its type. Callers therefore need
 * operands of one type, which CastTo can arrange beforehand.
 */
#include "engine/logic/GenericData.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/NRTTIBase.h"

namespace {

// Toward zero, like the processor's own truncation, but defined for every
// float: out-of-range values saturate instead of being undefined.
int32_t TruncateToInt(float f) {
  // Tested first because a NaN fails both range comparisons and would reach the cast, where the
  // conversion is undefined.
  if (std::isnan(f)) return 0;
  // This is 2^31, the first float too large. The largest int32_t, 2147483647, has no exact float,
  // and the next float below 2^31 is 2147483520, which converts normally.
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  // Drops the fraction: 2.7 gives 2 and -2.7 gives -2.
  return int32_t(f);
}

// Unordered makes ==, <, <=, > and >= all answer false.
enum class Order { Less, Equal, Greater, Unordered };

// How the left value stands to the right one under the left type's rule;
// Unordered for a type without comparisons (and for a NaN).
Order Compare(const GenericData& left, const GenericData& right) {
  // Needs only the < operator and calls two values Equal when neither is below the other. A NaN
  // would pass as Equal that way, which is why floats are checked before they get here.
  auto three = [](auto a, auto b) { return a < b ? Order::Less : b < a ? Order::Greater : Order::Equal; };
  switch (left.type) {
    case GenDataType::Int:
      return three(left.data.intValue, right.data.intValue);
    case GenDataType::Float: {
      const float a = left.data.floatValue, b = right.data.floatValue;
      if (std::isnan(a) || std::isnan(b)) return Order::Unordered;
      return three(a, b);
    }
    case GenDataType::Bool:
      // As integers, false (0) sorts below true (1).
      return three(int(left.data.boolValue), int(right.data.boolValue));
    case GenDataType::HashedString:
      // Sorted by id, so the order says nothing about the spelling.
      return three(left.data.hashedString.getID(), right.data.hashedString.getID());
    case GenDataType::Handle: {
      // The objects the handles find now, by their own handle keys: keys are
      // handed out in the order objects are made, which is the same in every
      // run where addresses are not. A gone object counts as none, below
      // every live one.
      const uint32_t a = NRTTIBase::GetHandle(left.data.handle).GetKey();
      // Two handles whose objects are both gone therefore compare Equal, even if they once found
      // different objects.
      const uint32_t b = NRTTIBase::GetHandle(right.data.handle).GetKey();
      return three(a, b);
    }
    default:
      // String, the vectors, Mat4, Quat, VoidPtr and Callback end here, so such a value is not
      // even == to itself.
      return Order::Unordered;
  }
}

// Keeps the low 32 bits, going through unsigned types where wrapping is defined: 2147483648
// becomes -2147483648.
int32_t Wrap(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

}  // namespace

// ---- Makers ----

GenericData GenericData::MakeInt(int32_t value) {
  GenericData d;
  // As in every maker below, the tag and its member are set together; the readers rely on the tag
  // alone to pick the member.
  d.type = GenDataType::Int;
  d.data.intValue = value;
  return d;
}

GenericData GenericData::MakeFloat(float value) {
  GenericData d;
  d.type = GenDataType::Float;
  d.data.floatValue = value;
  return d;
}

GenericData GenericData::MakeBool(bool value) {
  GenericData d;
  d.type = GenDataType::Bool;
  d.data.boolValue = value;
  return d;
}

GenericData GenericData::MakeVec2(const NVec2& value) {
  GenericData d;
  d.type = GenDataType::Vec2;
  d.data.vec2 = value;
  return d;
}

GenericData GenericData::MakeVec3(const NVec3& value) {
  GenericData d;
  d.type = GenDataType::Vec3;
  d.data.vec3 = value;
  return d;
}

GenericData GenericData::MakeVec4(const NVec4& value) {
  GenericData d;
  d.type = GenDataType::Vec4;
  d.data.vec4 = value;
  return d;
}

GenericData GenericData::MakeMat4(const NMat4& value) {
  GenericData d;
  d.type = GenDataType::Mat4;
  d.data.mat4 = value;
  return d;
}

GenericData GenericData::MakeQuat(const NQuat& value) {
  GenericData d;
  d.type = GenDataType::Quat;
  d.data.quat = value;
  return d;
}

GenericData GenericData::MakeString(const NString& value) {
  GenericData d;
  d.type = GenDataType::String;
  d.data.string = value;
  return d;
}

GenericData GenericData::MakeHashedString(NHashedString value) {
  GenericData d;
  d.type = GenDataType::HashedString;
  d.data.hashedString = value;
  return d;
}

GenericData GenericData::MakeHandle(NHandle value) {
  GenericData d;
  d.type = GenDataType::Handle;
  d.data.handle = value;
  return d;
}

GenericData GenericData::MakeVoidPtr(void* value) {
  GenericData d;
  d.type = GenDataType::VoidPtr;
  // Stores the bare address; what it points to is neither copied nor taken over.
  d.data.voidPtr = value;
  return d;
}

GenericData GenericData::MakeCallback(CallbackFn value) {
  GenericData d;
  d.type = GenDataType::Callback;
  d.data.callback = value;
  return d;
}

// ---- Readers ----

int32_t GenericData::GetInt() const {
  // Only the numeric types convert. A String holding "12" is not parsed and gives 0, the same as a
  // real zero, so a caller who must tell them apart has to check the type.
  switch (type) {
    case GenDataType::Int:
      return data.intValue;
    case GenDataType::Float:
      return TruncateToInt(data.floatValue);
    case GenDataType::Bool:
      return data.boolValue ? 1 : 0;
    default:
      return 0;
  }
}

float GenericData::GetFloat() const {
  switch (type) {
    case GenDataType::Int:
      // Above 2^24 a float cannot hold every integer: 16777217 reads back as 16777216.
      return float(data.intValue);
    case GenDataType::Float:
      return data.floatValue;
    case GenDataType::Bool:
      return data.boolValue ? 1.0f : 0.0f;
    default:
      return 0.0f;
  }
}

bool GenericData::GetBool() const {
  switch (type) {
    case GenDataType::Int:
      return data.intValue != 0;
    // Tests the float itself, not its truncation: 0.5 is true here although GetInt gives 0 for it.
    // Negative zero equals 0.0 and is false.
    case GenDataType::Float:
      // A NaN is not 0.0, so it reads true.
      return !(data.floatValue == 0.0f);
    case GenDataType::Bool:
      return data.boolValue;
    default:
      return false;
  }
}

// From here to GetCallback nothing is converted: any other type gives a default-made value or
// null, not an error.
NVec2 GenericData::GetVec2() const { return type == GenDataType::Vec2 ? data.vec2 : NVec2(); }
NVec3 GenericData::GetVec3() const { return type == GenDataType::Vec3 ? data.vec3 : NVec3(); }
NVec4 GenericData::GetVec4() const { return type == GenDataType::Vec4 ? data.vec4 : NVec4(); }
NMat4 GenericData::GetMat4() const { return type == GenDataType::Mat4 ? data.mat4 : NMat4(); }
NQuat GenericData::GetQuat() const { return type == GenDataType::Quat ? data.quat : NQuat(); }
NString GenericData::GetString() const { return type == GenDataType::String ? data.string : NString(); }

NHashedString GenericData::GetHashedString() const {
  return type == GenDataType::HashedString ? data.hashedString : NHashedString();
}

NHandle GenericData::GetHandle() const { return type == GenDataType::Handle ? data.handle : NHandle(); }
void* GenericData::GetVoidPtr() const { return type == GenDataType::VoidPtr ? data.voidPtr : nullptr; }

// Null for any other type, so test the result before calling it.
GenericData::CallbackFn GenericData::GetCallback() const {
  return type == GenDataType::Callback ? data.callback : nullptr;
}

GenericData GenericData::CastTo(GenDataType t) const {
  // The result carries the requested type even when nothing could be converted: a Vec3 cast to Int
  // is an Int 0. Casting to the type already held gives a copy.
  switch (t) {
    case GenDataType::Int:
      return MakeInt(GetInt());
    case GenDataType::Float:
      return MakeFloat(GetFloat());
    case GenDataType::Bool:
      return MakeBool(GetBool());
    case GenDataType::Vec2:
      return MakeVec2(GetVec2());
    case GenDataType::Vec3:
      return MakeVec3(GetVec3());
    case GenDataType::Vec4:
      return MakeVec4(GetVec4());
    case GenDataType::Mat4:
      return MakeMat4(GetMat4());
    case GenDataType::Quat:
      return MakeQuat(GetQuat());
    case GenDataType::String:
      return MakeString(GetString());
    case GenDataType::HashedString:
      return MakeHashedString(GetHashedString());
    case GenDataType::Handle:
      return MakeHandle(GetHandle());
    case GenDataType::VoidPtr:
      return MakeVoidPtr(GetVoidPtr());
    case GenDataType::Callback:
      return MakeCallback(GetCallback());
    default:
      // A type without a case here gives a default-made GenericData.
      return GenericData();
  }
}

// ---- Comparisons ----

bool GenericData::operator==(const GenericData& other) const { return Compare(*this, other) == Order::Equal; }

bool GenericData::operator!=(const GenericData& other) const {
  // Only the comparable types answer !=; a NaN is unequal to everything.
  switch (type) {
    case GenDataType::Int:
    case GenDataType::Float:
    case GenDataType::Bool:
    case GenDataType::HashedString:
    case GenDataType::Handle:
      return Compare(*this, other) != Order::Equal;
    // For the remaining types both == and != are false, so one cannot be replaced by the negation
    // of the other.
    default:
      return false;
  }
}

bool GenericData::operator<(const GenericData& other) const { return Compare(*this, other) == Order::Less; }

bool GenericData::operator<=(const GenericData& other) const {
  const Order o = Compare(*this, other);
  // Not the same as "not greater": that would turn Unordered into true.
  return o == Order::Less || o == Order::Equal;
}

bool GenericData::operator>(const GenericData& other) const { return Compare(*this, other) == Order::Greater; }

bool GenericData::operator>=(const GenericData& other) const {
  const Order o = Compare(*this, other);
  return o == Order::Greater || o == Order::Equal;
}

// ---- Arithmetic ----

GenericData GenericData::operator+(const GenericData& other) const {
  // Added in 64 bits, where two int32_t values cannot overflow, then wrapped: 2147483647 + 1 gives
  // -2147483648.
  if (type == GenDataType::Int) return MakeInt(Wrap(int64_t(data.intValue) + other.data.intValue));
  if (type == GenDataType::Float) return MakeFloat(data.floatValue + other.data.floatValue);
  // Types other than Int and Float have no arithmetic and give a default-made value, here and in
  // the operators below.
  return GenericData();
}

GenericData GenericData::operator-(const GenericData& other) const {
  if (type == GenDataType::Int) return MakeInt(Wrap(int64_t(data.intValue) - other.data.intValue));
  if (type == GenDataType::Float) return MakeFloat(data.floatValue - other.data.floatValue);
  return GenericData();
}

GenericData GenericData::operator*(const GenericData& other) const {
  // The product of two int32_t values fits in 64 bits. 65536 * 65536 is 2^32, whose low 32 bits
  // are 0, so the result is 0.
  if (type == GenDataType::Int) return MakeInt(Wrap(int64_t(data.intValue) * other.data.intValue));
  if (type == GenDataType::Float) return MakeFloat(data.floatValue * other.data.floatValue);
  return GenericData();
}

GenericData GenericData::operator/(const GenericData& other) const {
  if (type == GenDataType::Int) {
    // The lowest int divided by -1 would be 2147483648, which does not fit. It gives 0, as
    // division by zero does, and does not wrap like the other operators.
    const int32_t a = data.intValue, b = other.data.intValue;
    // Both would trap in the processor's division.
    if (b == 0 || (a == std::numeric_limits<int32_t>::min() && b == -1)) return MakeInt(0);
    // Rounds toward zero: -7 / 2 gives -3.
    return MakeInt(a / b);
  }
  // Zero is not caught for floats: 1 / 0 gives infinity and 0 / 0 a NaN.
  if (type == GenDataType::Float) return MakeFloat(data.floatValue / other.data.floatValue);
  return GenericData();
}

GenericData GenericData::ClampMin(const GenericData& other) const {
  // Returns the smaller value, so other acts as an upper limit: 5 with 3 gives 3, and 2 with 3
  // stays 2.
  if (type == GenDataType::Int) return MakeInt(data.intValue < other.data.intValue ? data.intValue : other.data.intValue);
  // A comparison with a NaN is false and picks other: a NaN on the left is replaced by other's
  // value, while a NaN in other is returned.
  if (type == GenDataType::Float)
    return MakeFloat(data.floatValue < other.data.floatValue ? data.floatValue : other.data.floatValue);
  return GenericData();
}

GenericData GenericData::ClampMax(const GenericData& other) const {
  // The larger value, so other is a lower limit: 2 with 3 gives 3, and 5 with 3 stays 5.
  if (type == GenDataType::Int) return MakeInt(data.intValue > other.data.intValue ? data.intValue : other.data.intValue);
  // A NaN on either side selects other here too.
  if (type == GenDataType::Float)
    return MakeFloat(data.floatValue > other.data.floatValue ? data.floatValue : other.data.floatValue);
  return GenericData();
}
