/*
 * Declares the abstract set of GL calls the renderer works with, keeping GL's bind-then-act model.
 * A method that takes a target acts on the object bound there, and the uniform setters act on the
 * program made current by UseProgram, so the order of calls matters. The Gen and Create methods
 * return plain GL names that the caller owns and must give back to the matching Delete. A program
 * is built by compiling its shaders, attaching them and linking, and its status is queried after
 * each compile and link.
 */
#pragma once
// The thin seam between the renderer and OpenGL. Every GL call the renderer
// makes goes through one NGLApi, so logic that needs no pixels can run over
// a recorder while the game and the GL tests run over the real driver.
// Types are GL's own widths spelled with fixed-width integers, so this header
// needs no GL header.

#include <cstdint>

// Apart from the destructor and GetDriver every method is pure virtual. A call added here must
// also be added to each implementation, NGLDriver among them, or that class becomes abstract and
// no longer compiles.
class NGLApi {
 public:
  virtual ~NGLApi() = default;

  // The driver through GLEW; needs a current context and glewInit.
  static NGLApi* GetDriver();

  // Fixed state.
  virtual void Enable(uint32_t cap) = 0;
  virtual void Disable(uint32_t cap) = 0;
  virtual void FrontFace(uint32_t mode) = 0;
  virtual void CullFace(uint32_t mode) = 0;
  // The mask also governs Clear: while depth writing is off, clearing the depth buffer leaves it
  // unchanged. ColorMask and StencilMask limit their buffers in the same way.
  virtual void DepthMask(bool on) = 0;
  virtual void ColorMask(bool r, bool g, bool b, bool a) = 0;
  virtual void StencilMask(uint32_t mask) = 0;
  // The name decides how many values are written, so out must have room for them:
  // GL_COLOR_WRITEMASK fills four bytes, GL_DEPTH_WRITEMASK one.
  virtual void GetBooleanv(uint32_t name, uint8_t* out) = 0;
  // The same rule applies here: GL_VIEWPORT writes four integers, while a binding query writes
  // one.
  virtual void GetIntegerv(uint32_t name, int32_t* out) = 0;
  virtual void ClearColor(float r, float g, float b, float a) = 0;
  virtual void ClearDepth(double d) = 0;
  virtual void ClearStencil(int32_t s) = 0;
  // Uses the values last set by ClearColor, ClearDepth and ClearStencil. The scissor rectangle
  // limits it when that test is enabled; the viewport does not.
  virtual void Clear(uint32_t mask) = 0;
  virtual void Viewport(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  // Has an effect only while GL_SCISSOR_TEST is enabled. As with Viewport, x and y give the lower
  // left corner in pixels.
  virtual void Scissor(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  virtual void BindFramebuffer(uint32_t target, uint32_t fb) = 0;
  virtual void BlendFunc(uint32_t src, uint32_t dst) = 0;
  virtual void AlphaFunc(uint32_t func, float ref) = 0;
  virtual void DepthFunc(uint32_t func) = 0;
  virtual void PolygonMode(uint32_t face, uint32_t mode) = 0;
  virtual void DepthRange(double nearValue, double farValue) = 0;
  virtual void Hint(uint32_t target, uint32_t mode) = 0;

  // Buffers and drawing.
  virtual uint32_t GenBuffer() = 0;
  virtual void DeleteBuffer(uint32_t buffer) = 0;
  virtual void BindBuffer(uint32_t target, uint32_t buffer) = 0;
  // Replaces the whole store of the bound buffer; null data reserves size bytes without filling
  // them.
  virtual void BufferData(uint32_t target, intptr_t size, const void* data, uint32_t usage) = 0;
  // Returns null on failure. The pointer is valid only until UnmapBuffer, which must come before
  // the buffer is used for drawing.
  virtual void* MapBuffer(uint32_t target, uint32_t access) = 0;
  virtual void UnmapBuffer(uint32_t target) = 0;
  virtual int32_t GetAttribLocation(uint32_t program, const char* name) = 0;
  virtual void EnableVertexAttribArray(uint32_t index) = 0;
  virtual void DisableVertexAttribArray(uint32_t index) = 0;
  // With a buffer bound, offset is a byte distance into it carried in a pointer, not an address. A
  // stride of 0 means tightly packed, so three floats then advance 12 bytes per vertex.
  virtual void VertexAttribPointer(uint32_t index, int32_t size, uint32_t type, bool normalized, int32_t stride,
                                   const void* offset) = 0;
  // The offset is likewise in bytes: starting at index 6 of 16-bit indices means passing 12. The
  // count is of indices, not triangles.
  virtual void DrawElements(uint32_t mode, int32_t count, uint32_t type, const void* offset) = 0;

  // Textures.
  virtual void ActiveTexture(uint32_t unit) = 0;
  // Binds on the unit last chosen by ActiveTexture, which takes GL_TEXTURE0 plus the index rather
  // than the bare index.
  virtual void BindTexture(uint32_t target, uint32_t texture) = 0;
  virtual void GenerateMipmap(uint32_t target) = 0;
  virtual void TexParameteri(uint32_t target, uint32_t name, int32_t value) = 0;
  virtual void TexParameterfv(uint32_t target, uint32_t name, const float* values) = 0;
  virtual uint32_t GenTexture() = 0;
  virtual void DeleteTexture(uint32_t texture) = 0;
  // Stays in force for later uploads and reads. Under the default alignment of 4, a row of five
  // 3-byte pixels is expected to take 16 bytes, not 15, so tightly packed rows need another
  // setting.
  virtual void PixelStorei(uint32_t name, int32_t value) = 0;
  virtual void TexImage2D(uint32_t target, int32_t level, int32_t internalFormat, int32_t width, int32_t height,
                          uint32_t format, uint32_t type, const void* data) = 0;
  virtual void CompressedTexImage2D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t width,
                                    int32_t height, int32_t size, const void* data) = 0;
  // Reads a level of the bound texture into out, converted to format and type.
  virtual void GetTexImage(uint32_t target, int32_t level, uint32_t format, uint32_t type, void* out) = 0;

  // Framebuffer and renderbuffer objects.
  virtual uint32_t GenFramebuffer() = 0;
  virtual void DeleteFramebuffer(uint32_t fb) = 0;
  // Ask after the attachments are in place: drawing is defined only when the answer is
  // GL_FRAMEBUFFER_COMPLETE.
  virtual uint32_t CheckFramebufferStatus(uint32_t target) = 0;
  virtual void FramebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t texTarget, uint32_t texture,
                                    int32_t level) = 0;
  virtual void FramebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t rbTarget, uint32_t rb) = 0;
  virtual uint32_t GenRenderbuffer() = 0;
  virtual void DeleteRenderbuffer(uint32_t rb) = 0;
  virtual void BindRenderbuffer(uint32_t target, uint32_t rb) = 0;
  virtual void RenderbufferStorage(uint32_t target, uint32_t format, int32_t width, int32_t height) = 0;

  // Programs.
  virtual uint32_t CreateShader(uint32_t type) = 0;
  virtual void ShaderSource(uint32_t shader, const char* text, int32_t length) = 0;
  virtual void CompileShader(uint32_t shader) = 0;
  // GL_COMPILE_STATUS tells whether compiling worked, since CompileShader itself returns nothing.
  // GetProgramiv with GL_LINK_STATUS does the same for linking.
  virtual void GetShaderiv(uint32_t shader, uint32_t name, int32_t* out) = 0;
  virtual void GetShaderInfoLog(uint32_t shader, int32_t size, char* out) = 0;
  virtual uint32_t CreateProgram() = 0;
  virtual void AttachShader(uint32_t program, uint32_t shader) = 0;
  virtual void DetachShader(uint32_t program, uint32_t shader) = 0;
  virtual void LinkProgram(uint32_t program) = 0;
  virtual void GetProgramiv(uint32_t program, uint32_t name, int32_t* out) = 0;
  virtual void GetProgramInfoLog(uint32_t program, int32_t size, char* out) = 0;
  virtual void UseProgram(uint32_t program) = 0;
  virtual void DeleteProgram(uint32_t program) = 0;
  virtual void DeleteShader(uint32_t shader) = 0;
  // Writes at most bufSize bytes of the name, terminated.
  virtual void GetActiveUniform(uint32_t program, uint32_t index, int32_t bufSize, int32_t* size, uint32_t* type,
                                char* name) = 0;
  // Returns -1 when the linked program has no active uniform of that name. The Uniform calls
  // ignore location -1, so a uniform the GLSL compiler removed needs no special case.
  virtual int32_t GetUniformLocation(uint32_t program, const char* name) = 0;

  // Uniforms of the program in use.
  virtual void Uniform1i(int32_t location, int32_t v) = 0;
  // In the array forms count is the number of array elements, not of scalars: Uniform4fv with
  // count 2 reads 8 floats.
  virtual void Uniform1iv(int32_t location, int32_t count, const int32_t* v) = 0;
  virtual void Uniform1f(int32_t location, float v) = 0;
  virtual void Uniform1fv(int32_t location, int32_t count, const float* v) = 0;
  virtual void Uniform2f(int32_t location, float x, float y) = 0;
  virtual void Uniform3f(int32_t location, float x, float y, float z) = 0;
  virtual void Uniform4f(int32_t location, float x, float y, float z, float w) = 0;
  virtual void Uniform4fv(int32_t location, int32_t count, const float* v) = 0;
  virtual void UniformMatrix2fv(int32_t location, int32_t count, const float* v) = 0;
  virtual void UniformMatrix3fv(int32_t location, int32_t count, const float* v) = 0;
  // Reads 16 floats for each matrix, so count 3 needs 48.
  virtual void UniformMatrix4fv(int32_t location, int32_t count, const float* v) = 0;
};
