/*
 * Carries the renderer's GL interface over to OpenGL through the entry points GLEW provides. One
 * object without data members serves every caller, so whatever a call changes lives in the GL
 * context current on the calling thread. Most methods pass their arguments straight on; the others
 * turn bool into GLboolean, wrap a single name as an array of one, or fix an argument the
 * interface leaves out, such as the texture border. Nothing here calls glGetError, so an error
 * stays in GL's own queue until a caller outside this driver asks for it.
 */
#include "engine/renderer/NGLApi.h"

#include <GL/glew.h>

namespace {

// Hidden in the unnamed namespace, so other code can reach it only through the NGLApi pointer that
// GetDriver returns. The uint32_t and int32_t pointers go to GL uncast, which relies on GLuint and
// GLint being those same types.
class NGLDriver final : public NGLApi {
 public:
  void Enable(uint32_t cap) override { glEnable(cap); }
  void Disable(uint32_t cap) override { glDisable(cap); }
  void FrontFace(uint32_t mode) override { glFrontFace(mode); }
  void CullFace(uint32_t mode) override { glCullFace(mode); }
  void DepthMask(bool on) override { glDepthMask(on ? GL_TRUE : GL_FALSE); }
  // The bools convert implicitly to GLboolean 0 or 1, the values of GL_FALSE and GL_TRUE.
  void ColorMask(bool r, bool g, bool b, bool a) override { glColorMask(r, g, b, a); }
  void StencilMask(uint32_t mask) override { glStencilMask(mask); }
  void GetBooleanv(uint32_t name, uint8_t* out) override { glGetBooleanv(name, out); }
  void GetIntegerv(uint32_t name, int32_t* out) override { glGetIntegerv(name, out); }
  void ClearColor(float r, float g, float b, float a) override { glClearColor(r, g, b, a); }
  void ClearDepth(double d) override { glClearDepth(d); }
  void ClearStencil(int32_t s) override { glClearStencil(s); }
  void Clear(uint32_t mask) override { glClear(mask); }
  void Viewport(int32_t x, int32_t y, int32_t w, int32_t h) override { glViewport(x, y, w, h); }
  void Scissor(int32_t x, int32_t y, int32_t w, int32_t h) override { glScissor(x, y, w, h); }
  void BindFramebuffer(uint32_t target, uint32_t fb) override { glBindFramebuffer(target, fb); }
  void BlendFunc(uint32_t src, uint32_t dst) override { glBlendFunc(src, dst); }
  // Alpha testing belongs to the fixed-function pipeline: a core-profile context rejects this
  // call, so the renderer needs a compatibility or older context to use it.
  void AlphaFunc(uint32_t func, float ref) override { glAlphaFunc(func, ref); }
  void DepthFunc(uint32_t func) override { glDepthFunc(func); }
  void PolygonMode(uint32_t face, uint32_t mode) override { glPolygonMode(face, mode); }
  void DepthRange(double n, double f) override { glDepthRange(n, f); }
  void Hint(uint32_t target, uint32_t mode) override { glHint(target, mode); }

  // The local starts at 0, so a call that GL rejects returns 0, which is never the name of a
  // generated buffer. GenTexture, GenFramebuffer and GenRenderbuffer follow the same pattern.
  uint32_t GenBuffer() override {
    GLuint b = 0;
    glGenBuffers(1, &b);
    return b;
  }
  // GL deletes arrays of names, so the one name goes in as an array of length 1. GL silently
  // ignores name 0, so deleting a resource that was never made does no harm.
  void DeleteBuffer(uint32_t buffer) override {
    GLuint b = buffer;
    glDeleteBuffers(1, &b);
  }
  void BindBuffer(uint32_t target, uint32_t buffer) override { glBindBuffer(target, buffer); }
  void BufferData(uint32_t target, intptr_t size, const void* data, uint32_t usage) override {
    glBufferData(target, size, data, usage);
  }
  void* MapBuffer(uint32_t target, uint32_t access) override { return glMapBuffer(target, access); }
  // The GLboolean that glUnmapBuffer returns is not passed on, as the interface declares this call
  // void.
  void UnmapBuffer(uint32_t target) override { glUnmapBuffer(target); }
  int32_t GetAttribLocation(uint32_t program, const char* name) override { return glGetAttribLocation(program, name); }
  void EnableVertexAttribArray(uint32_t index) override { glEnableVertexAttribArray(index); }
  void DisableVertexAttribArray(uint32_t index) override { glDisableVertexAttribArray(index); }
  // GL records the buffer bound to GL_ARRAY_BUFFER at this moment together with the layout, so the
  // vertex buffer must be bound before the call; binding another one later does not alter this
  // attribute.
  void VertexAttribPointer(uint32_t index, int32_t size, uint32_t type, bool normalized, int32_t stride,
                           const void* offset) override {
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride, offset);
  }
  void DrawElements(uint32_t mode, int32_t count, uint32_t type, const void* offset) override {
    glDrawElements(mode, count, type, offset);
  }

