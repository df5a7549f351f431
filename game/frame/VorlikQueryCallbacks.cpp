/*
 * Answers the game's own logic queries by looking the name up in a table of handlers and calling
 * the one found. The return value says whether the query was known, and the answer itself goes out
 * through a reference.
 */
#include "game/frame/VorlikQueryCallbacks.h"

#include "engine/entity/NEntity.h"
#include "game/items/SecretComponent.h"

NUtilMap<VorlikQueryCallbacks::Handler, NHashedString> VorlikQueryCallbacks::TagMap;

void VorlikQueryCallbacks::TryInitMap() {
  if (TagMap.size() != 0) return;
  TagMap[NHashedString("whatever")] = &Que_Whatever;
  TagMap[NHashedString("secret")] = &Que_Secret;
}

bool VorlikQueryCallbacks::ExtendedQuery(bool& answer, const NHashedString& name,
                                         const NUtilVector<NString>& words, NHandle self, NHandle other) {
  TryInitMap();
  const Handler* handler = TagMap(name);
  if (!handler || !*handler) return false;
  answer = (*handler)(words, self, other);
  return true;
}

bool VorlikQueryCallbacks::Que_Whatever(NUtilVector<NString> const& /*words*/, NHandle /*self*/,
                                        NHandle /*other*/) {
  return false;
}

bool VorlikQueryCallbacks::Que_Secret(NUtilVector<NString> const& /*words*/, NHandle self, NHandle /*other*/) {
  // A self without a secret and a secret already revealed both answer false, but the query still
  // counts as answered.
  SecretComponent* secret = Resolve<SecretComponent>(static_cast<NRTTIBase*>(self));
  return secret && !secret->Revealed;
}
