// The 2D presentation behind the folders before it: the entity framework's
// presentation seam, the component tags, the engine camera and pass quads,
// the video options and resize broadcast, and letting go at shut-down.
#include "engine/present2d/NPresentationServices.h"

#include <gtest/gtest.h>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NPlainEntity.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NColorBlind.h"
#include "engine/present2d/NFinalPassMaterial.h"
#include "engine/present2d/NLightComponent.h"
#include "engine/present2d/NPreHUDPassMaterial.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/present2d/NSPIComponent.h"
#include "engine/present2d/NShadowComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

namespace {

using present_test::H;

// Runs the installed presentation services over the recording renderer. The seams are static
// pointers and single instances that outlive a test, so SetUp empties them before installing and
// TearDown empties them again; a seam left filled would leak into the next test.
class ServicesTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    // The base goes first because it provides the renderer that the render groups below are made
    // in.
    RecordedRenderer::SetUp();
    NAppServices::Reset();
    NVideoServices::Reset();
    NSettingsServices::Reset();
    // Dropping the old configuration before registering keeps values written by an earlier test,
    // such as FOV or FXAA, out of this one.
    NConfigFile::DestroyInstance();
    app_test::RegisterSettings(scoped.game);
    // Written straight into the game object, after the settings are registered. A setting that
    // applies the video configuration overwrites the screen size, so a test that changes one has
    // to write it again.
    scoped.game.screenWidth = 320;
    scoped.game.screenHeight = 240;
    scoped.game.windowWidth = 960;
    scoped.game.windowHeight = 720;
    // No render path is loaded here, so the two groups that the pass quads join are made by hand.
    // They must exist before the engine assets are loaded.
    for (NHashedString g : {scoped.game.GetPreHUDGroupName(), scoped.game.GetFinalGroupName()})
      r->CreateRenderGroup(g);
    NPresentationServices::Install();
  }
  void TearDown() override {
    // Released first, while the renderer, the shader manager and the texture manager are still
    // there for any quads and materials a test left loaded.
    NPresentationServices::Release();
    // Install also leaves two entries in the shut-down lists, the one in step 3 and the one in
    // Releases. They are taken out by hand so that the next test starts without them.
    NShutdown::SetStep(3, nullptr);
    NShutdown::Releases.eraseElement(&NPresentationServices::Release);
    NAppServices::Reset();
    NVideoServices::Reset();
    NSettingsServices::Reset();
    NConfigFile::DestroyInstance();
    NTexMgr::DestroyInstance();
    NTickableManager::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // Looks for the very object, by address. The group must exist, since the result of the lookup is
  // used unchecked.
  bool InGroup(NHashedString group, NRenderableInterface* x) {
    for (NRenderableInterface* member : r->GetRenderGroup(group)->renderables)
      if (member == x) return true;
    return false;
  }

  present_test::ScopedGame<> scoped;
};

}  // namespace

TEST_F(ServicesTest, InstallFillsTheSeamsAndReleaseEmptiesThem) {
  EXPECT_NE(NPresentationInterface::Instance, nullptr);
  EXPECT_NE(NAppServices::SetEntityVisibility, nullptr);
  EXPECT_NE(NAppServices::LoadEngineAssets, nullptr);
  EXPECT_NE(NAppServices::UnloadEngineAssets, nullptr);
  EXPECT_NE(NSettingsServices::SetCameraFOV, nullptr);
  EXPECT_NE(NVideoServices::ResolutionChanged, nullptr);
  EXPECT_NE(NVideoServices::PreHUDPassQuadExists, nullptr);
  EXPECT_NE(NVideoServices::NewPreHUDPassMaterial, nullptr);
  EXPECT_NE(NVideoServices::NewFinalPassMaterial, nullptr);
  EXPECT_EQ(NShutdown::Steps[3], &NSubPalMgr::DestroyInstance);
  // The colour-blind matrices exist before any frame.
  EXPECT_FLOAT_EQ(NColorBlind::SimulationMatrix[1].m[0], 0.567f);

  // Installing twice registers the shut-down release once.
  const unsigned releases = NShutdown::Releases.size();
  // A second Install may fill the seams again but must not add to the release list, or shut-down
  // would call Release twice.
  NPresentationServices::Install();
  EXPECT_EQ(NShutdown::Releases.size(), releases);

  NPresentationServices::Release();
  EXPECT_EQ(NPresentationInterface::Instance, nullptr);
  EXPECT_EQ(NAppServices::SetEntityVisibility, nullptr);
  EXPECT_EQ(NAppServices::LoadEngineAssets, nullptr);
  EXPECT_EQ(NSettingsServices::SetCameraFOV, nullptr);
  EXPECT_EQ(NVideoServices::ResolutionChanged, nullptr);
  EXPECT_EQ(NVideoServices::NewFinalPassMaterial, nullptr);
  // The component makers go as well: once released, the sprite's class name has no handler, so
  // nothing points back into this folder.
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NSpriteComponent::StaticGetClassName()), nullptr);
  EXPECT_NE(NDefaultRenderPathHandlers::MakeScreenSizedTarget, nullptr);  // the renderer's own again
  // TearDown releases once more, so the services are put back to leave it the same state as after
  // the other tests.
  NPresentationServices::Install();
}

