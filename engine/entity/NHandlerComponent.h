#pragma once
// Links an entity to its handler: the object on whose behalf it acts (the
// spawner that made it, the entity an attachment hangs on). Handlers form
// chains; the outermost handler is the far end of one. The link is a weak
// handle, saved as the handler's GUID.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"

class NHandlerComponent : public NSerialComponent {
  NRTTI_DECLARE(NHandlerComponent, NSerialComponent)

 public:
  NHandlerComponent();
  ~NHandlerComponent() override;

  void SetHandler(NHandle value) { handler = value; }
  // The stored handle as it is, even when its object is gone.
  NHandle GetHandler() const { return handler; }
  // Follows the chain of handlers to its far end: the last live handler met
  // that has no handler component, or the entity of the last handler
  // component whose handler is empty or gone. An entity without a live
  // handler is its own outermost handler. A chain that loops back ends at
  // the first object met twice.
  NHandle GetOutermostHandler();

  // "MyHandler", in the saved form of a handle, in definitions and saves.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  NHandle handler;
};
