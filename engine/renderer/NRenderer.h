#pragma once
// The one renderer of the process: an OpenGL 2 context behind a device-style
// interface (Create, Lock, Unlock and Free with untyped handles, techniques
// and passes, render-state words). Every GL call goes through an NGLApi, the
// driver by default.

#include <SDL2/SDL.h>

#include <cstdint>

#include "engine/app/NVersionInfo.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NRenderInterface.h"
#include "engine/renderer/NRenderData.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NTextureFormat.h"

class NGLApi;
class NGLObjectShader;
class NGLObjectTechnique;
class NGLObjectTechniquePass;
class NGLObjectShaderParamHandle;
class NImage;
class NIndBuf;
class NMaterialInterface;
class NRenderable;
class NRenderableInst;
class NRenderTarget;
class NShader;
class NTechnique;
class NTexture;
class NVertBuf;

const char* GLGetErrorString(uint32_t code);
const char* GLGetErrorDescription(uint32_t code);

// TROV_Renderer_Info: the application frame gathers and defines the build tags.

// What the renderer needs to know of a texture to bind it; filled by the
// texture manager's lookup.
struct NRendererTextureInfo {
  uint32_t glName = 0;
  int32_t mipLevels = -1;
  // The texture of a render target made with mipmaps, and that target's mark
  // "rendered to since the mipmaps were built".
  bool targetWithMipmaps = false;
  bool* mipmapsDirty = nullptr;
};

// It is also the entity framework's way into the renderer: registered from
// init to deinit.
class NRenderer : public NRenderInterface {
 public:
  using Callback = void (*)();
  using TextureLookupFn = bool (*)(NHashedString name, NRendererTextureInfo& info);

  static NRenderer* Instance;
  static NRenderer* GetInstance();
  static void DestroyInstance();

  NRenderer();
  ~NRenderer() override;
  NRenderer(const NRenderer&) = delete;
  NRenderer& operator=(const NRenderer&) = delete;

  // The GL seam; null puts the driver back.
  void SetGLApi(NGLApi* api);
  NGLApi* GetGLApi() const { return gl; }
  // How setShaderTexture finds textures by name (the texture manager's job).
  static TextureLookupFn TextureLookup;

  // Device and frame.
  // With a context given the renderer adopts it and leaves deleting it to
  // its owner; without one it makes its own on the window.
  void init(SDL_Window* window, int& width, int& height, bool& vsync, bool& fullscreen,
            NUtilVector<NHashedString>& warnings, SDL_GLContext existing = nullptr);
  void reset(SDL_Window* window, int& width, int& height, bool& vsync, bool& fullscreen);
  void deinit();
  void DestroyAllAssets();
  void Begin();
  void End();
  void Present();
  void clear(NColor8 color, float depth);
  void clearColor(NColor8 color);
  void clearDepth(float depth);
  void clearInternal(bool color, bool depth, NColor8 colorValue, float depthValue);
  void setRenderTarget(NRenderTarget* target);
  void restoreBackBuffer();
  void setDefaultState();
  void SetLostDevice(bool lost);
  int RegisterDynamicResource(NResource* resource);
  void UnregisterDynamicResource(NResource* resource);
  void ReleaseDynamicResources();
  void RenewDynamicResources();
  void TryRenewDynamicResourcesAndFullscreen();
  void AddPreResetCallback(Callback cb) { preResetCallbacks.push(cb); }
  void AddPostResetCallback(Callback cb) { postResetCallbacks.push(cb); }
  void AddLostDeviceCallback(Callback cb) { lostDeviceCallbacks.push(cb); }
  // Sets the GL viewport and the scissor box together, so clears stay inside.
  void setViewportRect(int32_t x, int32_t y, int32_t w, int32_t h);

  // Entry points of the device-style interface with nothing to do here.
  void TestCaps(uint32_t&, NUtilVector<NHashedString>&) {}
  void setParams(SDL_Window*, int&, int&, bool&, bool&) {}
  void validateDispMode(int&, int&, bool&) {}
  void saveBackBuffer() {}
  void freeBackBuffer() {}
  void makeDefaultDepthStencilSurface(int) {}
  void saveDepthStencilSurface() {}
  void restoreDepthStencilSurface() {}
  void freeDepthStencilSurface() {}
  void createEventQuery() {}
  void freeEventQuery() {}
  void setTextureToTarget(const char*, void*) {}
  void ClearTextureBindings() {}

