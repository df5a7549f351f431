#pragma once
// The logic's tagged value: a type tag and one payload field per type it can
// hold. Entity variables, evaluated action and query arguments and the values
// queries compare are all GenericData. Every operation is chosen by the type
// of the left operand and reads the right operand's field of that same type
// without conversion; what an operation does not define gives a value of type
// None (or false, for comparisons). Nothing here fails or reports.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NQuat.h"
#include "engine/core/math/NVecMath.h"

enum class GenDataType : int32_t {
  None = 0,
  Int = 1,
  Float = 2,
  Bool = 3,
  Vec2 = 4,
  Vec3 = 5,
  Vec4 = 6,
  Mat4 = 7,
  Quat = 8,
  String = 9,
  HashedString = 10,
  Handle = 11,
  VoidPtr = 12,
  Callback = 13,
};

class GenericData {
 public:
  // Not owned; a value only carries it.
  using CallbackFn = void (*)();

  // Every field at once, not an overlay: only the field of the current type
  // means anything, the others keep what they hold. A new record is all
  // zeros (the matrix and the quaternion too, not the identity).
  struct GenDataStruct {
    GenDataStruct() {
      for (float& f : mat4.m) f = 0.0f;
    }

    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    NVec2 vec2;
    NVec3 vec3;
    NVec4 vec4;
    NMat4 mat4;
    NQuat quat = NQuat(0.0f, NVec3());
    NString string;
    NHashedString hashedString;
    NHandle handle;
    void* voidPtr = nullptr;
    CallbackFn callback = nullptr;
  };

  GenDataType type = GenDataType::None;
  GenDataStruct data;

  // A fresh value of the type with its one field set.
  static GenericData MakeInt(int32_t value);
  static GenericData MakeFloat(float value);
  static GenericData MakeBool(bool value);
  static GenericData MakeVec2(const NVec2& value);
  static GenericData MakeVec3(const NVec3& value);
  static GenericData MakeVec4(const NVec4& value);
  static GenericData MakeMat4(const NMat4& value);
  static GenericData MakeQuat(const NQuat& value);
  static GenericData MakeString(const NString& value);
  static GenericData MakeHashedString(NHashedString value);
  static GenericData MakeHandle(NHandle value);
  static GenericData MakeVoidPtr(void* value);
  static GenericData MakeCallback(CallbackFn value);

  // Readers. Int, Float and Bool convert among each other (a float is
  // truncated toward zero; one outside the int range saturates and a NaN
  // reads 0); every other reader gives its own field for its own type and
  // its default otherwise: zero vectors, the identity matrix and quaternion,
  // an empty string, the null name, the null handle, null pointers.
  int32_t GetInt() const;
  float GetFloat() const;
  bool GetBool() const;
  NVec2 GetVec2() const;
  NVec3 GetVec3() const;
  NVec4 GetVec4() const;
  NMat4 GetMat4() const;
  NQuat GetQuat() const;
  NString GetString() const;
  NHashedString GetHashedString() const;
  NHandle GetHandle() const;
  void* GetVoidPtr() const;
  CallbackFn GetCallback() const;

  // A fresh value of type t holding this value read with t's reader; type
  // None for a t outside Int..Callback. No text is parsed and no name looked
  // up: a String cast to HashedString is the null name.
  GenericData CastTo(GenDataType t) const;

  // Int, Bool and HashedString compare as signed integers (names by id, not
  // alphabetically); Float by IEEE rules; Handle by the objects the handles
  // find now, ordered by their handle keys (two dead handles are equal).
  // Every other left type answers false to all six, != included.
  bool operator==(const GenericData& other) const;
  bool operator!=(const GenericData& other) const;
  bool operator<(const GenericData& other) const;
  bool operator<=(const GenericData& other) const;
  bool operator>(const GenericData& other) const;
  bool operator>=(const GenericData& other) const;

  // Int (32-bit wrap-around; division truncates, and a division by 0 or of
  // the smallest int by -1 gives 0) and Float (IEEE) only; type None
  // otherwise.
  GenericData operator+(const GenericData& other) const;
  GenericData operator-(const GenericData& other) const;
  GenericData operator*(const GenericData& other) const;
  GenericData operator/(const GenericData& other) const;

  // The smaller (ClampMin) or larger (ClampMax) of this value and other, for
  // Int and Float; type None otherwise. A NaN on either side gives other's.
  GenericData ClampMin(const GenericData& other) const;
  GenericData ClampMax(const GenericData& other) const;
};
