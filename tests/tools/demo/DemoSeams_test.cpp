// The seam slots the base program relies on, after its own start-up: with
// every engine service installed as the program installs them, none is empty
// but the excused ones, and a slot emptied there is the one the check names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NSeamCheck.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NLocInterface.h"
#include "engine/entity/NRenderInterface.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "tests/tools/demo/DemoMenuFixture.h"

namespace {

using DemoSeamNames = std::vector<std::string>;

class DemoSeams : public demo_test::DemoMenus {
 protected:
  int WarmUpFrames() override { return 1; }

  // The slots the program's check names with this one emptied.
  template <typename Slot>
  DemoSeamNames NamedWithout(Slot& slot) {
    const Slot kept = slot;
    slot = nullptr;
    NSeamReport report;
    game->ListSeamSlots(report);
    slot = kept;
    return report.EmptySlots();
  }
};

}  // namespace

TEST_F(DemoSeams, TheProgramsStartUpLeavesNoSlotEmptyAndAnEmptiedOneIsNamed) {
  InItsOwnProcess([&] {
    NSeamReport report;
    game->ListSeamSlots(report);
    EXPECT_TRUE(report.Reported("NAppServices", "PollInput"));
    EXPECT_EQ(report.EmptySlots(), DemoSeamNames{});
    EXPECT_EQ(report.StaleExcuses(), DemoSeamNames{});

    // A slot of each kind, and the registrations made during start-up rather
    // than at install.
    EXPECT_EQ(NamedWithout(NAppServices::InitAudio), DemoSeamNames{"NAppServices::InitAudio"});
    EXPECT_EQ(NamedWithout(NVideoServices::ResetRenderer), DemoSeamNames{"NVideoServices::ResetRenderer"});
    EXPECT_EQ(NamedWithout(NEntityFactory::SetRespawnDefinition),
              DemoSeamNames{"NEntityFactory::SetRespawnDefinition"});
    EXPECT_EQ(NamedWithout(NDefaultTitleScreenMaterial::GetMenuColor),
              DemoSeamNames{"NDefaultTitleScreenMaterial::GetMenuColor"});
    EXPECT_EQ(NamedWithout(NRenderInterface::Instance), DemoSeamNames{"NRenderInterface::Instance"});
    EXPECT_EQ(NamedWithout(NLocInterface::Instance), DemoSeamNames{"NLocInterface::Instance"});
    // Left empty on purpose, so never named.
    EXPECT_EQ(NamedWithout(NAppServices::UnblockWorkers), DemoSeamNames{});
  });
}