TEST_F(ServicesTest, DefinitionTagsMakeThisFoldersComponents) {
  struct Case {
    const char* tag;
    NHashedString className;
  };
  // Eleven tags lead to seven classes: Renderable and Render share one, as do Cam and Camera, and
  // the three spellings of Anim.
  const Case cases[] = {{"Sprite", NSpriteComponent::StaticGetClassName()},
                        {"Renderable", NRenderableComponent::StaticGetClassName()},
                        {"Render", NRenderableComponent::StaticGetClassName()},
                        {"Cam", NCameraComponent::StaticGetClassName()},
                        {"Camera", NCameraComponent::StaticGetClassName()},
                        {"SPI", NSPIComponent::StaticGetClassName()},
                        {"Light", NLightComponent::StaticGetClassName()},
                        {"Shadow", NShadowComponent::StaticGetClassName()},
                        {"Anim", NAnimComponent::StaticGetClassName()},
                        {"Animate", NAnimComponent::StaticGetClassName()},
                        {"Animation", NAnimComponent::StaticGetClassName()}};
  // One entity serves all the cases, so a second spelling meets the component that the first one
  // left. Render, coming after Renderable, must still give a component of the renderable class.
  NEntity entity;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Creation goes through the default callback, as for a tag in a definition, so this also shows
    // that Install registered a handler under each class name.
    NDefinedComponent* made = NDefaultCreationCallbacks::DefaultCreation(&entity, H(c.tag));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassName(), c.className);
    // Asked again, the entity's component is handed back.
    EXPECT_EQ(NDefaultCreationCallbacks::DefaultCreation(&entity, H(c.tag)), made);
  }
}

TEST_F(ServicesTest, PlainEntitiesGetTheirRenderablesAndCameraHere) {
  NCamera camera(1.0f, 1.0f, 0.1f, 10.0f);
  // Set before the entity is made, because its camera component is expected to hold the game's
  // current camera without being told.
  scoped.game.camera = &camera;
  NMesh mesh;
  {
    // The inner scope ends the entity while the mesh, the camera and the renderer live on, so what
    // its destruction did to the mesh can be checked afterwards.
    NPlainEntity plain;
    NRenderableComponent* renderables = plain.GetComponent<NRenderableComponent>();
    ASSERT_NE(renderables, nullptr);
    ASSERT_NE(plain.GetComponent<NCameraComponent>(), nullptr);
    EXPECT_EQ(plain.GetComponent<NCameraComponent>()->camera, &camera);
    // The mesh is put into the group by the test itself, and the entity is then told of it under
    // the same group name. That gives the entity's destruction something to take out.
    r->AddRenderableToRenderGroup(&mesh, scoped.game.GetFinalGroupName());
    plain.AddRenderable(&mesh, nullptr, scoped.game.GetFinalGroupName());
    EXPECT_EQ(renderables->renderables.size(), 1u);

    // Visibility through the frame's entry and through the seam.
    NAppServices::SetEntityVisibility(&plain, false);
    EXPECT_FALSE(mesh.visible);
    NPresentationInterface::Instance->SetRenderableVisibility(renderables, true);
    EXPECT_TRUE(mesh.visible);
    EXPECT_EQ(NPresentationInterface::Instance->GetViewProjMatrix(&camera), camera.getViewProjMatrix());
  }
  // The plain entity's renderables belong to someone else: out of the
  // groups, not deleted.
  EXPECT_FALSE(InGroup(scoped.game.GetFinalGroupName(), &mesh));
  // The camera is a local of this test and is gone before TearDown runs, so the game object must
  // not keep pointing at it.
  scoped.game.camera = nullptr;
}

