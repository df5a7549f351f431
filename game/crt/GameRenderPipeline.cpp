// The game object's picture chain (declared in game/frame/VorlikGame.h): the
// passes, groups and targets come from the render-path data; here are made
// the quads and meshes drawn in them, the entities that draw some of them
// and the NTSC colour cube, and here the passes and groups are switched.
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/core/NLogger.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NPlainEntity.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NM3D.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParamSet.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "engine/renderer/NVertBuf.h"
#include "game/crt/BloomMaterials.h"
#include "game/crt/CRTParams.h"
#include "game/crt/CRTRef.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/crt/CameraEffectsMaterial.h"
#include "game/crt/CompositeMaterial.h"
#include "game/crt/FrameMaterials.h"
#include "game/crt/HUDComponent.h"
#include "game/crt/NTSCMaterial.h"
#include "game/crt/NoCRTMaterial.h"
#include "game/crt/PaletteGen.h"
#include "game/crt/QuadMesh.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/frame/VorlikGame.h"

namespace {

struct PipelineNames {
  NHashedString ntscPass{"NTSC Pass"}, compositePass{"Composite Pass"}, downsampleView{"Downsample View"};
  NHashedString highPerfOptOut{"HighPerfOptOut"}, screenGroup{"Screen Group"}, noCRTGroup{"No CRT Group"};
  NHashedString downsampleTarget{"Downsample Target"}, upsampleTarget{"Upsample Target"};
  NHashedString glowPass{"Glow Pass"}, glowGroup{"Glow Group"};
  NHashedString housingGlowPass{"Housing Glow Pass"}, housingGlowGroup{"Housing Glow Group"};
  NHashedString cameraEffectsGroup{"Camera Effects Group"}, downsampleGroup{"Downsample Group"};
  NHashedString upsampleGroup{"Upsample Group"}, hudClearGroup{"HUD Clear Group"}, fadeGroup{"Fade Group"};
  NHashedString ntscGroup{"NTSC Group"}, compositeGroup{"Composite Group"}, wipeGroup{"Wipe Group"};
  NHashedString tunerBackGroup{"Tuner Back Group"}, tunerBallGroup{"Tuner Ball Group"};
  NHashedString worldTiles{"Texture_WorldTiles"}, subpaletteAtlas{"Texture_Subpalette_Atlas"};
  NHashedString tunerBackTexture{"Tuner Texture (Back)"}, tunerBallTexture{"Tuner Texture (Ball)"};
  NHashedString tint{"Tint"}, iScalar{"IScalar"}, qScalar{"QScalar"}, showBorder{"ShowBorder"};
  NHashedString crtRefClass{"CRTRef"}, outputClear{"Vorlik Output Clear"};
  NHashedString termsMaskGroup{"Tube Terms Mask Group"}, termsLightGroup{"Tube Terms Light Group"};
};
const PipelineNames& P() {
  static const PipelineNames names;
  return names;
}

// The pass of that class under the name; a name the data left out is logged
// and skipped by the caller.
template <typename T>
T* FindPass(NRenderer* renderer, NHashedString name) {
  T* pass = renderer ? renderer->GetRenderPass<T>(name) : nullptr;
  if (!pass && renderer)
    NLog("VorlikGame: render pass \"%s\" is not in the render path; its switch is skipped", name.getString());
  return pass;
}

void SetPassVisible(NRenderer* renderer, NHashedString name, bool visible) {
  if (NRenderPassInterface* pass = FindPass<NRenderPassInterface>(renderer, name)) pass->visible = visible;
}

void SetGroupVisible(NRenderer* renderer, NHashedString name, bool visible) {
  NRenderGroup* group = renderer ? renderer->GetRenderGroup(name) : nullptr;
  if (group)
    group->visible = visible;
  else if (renderer)
    NLog("VorlikGame: render group \"%s\" is not in the render path; its switch is skipped", name.getString());
}

// The passes drawn for the CRT picture only: the NTSC snap, the composite
// signal, the tube's and the housing's glow and the output's clear (the flat
// picture's quad covers the window and writes every pixel, black around the
// picture).
void SetCRTPassesVisible(NRenderer* renderer, bool crt) {
  for (NHashedString pass :
       {P().ntscPass, P().compositePass, P().glowPass, P().housingGlowPass, P().outputClear})
    SetPassVisible(renderer, pass, crt);
}

// The bloom's passes, drawn only while the pre-HUD pass adds the bloom: the
// flat picture and a strength of 0 weigh it by 0, and the pre-HUD pass then
// does not read it.
void SetBloomPassesVisible(NRenderer* renderer) {
  const bool bloom = crt::BloomAdded();
  for (NHashedString pass : {P().downsampleTarget, P().upsampleTarget}) SetPassVisible(renderer, pass, bloom);
}

// Takes down what a material or a mesh gives a parameter, instead of handing
// it to a program, so the inputs of two frames can be compared; the bytes
// go on the end of the caller's buffer.
class ParamRecorder : public NShaderParamMapping {
 public:
  explicit ParamRecorder(std::vector<uint8_t>& bytes_)
      : NShaderParamMapping("", nullptr, ShaderParam_None, 1), bytes(bytes_) {}