  // Passes and groups.
  template <typename T>
  T* GetRenderPass(NHashedString name) {
    NRenderPassInterface** found = passTable(name);
    if (!found || !*found || !(*found)->IsA(T::StaticGetClassName())) return nullptr;
    return static_cast<T*>(*found);
  }
  template <typename T>
  T* CreateRenderPass(NHashedString name) {
    if (name == gNullStr || name == gEmptyStr) name = GetAutomaticPassName();
    if (T* existing = GetRenderPass<T>(name)) return existing;
    if (passTable.exists(name)) return nullptr;
    T* pass = new T(name);
    passTable.insert(pass, name);
    return pass;
  }
  // Destroying a pass also takes it out of every child list.
  void DestroyRenderPass(NHashedString name);
  void DestroyAllRenderPasses();
  static NHashedString GetAutomaticPassName();
  NRenderGroup* GetRenderGroup(NHashedString name);
  NRenderGroup* CreateRenderGroup(NHashedString name);
  // Destroying a group also takes it out of every draw-groups pass.
  void DestroyRenderGroup(NHashedString name);
  void DestroyAllRenderGroups();
  void AddRenderableToRenderGroup(NRenderableInterface* renderable, NHashedString group) override;
  // The rest of the entity framework's face: a renderable is its own
  // informant, a mapping knows its name and sends a matrix at once.
  NShaderParamInformant* GetInformant(NRenderableInterface* renderable) override;
  void SetMaterial(NRenderableInterface* renderable, NMaterialInterface* material) override;
  NHashedString GetParamName(NShaderParamMapping* mapping) override;
  void SetMatrixValue(NShaderParamMapping* mapping, NMat4 const& value) override;
  void RemoveRenderableFromRenderGroup(NRenderableInterface* renderable, NHashedString group);
  void RemoveRenderableFromAll(NRenderableInterface* renderable);
  void AddGroupToRenderPass(NHashedString group, NHashedString pass);
  void RemoveGroupFromRenderPass(NHashedString group, NHashedString pass);

  // The pass-tree walk (NRendererWalk.cpp): one frame from the root pass.
  void RenderAll();
  void RenderAll_Inner();
  void RA_ClearRenderCache();
  void RA_ActOnPass(NRenderPassInterface* pass);
  void RA_IteratePasses(const NUtilVector<NRenderPassInterface*>& list);
  void RA_CommitChanges();
  void RA_SetTarget(NRenderTarget* target);
  void RA_UpdateViewport(NRenderViewport viewport);
  void RA_DrawGroup(NRenderGroup* group);
  void RA_AdvanceSimilarRange();
  void RA_DrawTechPass(uint32_t passIndex);
  // A renderable the walk cannot draw (no material, or no technique for the
  // pass) is logged once; forgetting it lets a new object at the same
  // address be logged again.
  void ForgetUndrawable(const NRenderableInterface* renderable);
  // Called just before (begin true) and just after each clear and draw pass
  // of the walk, target and viewport already applied: a profiler brackets
  // the GL work of one pass. Null walks without it.
  using PassObserver = void (*)(NRenderPassInterface* pass, bool begin, void* context);
  PassObserver passObserver = nullptr;
  void* passObserverContext = nullptr;

  // Buffers and draw calls.
  void CreateVertexBuffer(uint32_t size, bool dynamic, bool flag, void*& handle);
  void* LockVertexBuffer(void* handle, uint32_t offset, uint32_t size, bool writeOnly, bool flag);
  void UnlockVertexBuffer(void* handle);
  void FreeVertexBuffer(void* handle);
  void CreateVertexDeclaration(const NVertStr* streams, int32_t count, void*& handle);
  void FreeVertexDeclaration(void* handle);
  void CreateIndexBuffer(uint32_t size, bool flag, bool dynamic, void*& handle);
  void* LockIndexBuffer(void* handle, uint32_t offset, uint32_t size);
  void UnlockIndexBuffer(void* handle);
  void FreeIndexBuffer(void* handle);
  void setVertexBuffer(NVertBuf* buffer);
  void setIndexBuffer(NIndBuf* buffer);
  // The walk forgets the current vertex buffer at every pass, so the next
  // pass's program gets the streams connected again.
  void forgetVertexBuffer() { currentVertexBuffer = nullptr; }
  void render(int32_t triangles);
  void renderLines(int32_t lines);
  void renderPoints(int32_t points);

