#pragma once
// Root of the engine's object classes: class identity by interned class name
// along the primary base chain, and a weak handle registered for the object's
// whole life. Every class of the tree keeps NRTTIBase as its first base, so
// one pointer value serves every class on the chain.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"

// Declares the four identity members inside a class derived from Base:
//   class NEntity : public NRTTIBase { NRTTI_DECLARE(NEntity, NRTTIBase) ... };
#define NRTTI_DECLARE(Class, Base)                                             \
 public:                                                                       \
  static NHashedString StaticGetClassName() {                                  \
    static const NHashedString name(#Class);                                   \
    return name;                                                               \
  }                                                                            \
  static bool StaticIsA(NHashedString name) {                                  \
    return name == StaticGetClassName() || Base::StaticIsA(name);              \
  }                                                                            \
  NHashedString GetClassName() const override { return StaticGetClassName(); } \
  bool IsA(NHashedString name) const override { return StaticIsA(name); }      \
                                                                               \
 private:

class NRTTIBase {
 public:
  NRTTIBase();
  // A copy is a new object with a key of its own.
  NRTTIBase(const NRTTIBase&);
  NRTTIBase& operator=(const NRTTIBase&) { return *this; }
  virtual ~NRTTIBase();

  virtual NHashedString GetClassName() const { return StaticGetClassName(); }
  virtual bool IsA(NHashedString name) const { return StaticIsA(name); }

  static NHashedString StaticGetClassName();
  static bool StaticIsA(NHashedString name) { return name == StaticGetClassName(); }

  NHandle GetHandle() const { return Handle; }
  // The null handle for no object.
  static NHandle GetHandle(const NRTTIBase* object) { return object ? object->Handle : NHandle(); }

  NHandle Handle;
};

// Type-tested down-cast by class name; null when the object is not a T.
template <typename T>
T* Cast(NRTTIBase* object) {
  if (!object) return nullptr;
  return object->IsA(T::StaticGetClassName()) ? static_cast<T*>(object) : nullptr;
}

template <typename T>
const T* Cast(const NRTTIBase* object) {
  if (!object) return nullptr;
  return object->IsA(T::StaticGetClassName()) ? static_cast<const T*>(object) : nullptr;
}