  template <typename T>
  void Record(const T& value) {
    const auto* at = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), at, at + sizeof value);
  }
  template <typename T>
  void RecordAll(const T* values, unsigned count) {
    Record(count);
    for (unsigned i = 0; i < count; ++i) Record(values[i]);
  }

  void SetBoolValue(bool value) override { Record(value); }
  void SetBoolArrayValue(bool* values, unsigned count) override { RecordAll(values, count); }
  void SetIntValue(int value) override { Record(value); }
  void SetIntArrayValue(int* values, unsigned count) override { RecordAll(values, count); }
  void SetFloatValue(float value) override { Record(value); }
  void SetFloatArrayValue(float* values, unsigned count) override { RecordAll(values, count); }
  void SetVectorValue(const NVec4& value) override { Record(value); }
  void SetVectorArrayValue(NVec4* values, unsigned count) override { RecordAll(values, count); }
  void SetMatrixValue(const NMat4& value) override { Record(value); }
  void SetMatrixArrayValue(NMat4* values, unsigned count) override { RecordAll(values, count); }
  void SetStringValue(NHashedString textureName) override { Record(textureName.getID()); }
  void Clear() override {}

 private:
  std::vector<uint8_t>& bytes;
};

// The meshes are modelled for pictures stored bottom line first; the game
// frames are read top line first.
void FlipTexCoordV(NMesh& mesh) {
  NVertBuf* vb = mesh.vertexBuffer;
  const int stream = vb ? vb->getStreamNumByUsage(StreamUsage_TexCoord0) : -1;
  if (stream < 0) return;
  float* uv = static_cast<float*>(vb->lockStream(stream, false));
  if (!uv) return;
  for (int i = 0; i < vb->vertexCount; ++i) uv[i * 2 + 1] = 1.0f - uv[i * 2 + 1];
  vb->unlockStream(stream);
}

// Out of the drawing entity's hands and every group, then gone with its
// material (its buffers go with it).
template <typename R>
void Release(R*& renderable, NEntity* owner = nullptr) {
  if (!renderable) return;
  if (NRenderableComponent* component = owner ? owner->GetComponent<NRenderableComponent>() : nullptr)
    component->RemoveRenderables();
  NMaterialInterface* material = renderable->GetMaterial();
  delete renderable;
  renderable = nullptr;
  delete material;
}

void DestroyPipelineEntity(NEntity*& entity) {
  if (!entity) return;
  NEntityFactory::DestroyEntity(entity);
  entity = nullptr;
}

// A plain entity drawing the renderable with the material in the group;
// null (renderable still the caller's) when the factory made none.
NEntity* DrawnBy(NRenderableInterface* renderable, NMaterialInterface* material, NHashedString group) {
  NPlainEntity* entity = NEntityFactory::BuildEntity<NPlainEntity>(gNullStr);
  if (!entity) {
    renderable->material = material;
    NRenderer::GetInstance()->AddRenderableToRenderGroup(renderable, group);
    return nullptr;
  }
  entity->AddRenderable(renderable, material, group);
  return entity;
}