  // Effects.
  void CompileShader(const char* fileName, void*& handle);
  void getShaderInfo(NShader* shader, NHashedString name, void* handle);
  void FreeShader(void* handle);
  void ShaderOnLostDevice(void*) {}
  void ShaderOnResetDevice(void*) {}
  bool IsShaderActive(NShader* shader) const;
  void setShader(NShader* shader);
  void setTechnique(void* technique);
  void beginTechnique();
  void endTechnique() {}
  // False, with no program made current, for a pass that failed to load.
  bool beginPass(uint32_t index);
  void endPass();
  void* getShaderTechniqueHandle(NShader* shader, const char* name);
  NGLObjectShaderParamHandle* getShaderParamHandle(NGLObjectTechniquePass* pass, const char* name);
  void getShaderParamInfo(NShader*, NHashedString, void*, const char*, uint32_t) {}
  NShader* loadShader(const char* path, NHashedString name);
  void unloadShader(NHashedString name);

  // Render and sampler states.
  void UpdateRenderStates();
  void UpdateTextureStates(NHashedString sampler, NHashedString texture);
  static uint32_t GetCompareFunc(NHashedString word);
  static uint32_t GetBlendFunc(NHashedString word);
  // Both outputs untouched for a word outside the table.
  static void GetCullFunc(NHashedString word, uint32_t& frontFace, uint8_t& cullEnabled);
  static uint32_t GetFillFunc(NHashedString word);
  static bool GetBoolean(NHashedString word);
  void glToggle(NHashedString word, uint32_t capability);
  static uint32_t GetAddressMode(NHashedString word);
  static uint32_t GetFilterMode(NHashedString word);

  // Uniforms through parameter handles; a null handle does nothing.
  void setShaderInt(void* handle, int32_t value);
  void setShaderIntArray(void* handle, const int32_t* values, uint32_t count);
  void setShaderFloat(void* handle, float value);
  void setShaderFloatArray(void* handle, const float* values, uint32_t count);
  void setShaderVector(void* handle, const NVec4& value);
  void setShaderVectorArray(void* handle, const NVec4* values, uint32_t count);
  void setShaderMatrix(void* handle, const NMat4& value);
  void setShaderMatrixArray(void* handle, const NMat4* values, uint32_t count);
  void setShaderBool(void* handle, bool value);
  void setShaderBoolArray(void* handle, const bool* values, uint32_t count);
  void clearShaderParam(void*, EShaderParamType) {}
  void setShaderTexture(void* handle, NHashedString texture);

  // Textures and render targets.
  // The GL internal format of a texture format; -1 for any other value.
  static int GetGLFormat(NTextureFormat format);
  // With data given, the levels are read from it one after another, each
  // complete; data must hold them all (the DDS parser checks that).
  void CreateTexture(int width, int height, NTextureFormat format, int levels, bool usage, void*& handle,
                     int& levelCount, const uint8_t* data, size_t dataSize, int bytesPerElement, bool blocks);
  // The level as RGBA bytes, 4 per pixel of level 0's size.
  uint8_t* LockTexture(void* handle, unsigned level, bool flag);
  void UnlockTexture(void* handle, unsigned level);
  void FreeTexture(void*& handle);
  // No cube maps on this back end.
  void CreateCubeMap(int, NTextureFormat, int levels, bool, void*&, int& levelCount) { levelCount = levels; }
  void* LockCubeMap(void*, NCubeFace, unsigned, bool) { return nullptr; }
  void UnlockCubeMap(void*, NCubeFace, unsigned) {}
  void FreeCubeMap(void*&) {}
  void CreateTextureWithFormat(int, int, int, void*&, NTextureFormat) {}
  void CreateCubeMapWithFormat(int, int, void*&, NTextureFormat) {}
  // False, with one log line and no texture, for a file it refuses.
  bool HandleDDSTexture(const char* path, void*& handle, int& width, int& height, int& levelCount, bool& cubeMap);
  NTexture* loadTexture(const char* path, NHashedString name, void (*prepare)(NImage&));
  NTexture* makeTexture(const NImage& image, NHashedString name, void (*prepare)(NImage&));
  NTexture* makeTexture(int width, int height, NTextureFormat format, NHashedString name, bool mips, bool usage,
                        bool cubeMap);
  void unloadTexture(NHashedString name);
  void initRenderTarget(NRenderTarget* target, void*& framebuffer, void*& colourTexture, void*& depthStencilBuffer,
                        bool external);
  void freeRenderTarget(NRenderTarget* target, void*& framebuffer, void*& colourTexture, void*& depthStencilBuffer,
                        bool external);
  // Deletes every listed render target, first to last.
  void DestroyAllRenderTargets();
  // Copies at most what the texture holds (width x height x 4 bytes).
  void CopySurfaceToBuffer(void* texture, NColor8* buffer, unsigned byteCount);
  void CopySurfaceToBuffer(void*, NColor32f*, unsigned) {}
  void CopyBufferToSurface(void*, NColor8*, unsigned) {}
  void CopyBufferToSurface(void*, NColor32f*, unsigned) {}

