#pragma once
// What the renderer's untyped handles point to: one small object per GPU
// resource holding its GL name and what the renderer remembers about it, all
// listed in one registry from creation to release. No destructor here calls
// GL; the renderer deletes the GL name before it releases the object.

#include <cstdint>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilSet.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NINIFile.h"
#include "engine/renderer/NRenderData.h"

class NShader;
class NGLObjectSampler;
class NGLObjectTechniquePass;

class NGLObject {
 public:
  explicit NGLObject(uint32_t name = 0);
  virtual ~NGLObject() = default;
  NGLObject(const NGLObject&) = delete;
  NGLObject& operator=(const NGLObject&) = delete;

  uint32_t glName = 0;
};

class NGLObjectTexture : public NGLObject {
 public:
  NGLObjectTexture(uint32_t name, int32_t width, int32_t height, uint32_t format);
  ~NGLObjectTexture() override;

  // A CPU copy of the level for the caller to fill or read.
  uint8_t* Lock();
  void Unlock();

  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = 0;
  uint32_t dataType = 0x1401;  // GL_UNSIGNED_BYTE
  uint8_t* lockBuffer = nullptr;
  int32_t byteSize = 0;
};

class NGLObjectRenderTarget : public NGLObject {
 public:
  using NGLObject::NGLObject;
};

class NGLObjectRenderBuffer : public NGLObject {
 public:
  using NGLObject::NGLObject;
};

class NGLObjectVertexBuffer : public NGLObject {
 public:
  NGLObjectVertexBuffer(uint32_t name, bool dynamic_) : NGLObject(name), dynamic(dynamic_) {}
  bool dynamic = false;
};

class NGLObjectIndexBuffer : public NGLObject {
 public:
  NGLObjectIndexBuffer(uint32_t name, bool dynamic_) : NGLObject(name), dynamic(dynamic_) {}
  bool dynamic = false;
};

class NGLObjectVertexDeclaration : public NGLObject {
 public:
  NGLObjectVertexDeclaration() : NGLObject(0) {}
  std::vector<NVertStr> elements;
};

class NGLObjectTechnique;

class NGLObjectShader : public NGLObject {
 public:
  NGLObjectShader() : NGLObject(0) {}
  std::vector<NGLObjectTechnique*> techniques;
};

class NGLObjectTechnique : public NGLObject {
 public:
  explicit NGLObjectTechnique(const NString& name_) : NGLObject(0), name(name_) {}
  NString name;
  std::vector<NGLObjectTechniquePass*> passes;
};

class NGLObjectShaderParamHandle : public NGLObject {
 public:
  NGLObjectShaderParamHandle(int32_t location, int32_t index_, int32_t size_, uint32_t type_)
      : NGLObject(uint32_t(location)), index(index_), size(size_), type(type_) {}
  int32_t location() const { return int32_t(glName); }

  NGLObjectSampler* sampler = nullptr;
  int32_t index = 0;
  int32_t size = 0;
  uint32_t type = 0;
};

class NGLObjectShaderTextureParamHandle : public NGLObjectShaderParamHandle {
 public:
  NGLObjectShaderTextureParamHandle() : NGLObjectShaderParamHandle(0, 0, 0, 0) {}
  std::vector<NGLObjectShaderParamHandle*> samplers;
};

class NGLObjectSampler : public NGLObject {
 public:
  NGLObjectSampler(int32_t unit_, NHashedString name_) : NGLObject(0), unit(unit_), name(name_) {}
  int32_t unit = 0;
  NHashedString name;
};

class NGLObjectTechniquePass : public NGLObject {
 public:
  explicit NGLObjectTechniquePass(const NString& name_) : NGLObject(0), name(name_) {
    for (int32_t& l : attribLocations) l = kLocationUnknown;
  }
  uint32_t program() const { return glName; }

  // Attribute map from the "Attributes" section: usage -> GLSL attribute name.
  void BuildAttributeMap();
  // "RenderStates" entries, values interned ignoring case.
  void BuildRenderStateMap();
  // Sampler sections: sampler name -> state name -> value (case-sensitive).
  void BuildTextureStateMap();

  // Where the pass's program takes the attribute of a usage: asked from GL
  // once per program and usage, -1 when the program has no such attribute.
  static constexpr int32_t kLocationUnknown = -2;

  uint32_t vertexShader = 0;
  uint32_t pixelShader = 0;
  NUtilMap<NGLObjectShaderParamHandle*, NHashedString> paramHandles;
  NString name;
  NINIFile stateFile;
  NUtilMap<NHashedString, int32_t> attributeMap;
  NUtilMap<NHashedString, NHashedString> renderStateMap;
  NUtilMap<NUtilMap<NHashedString, NHashedString>, NHashedString> textureStateMap;
  NShader* owner = nullptr;
  // False when a file was missing or compiling or linking failed: such a pass
  // is never made current and draws nothing.
  bool valid = true;
  int32_t attribLocations[16];

  // Every render-state value met under each state name, for developer keys.
  static NUtilMap<NUtilSet<NHashedString>, NHashedString> DEBUG_RSM;
};

class NGLObjMgr {
 public:
  // Null once shut-down has destroyed the registry.
  static NGLObjMgr* Instance;
  static NGLObjMgr* GetInstance();
  // Frees the list only: objects still listed belong to their owners, which
  // free them later in shut-down.
  static void DestroyInstance();

  void AddObject(NGLObject* object) { objects.push(object); }
  // Removes the first entry of the object from the registry, keeping the
  // order, and deletes it (listed or not); null does nothing. It never makes
  // a registry, so owners freed after the registry's shut-down still work.
  static void ReleaseObject(NGLObject* object);

  NUtilVector<NGLObject*> objects;
};