void Grouped(NRenderer* renderer, NRenderableInterface* renderable, NMaterialInterface* material,
             NHashedString group) {
  renderable->material = material;
  renderer->AddRenderableToRenderGroup(renderable, group);
}

}  // namespace

void VorlikGame::CreateRenderPasses() {
  NBaseGame::CreateRenderPasses();
  if (!NRenderer::Instance || !NRenderer::Instance->rootPass) return;
  NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Vorlik.ndd");
}

void VorlikGame::OnRenderPipelineChanged() {
  NBaseGame::OnRenderPipelineChanged();
  NRenderer* renderer = NRenderer::Instance;
  if (!renderer) return;
  if (NoCRTQuad) {
    const bool crt = UseCRTSim();
    SetCRTPassesVisible(renderer, crt);
    SetBloomPassesVisible(renderer);
    SetGroupVisible(renderer, P().screenGroup, crt);
    SetGroupVisible(renderer, P().noCRTGroup, !crt);
    ConfigCallback_CameraEffects();
    if (auto* material = dynamic_cast<NoCRTMaterial*>(NoCRTQuad->GetMaterial())) material->UpdateTechnique();
  }
  // Optional: quietly absent from a path that has no such stage.
  if (NRenderPassInterface* optOut = renderer->GetRenderPass<NRenderPassInterface>(P().highPerfOptOut))
    optOut->visible = !crt::Bool(gNullStr, crt::N().highPerfMode);
}

void VorlikGame::ConfigCallback_CRTSim() {
  if (auto* game = VorlikGame::Running()) game->OnRenderPipelineChanged();
}

void VorlikGame::ConfigCallback_PixelSharpness() { ConfigCallback_CRTSim(); }

void VorlikGame::ConfigCallback_BloomBufferScale() {
  VorlikGame* game = VorlikGame::Running();
  if (!game || !game->DownsampleQuad) return;
  const crt::Names& n = crt::N();
  const float s = crt::Float(n.crt, n.bloomBufferScale);
  game->DownsampleQuad->SetScale(s, s);
  if (auto* view = FindPass<NRenderPass_SetViewport>(NRenderer::Instance, P().downsampleView)) {
    // The corner keeps the margin below it and to its left that the data
    // gave it (see the render path).
    const float below = 1.0f - view->viewport.Y - view->viewport.H;
    view->viewport.W = s;
    view->viewport.H = s;
    view->viewport.Y = 1.0f - s - below;
  }
}

void VorlikGame::ConfigCallback_RebuildNTSCLUT() {
  VorlikGame* game = VorlikGame::Running();
  if (!game || !game->NTSCLUTTexture) return;
  const crt::Names& n = crt::N();
  NColor8 colours[PaletteGen::kPaletteSize];
  for (NColor8& c : colours) c = NColor8(0, 0, 0, 255);
  PaletteGen::MakePalette(colours, crt::Float(n.ntsc, P().tint), crt::Float(n.ntsc, P().iScalar),
                          crt::Float(n.ntsc, P().qScalar));
  NImage image;
  // A missing master palette still gives the identity cube, logged there.
  PaletteGen::MakePaletteLUT(image, colours);
  NTexture* texture = game->NTSCLUTTexture;
  // Never more than both the image and the texture hold.
  const int width = image.width < texture->width ? image.width : texture->width;
  const int height = image.height < texture->height ? image.height : texture->height;
  uint8_t* texels = texture->lock(0);
  if (!texels) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const NColor8 c = image.getPixel(x, y);
      uint8_t* t = texels + (size_t(y) * size_t(texture->width) + size_t(x)) * 4;
      t[0] = c.r;
      t[1] = c.g;
      t[2] = c.b;
      t[3] = c.a;
    }
  texture->unlock(0);
}

