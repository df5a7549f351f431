#pragma once
// What Resolve needs of the collision subsystem: the object that owns a
// collision shape (an object whose class is "NCollisionInterface"), found
// through the shape's controller. The physics folder registers the one
// implementation when it starts; without it no shape leads anywhere.

class NRTTIBase;

class NCollisionOwnerInterface {
 public:
  virtual ~NCollisionOwnerInterface() = default;

  // The collision owner behind the shape's controller; null when the shape
  // has no controller or the controller names no owner.
  virtual NRTTIBase* GetCollisionOwner(NRTTIBase* shape) = 0;

  // The registered implementation, or null. Not owned.
  static NCollisionOwnerInterface* Instance;
  static void SetInstance(NCollisionOwnerInterface* collision) { Instance = collision; }
};