TEST_F(ServicesTest, AnAttachedEntityTakesItsBasesSubpaletteAndVisibilityThroughTheSeam) {
  // The three numbers become the sprite's red, green and blue keys, in that order. All six differ,
  // so a single key tells which subpalette was applied.
  NSpriteComponent::SubPalMap.insert(NSubpalette{11, 12, 13}, H("moss"));
  NSpriteComponent::SubPalMap.insert(NSubpalette{21, 22, 23}, H("frost"));
  NPlainEntity base;
  NPlainEntity child;
  // A plain entity brings its own renderable component, a bare one brings neither that nor a
  // sprite. It stands for the side that has nothing to give or take.
  NEntity bare;
  NSpriteComponent* from = base.AddComponent<NSpriteComponent>();
  NSpriteComponent* to = child.AddComponent<NSpriteComponent>();
  NPresentationInterface* seam = NPresentationInterface::Instance;

  // Both names travel; the override, when set, gives the colours.
  from->subpaletteName = H("moss");
  seam->CopySubpalette(&base, &child);
  EXPECT_EQ(to->subpaletteName, H("moss"));
  EXPECT_EQ(to->overrideName, gEmptyStr);
  // With no override set the plain name decides, so the child holds the keys of moss, 11 and 13
  // here.
  EXPECT_EQ(to->redKey, 11u);
  EXPECT_EQ(to->blueKey, 13u);
  // The plain name stays moss. Green key 22 can therefore only come from frost, which shows that
  // the override decides and that the keys are looked up again on each copy.
  from->overrideName = H("frost");
  seam->CopySubpalette(&base, &child);
  EXPECT_EQ(to->overrideName, H("frost"));
  EXPECT_EQ(to->greenKey, 22u);
  // Either side without a sprite: nothing changes.
  seam->CopySubpalette(&bare, &child);
  seam->CopySubpalette(&child, &bare);
  EXPECT_EQ(to->subpaletteName, H("moss"));

  // The visibility is found through a sibling component too; an entity
  // without a renderable component gives none.
  NRenderableComponent* childRenderable = child.GetComponent<NRenderableComponent>();
  NAppServices::SetEntityVisibility(&base, false);
  EXPECT_FALSE(base.GetComponent<NRenderableComponent>()->visibility);
  // The first argument is the base's sprite component, not the base. The seam has to go from it to
  // its entity and on to the renderable component there.
  seam->CopyRenderableVisibility(from, &child);
  EXPECT_FALSE(childRenderable->visibility) << "through a sibling component";
  // Shown again first, so that a copy from the bare entity that wrongly hid the child would be
  // seen.
  childRenderable->SetVisibility(true);
  seam->CopyRenderableVisibility(&bare, &child);
  EXPECT_TRUE(childRenderable->visibility);
  // The table is static and shared by all sprites, so the names are taken out again for the tests
  // that follow.
  NSpriteComponent::SubPalMap.clear();
}