void VorlikGame::CreateRenderChainAssets() {
  DeleteRenderChainAssets();
  NRenderer* r = NRenderer::GetInstance();
  const PipelineNames& p = P();

  // The world materials bind these names from the start; a map and a
  // campaign replace them later.
  r->loadTexture("blank.bmp", p.worldTiles, nullptr);
  r->loadTexture("blank.bmp", p.subpaletteAtlas, nullptr);

  CompFrameToggle = false;

  CameraEffectsQuad = new NResSensQuad(1.0f, 1.0f, false);
  Grouped(r, CameraEffectsQuad, new CameraEffectsMaterial(), p.cameraEffectsGroup);

  DownsampleQuad = new NResSensQuad(1.0f, 1.0f, false);
  Grouped(r, DownsampleQuad, new DownsampleMaterial(), p.downsampleGroup);
  ConfigCallback_BloomBufferScale();

  UpsampleMesh = new NMesh();
  NPrimGen::CreateFullscreenQuad(*UpsampleMesh, 0, 0, false);
  Grouped(r, UpsampleMesh, new UpsampleMaterial(), p.upsampleGroup);

  SetCRTPassesVisible(r, UseCRTSim());
  SetBloomPassesVisible(r);

  if (!NTSCLUTTexture)
    NTSCLUTTexture = r->makeTexture(PaletteGen::kLUTWidth, PaletteGen::kLUTHeight, NTextureFormat_RGBA,
                                    crt::N().lutTextureName, false, false, false);
  ConfigCallback_RebuildNTSCLUT();

  HUDClearMesh = new NMesh();
  NPrimGen::CreateFullscreenQuad(*HUDClearMesh, 256, 32, false);
  Grouped(r, HUDClearMesh, new HUDClearMaterial(), p.hudClearGroup);

  FadeQuad = new VorResSensQuad(false);
  FadeEntity = DrawnBy(FadeQuad, new FadeMaterial(), p.fadeGroup);
  NTSCQuad = new VorResSensQuad(false);
  NTSCEntity = DrawnBy(NTSCQuad, new NTSCMaterial(), p.ntscGroup);
  CompositeQuad = new VorResSensQuad(false);
  CompositeEntity = DrawnBy(CompositeQuad, new CompositeMaterial(), p.compositeGroup);
  GlowQuad = new VorResSensQuad(false);
  Grouped(r, GlowQuad, new TubeGlowMaterial(), p.glowGroup);
  WipeQuad = new VorResSensQuad(true);
  WipeEntity = DrawnBy(WipeQuad, new WipeMaterial(), p.wipeGroup);
  WipeQuad->visible = false;

  TunerBackMesh = new NMesh();
  auto* back = new TunerBackMaterial();
  back->textureName = p.tunerBackTexture;
  back->position = NVec3(160.0f, 64.0f, 0.0f);
  back->size = NVec3(64.0f, 128.0f, 1.0f);
  TunerBackEntity = DrawnBy(TunerBackMesh, back, p.tunerBackGroup);
  crt::FillUnitQuad(*TunerBackMesh);

  TunerBallMesh = new NMesh();
  auto* ball = new TunerBallMaterial();
  ball->textureName = p.tunerBallTexture;
  ball->position = NVec3(0.0f, 0.0f, 0.0f);
  ball->size = NVec3(16.0f, 16.0f, 1.0f);
  TunerBallEntity = DrawnBy(TunerBallMesh, ball, p.tunerBallGroup);
  crt::FillUnitQuad(*TunerBallMesh);
  TunerBackMesh->visible = false;
  TunerBallMesh->visible = false;

  ScreenMesh = new NMesh();
  ScreenEntity = DrawnBy(ScreenMesh, new ScreenMaterial(), p.screenGroup);
  if (LoadM3D("Screen.m3d", *ScreenMesh)) FlipTexCoordV(*ScreenMesh);
  CreateTubeTerms();

  MonitorMesh = new NMesh();
  MonitorEntity = DrawnBy(MonitorMesh, new MonitorMaterial(), p.screenGroup);
  const crt::Names& n = crt::N();
  // Registered with the game's settings; shown when nobody registered it.
  if (NConfigFile* config = NConfigFile::Instance; config && config->HasVariable(n.lighting, p.showBorder))
    MonitorMesh->visible = bool(config->Access(n.lighting, p.showBorder).value.b);
  if (LoadM3D("Monitor3.m3d", *MonitorMesh)) FlipTexCoordV(*MonitorMesh);
  CreateHousingGlow();

  NoCRTQuad = new NResSensQuad(1.0f, 1.0f, false);
  Grouped(r, NoCRTQuad, new NoCRTMaterial(), p.noCRTGroup);

  // Made once; the persistent entities' clearing gives it back.
  if (!GetPersistentEntity(CRTRef::PersistentName())) {
    NEntity* reference = NEntityFactory::BuildEntity(gNullStr, p.crtRefClass);
    if (reference && !reference->IsA(CRTRef::StaticGetClassName())) {
      NEntityFactory::DestroyEntity(reference);
      reference = nullptr;
    }
    if (reference) {
      if (NRenderableInterface* quad = static_cast<CRTRef*>(reference)->GetQuad()) quad->visible = false;
      SetPersistentEntity(CRTRef::PersistentName(), reference);
    }
  }
}

