/*
 * Builds the quads drawn behind menu texts and answers the shader parameters they ask for. Two
 * shared unit quads, one for backgrounds and one for underlays, hold a counted mesh and material:
 * the first Acquire makes them, each user gets its own instance, and the last Release frees them.
 * A panel is an informant for its own instance, turning its bounds into a matrix and shape values
 * when asked. Opacity comes from the menu manager's current colour at the time of asking, so a
 * fade needs no update here.
 */
#include "engine/ui/NMenuQuads.h"

#include "engine/app/NBaseGame.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NMenuMgr.h"

namespace {
// Null when the core is not set or is no NBaseGame; each caller has a fallback for that.
NBaseGame* MenuQuadsGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

// Channels go from 0..255 to 0..1, so an alpha of 51 becomes 0.2. Instance is read directly
// because GetInstance would create a manager; without one the quads are opaque white.
NVec4 MenuColour() {
  const NColor8 c = NMenuMgr::Instance ? NMenuMgr::Instance->Color : NColor8(255, 255, 255, 255);
  return NVec4(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
}

NMaterial* NewBackgroundMaterial(bool& owned) {
  owned = true;
  return NHUDMaterialFactory::BuildHUDMaterial<NMenuQuadMaterial>();
}

// The game's underlay material, which the game keeps, else the engine's.
NMaterial* NewUnderlayMaterial(bool& owned) {
  NBaseGame* game = MenuQuadsGame();
  // The owned flag follows the source: deleting the game's material with the quad would leave the
  // game holding a dead pointer.
  if (NMaterial* material = game ? game->GetMeshUnderlayMaterial() : nullptr) {
    owned = false;
    return material;
  }
  owned = true;
  return NHUDMaterialFactory::BuildHUDMaterial<NMenuUnderlayMaterial>();
}
}  // namespace

// Only the maker function is stored here. Mesh and material wait for the first Acquire, so
// building these statics needs neither renderer nor game.
NMenuUnitQuad NMenuUnitQuad::Backgrounds(&NewBackgroundMaterial);
NMenuUnitQuad NMenuUnitQuad::Underlays(&NewUnderlayMaterial);

NMenuQuadMaterial::NMenuQuadMaterial() {
  SetNames("__TROV_Default_Menu_Quad.fxo", "__Default_Menu_Quad Shader", "menu_quad.dds",
           "MENU_QUAD_TEXTURE");
}

bool NMenuQuadMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                 NShaderParamInformant* asker) {
  static const NHashedString kOpacity("OpacityColor");
  // A null mapping fails this test and is left to the base class.
  if (mapping && mapping->name == kOpacity) {
    mapping->SetVectorValue(MenuColour());
    return true;
  }
  return NDefaultHUDMaterial_Menu::SetParam(mapping, passName, asker);
}

NMenuUnderlayMaterial::NMenuUnderlayMaterial() {
  SetNames("__TROV_Default_Menu_Underlay.fxo", "__Default_Menu_Underlay Shader", "menu_underlay.dds",
           "MENU_UNDERLAY_TEXTURE");
}

bool NMenuUnderlayMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                     NShaderParamInformant* asker) {
  static const NHashedString kOpacity("OpacityColor"), kTexSize("TexSize"), kTexSplit("TexSplit"),
      kCenterScale("CenterScale");
  if (!mapping) return NDefaultHUDMaterial_Menu::SetParam(mapping, passName, asker);
  const NHashedString name = mapping->name;
  if (name == kOpacity)
    mapping->SetVectorValue(MenuColour());
  else if (name == kTexSize)
    mapping->SetFloatValue(64);
  else if (name == kTexSplit)
    mapping->SetFloatValue(0.25f);
  else if (name == kCenterScale)
    mapping->SetFloatValue(3);
  else
    return NDefaultHUDMaterial_Menu::SetParam(mapping, passName, asker);
  return true;
}