// An attached entity is drawn as its base is, blink and all, while its
// saved visibility is the base's saved one: a blink is the frames', not the
// game's, and never reaches a save.
TEST_F(ServicesTest, AnAttachedEntityIsDrawnAsItsBaseIsAndSavesWhatTheBaseSaves) {
  // Two states are followed here: the saved one, kept in the component's visibility, and the drawn
  // one, which is the sprite's own visible flag. The middle case is the one where they differ.
  struct Case {
    const char* name;
    bool baseSaved, baseDrawn;
  };
  const Case kCases[] = {
      {"shown", true, true},
      {"blinking, hidden in this frame", true, false},
      {"hidden by the game", false, false},
  };
  NPresentationInterface* seam = NPresentationInterface::Instance;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Declared before the entities and so destroyed after them: the components never hold a
    // pointer to a sprite that is already gone.
    NRenderableInst baseSprite, childSprite;
    NPlainEntity base;
    NPlainEntity child;
    NRenderableComponent* from = base.GetComponent<NRenderableComponent>();
    NRenderableComponent* to = child.GetComponent<NRenderableComponent>();
    from->AddRenderable(&baseSprite, H("sprite"));
    to->AddRenderable(&childSprite, H("sprite"));
    // The drawn state is set last, so that in the blinking case the base's sprite is hidden while
    // its saved visibility stays true.
    from->SetVisibility(c.baseSaved);
    from->SetDrawnVisibility(c.baseDrawn);
    // The child starts with the opposite of both states, so a value that was not copied fails. In
    // the blinking case it starts as saved false, drawn true and must end as saved true, drawn
    // false.
    to->SetVisibility(!c.baseSaved);
    to->SetDrawnVisibility(!c.baseDrawn);
    seam->CopyRenderableVisibility(&base, &child);
    EXPECT_EQ(childSprite.visible, c.baseDrawn);
    EXPECT_EQ(to->visibility, c.baseSaved);
    // Either side without a renderable component: nothing changes.
    NEntity bare;
    seam->CopyRenderableVisibility(&bare, &child);
    seam->CopyRenderableVisibility(&child, &bare);
    EXPECT_EQ(childSprite.visible, c.baseDrawn);
    EXPECT_EQ(to->visibility, c.baseSaved);

    // The attachment takes it so in the ticks of either phase.
    child.AddComponent<NBasingComponent>()->Parent = &base;
    NAttachmentComponent* attachment = child.AddComponent<NAttachmentComponent>();
    // Each phase is tried alone. If only one of them copied the state, the child would be drawn
    // wrongly after ticks of the other.
    for (unsigned char mask : {kTickMaskGame, kTickMaskRender}) {
      // Set wrong again before each phase, so the second turn cannot pass on what the first one
      // left behind.
      to->SetVisibility(!c.baseSaved);
      attachment->Inherit(0.0f, mask);
      EXPECT_EQ(childSprite.visible, c.baseDrawn);
      EXPECT_EQ(to->visibility, c.baseSaved);
    }
  }
}

TEST_F(ServicesTest, EngineAssetsAreTheCameraAndThePassQuads) {
  // Both settings are written before the assets exist, so loading has to read them from the
  // configuration: 90 degrees becomes 1.5707963 radians, and FXAA level 2 picks the Medium effect.
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("FOV"), "90");
  NConfigFile::GetInstance()->SetVariableValue(H("Video"), H("FXAA"), "2");
  // Applying the setting set the screen from the configuration; as it was.
  scoped.game.screenWidth = 320;
  scoped.game.screenHeight = 240;
  // Called on the game object, which reaches this folder only through the seam that Install
  // filled.
  scoped.game.LoadEngineAssets();

  NCamera* camera = NEntityGameHooks::Get().GetCamera();
  ASSERT_NE(camera, nullptr);
  // The hooks, the game and the services must name one and the same camera, or a change of setting
  // would reach one that nothing is drawn with.
  EXPECT_EQ(camera, NPresentationServices::EngineCamera);
  EXPECT_NEAR(camera->fovOrHeight, 1.5707963f, 1e-6f);
  EXPECT_FLOAT_EQ(camera->aspectRatio, 320.0f / 240.0f);
  EXPECT_FLOAT_EQ(camera->nearClip, 0.01f);
  EXPECT_FLOAT_EQ(camera->farClip, 1000.0f);
  EXPECT_EQ(camera->targetAspectRatio, -1.0f);
  EXPECT_FALSE(camera->dirty);

  NResSensQuad* preHUD = NPresentationServices::PreHUDQuad;
  NResSensQuad* final = NPresentationServices::FinalQuad;
  ASSERT_NE(preHUD, nullptr);
  ASSERT_NE(final, nullptr);
  EXPECT_TRUE(InGroup(scoped.game.GetPreHUDGroupName(), preHUD));
  EXPECT_TRUE(InGroup(scoped.game.GetFinalGroupName(), final));
  // The pre-HUD quad does not go by the window size, the final quad does; in this fixture the two
  // sizes differ, 320 x 240 against 960 x 720.
  EXPECT_FALSE(preHUD->useWindowSize);
  EXPECT_TRUE(final->useWindowSize);
  auto* preHUDMaterial = dynamic_cast<NPreHUDPassMaterial*>(preHUD->material);
  ASSERT_NE(preHUDMaterial, nullptr);
  EXPECT_EQ(preHUDMaterial->shaderName, H("__PreHUD_Pass Shader (FXAA: Medium)"));
  EXPECT_NE(dynamic_cast<NFinalPassMaterial*>(final->material), nullptr);

  // The field-of-view setting reaches the camera in degrees.
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("FOV"), "60");
  // 60 degrees is 1.0471976 radians. The camera already loaded changes at once, without the assets
  // being loaded again.
  EXPECT_NEAR(camera->fovOrHeight, 1.0471976f, 1e-6f);

  scoped.game.UnloadEngineAssets();
  EXPECT_EQ(scoped.game.GetCamera(), nullptr);
  EXPECT_EQ(NPresentationServices::PreHUDQuad, nullptr);
  // The quad has to leave its group when it is unloaded, or the renderer would go on holding a
  // pointer to it.
  EXPECT_TRUE(r->GetRenderGroup(scoped.game.GetFinalGroupName())->renderables.empty());
  // The materials held the only references to these effects, so an effect still loaded here would
  // mean that a material was left behind.
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(H("__Final_Pass Shader")));
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(H("__PreHUD_Pass Shader (FXAA: Medium)")));
}