void VorlikGame::CreateTubeTerms() {
  const PipelineNames& p = P();
  TubeTermsParams.clear();
  TubeTermsInputs.clear();
  TubeTermsLastAsked.clear();
  if (!ScreenMesh) return;
  NShader* shader = nullptr;
  // Instances of the screen's mesh: its shape, drawn where its entity places
  // it, each with a material of its own.
  for (auto [terms, part, group] :
       {std::tuple{&TubeTermsMask, TubeTermsMaterial::Part::Mask, p.termsMaskGroup},
        std::tuple{&TubeTermsLight, TubeTermsMaterial::Part::Light, p.termsLightGroup}}) {
    *terms = new NRenderableInst();
    (*terms)->SetTemplate(ScreenMesh);
    auto* material = new TubeTermsMaterial(part);
    Grouped(NRenderer::GetInstance(), *terms, material, group);
    if (material->defaultTechnique) shader = material->defaultTechnique->shader;
  }
  // Every parameter both techniques declare, and whom the draw asks for it.
  if (!shader) return;
  for (auto& entry : shader->paramSetGroups) {
    if (!entry.value) continue;
    for (int scope = 0; scope < ParamScope_Count; ++scope)
      for (NShaderParamMapping* mapping : entry.value->sets[scope]->mappings)
        if (mapping) TubeTermsParams.emplace_back(mapping->name, scope >= ParamScope_Renderable);
  }
}

