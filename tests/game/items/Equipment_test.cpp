// An equipment with a capacity-1 "Primary" holding a dagger, a full
// capacity-2 "Pack" and an empty capacity-3 "Bag"; item files whose
// "OnEquipped" events (spelled in two letter cases) note their item.

#include "game/items/EquipmentComponent.h"

#include <algorithm>

#include "engine/gameplay/NDialogNodes.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/ui/NLocMgr.h"
#include "game/player/PlayerItemsInterface.h"
#include "game/crt/HUDComponent.h"
#include "tests/game/items/ItemsTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace {

using namespace items_test;

NDefFileNode Location(const char* name, const char* capacity, std::initializer_list<const char*> items) {
  NDefFileNode location = Node("Location", {{"Name", name}, {"Capacity", capacity}});
  for (const char* item : items) location.AddChild(Node("Equipment", {{"Definition", item}}));
  return location;
}

std::vector<std::string> Items(EquipmentLocation const& location) {
  std::vector<std::string> items;
  for (const NString& item : location.items) items.push_back(item.text);
  return items;
}

class EquipmentTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    folder = std::make_unique<gameplay_test::DefinitionFolder>("equipment");
    folder->Define("Sword.ndd", {Node("Equipment", {},
                                      {Event("OnEquipped", {Action("note sword")}),
                                       Event("onequipped", {Action("note swordagain")}),
                                       Event("OnUnequipped", {Action("note wrong")})}),
                                 Node("Title", {{"Section", "Items"}, {"Text", "Sword"}})});
    folder->Define("Bow.ndd", {Node("Title", {{"Section", "Items"}, {"Text", "Old"}}),
                               Node("Title", {{"Section", "Items"}}),
                               Node("Title", {{"Section", "Items"}, {"Text", "Bow"}})});
    NDefMgr* definitions = NDefMgr::GetInstance();
    definitions->MapNameToFilename(H("Sword"), H("Sword.ndd"));
    definitions->MapNameToFilename(H("Bow"), H("Bow.ndd"));
    owner = Make({Node("Equipment", {},
                       {Location("Primary", "1", {"Dagger"}), Location("Pack", "2", {"Rope", "Lamp"}),
                        Location("Bag", "3", {}), Node("Location", {{"Name", "NoCapacity"}}),
                        Location("Inventory", "8", {"Sword", "Bow"})})});
    equipment = owner->GetComponent<EquipmentComponent>();
    ASSERT_NE(equipment, nullptr);
  }
  void TearDown() override {
    ItemsTest::TearDown();
    folder.reset();
  }

  std::unique_ptr<gameplay_test::DefinitionFolder> folder;
  NEntity* owner = nullptr;
  EquipmentComponent* equipment = nullptr;
};

TEST_F(EquipmentTest, EquipFollowsTheCapacityAndRunsTheItemsEvents) {
  EXPECT_FALSE(equipment->Locations.exists(H("NoCapacity")));

  // Capacity 1 replaces; both events of either letter case run, with the
  // equipment as self and other.
  equipment->Equip(H("Primary"), "Sword");
  EXPECT_EQ(Items(equipment->GetEquipmentList(H("Primary"))), std::vector<std::string>{"Sword"});
  EXPECT_EQ(NoteWords(), (std::vector<std::string>{"sword", "swordagain"}));
  EXPECT_EQ(Notes()[0].self, equipment->GetHandle());
  EXPECT_EQ(Notes()[0].other, equipment->GetHandle());

  // A full location refuses; an item without a file is stored silently.
  Notes().clear();
  equipment->Equip(H("Pack"), "Sword");
  EXPECT_EQ(Items(equipment->GetEquipmentList(H("Pack"))), (std::vector<std::string>{"Rope", "Lamp"}));
  equipment->Equip(H("Bag"), "Torch");
  EXPECT_EQ(Items(equipment->GetEquipmentList(H("Bag"))), std::vector<std::string>{"Torch"});
  EXPECT_TRUE(Notes().empty());

  // An unknown location is added with capacity 0 and refuses the item.
  EXPECT_EQ(&equipment->GetEquipmentList(H("Belt")), &EquipmentComponent::DummyLocation);
  EXPECT_FALSE(equipment->Locations.exists(H("Belt")));
  equipment->Equip(H("Belt"), "Sword");
  ASSERT_TRUE(equipment->Locations.exists(H("Belt")));
  EXPECT_EQ(equipment->GetEquipmentList(H("Belt")).capacity, 0);
  EXPECT_TRUE(equipment->GetEquipmentList(H("Belt")).items.empty());
  EXPECT_TRUE(Notes().empty());
  // Location names ignore letter case.
  EXPECT_EQ(&equipment->GetEquipmentList(H("BELT")), &equipment->GetEquipmentList(H("Belt")));
}