TEST_F(ServicesTest, VideoOptionsGiveThePreHUDQuadANewMaterialAndResizeFollowers) {
  scoped.game.LoadEngineAssets();
  // Shares of the screen, not pixels: 0.5 of 320 gives 160 and 1.0 of 240 gives 240. The cast is
  // unchecked and relies on Install having put in the maker of resolution-sensitive targets.
  NResSensTarget* target = static_cast<NResSensTarget*>(NDefaultRenderPathHandlers::MakeScreenSizedTarget(
      H("__TROV_PreHUD_Pass_Texture"), 0.5f, 1.0f, NTextureFormat_RGBA, false, true));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->width, 160);
  EXPECT_EQ(target->height, 240);

  // The level 7 lies beyond the last one and is brought down to 4, the Ultra effect.
  scoped.game.SetAllVideoOptions(800, 600, false, false, false, false, 7, 0);
  // Read from the quad after the change, because the quad stays while its material is replaced; a
  // pointer taken before would be to the old one.
  auto* material = dynamic_cast<NPreHUDPassMaterial*>(NPresentationServices::PreHUDQuad->material);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shaderName, H("__PreHUD_Pass Shader (FXAA: Ultra)"));  // stored as 4
  // Only the new material's effect is still loaded.
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(H("__PreHUD_Pass Shader (FXAA: None)")));
  // The screen became 800 x 600: the camera and the target followed.
  EXPECT_FLOAT_EQ(scoped.game.GetCamera()->aspectRatio, 800.0f / 600.0f);
  // The same target object is resized in place by its shares: 0.5 of 800 is 400, and the whole of
  // 600 is 600.
  EXPECT_EQ(target->width, 400);
  EXPECT_EQ(target->height, 600);

  // Shares of the screen no screen has are refused.
  for (float share : {0.0f, -1.0f, 1000.0f})
    EXPECT_EQ(NDefaultRenderPathHandlers::MakeScreenSizedTarget(H("Wild"), share, 1.0f, NTextureFormat_RGBA,
                                                                false, true),
              nullptr);
  // The test owns the target it asked for and deletes it while the renderer and the services are
  // still up.
  delete target;
  scoped.game.UnloadEngineAssets();
}

TEST_F(ServicesTest, ReleaseLetsGoOfAssetsLeftBehind) {
  scoped.game.LoadEngineAssets();
  // UnloadEngineAssets is left out on purpose here: Release has to unload the quads and the camera
  // itself and clear the pointers to them, the game's camera included.
  NPresentationServices::Release();
  EXPECT_EQ(NPresentationServices::PreHUDQuad, nullptr);
  EXPECT_EQ(NPresentationServices::FinalQuad, nullptr);
  EXPECT_EQ(scoped.game.camera, nullptr);
  // Gives TearDown an installed state to release, as after the other tests.
  NPresentationServices::Install();
}