void VorlikGame::ChooseTubeTerms() {
  NRenderer* renderer = NRenderer::Instance;
  if (!renderer) return;
  const crt::Names& n = crt::N();
  NRenderPassInterface* pass = renderer->GetRenderPass<NRenderPassInterface>(n.tubeTermsPass);
  auto* screen = ScreenMesh ? dynamic_cast<ScreenMaterial*>(ScreenMesh->GetMaterial()) : nullptr;
  auto* mask = TubeTermsMask ? dynamic_cast<TubeTermsMaterial*>(TubeTermsMask->GetMaterial()) : nullptr;
  auto* light = TubeTermsLight ? dynamic_cast<TubeTermsMaterial*>(TubeTermsLight->GetMaterial()) : nullptr;
  int width = 0, height = 0;
  if (!pass || !screen || !mask || !light || !ScreenMesh || TubeTermsParams.empty() || !UseCRTSim() ||
      !TubeTermsMaterial::FramesReady(width, height)) {
    if (pass) pass->visible = false;
    if (screen) screen->ReadsTubeTerms = false;
    return;
  }
  // The inputs now, asked as the draw asks them.
  TubeTermsAsked.clear();
  ParamRecorder recorder(TubeTermsAsked);
  NTexMgr* textures = NTexMgr::GetInstance();
  for (NHashedString frame : {n.tubeTermsMaskFrame, n.tubeTermsLightFrame}) {
    const NRenderTarget* target = textures->get(frame)->renderTarget;
    recorder.Record(int32_t(target->width));
    recorder.Record(int32_t(target->height));
    recorder.Record(target->generation);
  }
  // Both parts answer alike (one material class, one mesh and its entity),
  // so one is asked; asking is no draw.
  const bool maskDrawn = mask->Drawn;
  for (const auto& [name, ofMesh] : TubeTermsParams) {
    recorder.name = name;
    recorder.Record(name.getID());
    if (ofMesh)
      ScreenMesh->SetParam(&recorder, gNullStr, nullptr);
    else
      mask->SetParam(&recorder, gNullStr, nullptr);
  }
  mask->Drawn = maskDrawn;
  const bool drawn = mask->Drawn && light->Drawn;
  const bool held = TubeTermsAsked == TubeTermsLastAsked;
  TubeTermsLastAsked = TubeTermsAsked;
  if (drawn && TubeTermsAsked == TubeTermsInputs) {
    pass->visible = false;
    screen->ReadsTubeTerms = true;
    return;
  }
  // While they change from frame to frame (the menus' camera wanders) the
  // terms would be drawn every frame, dearer than the face working them
  // out; they are drawn once they hold still for a frame.
  if (!held) {
    pass->visible = false;
    screen->ReadsTubeTerms = false;
    return;
  }
  // Drawn this frame before the face; a request the last frame left undrawn
  // (a frame not drawn, or a pass that draws nothing) leaves the face to
  // work the terms out itself meanwhile.
  screen->ReadsTubeTerms = drawn || !pass->visible;
  pass->visible = true;
  mask->Drawn = light->Drawn = false;
  TubeTermsInputs = TubeTermsAsked;
}

void VorlikGame::CreateHousingGlow() {
  Release(HousingGlowMesh);
  auto* monitor = MonitorMesh ? dynamic_cast<MonitorMaterial*>(MonitorMesh->GetMaterial()) : nullptr;
  if (!monitor) return;
  int width = 256, height = 240;
  NTexture* frame = NTexMgr::GetInstance()->get(crt::N().housingGlowFrame);
  if (frame && frame->renderTarget) {
    width = frame->renderTarget->width;
    height = frame->renderTarget->height;
  }
  NVec4 region;
  if (!HousingGlowMaterial::RegionFor(*MonitorMesh, width, height, region)) return;
  HousingGlowMesh = new NMesh();
  if (!HousingGlowMaterial::FillFrameMesh(*HousingGlowMesh, region, width, height)) {
    delete HousingGlowMesh;
    HousingGlowMesh = nullptr;
    return;
  }
  monitor->HousingGlowRegion = region;
  auto* material = new HousingGlowMaterial();
  material->HousingGlowRegion = region;
  Grouped(NRenderer::GetInstance(), HousingGlowMesh, material, P().housingGlowGroup);
  // Made for the housing alone: hidden with it.
  HousingGlowMesh->visible = MonitorMesh->visible;
}

void VorlikGame::DeleteRenderChainAssets() {
  Release(CameraEffectsQuad);
  Release(DownsampleQuad);
  Release(UpsampleMesh);
  Release(FadeQuad, FadeEntity);
  DestroyPipelineEntity(FadeEntity);
  Release(NTSCQuad, NTSCEntity);
  DestroyPipelineEntity(NTSCEntity);
  Release(CompositeQuad, CompositeEntity);
  DestroyPipelineEntity(CompositeEntity);
  Release(GlowQuad);
  Release(WipeQuad, WipeEntity);
  DestroyPipelineEntity(WipeEntity);
  Release(TunerBackMesh, TunerBackEntity);
  DestroyPipelineEntity(TunerBackEntity);
  Release(TunerBallMesh, TunerBallEntity);
  DestroyPipelineEntity(TunerBallEntity);
  Release(HUDClearMesh);
  // The terms' instances before the mesh they draw.
  Release(TubeTermsMask);
  Release(TubeTermsLight);
  TubeTermsParams.clear();
  Release(ScreenMesh, ScreenEntity);
  DestroyPipelineEntity(ScreenEntity);
  Release(NoCRTQuad);
  Release(MonitorMesh, MonitorEntity);
  DestroyPipelineEntity(MonitorEntity);
  Release(HousingGlowMesh);
}

