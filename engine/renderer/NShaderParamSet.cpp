/*
 * Owns the parameter mappings of one scope and runs through them to send or clear values. Copies
 * are deep, and the wrapper bundles one set for each scope.
 */
#include "engine/renderer/NShaderParamSet.h"

#include "engine/renderer/NShaderParamInformant.h"
#include "engine/renderer/NShaderParams.h"

NShaderParamSet::NShaderParamSet(const NShaderParamSet& other) { CopyFrom(other); }

NShaderParamSet& NShaderParamSet::operator=(const NShaderParamSet& other) {
  // Without this test, self-assignment would delete the mappings before copying them.
  if (this == &other) return *this;
  Deinitialize();
  CopyFrom(other);
  return *this;
}

NShaderParamSet::~NShaderParamSet() { Deinitialize(); }

void NShaderParamSet::SetParams(NShaderParamInformant* informant, NHashedString passName) {
  if (!informant) return;
  for (NShaderParamMapping* mapping : mappings) informant->SetParam(mapping, passName, informant);
}

void NShaderParamSet::ClearAllParams() {
  for (NShaderParamMapping* mapping : mappings) mapping->Clear();
}

// Appends clones to whatever is already held, so each set deletes its own mappings; assignment
// empties the set first for that reason.
void NShaderParamSet::CopyFrom(const NShaderParamSet& other) {
  for (NShaderParamMapping* mapping : other.mappings) mappings.push(mapping->Clone());
}

void NShaderParamSet::Deinitialize() {
  for (NShaderParamMapping* mapping : mappings) delete mapping;
  mappings.clear();
}

NShaderParamSetWrapper::NShaderParamSetWrapper() {
  // Every scope gets a set, even an empty one, so NShader can index by scope without a null test.
  for (NShaderParamSet*& set : sets) set = new NShaderParamSet();
}

NShaderParamSetWrapper::~NShaderParamSetWrapper() {
  for (NShaderParamSet* set : sets) delete set;
}