TEST_F(ServicesTest, LogicNamesSubpalettesPlaysSequencesAndFreezesShadowsThroughTheSeam) {
  NSpriteComponent::SubPalMap.insert(NSubpalette{1, 2, 3}, H("red"));
  NSpriteComponent::SubPalMap.insert(NSubpalette{4, 5, 6}, H("blue"));
  NSpriteComponent::SubPalMap.insert(NSubpalette{7, 8, 9}, H("green"));
  NPlainEntity entity;
  NSpriteComponent* sprite = entity.AddComponent<NSpriteComponent>();
  NAnimComponent* anim = entity.AddComponent<NAnimComponent>();
  NShadowComponent* shadow = entity.AddComponent<NShadowComponent>();
  NPresentationInterface* seam = NPresentationInterface::Instance;

  struct Step {
    const char* name;
    bool asOverride;
    // The red key expected after this step. The steps build on each other, since they all act on
    // the same sprite.
    unsigned red;
  };
  // Red keys are 1 for red, 4 for blue and 7 for green. Blue as override gives 4, and green as a
  // plain name would give 7 but stays behind the override. Purple is in no table, so the 4
  // remains.
  const Step kSteps[] = {
      {"red", false, 1},
      {"blue", true, 4},
      // The override wins over a later plain name.
      {"green", false, 4},
      // An unknown name keeps the colours.
      {"purple", true, 4},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    seam->SetSubpalette(&entity, H(step.name), step.asOverride);
    EXPECT_EQ(sprite->redKey, step.red);
  }
  // Both names are stored even though neither changed the colours: green lies behind an override,
  // and purple is unknown.
  EXPECT_EQ(sprite->subpaletteName, H("green"));
  EXPECT_EQ(sprite->overrideName, H("purple"));
  NSpriteComponent::SubPalMap.clear();

  NDefFileNode sequences;
  sequences.Name = H("Anim");
  for (const char* name : {"Idle", "Walk", "Run"}) {
    NDefFileNode sequence;
    sequence.Name = H("Sequence");
    sequence.SetKeyValue(H("Name"), name);
    // Only Idle is marked to start by itself; Walk and Run wait until they are asked for.
    if (name[0] == 'I') sequence.SetKeyValue(H("StartPlaying"), "True");
    sequences.AddChild(sequence);
  }
  anim->ApplyDefinitionData(sequences, NUtilVector<NString>(), false);
  // The sequence was named Idle and is asked for as idle, so the case of a name does not count.
  // The test stops here if it is not playing, since the later steps build on it.
  ASSERT_TRUE(anim->IsPlayingSequence(H("idle"), false));
  seam->PlayAnimation(&entity, H("walk"), false, 2.0f);
  EXPECT_TRUE(anim->IsPlayingSequence(H("walk"), false));
  EXPECT_FLOAT_EQ(anim->GetSeqByName(H("walk"))->Rate, 2.0f);
  // A sibling component stands for the entity.
  seam->StopAnimation(sprite, H("walk"), true);
  EXPECT_FALSE(anim->IsPlayingSequence(H("walk"), false));
  // Everything else is stopped first, Idle included, so that only Run is left playing for the next
  // step.
  seam->StopAllAnimationsAndPlay(&entity, H("run"), false);
  EXPECT_TRUE(anim->IsPlayingSequence(H("run"), false));
  // With true, stopping everything falls back to the sequence marked to start by itself: Run ends
  // and Idle plays again, though nobody asked for it by name.
  seam->StopAllAnimations(&entity, true);
  EXPECT_FALSE(anim->IsPlayingSequence(H("run"), false));
  EXPECT_TRUE(anim->IsPlayingSequence(H("idle"), false));

  seam->SetShadowStatic(&entity, true);
  EXPECT_TRUE(shadow->isStatic);
  seam->SetShadowStatic(&entity, false);
  EXPECT_FALSE(shadow->isStatic);

  // Entities without those components are left alone.
  NEntity bare;
  // There is nothing to compare afterwards; the calls only have to return without reaching for a
  // sprite, animation or shadow component that is not there.
  seam->SetSubpalette(&bare, H("red"), false);
  seam->PlayAnimation(&bare, H("walk"), false, -1.0f);
  seam->SetShadowStatic(&bare, true);
}