void VorlikGame::SwapCompositeFrames() {
  NRenderer* renderer = NRenderer::Instance;
  if (!renderer) return;
  const crt::Names& n = crt::N();
  NTexMgr* textures = NTexMgr::GetInstance();
  NTexture* frame1 = textures->get(n.compositeFrame1);
  NTexture* frame2 = textures->get(n.compositeFrame2);
  if (auto* pass = renderer->GetRenderPass<NRenderPass_SetTarget>(P().compositePass)) {
    NTexture* written = CompFrameToggle ? frame2 : frame1;
    pass->target = written ? written->renderTarget : nullptr;
  } else {
    // Every frame asks; the missing pass is worth one line, not one a frame.
    static bool logged = false;
    if (!logged) FindPass<NRenderPass_SetTarget>(renderer, P().compositePass);
    logged = true;
  }
  if (auto* m = CompositeQuad ? dynamic_cast<CompositeMaterial*>(CompositeQuad->GetMaterial()) : nullptr)
    m->FrameParity = CompFrameToggle;
  if (auto* m = GlowQuad ? dynamic_cast<TubeGlowMaterial*>(GlowQuad->GetMaterial()) : nullptr)
    m->FrameParity = CompFrameToggle;
  for (NMesh* mesh : {ScreenMesh, MonitorMesh, HousingGlowMesh})
    if (auto* m = mesh ? dynamic_cast<CRTBaseMaterial*>(mesh->GetMaterial()) : nullptr) m->FrameParity = CompFrameToggle;
  CompFrameToggle = !CompFrameToggle;
}

void VorlikGame::ChooseScenePicture() {
  const crt::Names& n = crt::N();
  NRenderer* renderer = NRenderer::Instance;
  if (!renderer) return;
  // Every frame: a setting may have changed, and a target remade at a new
  // size is found by its name.
  UseChainPictures(crt::WantedScenePicture(), crt::WantedCameraEffectsPicture(), n.upsampledBufferName);
  SetBloomPassesVisible(renderer);
  ChooseTubeTerms();
}

void VorlikGame::UseChainPictures(NHashedString scene, NHashedString cameraEffects, NHashedString upsampled) {
  const crt::Names& n = crt::N();
  NRenderer* renderer = NRenderer::Instance;
  if (!renderer) return;
  struct Choice {
    NHashedString setter, picture;
    NHashedString* kept;
  };
  const Choice choices[] = {{n.sceneTarget, scene, &ScenePictureName},
                            {n.cameraEffectsTarget, cameraEffects, &CameraEffectsPictureName},
                            {n.upsampleTarget, upsampled, &UpsampledPictureName}};
  for (const Choice& c : choices) {
    auto* setter = renderer->GetRenderPass<NRenderPass_SetTarget>(c.setter);
    NTexture* picture = NTexMgr::GetInstance()->get(c.picture);
    if (!setter || !picture || !picture->renderTarget) continue;
    setter->target = picture->renderTarget;
    *c.kept = c.picture;
  }
  // Drawn straight into the game frame, the world is not copied over itself;
  // the copy covers every pixel of the HUD clear, which is never drawn.
  const bool inFrame = ScenePictureName == n.cleanFrame;
  if (NRenderPassInterface* copy = renderer->GetRenderPass<NRenderPassInterface>(n.preHUDDraw))
    copy->visible = !inFrame;
  if (NRenderPassInterface* clear = renderer->GetRenderPass<NRenderPassInterface>(n.hudClearDraw))
    clear->visible = false;
}
