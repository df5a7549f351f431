#pragma once
// The last step of the developer's new game: the playable characters of
// "_Tuning_Characters.ndd", four to a page. Choosing one closes every menu
// and starts play at once in the game's campaign, at the start map chosen
// in the map list or else at the campaign's entry. A character without an
// overworld player is refused for an overworld start map, with a line that
// says so under the list.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "game/menus/PagedListMenu.h"

struct CharacterInfo {
  // Dotted localisation name ("file.section.key") of the display name.
  NString Name;
  // The side-view player's definition.
  NString Definition;
  // The overworld player's definition; empty when the character has none.
  NString MapDef;
};

class CharSelMenu : public PagedListMenu {
 public:
  static constexpr int kPerPage = 4;

  explicit CharSelMenu(const NUtilVector<CharacterInfo>& characters);
  ~CharSelMenu() override = default;

  // Empties out, then every "Characters"/"Character" node with both "Name"
  // and "Definition", in file order; the others are left out.
  static void EnumerateCharacters(NUtilVector<CharacterInfo>& out);
  // The player's files, the campaign and its start map and room committed,
  // and the player placed in the loaded room, the life it plays taken from
  // its lives as a new game's level start takes it. Without a world
  // component nothing is committed (logged).
  static void StartPlay(const CharacterInfo& character);

  // A character without an overworld player cannot start on an overworld
  // map: there would be no one to play.
  static bool CanStartOnEntryMap(const CharacterInfo& character);

  int EntryCount() const override { return int(Characters.size()); }
  NString EntryName(int i) override;
  // Says why a character that cannot start is refused; empty for the rest.
  NString InfoLine(int i) override;
  // Starts play, unless the character cannot start there.
  void OnEntryChosen(int i) override;

  NUtilVector<CharacterInfo> Characters;
};
