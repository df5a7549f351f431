#include "engine/physics/NPhysicsHooks.h"

NPhysicsComponent* (*NPhysicsHooks::FindPhysics)(NRTTIBase*) = nullptr;
void (*NPhysicsHooks::PreMove)(NPhysicsComponent*) = nullptr;
void (*NPhysicsHooks::PostMove)(NPhysicsComponent*) = nullptr;
void (*NPhysicsHooks::Land)(NPhysicsComponent*, NCollisionResult const&) = nullptr;
void (*NPhysicsHooks::HitWall)(NPhysicsComponent*, NCollisionResult const&) = nullptr;
bool (*NPhysicsHooks::AllowBasingCollision)(NPhysicsComponent*, NBasingComponent*, NBasingComponent*,
                                            NCollisionResult const&) = nullptr;
void (*NPhysicsHooks::OverrideCollisionResult)(NPhysicsComponent*, NCollisionResult&) = nullptr;
void (*NPhysicsHooks::OverrideSlideAlphas)(NPhysicsComponent*, float&, float&, bool) = nullptr;
bool (*NPhysicsHooks::IgnoreShallowLedges)(NPhysicsComponent*) = nullptr;
bool (*NPhysicsHooks::IsPhysicsSuppressed)(NPhysicsComponent*) = nullptr;
bool (*NPhysicsHooks::WasGrounded)(NPhysicsComponent*) = nullptr;
void (*NPhysicsHooks::DampBounce)(NPhysicsComponent*, NVec3&) = nullptr;

NBasingComponent* (*NPhysicsHooks::FindBasing)(NRTTIBase*) = nullptr;
NEntity* (*NPhysicsHooks::GetBase)(NBasingComponent*) = nullptr;
NUtilVector<NEntity*>* (*NPhysicsHooks::GetChildren)(NBasingComponent*) = nullptr;
bool (*NPhysicsHooks::IsHardAttached)(NBasingComponent*) = nullptr;
void (*NPhysicsHooks::PostBaseMoved)(NBasingComponent*) = nullptr;
void (*NPhysicsHooks::ResolveBasingCollision)(NBasingComponent*, NBasingComponent*, NCollisionResult const&) = nullptr;

NAttachmentComponent* (*NPhysicsHooks::FindAttachment)(NRTTIBase*) = nullptr;
NEntity* (*NPhysicsHooks::GetAttachmentParent)(NAttachmentComponent*) = nullptr;