  void ActiveTexture(uint32_t unit) override { glActiveTexture(unit); }
  void BindTexture(uint32_t target, uint32_t texture) override { glBindTexture(target, texture); }
  void GenerateMipmap(uint32_t target) override { glGenerateMipmap(target); }
  void TexParameteri(uint32_t target, uint32_t name, int32_t value) override { glTexParameteri(target, name, value); }
  void TexParameterfv(uint32_t target, uint32_t name, const float* values) override {
    glTexParameterfv(target, name, values);
  }
  // This only reserves a name. The first BindTexture decides which kind of texture it is, and
  // storage comes with TexImage2D or CompressedTexImage2D.
  uint32_t GenTexture() override {
    GLuint t = 0;
    glGenTextures(1, &t);
    return t;
  }
  void DeleteTexture(uint32_t texture) override {
    GLuint t = texture;
    glDeleteTextures(1, &t);
  }
  void PixelStorei(uint32_t name, int32_t value) override { glPixelStorei(name, value); }
  void TexImage2D(uint32_t target, int32_t level, int32_t internalFormat, int32_t width, int32_t height,
                  uint32_t format, uint32_t type, const void* data) override {
    // The literal 0 is the border width, which modern GL requires to be 0. Null data allocates the
    // level and leaves its contents undefined, as a render target needs.
    glTexImage2D(target, level, internalFormat, width, height, 0, format, type, data);
  }
  void CompressedTexImage2D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t width, int32_t height,
                            int32_t size, const void* data) override {
    // Here too the 0 is the border. GL checks size against the format and dimensions and rejects a
    // mismatch, so it must be the exact byte count of this level.
    glCompressedTexImage2D(target, level, internalFormat, width, height, 0, size, data);
  }
  void GetTexImage(uint32_t target, int32_t level, uint32_t format, uint32_t type, void* out) override {
    glGetTexImage(target, level, format, type, out);
  }

  uint32_t GenFramebuffer() override {
    GLuint f = 0;
    glGenFramebuffers(1, &f);
    return f;
  }
  // If the framebuffer is bound when it is deleted, GL falls back to binding 0, the default
  // framebuffer.
  void DeleteFramebuffer(uint32_t fb) override {
    GLuint f = fb;
    glDeleteFramebuffers(1, &f);
  }
  uint32_t CheckFramebufferStatus(uint32_t target) override { return glCheckFramebufferStatus(target); }
  void FramebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t texTarget, uint32_t texture,
                            int32_t level) override {
    glFramebufferTexture2D(target, attachment, texTarget, texture, level);
  }
  void FramebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t rbTarget, uint32_t rb) override {
    glFramebufferRenderbuffer(target, attachment, rbTarget, rb);
  }
  uint32_t GenRenderbuffer() override {
    GLuint r = 0;
    glGenRenderbuffers(1, &r);
    return r;
  }
  void DeleteRenderbuffer(uint32_t rb) override {
    GLuint r = rb;
    glDeleteRenderbuffers(1, &r);
  }
  void BindRenderbuffer(uint32_t target, uint32_t rb) override { glBindRenderbuffer(target, rb); }
  void RenderbufferStorage(uint32_t target, uint32_t format, int32_t width, int32_t height) override {
    glRenderbufferStorage(target, format, width, height);
  }

  uint32_t CreateShader(uint32_t type) override { return glCreateShader(type); }
  // The text goes in as one string with an explicit length, so it needs no terminator. GL copies
  // it, and the caller may free it as soon as this returns.
  void ShaderSource(uint32_t shader, const char* text, int32_t length) override {
    const GLchar* texts[1] = {text};
    const GLint lengths[1] = {length};
    glShaderSource(shader, 1, texts, lengths);
  }
  void CompileShader(uint32_t shader) override { glCompileShader(shader); }
  void GetShaderiv(uint32_t shader, uint32_t name, int32_t* out) override { glGetShaderiv(shader, name, out); }
  void GetShaderInfoLog(uint32_t shader, int32_t size, char* out) override {
    // The null stands for the written length, which is not reported; GL terminates the text within
    // size, so the caller can read it as a C string.
    glGetShaderInfoLog(shader, size, nullptr, out);
  }
  uint32_t CreateProgram() override { return glCreateProgram(); }
  void AttachShader(uint32_t program, uint32_t shader) override { glAttachShader(program, shader); }
  void DetachShader(uint32_t program, uint32_t shader) override { glDetachShader(program, shader); }
  void LinkProgram(uint32_t program) override { glLinkProgram(program); }
  void GetProgramiv(uint32_t program, uint32_t name, int32_t* out) override { glGetProgramiv(program, name, out); }
  void GetProgramInfoLog(uint32_t program, int32_t size, char* out) override {
    glGetProgramInfoLog(program, size, nullptr, out);
  }
  void UseProgram(uint32_t program) override { glUseProgram(program); }
  // A program still in use is only marked for deletion and disappears once another becomes
  // current. A shader likewise lives on until it is detached from every program.
  void DeleteProgram(uint32_t program) override { glDeleteProgram(program); }
  void DeleteShader(uint32_t shader) override { glDeleteShader(shader); }
  void GetActiveUniform(uint32_t program, uint32_t index, int32_t bufSize, int32_t* size, uint32_t* type,
                        char* name) override {
    GLsizei length = 0;
    GLint s = 0;
    GLenum t = 0;
    // GL leaves the outputs untouched when it rejects the index. Clearing the first byte and
    // starting the locals at 0 gives the caller an empty name, size 0 and type 0 then, instead of
    // stale values. With bufSize 0 the name is not touched at all.
    if (bufSize > 0) name[0] = 0;
    glGetActiveUniform(program, index, bufSize, &length, &s, &t, name);
    *size = s;
    *type = t;
  }
  int32_t GetUniformLocation(uint32_t program, const char* name) override {
    return glGetUniformLocation(program, name);
  }

  void Uniform1i(int32_t l, int32_t v) override { glUniform1i(l, v); }
  void Uniform1iv(int32_t l, int32_t n, const int32_t* v) override { glUniform1iv(l, n, v); }
  void Uniform1f(int32_t l, float v) override { glUniform1f(l, v); }
  void Uniform1fv(int32_t l, int32_t n, const float* v) override { glUniform1fv(l, n, v); }
  void Uniform2f(int32_t l, float x, float y) override { glUniform2f(l, x, y); }
  void Uniform3f(int32_t l, float x, float y, float z) override { glUniform3f(l, x, y, z); }
  void Uniform4f(int32_t l, float x, float y, float z, float w) override { glUniform4f(l, x, y, z, w); }
  void Uniform4fv(int32_t l, int32_t n, const float* v) override { glUniform4fv(l, n, v); }
  // GL_FALSE means no transposing, here and in the two larger sizes: the floats must already be in
  // column-major order, so elements 0 and 1 of a 2x2 matrix are its first column.
  void UniformMatrix2fv(int32_t l, int32_t n, const float* v) override { glUniformMatrix2fv(l, n, GL_FALSE, v); }
  void UniformMatrix3fv(int32_t l, int32_t n, const float* v) override { glUniformMatrix3fv(l, n, GL_FALSE, v); }
  void UniformMatrix4fv(int32_t l, int32_t n, const float* v) override { glUniformMatrix4fv(l, n, GL_FALSE, v); }
};

}  // namespace

// The driver is built on the first call and lives until the program ends, so callers must not
// delete it. Building it calls no GL, so the pointer may be fetched before a context exists,
// though not used.
NGLApi* NGLApi::GetDriver() {
  static NGLDriver driver;
  return &driver;
}
