/*
 * Enters each object, copies included, in the handle table on construction and takes it out again
 * on destruction.
 */
#include "engine/core/NRTTIBase.h"

NRTTIBase::NRTTIBase() : Handle(NHandleTable::GetInstance()->AddHandle(this)) {}

NRTTIBase::NRTTIBase(const NRTTIBase&) : Handle(NHandleTable::GetInstance()->AddHandle(this)) {}

NRTTIBase::~NRTTIBase() { NHandleTable::GetInstance()->RemoveHandle(Handle); }

NHashedString NRTTIBase::StaticGetClassName() {
  static const NHashedString name("NRTTIBase");
  return name;
}
