/*
 * Calls made through the interface end up in one list of text lines, which count() and has() then
 * search. Most calls do no more than format their arguments. Some also keep a little state:
 * generated names come from a shared counter, and buffers have real memory behind them so that
 * mapping works. Queries are answered from public fields that the test sets beforehand, and
 * state-setting calls such as ColorMask don't change those answers. Several queries,
 * GetUniformLocation and GetProgramiv among them, leave no line in the list.
 */
#pragma once
// An NGLApi that draws nothing: it writes each call as one line of text
// ("Uniform2f(3, 1, 2)") and answers queries from tables the test fills in,
// so renderer logic can be checked, and timed, without a driver.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/renderer/NGLApi.h"

namespace trov_test {

class GLRecorder : public NGLApi {
 public:
  struct Uniform {
    std::string name;
    int32_t size;
    uint32_t type;
  };

  // Off: only the counters run (for benchmarks).
  bool keepCalls = true;
  // In call order, and growing until clearCalls; a long run with keepCalls on holds a string for
  // each logged call.
  std::vector<std::string> calls;
  // This and drawCalls count with keepCalls off too, and clearCalls doesn't reset them, so a test
  // compares against an earlier value or uses a fresh recorder.
  int attribLocationQueries = 0;
  int drawCalls = 0;

  // Query answers.
  std::map<std::string, int32_t> attribLocations;   // missing: -1
  std::map<std::string, int32_t> uniformLocations;  // missing: -1
  // The position in this list is the index that GetActiveUniform takes, and its length is the
  // count GetProgramiv reports.
  std::vector<Uniform> activeUniforms;
  // One answer for all shaders, as linkOk is for all programs; change it between two compiles to
  // let only one of them fail.
  bool compileOk = true;
  bool linkOk = true;
  // What GetBooleanv reports. ColorMask and DepthMask are only logged, so set these by hand to
  // play a state that the renderer has to save and restore.
  uint8_t colorMask[4] = {1, 1, 1, 1};
  uint8_t depthMask = 1;
  int32_t stencilMask = 0xff;

