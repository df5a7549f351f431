/*
 * Checks a tagged value that holds one of several types: how it reads, casts, compares, calculates
 * and clamps. Most tests are tables of cases, each run under a trace so that a failure names its
 * row. Sample supplies a non-default value for a type, SameValue judges results by tag and by that
 * type's own field, and Describe puts a result into the failure message. The rule running through
 * the operator tests is that the left operand's type picks the field read from both sides, with no
 * conversion of the right one. Only the comparison test needs live entities, because handles
 * depend on whether their object still exists.
 */
#include "engine/logic/GenericData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "engine/entity/NEntity.h"

namespace {

using G = GenericData;
using T = GenDataType;

// A NaN is unequal to itself, so neither SameValue nor EXPECT_EQ can confirm one; tests that
// expect a NaN result use std::isnan outside their tables.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Gives the Callback sample a non-null address, which tells it apart from the null default.
void Noop() {}

// One value of every type, with a payload that differs from the defaults.
G Sample(T type) {
  // Static, so the address stays valid after the return and is the same on each call. Two VoidPtr
  // samples are therefore equal pointers, and their all-false comparison row shows a missing rule
  // rather than different objects.
  static int object = 0;
  switch (type) {
    case T::Int: return G::MakeInt(-12);
    case T::Float: return G::MakeFloat(2.5f);
    case T::Bool: return G::MakeBool(true);
    case T::Vec2: return G::MakeVec2(NVec2(1, 2));
    case T::Vec3: return G::MakeVec3(NVec3(1, 2, 3));
    case T::Vec4: return G::MakeVec4(NVec4(1, 2, 3, 4));
    case T::Mat4: return G::MakeMat4(CreateScaleMatrix(2.0f));
    case T::Quat: return G::MakeQuat(NQuat(0.0f, NVec3(0, 1, 0)));
    case T::String: return G::MakeString(NString("Big Bob"));
    case T::HashedString: return G::MakeHashedString(NHashedString("Gate"));
    case T::Handle: return G::MakeHandle(NHandle(77));
    case T::VoidPtr: return G::MakeVoidPtr(&object);
    case T::Callback: return G::MakeCallback(&Noop);
    // None and numbers outside the listed types end up here as an untyped value.
    default: return G();
  }
}

// Same type and the same content in that type's field.
bool SameValue(const G& a, const G& b) {
  // The tag comes first, so Int 0 and Float 0 are different here. That is what lets a row such as
  // Int 7 + Float 2.5 prove that the result stayed an Int.
  if (a.type != b.type) return false;
  switch (a.type) {
    // Two untyped values match whatever their fields hold. The type's own == says false for this
    // pair, which is why the tests need a separate helper.
    case T::None: return true;
    case T::Int: return a.data.intValue == b.data.intValue;
    case T::Float: return a.data.floatValue == b.data.floatValue;
    case T::Bool: return a.data.boolValue == b.data.boolValue;
    case T::Vec2: return a.data.vec2 == b.data.vec2;
    case T::Vec3: return a.data.vec3 == b.data.vec3;
    case T::Vec4: return a.data.vec4 == b.data.vec4;
    case T::Mat4: return a.data.mat4 == b.data.mat4;
    case T::Quat: return a.data.quat == b.data.quat;
    case T::String: return a.data.string == b.data.string;
    case T::HashedString: return a.data.hashedString == b.data.hashedString;
    case T::Handle: return a.data.handle == b.data.handle;
    case T::VoidPtr: return a.data.voidPtr == b.data.voidPtr;
    case T::Callback: return a.data.callback == b.data.callback;
  }
  // Reached only with a tag that has no case above; two such values count as different.
  return false;
}

// Spells out the payload for the three number types and gives just the tag number for the rest.
// std::to_string prints six decimals, so Float 2.5 shows as "Float 2.500000" and a very small
// float shows as zero.
std::string Describe(const G& g) {
  switch (g.type) {
    case T::Int: return "Int " + std::to_string(g.data.intValue);
    case T::Float: return "Float " + std::to_string(g.data.floatValue);
    case T::Bool: return std::string("Bool ") + (g.data.boolValue ? "true" : "false");
    default: return "type " + std::to_string(int(g.type));
  }
}

TEST(GenericData, NewValueReadsAsDefaultsOverAZeroPayload) {
  const G fresh;
  EXPECT_EQ(fresh.type, T::None);
  EXPECT_EQ(fresh.GetInt(), 0);
  EXPECT_EQ(fresh.GetFloat(), 0.0f);
  EXPECT_FALSE(fresh.GetBool());
  EXPECT_EQ(fresh.GetString().length, 0);
  EXPECT_EQ(fresh.GetHashedString(), NHashedString());
  EXPECT_TRUE(fresh.GetHandle().IsNull());
  EXPECT_EQ(fresh.GetVoidPtr(), nullptr);
  EXPECT_EQ(fresh.GetCallback(), nullptr);
  // Read through the readers, the matrix and quaternion are identities; the
  // stored ones are all zeros.
  EXPECT_EQ(fresh.GetMat4(), NMat4());
  EXPECT_EQ(fresh.GetQuat(), NQuat());
  for (float f : fresh.data.mat4.m) EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(fresh.data.quat, NQuat(0.0f, NVec3()));
  // A value made of one type keeps the others' fields at zero.
  EXPECT_EQ(G::MakeFloat(2.5f).data.intValue, 0);
}

// Each row is read through all three number readers. Float to int drops the fraction toward zero,
// so -2.9 reads -2 and not -3. Text is not parsed: the string "12" reads 0, 0.0 and false.
TEST(GenericData, NumberReadersConvertAmongIntFloatAndBoolOnly) {
  struct Case {
    G value;
    int32_t asInt;
    float asFloat;
    bool asBool;
  };
  const Case kCases[] = {
      {G::MakeInt(7), 7, 7.0f, true},
      {G::MakeInt(0), 0, 0.0f, false},
      {G::MakeInt(-3), -3, -3.0f, true},
      {G::MakeFloat(2.9f), 2, 2.9f, true},
      {G::MakeFloat(-2.9f), -2, -2.9f, true},
      {G::MakeFloat(0.0f), 0, 0.0f, false},
      {G::MakeFloat(-0.0f), 0, -0.0f, false},
      {G::MakeBool(true), 1, 1.0f, true},
      {G::MakeBool(false), 0, 0.0f, false},
      // Floats beyond the int range saturate; a NaN reads 0 but true.
      {G::MakeFloat(1e30f), kIntMax, 1e30f, true},
      {G::MakeFloat(-1e30f), kIntMin, -1e30f, true},
      {G::MakeFloat(kInf), kIntMax, kInf, true},
      {G::MakeString(NString("12")), 0, 0.0f, false},
      {G::MakeHashedString(NHashedString("1")), 0, 0.0f, false},
      {G::MakeVec2(NVec2(3, 4)), 0, 0.0f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Describe(c.value));
    EXPECT_EQ(c.value.GetInt(), c.asInt);
    // Exact comparison works for the infinity row, but 0.0 and -0.0 compare equal, so the negative
    // zero row does not check the sign.
    EXPECT_EQ(c.value.GetFloat(), c.asFloat);
    EXPECT_EQ(c.value.GetBool(), c.asBool);
  }
  // Kept out of the table because its float reading would be a NaN, which fails EXPECT_EQ even
  // against another NaN.
  const G nan = G::MakeFloat(kNaN);
  EXPECT_EQ(nan.GetInt(), 0);
  EXPECT_TRUE(nan.GetBool());
}

// A cast yields what the target type's reader returns. Numbers convert among themselves, while an
// unrelated source gives the target's default: an identity matrix for Float to Mat4, and an empty
// name for the string "Bob" to HashedString. A target of None, or one past the last type, gives an
// untyped value.
TEST(GenericData, CastsReadWithTheTargetTypesReader) {
  struct Case {
    const char* name;
    G value;
    T target;
    G expected;
  };
  const Case kCases[] = {
      {"Float 2.9 to Int", G::MakeFloat(2.9f), T::Int, G::MakeInt(2)},
      {"Float -2.9 to Int", G::MakeFloat(-2.9f), T::Int, G::MakeInt(-2)},
      {"Bool true to Float", G::MakeBool(true), T::Float, G::MakeFloat(1.0f)},
      {"Int 0 to Bool", G::MakeInt(0), T::Bool, G::MakeBool(false)},
      {"Int 5 to Bool", G::MakeInt(5), T::Bool, G::MakeBool(true)},
      {"Int 5 to String", G::MakeInt(5), T::String, G::MakeString(NString())},
      {"String to HashedString", G::MakeString(NString("Bob")), T::HashedString, G::MakeHashedString(NHashedString())},
      {"HashedString to String", G::MakeHashedString(NHashedString("Bob")), T::String, G::MakeString(NString())},
      {"Float to Mat4", G::MakeFloat(3.0f), T::Mat4, G::MakeMat4(NMat4())},
      {"Vec3 to Quat", G::MakeVec3(NVec3(1, 2, 3)), T::Quat, G::MakeQuat(NQuat())},
      {"Vec3 to Vec4", G::MakeVec3(NVec3(1, 2, 3)), T::Vec4, G::MakeVec4(NVec4())},
      {"Int to Handle", G::MakeInt(77), T::Handle, G::MakeHandle(NHandle())},
      {"None to Int", G(), T::Int, G::MakeInt(0)},
      {"to None", G::MakeInt(5), T::None, G()},
      {"past Callback", G::MakeInt(5), T(14), G()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameValue(c.value.CastTo(c.target), c.expected)) << Describe(c.value.CastTo(c.target));
  }
  // Every type casts to itself unchanged.
  for (int t = 1; t <= 13; ++t) {
    SCOPED_TRACE(t);
    // The sample payloads differ from the defaults, so a self-cast that fell back to the default
    // would fail here.
    const G value = Sample(T(t));
    EXPECT_TRUE(SameValue(value.CastTo(T(t)), value));
  }
}

// Both operands are read through the left type's field. Int 7 against Float 9.5 therefore compares
// 7 with the Float's int field, 0, and comes out greater.
TEST(GenericData, ComparisonsFollowTheLeftType) {
  // Made in this order, the later one lower in memory: handles order as the
  // objects were made, not by where they lie.
  alignas(NEntity) unsigned char block[2][sizeof(NEntity)];
  NEntity& first = *new (block[1]) NEntity();
  NEntity& second = *new (block[0]) NEntity();
  const NHandle live = first.GetHandle();
  // Declared outside the block below so that they outlive their entities. They name two different
  // objects, yet compare equal once both are gone.
  NHandle dead, alsoDead;
  {
    NEntity gone, goneToo;
    dead = gone.GetHandle();
    alsoDead = goneToo.GetHandle();
  }

  struct Case {
    const char* name;
    G left;
    G right;
    // In the order ==, !=, <, <=, >, >=. An equal pair sets ==, <= and >=; a NaN on either side
    // sets only !=; a type without a rule sets none.
    bool eq, ne, lt, le, gt, ge;
  };
  const Case kCases[] = {
      {"Int 3 vs 5", G::MakeInt(3), G::MakeInt(5), false, true, true, true, false, false},
      {"Int 5 vs 5", G::MakeInt(5), G::MakeInt(5), true, false, false, true, false, true},
      {"Int -1 vs 1 (signed)", G::MakeInt(-1), G::MakeInt(1), false, true, true, true, false, false},
      // The right Float's int field is 0 for values built by the system.
      {"Int 7 vs Float 9.5", G::MakeInt(7), G::MakeFloat(9.5f), false, true, false, false, true, true},
      {"Float 1.5 vs 2.5", G::MakeFloat(1.5f), G::MakeFloat(2.5f), false, true, true, true, false, false},
      {"Float NaN vs 1", G::MakeFloat(kNaN), G::MakeFloat(1.0f), false, true, false, false, false, false},
      {"Float 1 vs NaN", G::MakeFloat(1.0f), G::MakeFloat(kNaN), false, true, false, false, false, false},
      {"Float NaN vs NaN", G::MakeFloat(kNaN), G::MakeFloat(kNaN), false, true, false, false, false, false},
      {"Bool false vs true", G::MakeBool(false), G::MakeBool(true), false, true, true, true, false, false},
      {"Bool true vs true", G::MakeBool(true), G::MakeBool(true), true, false, false, true, false, true},
      {"HashedString same text", G::MakeHashedString(NHashedString("Gate")),
       G::MakeHashedString(NHashedString("GATE")), true, false, false, true, false, true},
      {"Handle same object", G::MakeHandle(live), G::MakeHandle(live), true, false, false, true, false, true},
      {"Handles both gone", G::MakeHandle(dead), G::MakeHandle(alsoDead), true, false, false, true, false, true},
      // A gone object counts as none, below every live one.
      {"Handle live vs gone", G::MakeHandle(live), G::MakeHandle(dead), false, true, false, false, true, true},
      {"Handles of two objects", G::MakeHandle(first.GetHandle()), G::MakeHandle(second.GetHandle()), false, true,
       true, true, false, false},
      {"Handles of two objects, the later first", G::MakeHandle(second.GetHandle()), G::MakeHandle(first.GetHandle()),
       false, true, false, false, true, true},
      // No rule: all six false, != included.
      {"Strings of one text", G::MakeString(NString("Bob")), G::MakeString(NString("Bob")), false, false, false,
       false, false, false},
      {"Strings of two texts", G::MakeString(NString("a")), G::MakeString(NString("b")), false, false, false, false,
       false, false},
      {"Vec2", Sample(T::Vec2), Sample(T::Vec2), false, false, false, false, false, false},
      {"Mat4", Sample(T::Mat4), Sample(T::Mat4), false, false, false, false, false, false},
      {"None", G(), G(), false, false, false, false, false, false},
      {"VoidPtr", Sample(T::VoidPtr), Sample(T::VoidPtr), false, false, false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.left == c.right, c.eq);
    // Checked on its own rather than as the opposite of ==, because for types without a rule both
    // are false.
    EXPECT_EQ(c.left != c.right, c.ne);
    EXPECT_EQ(c.left < c.right, c.lt);
    EXPECT_EQ(c.left <= c.right, c.le);
    EXPECT_EQ(c.left > c.right, c.gt);
    EXPECT_EQ(c.left >= c.right, c.ge);
  }
  // A String compared with the HashedString cast of the same text: the cast
  // is the null name, so they differ.
  const G name = G::MakeHashedString(NHashedString("Bob"));
  EXPECT_FALSE(name == G::MakeString(NString("Bob")).CastTo(T::HashedString));
  // Placement new leaves destruction to the test. The checks above are EXPECTs, which do not
  // return early, so a failed row still reaches these two calls.
  second.~NEntity();
  first.~NEntity();
}

// The result takes the left type, and the right side contributes only that type's field. Int 7 *
// Float 2.5 is 7 * 0 = 0, while types other than Int and Float give an untyped value in these
// rows.
TEST(GenericData, ArithmeticKeepsTheLeftTypeAndNeverTraps) {
  struct Case {
    const char* name;
    G result;
    G expected;
  };
  const G i7 = G::MakeInt(7), f25 = G::MakeFloat(2.5f);
  // The results are computed while the table is built, so a trapping division would stop the
  // program before the loop ran. Worked edges: 65536 * 65536 is 2^32, whose low 32 bits are 0, and
  // the int minimum divided by -1 would be 2147483648, one more than an int32_t holds.
  const Case kCases[] = {
      {"Int 7 + Float 2.5", i7 + f25, G::MakeInt(7)},
      {"Float 2.5 + Int 7", f25 + i7, G::MakeFloat(2.5f)},
      {"Int 7 * Float 2.5", i7 * f25, G::MakeInt(0)},
      {"Int 7 - 10", i7 - G::MakeInt(10), G::MakeInt(-3)},
      {"Int 7 / 2", i7 / G::MakeInt(2), G::MakeInt(3)},
      {"Int -7 / 2", G::MakeInt(-7) / G::MakeInt(2), G::MakeInt(-3)},
      {"Float 2.5 * 4", f25 * G::MakeFloat(4.0f), G::MakeFloat(10.0f)},
      {"Float 1 / 0", G::MakeFloat(1.0f) / G::MakeFloat(0.0f), G::MakeFloat(kInf)},
      {"Int max + 1 wraps", G::MakeInt(kIntMax) + G::MakeInt(1), G::MakeInt(kIntMin)},
      {"Int min - 1 wraps", G::MakeInt(kIntMin) - G::MakeInt(1), G::MakeInt(kIntMax)},
      {"Int 65536 * 65536 wraps", G::MakeInt(65536) * G::MakeInt(65536), G::MakeInt(0)},
      // Neither traps; both give 0.
      {"Int 7 / 0", i7 / G::MakeInt(0), G::MakeInt(0)},
      {"Int 7 / Float", i7 / f25, G::MakeInt(0)},
      {"Int min / -1", G::MakeInt(kIntMin) / G::MakeInt(-1), G::MakeInt(0)},
      {"String + Int", Sample(T::String) + i7, G()},
      {"Vec2 + Vec2", Sample(T::Vec2) + Sample(T::Vec2), G()},
      {"Handle + Int", Sample(T::Handle) + i7, G()},
      {"Bool * Bool", G::MakeBool(true) * G::MakeBool(true), G()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameValue(c.result, c.expected)) << Describe(c.result);
  }
  const G nan = G::MakeFloat(0.0f) / G::MakeFloat(0.0f);
  EXPECT_EQ(nan.type, T::Float);
  EXPECT_TRUE(std::isnan(nan.data.floatValue));
}

// ClampMin returns the smaller operand and ClampMax the larger, so neither name means a lower or
// upper bound: 7 with ClampMin(5) is 5. Int 7 with Float 9 again uses the Float's int field,
// giving 0 and 7. Bool and String have no clamp and give an untyped value.
TEST(GenericData, ClampsTakeTheSmallerOrLarger) {
  struct Case {
    const char* name;
    G left;
    G right;
    G min;
    G max;
  };
  const Case kCases[] = {
      {"Int 7 and 5", G::MakeInt(7), G::MakeInt(5), G::MakeInt(5), G::MakeInt(7)},
      {"Int 5 and 7", G::MakeInt(5), G::MakeInt(7), G::MakeInt(5), G::MakeInt(7)},
      {"Int -2 and -2", G::MakeInt(-2), G::MakeInt(-2), G::MakeInt(-2), G::MakeInt(-2)},
      {"Float 1.5 and 0.5", G::MakeFloat(1.5f), G::MakeFloat(0.5f), G::MakeFloat(0.5f), G::MakeFloat(1.5f)},
      {"Float NaN and 3", G::MakeFloat(kNaN), G::MakeFloat(3.0f), G::MakeFloat(3.0f), G::MakeFloat(3.0f)},
      {"Int 7 and Float 9", G::MakeInt(7), G::MakeFloat(9.0f), G::MakeInt(0), G::MakeInt(7)},
      {"Bool", G::MakeBool(true), G::MakeBool(false), G(), G()},
      {"String", Sample(T::String), Sample(T::String), G(), G()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameValue(c.left.ClampMin(c.right), c.min)) << Describe(c.left.ClampMin(c.right));
    EXPECT_TRUE(SameValue(c.left.ClampMax(c.right), c.max)) << Describe(c.left.ClampMax(c.right));
  }
  // With a NaN on the right, the NaN wins both ways.
  EXPECT_TRUE(std::isnan(G::MakeFloat(3.0f).ClampMin(G::MakeFloat(kNaN)).data.floatValue));
  // Together with the row that has the NaN on the left and gives 3, this fixes the rule: when the
  // comparison is false because of a NaN, the right operand is the result.
  EXPECT_TRUE(std::isnan(G::MakeFloat(3.0f).ClampMax(G::MakeFloat(kNaN)).data.floatValue));
}

}  // namespace
