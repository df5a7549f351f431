#pragma once
// The entity's persistent identity: the 32-bit GUID its saved data is stored
// under and saved handles find it by. 0xFFFFFFFF means none; values with both
// top bits set are handed out at run time, smaller ones are authored in
// definitions as hexadecimal text. Not saved itself.

#include <cstdint>

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefinedComponent.h"

class NGUIDComponent : public NDefinedComponent {
  NRTTI_DECLARE(NGUIDComponent, NDefinedComponent)

 public:
  NGUIDComponent();
  ~NGUIDComponent() override;

  void SetGUID(unsigned int value) { guid = value; }
  unsigned int GetGUID() const { return guid; }
  // The GUID of the GUID component related to object (itself, an entity's,
  // or a component's owner's); 0xFFFFFFFF when there is none.
  static unsigned int GetGUIDOf(NRTTIBase* object);

  // "GUID" key: "assign" takes a run-time GUID when there is none yet; a
  // hexadecimal text replaces the GUID, giving a run-time one back first. A
  // text that is neither is logged and changes nothing.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;

  // How a definition's GUID text reads: surrounding blanks ignored, "assign"
  // in any case, or at most eight significant hexadecimal digits after an
  // optional "0x".
  enum class TextKind { Assign, Value, Bad };
  static TextKind ParseGUIDText(NString const& text, unsigned int& value);

  uint32_t guid = 0xFFFFFFFFu;
};