  // Device state.
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool ownsContext = false;
  uint32_t techniquePassCount = 0;
  bool bDeviceLost = false;
  bool initialised = false;
  bool inScene = false;
  bool presented = true;
  int32_t backBufferWidth = 0, backBufferHeight = 0;
  int32_t targetWidth = 0, targetHeight = 0;
  // The viewport last set by the walk, as fractions of the target; screen
  // space drawing reads its size in pixels from it.
  NRenderViewport currentViewport;

  // Draw state.
  NVertBuf* currentVertexBuffer = nullptr;
  NIndBuf* currentIndexBuffer = nullptr;
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
  uint32_t enabledAttribMask = 0;

  // Selection state.
  NGLObjectShader* currentEffect = nullptr;
  NGLObjectTechnique* currentTechnique = nullptr;
  NGLObjectTechniquePass* currentPass = nullptr;

  NUtilVector<Callback> preResetCallbacks;
  NUtilVector<Callback> postResetCallbacks;
  NUtilVector<Callback> lostDeviceCallbacks;
  NUtilVector<NRenderTarget*> renderTargets;
  bool dumpRequest = false;
  int32_t dumpCounter = 0;
  NRenderPass_Subpasses* rootPass = nullptr;
  NUtilMap<NRenderPassInterface*, NHashedString> passTable;
  NUtilMap<NRenderGroup*, NHashedString> groupTable;
  NUtilVector<NResource*> dynamicResources;

  // Walk state, valid for one frame.
  struct NRenderCache {
    // False until the walk binds something this frame: what is bound when a
    // frame starts is not known, so the first switch always binds.
    bool targetKnown = false;
    NRenderTarget* currentTarget = nullptr;
    NShader* currentShader = nullptr;
    NTechnique* currentTechnique = nullptr;
    void* currentTechniqueHandle = nullptr;
    NMaterialInterface* lastMaterialTemplate = nullptr;
    // A renderable outside the template family stands for its own template.
    NRenderableInterface* lastRenderableTemplate = nullptr;
    NRenderableInterface* renderable = nullptr;
    NRenderable* renderableTemplate = nullptr;
    NRenderableInst* renderableInstance = nullptr;
    NMaterialInterface* material = nullptr;
    NMaterialInterface* materialTemplate = nullptr;
    NMaterialInterface* materialInstance = nullptr;
    NTechnique* rangeTechnique = nullptr;
    void* rangeTechniqueHandle = nullptr;
    NShader* rangeShader = nullptr;
  };
  NRenderCache renderCache;
  NHashedString techniquePassName;
  int32_t rangeStart = 0;
  int32_t rangeEnd = 0;
  NUtilVector<NRenderableInterface*>* currentList = nullptr;
  NUtilVector<NRenderTarget*> targetStack;
  NUtilVector<NRenderViewport> viewportStack;
  bool targetChanged = false;
  bool viewportChanged = false;
  NUtilVector<const NRenderableInterface*> undrawableLogged;

 private:
  void compilePass(const NString& baseName, NGLObjectTechnique* technique, NGLObjectTechniquePass* pass);
  uint32_t compileStage(uint32_t type, const char* text, int32_t length, const NString& file,
                        NGLObjectTechnique* technique, NGLObjectTechniquePass* pass, bool& ok);
  void unlinkPass(NRenderPassInterface* pass);
  void bindIndexTarget(uint32_t buffer);

  NGLApi* gl = nullptr;
};
