#pragma once
// What the game's settings menus share: their texts, the game object they
// ask for fonts and meshes, and the one way they write a switch (the change
// callback only when the stored value changed). Register fills the game's
// menu factories at start-up; Unregister empties them at shut-down.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"

class NMenuButton;
class VorlikGame;
class WorldComponent;

namespace vorlik_menus {

// The game object, when the core holds one.
VorlikGame* Game();
// GetString(file, section, key) of the localisation manager.
NString Text(const char* file, const char* section, const char* key);
// Reads a switch; a missing one reads false.
bool ReadSwitch(NHashedString section, NHashedString key);
// Stores the value; the callback runs only when it changed. A switch nothing
// registered is left alone (logged): a menu never makes settings.
void WriteSwitch(NHashedString section, NHashedString key, bool value);
// Shows or hides the CRT tuner's two pictures, when the game has them.
void ShowTunerPictures(bool visible);
// A spinner button of the game's menu font, pinned at its centre.
NMenuButton* NewSpinner(const char* name, const NString& text, float x, float y);

// Sets the world's next location to the game's campaign, its entry map and
// room, and commits it (load flags 0) for the given reason; the entry map's
// name is returned.
NString CommitCampaignEntry(VorlikGame& game, WorldComponent& world, const char* reason);

void Register();
void Unregister();

}  // namespace vorlik_menus
