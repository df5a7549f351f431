// The renderer's entries in the application frame's service tables.
#include "engine/renderer/NRendererServices.h"

#include <gtest/gtest.h>

#include "engine/app/NAppServices.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "tests/engine/renderer/RendererTestSupport.h"

namespace {
// Checks that installing the renderer's services fills the function tables the application frame
// calls through, then uses some of those entries and watches the renderer behind them change. The
// tables, the shut-down steps and the handler list are static and outlive a test, so the fixture
// empties them before the base class takes the renderer down; left filled, they would let a later
// test pass without installing anything. The printing test clears its own static map at both ends
// for the same reason.
class RendererServices : public RecordedRenderer {
 protected:
  void TearDown() override {
    NAppServices::Reset();
    NVideoServices::Reset();
    NCommandServices::Reset();
    NShutdown::SetStep(8, nullptr);
    NShutdown::SetStep(9, nullptr);
    NRenderPathApplicator::Handlers.clear();
    RecordedRenderer::TearDown();
  }
};
int resets = 0;
// The first test hands this over as both the before and the after handler; its address is what the
// duplicate check goes by.
void CountReset() { ++resets; }
}  // namespace

TEST_F(RendererServices, InstallFillsTheFrameEntriesAndRegistersTheHandlerOnce) {
  NRenderPathApplicator::Handlers.clear();
  NRendererServices::Install();
  // Installed twice on purpose: the handler list must still hold one entry.
  NRendererServices::Install();
  ASSERT_EQ(NRenderPathApplicator::Handlers.size(), 1u);
  EXPECT_EQ(NRenderPathApplicator::Handlers[0], &NDefaultRenderPathHandlers::DefaultHandler);
  // The entries are only compared with null, as running shut-down step 9 would destroy the
  // renderer that the rest of the test needs.
  for (bool filled :
       {NAppServices::InitRenderer != nullptr, NAppServices::PresentBlankScene != nullptr,
        NAppServices::ReleaseRendererAssets != nullptr, NAppServices::RenderFrame != nullptr,
        NAppServices::DeviceLost != nullptr, NVideoServices::RendererInitialised != nullptr,
        NVideoServices::ResetRenderer != nullptr, NVideoServices::AddRendererCallbacks != nullptr,
        NAppServices::ClearShaderParams != nullptr, NShutdown::Steps[8] != nullptr,
        NShutdown::Steps[9] != nullptr})
    EXPECT_TRUE(filled);

  EXPECT_FALSE(NVideoServices::RendererInitialised());
  ASSERT_NE(NCommandServices::RequestRenderTargetDump, nullptr);
  // The request only raises a flag on the renderer.
  NCommandServices::RequestRenderTargetDump();
  EXPECT_TRUE(r->dumpRequest);
  // Set by hand to show that the entry reads the renderer's present state, then put back for the
  // steps that follow.
  r->bDeviceLost = true;
  EXPECT_TRUE(NAppServices::DeviceLost());
  r->bDeviceLost = false;

  // The game object's reset handlers are listed once, however often they are given.
  NVideoServices::AddRendererCallbacks(&CountReset, &CountReset, nullptr);
  NVideoServices::AddRendererCallbacks(&CountReset, &CountReset, nullptr);
  EXPECT_EQ(r->preResetCallbacks.size(), 1u);
  EXPECT_EQ(r->postResetCallbacks.size(), 1u);
  // The third handler was null, and a null is not listed.
  EXPECT_EQ(r->lostDeviceCallbacks.size(), 0u);

  // Releasing the assets empties the pass and group tables.
  r->rootPass = new NRenderPass_Subpasses(NHashedString("__TROV_Root_Pass"));
  r->CreateRenderPass<NRenderPass_Clear>(NHashedString("Clear"));
  r->CreateRenderGroup(NHashedString("Group"));
  NAppServices::ReleaseRendererAssets();
  EXPECT_EQ(r->rootPass, nullptr);
  EXPECT_EQ(r->passTable.size(), 0u);
  EXPECT_EQ(r->groupTable.size(), 0u);
}

TEST_F(RendererServices, TheRenderStateMapPrintsEachStateAndItsValuesIndented) {
  NRendererServices::Install();
  ASSERT_NE(NAppServices::PrintRenderStateMap, nullptr);
  // Starts from an empty map, for which nothing at all is printed, not even a line end.
  NGLObjectTechniquePass::DEBUG_RSM.clear();
  testing::internal::CaptureStdout();
  NAppServices::PrintRenderStateMap();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Indexing creates the entry for the state, and the insert adds one value to its set.
  NGLObjectTechniquePass::DEBUG_RSM[NHashedString("CullMode")].insert(NHashedString("None"));
  testing::internal::CaptureStdout();
  NAppServices::PrintRenderStateMap();
  // The state stands on its own line and the value on the next behind a tab, both ended by \r\n.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CullMode\r\n\tNone\r\n");
  NGLObjectTechniquePass::DEBUG_RSM.clear();
}