TEST_F(EquipmentTest, UnequipRemovesTheFirstExactMatchOnly) {
  equipment->Equip(H("Bag"), "Sword");
  equipment->Equip(H("Bag"), "Axe");
  equipment->Equip(H("Bag"), "Sword");
  EXPECT_EQ(Items(equipment->GetEquipmentList(H("Bag"))), (std::vector<std::string>{"Sword", "Axe", "Sword"}));
  equipment->Unequip(H("Bag"), "sword");
  equipment->Unequip(H("Bag"), "Shield");
  equipment->Unequip(H("Nowhere"), "Sword");
  EXPECT_FALSE(equipment->Locations.exists(H("Nowhere")));
  EXPECT_EQ(Items(equipment->GetEquipmentList(H("Bag"))).size(), 3u);
  equipment->Unequip(H("Bag"), "Sword");
  EXPECT_EQ(Items(equipment->GetEquipmentList(H("Bag"))), (std::vector<std::string>{"Axe", "Sword"}));
}

TEST_F(EquipmentTest, DataMayOverfillACapacityOneLocationUntilTheNextEquip) {
  NEntity* other = Make({Node("Equipment", {}, {Location("Primary", "1", {"Dagger", "Club"})})});
  EquipmentComponent* two = other->GetComponent<EquipmentComponent>();
  EXPECT_EQ(Items(two->GetEquipmentList(H("Primary"))), (std::vector<std::string>{"Dagger", "Club"}));
  two->Equip(H("Primary"), "Club");
  EXPECT_EQ(Items(two->GetEquipmentList(H("Primary"))), std::vector<std::string>{"Club"});
}

// A save's locations, one line each in the order saved: name, capacity and
// items.
std::vector<std::string> SavedLocations(NDefFileNode const& saved) {
  std::vector<std::string> lines;
  for (const NDefFileNode& location : saved.Children) {
    std::string line = std::string(location.Name.getString()) + " " + location.GetKeyValue(H("Name")).text + " " +
                       location.GetKeyValue(H("Capacity")).text + ":";
    for (const NDefFileNode& item : location.Children)
      line += std::string(" ") + item.Name.getString() + "=" + item.GetKeyValue(H("Definition")).text;
    lines.push_back(line);
  }
  return lines;
}

