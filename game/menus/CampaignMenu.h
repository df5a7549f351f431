#pragma once
// The developer's way into a new game: the list of campaigns, then the maps
// of the chosen one. Choosing a campaign makes it the game's campaign and
// opens its maps; choosing a map makes it the start map and opens the
// character select. Each list stays open under the next, so Back returns a
// step.

#include "engine/core/NUtilVector.h"
#include "game/menus/PagedListMenu.h"
#include "game/world/VorlikCampaign.h"

class CampaignMenu : public PagedListMenu {
 public:
  static constexpr int kPerPage = 6;

  CampaignMenu();
  ~CampaignMenu() override = default;

  int EntryCount() const override { return int(Entries.size()); }
  NString EntryName(int i) override { return Names[unsigned(i)]; }
  bool EntryHasData(int i) override { return Entries[unsigned(i)].HasEntry; }
  NString InfoLine(int i) override { return Names[unsigned(i)]; }
  void OnEntryChosen(int i) override;

  // The "Campaign" node's "Name" of a campaign file; empty when missing.
  static NString CampaignName(const NString& fileName);

  NUtilVector<EnumeratedCampaign> Entries;
  NUtilVector<NString> Names;
};

class MapSelectMenu : public PagedListMenu {
 public:
  static constexpr int kPerPage = 6;

  explicit MapSelectMenu(const NString& campaignFile);
  ~MapSelectMenu() override = default;

  int EntryCount() const override { return int(Entries.size()); }
  NString EntryName(int i) override { return Names[unsigned(i)]; }
  bool EntryHasData(int i) override { return Entries[unsigned(i)].HasEntry; }
  NString InfoLine(int i) override { return Names[unsigned(i)]; }
  void OnEntryChosen(int i) override;

  NUtilVector<EnumeratedMap> Entries;
  NUtilVector<NString> Names;
};