NRenderableInst* NMenuUnitQuad::Acquire(NShaderParamInformant* informant, NHashedString renderGroup) {
  // The count goes up before anything is made, and each Acquire needs exactly one Release of the
  // instance it returned.
  if (users++ == 0) {
    NMeshData data;
    data.vertexCount = 4;
    data.AddStream(StreamUsage_Position, std::vector<NVec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    data.AddStream(StreamUsage_TexCoord0, std::vector<NVec2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Two triangles sharing the edge between vertices 1 and 2, in the vertex order given above.
    data.indices = {0, 2, 1, 1, 2, 3};
    mesh = new NMesh();
    mesh->CreateBuffers(data);
    material = makeMaterial(ownsMaterial);
    mesh->material = material;
  }
  NRenderableInst* instance = new NRenderableInst();
  instance->SetTemplate(mesh);
  instance->SetDeferredSPI(informant);
  instance->visible = false;
  NRenderer::GetInstance()->AddRenderableToRenderGroup(instance, renderGroup);
  return instance;
}

void NMenuUnitQuad::Release(NRenderableInst* instance) {
  if (!instance) return;
  // The instance goes first, since it uses the mesh as its template.
  delete instance;
  // With three users, two releases stop here and the third frees the quad. The pointers are
  // cleared so that a later Acquire can start over, asking the maker again who owns the material.
  if (--users > 0) return;
  users = 0;
  delete mesh;
  mesh = nullptr;
  if (ownsMaterial) delete material;
  material = nullptr;
}

NMenuUnderlay::NMenuUnderlay() {
  NBaseGame* game = MenuQuadsGame();
  Instance = NMenuUnitQuad::Underlays.Acquire(
      this, game ? game->GetMenuUnderlayGroupName() : NBaseGame::BaseMenuUnderlayGroupName);
}

NMenuUnderlay::~NMenuUnderlay() {
  // The instance was given this panel as its informant, so it must be gone before the panel is.
  NMenuUnitQuad::Underlays.Release(Instance);
  Instance = nullptr;
}

bool NMenuUnderlay::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                             NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kElemTex("elemTex"), kAspect("AspectRatio"),
      kCorner("CornerScale"), kTexture("MENU_UNDERLAY_TEXTURE");
  if (!mapping) return NShaderParamInformant::SetParam(mapping, passName, asker);
  const NHashedString name = mapping->name;
  const NMenuBounds& b = Bounds;
  // The unit quad is scaled, then moved: with left 100 and width 300, its x of 0 lands at 100 and
  // its x of 1 at 400. The two shape values divide by the height, so a panel 128 high has a corner
  // scale of 32 / 128 = 0.25, and a height of 0 gives 0 instead of a division by zero.
  if (name == kWvp)
    mapping->SetMatrixValue(CreateScaleMatrix(NVec3(b.width, b.height, 0)) *
                            CreateTranslationMatrix(NVec3(b.left, b.top, 0)));
  else if (name == kElemTex)
    mapping->SetStringValue(kTexture);
  else if (name == kAspect)
    mapping->SetFloatValue(b.height != 0 ? b.width / b.height : 0.0f);  // a flat panel has no shape
  else if (name == kCorner)
    mapping->SetFloatValue(b.height != 0 ? 32.0f / b.height : 0.0f);
  else
    return NShaderParamInformant::SetParam(mapping, passName, asker);
  return true;
}

// Only the place is derived; width and height are passed through from the current bounds. The box
// depends on its size as well as its pin, which is why both setters below end here.
void NMenuUnderlay::UpdateInternal() { Bounds = PlaceBox(Pin, Location, Bounds.width, Bounds.height); }

void NMenuUnderlay::SetLocation(EPinLocation pin, float x, float y) {
  Pin = pin;
  Location = NVec2(x, y);
  UpdateInternal();
}

void NMenuUnderlay::SetDimensions(float width, float height) {
  Bounds.width = width;
  Bounds.height = height;
  UpdateInternal();
}