// Saved locations come back whole and in order, items this build has no
// definition for (Dagger, Rope, Lamp, Axe, Torch here; a save from another
// build) as well as the rest, without a word; saved again, they are the same.
TEST_F(EquipmentTest, SavedDataRebuildsEveryLocationInHashedOrder) {
  equipment->Equip(H("Bag"), "Axe");
  equipment->Equip(H("Bag"), "Torch");
  equipment->Equip(H("Bag"), "Sword");
  equipment->Equip(H("Belt"), "Sword");
  NDefFileNode saved;
  NUtilVector<NString> strings;
  equipment->CollateSerialData(saved, strings);

  // The children come in signed id order of the names.
  std::vector<NHashedString> expected = {H("Primary"), H("Pack"), H("Bag"), H("Inventory"), H("Belt")};
  std::sort(expected.begin(), expected.end(),
            [](NHashedString a, NHashedString b) { return a.getID() < b.getID(); });
  ASSERT_EQ(saved.Children.size(), expected.size());
  for (unsigned i = 0; i < saved.Children.size(); ++i) {
    EXPECT_EQ(saved.Children[i].Name, H("Location"));
    EXPECT_EQ(saved.Children[i].GetKeyValue(H("Name")).GetHashed(), expected[i]);
  }

  // A rebuilt entity applies its definition, then the save over it.
  NEntity* rebuilt = Make({Node("Equipment", {}, {Location("Primary", "2", {"Club"}), Location("Hat", "1", {})})});
  EquipmentComponent* copy = rebuilt->GetComponent<EquipmentComponent>();
  {
    trov_test::LoggedOutput log;
    copy->ApplyDefinitionData(saved, strings, true);
    EXPECT_EQ(log.Lines("EquipmentComponent"), 0) << log.Text();
  }
  struct Case {
    const char* location;
    int capacity;
    std::vector<std::string> items;
  };
  const Case kCases[] = {{"Primary", 1, {"Dagger"}},
                         {"Pack", 2, {"Rope", "Lamp"}},
                         {"Bag", 3, {"Axe", "Torch", "Sword"}},
                         {"Belt", 0, {}},
                         {"Inventory", 8, {"Sword", "Bow"}},
                         {"Hat", 1, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(copy->GetEquipmentList(H(c.location)).capacity, c.capacity);
    EXPECT_EQ(Items(copy->GetEquipmentList(H(c.location))), c.items);
  }

  // Saved again: the same locations, but for the definition's own "Hat".
  NDefFileNode again;
  copy->CollateSerialData(again, strings);
  std::vector<std::string> lines = SavedLocations(again);
  const std::string hat = "Location Hat 1:";
  ASSERT_EQ(std::count(lines.begin(), lines.end(), hat), 1);
  lines.erase(std::find(lines.begin(), lines.end(), hat));
  EXPECT_EQ(lines, SavedLocations(saved));
}

// The dialog's text, from a tree the provider built.
std::string TextOf(BaseNode* node) {
  DialogNode* dialog = dynamic_cast<DialogNode*>(node);
  EXPECT_NE(dialog, nullptr);
  if (dialog) {
    EXPECT_TRUE(dialog->NoLoc);
  }
  return dialog ? std::string(dialog->Text.text) : std::string();
}

TEST_F(EquipmentTest, TheStatusDialogListsTheTitlesOfALocation) {
  owner->AddComponent<NDialogProviderComponent>();
  NDialogProviderComponent* provider = owner->GetComponent<NDialogProviderComponent>();
  // The player's seam makes the status builder the only "Equipment" builder.
  provider->Builders[H("Equipment")].add(nullptr);
  PlayerItemsInterface::Instance->BindEquipmentDialog(owner);
  ASSERT_EQ(provider->Builders[H("Equipment")].functions.size(), 1u);

  const std::string title =
      std::string(NLocMgr::GetInstance()->GetString(H("VorlikGame"), H("Status"), H("Equipment")).text) + "\n";
  NDefFileNode callback = Node("Callback", {{"Name", "Equipment"}}, {Node("List", {{"Location", "Inventory"}})});
  BaseNode* built = provider->BuildTree_Rec(callback, nullptr);
  EXPECT_EQ(TextOf(built), title + "\n<img>hud:gem<img>[gems]" + "\n[Unable to resolve string Strings.Items.Sword.]" +
                               "\n[Unable to resolve string Strings.Items.Bow.]");
  delete built;

  // Without a "List" nothing is listed, and the empty name becomes a location.
  built = provider->BuildTree_Rec(Node("Callback", {{"Name", "Equipment"}}), nullptr);
  EXPECT_EQ(TextOf(built), title);
  EXPECT_TRUE(equipment->Locations.exists(NHashedString()));
  delete built;

  // Items without titles give empty lines.
  built = provider->BuildTree_Rec(
      Node("Callback", {{"Name", "Equipment"}}, {Node("List", {{"Location", "Pack"}})}), nullptr);
  EXPECT_EQ(TextOf(built), title + "\n\n");
  delete built;
}

TEST_F(EquipmentTest, TheStatusDialogWithoutEquipmentBuildsNothing) {
  NEntity* bare = Make({Node("DialogProvider")});
  NDialogProviderComponent* provider = bare->GetComponent<NDialogProviderComponent>();
  ASSERT_NE(provider, nullptr);
  NDefFileNode callback = Node("Callback", {{"Name", "Equipment"}}, {Node("List", {{"Location", "Inventory"}})});
  EXPECT_EQ(EquipmentComponent::OutputDialogTree(provider, NHandle(), callback, nullptr), nullptr);
  // The consumer's equipment serves when the provider has none.
  BaseNode* built = EquipmentComponent::OutputDialogTree(provider, equipment->GetHandle(), callback, nullptr);
  EXPECT_NE(built, nullptr);
  delete built;
}

TEST_F(EquipmentTest, TheEquipActionAndTheSeamsReachTheEquipment) {
  NEntity* data = Make({Node("Data", {}, {Node("Datum", {{"Name", "Loadout"}, {"Type", "string"}, {"Value", "Sword"}})})});
  RunAction({"equip", "Other", "Bag", "Loadout"}, data->GetHandle(), owner->GetHandle());
  RunAction({"equip", "Self", "Bag", "Axe"}, data->GetHandle(), owner->GetHandle());
  RunAction({"equip", "Other"}, data->GetHandle(), owner->GetHandle());
  EXPECT_EQ(Items(equipment->GetEquipmentList(H("Bag"))), std::vector<std::string>{"Sword"});
  EXPECT_EQ(NoteWords(), (std::vector<std::string>{"sword", "swordagain"}));

  // The player swings and throws only what this build can build: an item
  // without a definition (the pack's rope) stays carried but is no weapon.
  // The HUD is told of it all the same.
  struct Case {
    const char* what;
    NEntity* entity;
    const char* location;
    const char* item;  // what the player is given, or null
  };
  const Case kCases[] = {{"defined", owner, "Bag", "Sword"},
                         {"without a definition", owner, "Pack", nullptr},
                         {"no such location", owner, "Hat", nullptr},
                         {"no equipment", data, "Bag", nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NString item("unchanged");
    EXPECT_EQ(PlayerItemsInterface::First(c.entity, H(c.location), item), c.item != nullptr);
    EXPECT_STREQ(item.text, c.item ? c.item : "unchanged");
  }
  ASSERT_NE(HUDEquipmentInterface::Instance, nullptr);
  NString item;
  EXPECT_TRUE(HUDEquipmentInterface::Instance->GetFirstItem(owner, H("Pack"), item));
  EXPECT_STREQ(item.text, "Rope");

  ItemComponents::Withdraw();
  EXPECT_EQ(PlayerItemsInterface::Instance, nullptr);
  EXPECT_EQ(HUDEquipmentInterface::Instance, nullptr);
}

}  // namespace