  // Drops the text alone: counters, generated names, bindings and buffer memory stay, so objects
  // made before remain usable.
  void clearCalls() { calls.clear(); }
  // Calls whose text starts with prefix.
  int count(const std::string& prefix) const {
    int n = 0;
    // The comparison gives true, added as 1, on a match. A prefix without the bracket can catch
    // more than one function: "Uniform1f" also counts Uniform1fv, while "Uniform1f(" doesn't. An
    // empty prefix counts every line.
    for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Matches the whole line, so the arguments must be spelled as the log formats them: hexadecimal
  // in lower case without leading zeros (0x0B71 becomes 0xb71), and bools as 0 or 1.
  bool has(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }

  void Enable(uint32_t cap) override { log("Enable(0x%x)", cap); }
  void Disable(uint32_t cap) override { log("Disable(0x%x)", cap); }
  void FrontFace(uint32_t mode) override { log("FrontFace(0x%x)", mode); }
  void CullFace(uint32_t mode) override { log("CullFace(0x%x)", mode); }
  void DepthMask(bool on) override { log("DepthMask(%d)", int(on)); }
  void ColorMask(bool r, bool g, bool b, bool a) override { log("ColorMask(%d, %d, %d, %d)", r, g, b, a); }
  void StencilMask(uint32_t mask) override { log("StencilMask(0x%x)", mask); }
  // Writes four bytes for the colour mask and one for the depth mask. For another name out stays
  // as it was, so the caller's own initial value shows through.
  void GetBooleanv(uint32_t name, uint8_t* out) override {
    if (name == 0x0C23)
      for (int i = 0; i < 4; ++i) out[i] = colorMask[i];
    if (name == 0x0B72) *out = depthMask;
  }
  void GetIntegerv(uint32_t name, int32_t* out) override {
    if (name == 0x0B98) *out = stencilMask;
  }
  // %g drops trailing zeros and keeps six significant digits: 1.0f is logged as 1 and 0.5f as 0.5.
  // Expected texts have to be written the same way.
  void ClearColor(float r, float g, float b, float a) override { log("ClearColor(%g, %g, %g, %g)", r, g, b, a); }
  void ClearDepth(double d) override { log("ClearDepth(%g)", d); }
  void ClearStencil(int32_t s) override { log("ClearStencil(%d)", s); }
  void Clear(uint32_t mask) override { log("Clear(0x%x)", mask); }
  void Viewport(int32_t x, int32_t y, int32_t w, int32_t h) override { log("Viewport(%d, %d, %d, %d)", x, y, w, h); }
  void Scissor(int32_t x, int32_t y, int32_t w, int32_t h) override { log("Scissor(%d, %d, %d, %d)", x, y, w, h); }
  void BindFramebuffer(uint32_t target, uint32_t fb) override { log("BindFramebuffer(0x%x, %u)", target, fb); }
  void BlendFunc(uint32_t s, uint32_t d) override { log("BlendFunc(0x%x, 0x%x)", s, d); }
  void AlphaFunc(uint32_t f, float ref) override { log("AlphaFunc(0x%x, %g)", f, ref); }
  void DepthFunc(uint32_t f) override { log("DepthFunc(0x%x)", f); }
  void PolygonMode(uint32_t face, uint32_t mode) override { log("PolygonMode(0x%x, 0x%x)", face, mode); }
  void DepthRange(double n, double f) override { log("DepthRange(%g, %g)", n, f); }
  void Hint(uint32_t t, uint32_t m) override { log("Hint(0x%x, 0x%x)", t, m); }

  uint32_t GenBuffer() override {
    // Buffers, textures, framebuffers, renderbuffers, shaders and programs draw from the same
    // counter, so a number in the log points to one object whatever its kind. It also means that
    // the numbers depend on the order in which objects are made.
    uint32_t b = nextName++;
    log("GenBuffer() = %u", b);
    return b;
  }
  void DeleteBuffer(uint32_t b) override {
    log("DeleteBuffer(%u)", b);
    // Frees the memory, so a pointer MapBuffer gave for this buffer ends here.
    storage.erase(b);
  }
  void BindBuffer(uint32_t target, uint32_t b) override {
    log("BindBuffer(0x%x, %u)", target, b);
    bound[target] = b;
  }
  void BufferData(uint32_t target, intptr_t size, const void*, uint32_t usage) override {
    log("BufferData(0x%x, %ld, 0x%x)", target, long(size), usage);
    // The caller's data isn't copied: the buffer holds size zero bytes afterwards. Memory belongs
    // to the buffer bound to the target, or to entry 0 when none was bound. Assigning may move it,
    // which ends earlier mapped pointers.
    storage[bound[target]].assign(size_t(size), 0);
  }
  void* MapBuffer(uint32_t target, uint32_t access) override {
    log("MapBuffer(0x%x, 0x%x)", target, access);
    std::vector<uint8_t>& s = storage[bound[target]];
    // Points straight into the stored bytes, so what the renderer writes stays there for a later
    // map. A buffer without data gives null, which lets a test play a failed mapping.
    return s.empty() ? nullptr : s.data();
  }
  void UnmapBuffer(uint32_t target) override { log("UnmapBuffer(0x%x)", target); }
  int32_t GetAttribLocation(uint32_t program, const char* name) override {
    // Counted before the lookup and apart from the log, so a test can check that locations are
    // cached even with keepCalls off.
    ++attribLocationQueries;
    auto it = attribLocations.find(name);
    int32_t l = it == attribLocations.end() ? -1 : it->second;
    log("GetAttribLocation(%u, %s) = %d", program, name, l);
    return l;
  }
  void EnableVertexAttribArray(uint32_t i) override { log("EnableVertexAttribArray(%u)", i); }
  void DisableVertexAttribArray(uint32_t i) override { log("DisableVertexAttribArray(%u)", i); }
  void VertexAttribPointer(uint32_t i, int32_t size, uint32_t type, bool norm, int32_t stride, const void*) override {
    // The pointer or offset argument is left out of the text, so the log can't tell two calls
    // apart that differ only in it.
    log("VertexAttribPointer(%u, %d, 0x%x, %d, %d)", i, size, type, int(norm), stride);
  }
  // The underscore keeps the parameter from hiding the method count().
  void DrawElements(uint32_t mode, int32_t count_, uint32_t type, const void*) override {
    ++drawCalls;
    log("DrawElements(0x%x, %d, 0x%x)", mode, count_, type);
  }

  void ActiveTexture(uint32_t unit) override { log("ActiveTexture(0x%x)", unit); }
  void BindTexture(uint32_t target, uint32_t t) override { log("BindTexture(0x%x, %u)", target, t); }
  void GenerateMipmap(uint32_t target) override { log("GenerateMipmap(0x%x)", target); }
  void TexParameteri(uint32_t t, uint32_t n, int32_t v) override { log("TexParameteri(0x%x, 0x%x, 0x%x)", t, n, v); }
  void TexParameterfv(uint32_t t, uint32_t n, const float* v) override {
    // Reads four floats whatever the parameter name, so v must point to at least four.
    log("TexParameterfv(0x%x, 0x%x, %g, %g, %g, %g)", t, n, v[0], v[1], v[2], v[3]);
  }
  uint32_t GenTexture() override {
    uint32_t t = nextName++;
    log("GenTexture() = %u", t);
    return t;
  }
  void DeleteTexture(uint32_t t) override { log("DeleteTexture(%u)", t); }
  void PixelStorei(uint32_t n, int32_t v) override { log("PixelStorei(0x%x, %d)", n, v); }
  void TexImage2D(uint32_t t, int32_t level, int32_t internal, int32_t w, int32_t h, uint32_t format, uint32_t type,
                  const void* data) override {
    // Only whether pixels were given is logged, which tells an upload from a bare allocation.
    log("TexImage2D(0x%x, %d, 0x%x, %d, %d, 0x%x, 0x%x, %s)", t, level, internal, w, h, format, type,
        data ? "data" : "null");
  }
  void CompressedTexImage2D(uint32_t t, int32_t level, uint32_t internal, int32_t w, int32_t h, int32_t size,
                            const void*) override {
    log("CompressedTexImage2D(0x%x, %d, 0x%x, %d, %d, %d)", t, level, internal, w, h, size);
  }
  // Fills the level with texImageByte, as much as the test says it holds.
  uint8_t texImageByte = 0;
  // At 0 GetTexImage writes nothing.
  size_t texImageBytes = 0;
  void GetTexImage(uint32_t t, int32_t level, uint32_t format, uint32_t type, void* out) override {
    log("GetTexImage(0x%x, %d, 0x%x, 0x%x)", t, level, format, type);
    // Level, format and type don't limit the write: out must have room for texImageBytes bytes on
    // each call.
    std::fill_n(static_cast<uint8_t*>(out), texImageBytes, texImageByte);
  }

  // Answers of CheckFramebufferStatus, front first; complete once empty.
  std::vector<uint32_t> framebufferStatus;
  uint32_t GenFramebuffer() override {
    uint32_t f = nextName++;
    log("GenFramebuffer() = %u", f);
    return f;
  }
  void DeleteFramebuffer(uint32_t f) override { log("DeleteFramebuffer(%u)", f); }
  uint32_t CheckFramebufferStatus(uint32_t target) override {
    uint32_t status = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE
    if (!framebufferStatus.empty()) {
      // Each call uses up one answer. With {0x8CD6} in the list the first check returns 0x8CD6 and
      // the second 0x8CD5, which plays a first attempt that fails and a fallback that works.
      status = framebufferStatus.front();
      framebufferStatus.erase(framebufferStatus.begin());
    }
    log("CheckFramebufferStatus(0x%x) = 0x%x", target, status);
    return status;
  }
  void FramebufferTexture2D(uint32_t t, uint32_t a, uint32_t tt, uint32_t tex, int32_t level) override {
    log("FramebufferTexture2D(0x%x, 0x%x, 0x%x, %u, %d)", t, a, tt, tex, level);
  }
  void FramebufferRenderbuffer(uint32_t t, uint32_t a, uint32_t rt, uint32_t rb) override {
    log("FramebufferRenderbuffer(0x%x, 0x%x, 0x%x, %u)", t, a, rt, rb);
  }
  uint32_t GenRenderbuffer() override {
    uint32_t r = nextName++;
    log("GenRenderbuffer() = %u", r);
    return r;
  }
  void DeleteRenderbuffer(uint32_t r) override { log("DeleteRenderbuffer(%u)", r); }
  void BindRenderbuffer(uint32_t t, uint32_t r) override { log("BindRenderbuffer(0x%x, %u)", t, r); }
  void RenderbufferStorage(uint32_t t, uint32_t f, int32_t w, int32_t h) override {
    log("RenderbufferStorage(0x%x, 0x%x, %d, %d)", t, f, w, h);
  }

  uint32_t CreateShader(uint32_t type) override {
    uint32_t s = nextName++;
    log("CreateShader(0x%x) = %u", type, s);
    return s;
  }
  void ShaderSource(uint32_t s, const char* text, int32_t length) override {
    // The source itself isn't kept; the log shows whether there was one and the length as passed.
    log("ShaderSource(%u, %s, %d)", s, text ? "text" : "null", length);
  }
  void CompileShader(uint32_t s) override { log("CompileShader(%u)", s); }
  void GetShaderiv(uint32_t, uint32_t name, int32_t* out) override {
    if (name == 0x8B81) *out = compileOk ? 1 : 0;  // GL_COMPILE_STATUS
    // Reported after a success as well. It has room for both fixed messages with their terminator:
    // "bad shader" needs 11 bytes and "bad link" 9.
    if (name == 0x8B84) *out = 16;                  // GL_INFO_LOG_LENGTH
  }
  void GetShaderInfoLog(uint32_t, int32_t size, char* out) override { std::snprintf(out, size_t(size), "bad shader"); }
  uint32_t CreateProgram() override {
    uint32_t p = nextName++;
    log("CreateProgram() = %u", p);
    return p;
  }
  void AttachShader(uint32_t p, uint32_t s) override { log("AttachShader(%u, %u)", p, s); }
  void DetachShader(uint32_t p, uint32_t s) override { log("DetachShader(%u, %u)", p, s); }
  void LinkProgram(uint32_t p) override { log("LinkProgram(%u)", p); }
  void GetProgramiv(uint32_t, uint32_t name, int32_t* out) override {
    if (name == 0x8B82) *out = linkOk ? 1 : 0;                 // GL_LINK_STATUS
    if (name == 0x8B84) *out = 16;                             // GL_INFO_LOG_LENGTH
    if (name == 0x8B86) *out = int32_t(activeUniforms.size());  // GL_ACTIVE_UNIFORMS
    if (name == 0x8B87) {                                       // GL_ACTIVE_UNIFORM_MAX_LENGTH
      size_t longest = 0;
      // The extra 1 is for the terminating zero: a longest name of "color" gives 6. Without
      // uniforms the answer is 0.
      for (const Uniform& u : activeUniforms) longest = std::max(longest, u.name.size() + 1);
      *out = int32_t(longest);
    }
  }
  void GetProgramInfoLog(uint32_t, int32_t size, char* out) override { std::snprintf(out, size_t(size), "bad link"); }
  void UseProgram(uint32_t p) override { log("UseProgram(%u)", p); }
  void DeleteProgram(uint32_t p) override { log("DeleteProgram(%u)", p); }
  void DeleteShader(uint32_t s) override { log("DeleteShader(%u)", s); }
  void GetActiveUniform(uint32_t, uint32_t index, int32_t bufSize, int32_t* size, uint32_t* type,
                        char* name) override {
    // An index past the end throws std::out_of_range, so a renderer loop that runs too far shows
    // up at once.
    const Uniform& u = activeUniforms.at(index);
    // Cuts a name that doesn't fit to bufSize - 1 characters and still terminates it.
    std::snprintf(name, size_t(bufSize), "%s", u.name.c_str());
    *size = u.size;
    *type = u.type;
  }
  // The program is ignored: one table serves them all.
  int32_t GetUniformLocation(uint32_t, const char* name) override {
    auto it = uniformLocations.find(name);
    return it == uniformLocations.end() ? -1 : it->second;
  }

  void Uniform1i(int32_t l, int32_t v) override { log("Uniform1i(%d, %d)", l, v); }
  void Uniform1iv(int32_t l, int32_t n, const int32_t* v) override {
    // Built as a string because n is open-ended and log() has a fixed buffer. Values 5 and 6 at
    // location 2 give "Uniform1iv(2, 2, 5, 6)".
    std::string s = "Uniform1iv(" + std::to_string(l) + ", " + std::to_string(n);
    for (int32_t i = 0; i < n; ++i) s += ", " + std::to_string(v[i]);
    put(s + ")");
  }
  void Uniform1f(int32_t l, float v) override { log("Uniform1f(%d, %g)", l, v); }
  // Location and count only; unlike Uniform1iv, the values don't reach the log.
  void Uniform1fv(int32_t l, int32_t n, const float*) override { log("Uniform1fv(%d, %d)", l, n); }
  void Uniform2f(int32_t l, float x, float y) override { log("Uniform2f(%d, %g, %g)", l, x, y); }
  void Uniform3f(int32_t l, float x, float y, float z) override { log("Uniform3f(%d, %g, %g, %g)", l, x, y, z); }
  void Uniform4f(int32_t l, float x, float y, float z, float w) override {
    log("Uniform4f(%d, %g, %g, %g, %g)", l, x, y, z, w);
  }
  void Uniform4fv(int32_t l, int32_t n, const float*) override { log("Uniform4fv(%d, %d)", l, n); }
  void UniformMatrix2fv(int32_t l, int32_t n, const float* v) override { matrix("UniformMatrix2fv", l, n, v, 4); }
  void UniformMatrix3fv(int32_t l, int32_t n, const float* v) override { matrix("UniformMatrix3fv", l, n, v, 9); }
  void UniformMatrix4fv(int32_t l, int32_t n, const float* v) override { matrix("UniformMatrix4fv", l, n, v, 16); }

 private:
  template <typename... A>
  void log(const char* format, A... args) {
    // Returns before any formatting, so a benchmark doesn't pay for the text.
    if (!keepCalls) return;
    char buffer[256];
    // Text longer than 255 characters is cut here, which matters for calls that log a name.
    std::snprintf(buffer, sizeof(buffer), format, args...);
    calls.emplace_back(buffer);
  }
  void log(const char* text) {
    if (keepCalls) calls.emplace_back(text);
  }
  void put(const std::string& s) {
    if (keepCalls) calls.push_back(s);
  }
  // values is the number of floats in one matrix. With n above 1 the text shows the full n but
  // only the first matrix, for example "UniformMatrix2fv(5, 1, 1, 0, 0, 1)" for one identity
  // matrix at location 5.
  void matrix(const char* name, int32_t l, int32_t n, const float* v, int values) {
    if (!keepCalls) return;
    char buffer[32];
    std::string s = std::string(name) + "(" + std::to_string(l) + ", " + std::to_string(n);
    for (int i = 0; i < values; ++i) {
      std::snprintf(buffer, sizeof(buffer), ", %g", v[i]);
      s += buffer;
    }
    calls.push_back(s + ")");
  }

  // Starts at 1 because 0 means "no object" in GL.
  uint32_t nextName = 1;
  // The buffer last bound to each target; BufferData and MapBuffer find their memory through it.
  std::map<uint32_t, uint32_t> bound;
  std::map<uint32_t, std::vector<uint8_t>> storage;
};

}  // namespace trov_test
