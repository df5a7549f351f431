// The renderer's texture and render-target entry points.
#include <GL/glew.h>

#include <cstring>
#include <memory>

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NDDSFile.h"
#include "engine/renderer/NGLApi.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"

namespace {

// The casts are unchecked, so the handle has to be one that CreateTexture produced.
NGLObjectTexture* TextureRecord(void* handle) {
  return static_cast<NGLObjectTexture*>(static_cast<NGLObject*>(handle));
}

// Halves the size once per level and never goes below 1: 20 at level 3 gives 2, and at level 5
// gives 1. The early return keeps the shift below the width of an int, beyond which it would be
// undefined.
int LevelSize(int size, int level) {
  if (level >= 31) return 1;
  const int s = size >> level;
  return s > 0 ? s : 1;
}

// Levels a chain from width x height down to 1 x 1 has.
int FullChainLength(int width, int height) {
  // The longer side decides, since the shorter one stays at 1 once it gets there. 256 x 64 takes
  // eight halvings and so has 9 levels, and 0 x 0 still counts as 1.
  int levels = 1;
  for (int s = width > height ? width : height; s > 1; s >>= 1) ++levels;
  return levels;
}

}  // namespace

// Returns -1 for a format without a GL counterpart, so callers must test for it before handing the
// result to GL.
int NRenderer::GetGLFormat(NTextureFormat format) {
  switch (format) {
    case NTextureFormat_RGB:
      return GL_RGB;
    case NTextureFormat_RGBA:
      return GL_RGBA;
    case NTextureFormat_RGBA16F:
      return GL_RGBA16F;
    case NTextureFormat_RGBA32F:
      return GL_RGBA32F;
    case NTextureFormat_R16F:
      return GL_R16F;
    case NTextureFormat_DXT1:
      return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case NTextureFormat_DXT3:
      return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case NTextureFormat_DXT5:
      return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  }
  return -1;
}

// Makes the GL texture and puts a new record for it in handle. The old handle value is overwritten
// without being freed, so the caller has to release it first. levelCount reports the number asked
// for, even when fewer levels are uploaded. With null data the levels get storage but undefined
// contents.
void NRenderer::CreateTexture(int width, int height, NTextureFormat format, int levels, bool, void*& handle,
                              int& levelCount, const uint8_t* data, size_t dataSize, int bytesPerElement,
                              bool blocks) {
  // GL rejects negative sizes. A size of 0 stays 0 in the record, while LevelSize turns it into a
  // 1-pixel image for GL.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  gl->ActiveTexture(GL_TEXTURE0);
  const int glFormat = GetGLFormat(format);
  const uint32_t name = gl->GenTexture();
  gl->BindTexture(GL_TEXTURE_2D, name);
  if (levels == 1) {
    // GL's default maximum level is far above 0, so with a mipmapping filter a one-level texture
    // would count as incomplete.
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  } else if (levels > 1 && data) {
    // A file's chain may stop short of 1 x 1; sampling must not wait for
    // levels that never come.
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  }
  levelCount = levels;

  int count = levels < 1 ? 1 : levels;
  const int chain = FullChainLength(width, height);
  // Levels past 1 x 1 don't exist: an 8 x 8 picture that asks for 10 levels gets 4.
  if (count > chain) count = chain;
  if (glFormat == -1) {
    NLog("NRenderer::CreateTexture: format %d has no GL format; the texture is left empty", int(format));
    // Skips the uploads but not the record below, so the caller still gets a handle that
    // FreeTexture can release.
    count = 0;
  }
  const bool compressed = NIsCompressedFormat(format);
  // Rows in the data follow each other without padding. A row of five 3-byte pixels takes 15
  // bytes, and with GL's default alignment of 4 it would be read as 16, skewing the picture. The
  // default is put back after the loop.
  if (data) gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    const int w = LevelSize(width, i), h = LevelSize(height, i);
    if (!data) {
      gl->TexImage2D(GL_TEXTURE_2D, i, glFormat, w, h, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      continue;
    }
    const size_t bytes = NDDSLevelSize(w, h, bytesPerElement, blocks);
    // The offset grows only by sizes that passed this test, so it never exceeds dataSize and the
    // unsigned subtraction can't wrap.
    if (bytes > dataSize - offset) {
      NLog("NRenderer::CreateTexture: level %d needs %zu bytes, %zu remain; later levels are left out", i,
           bytes, dataSize - offset);
      break;
    }
    // Compressed blocks go to GL as they are, with their byte count. Other data is read as 8-bit
    // channels in blue-green-red order, with a fourth channel unless an element has 3 bytes.
    if (compressed)
      gl->CompressedTexImage2D(GL_TEXTURE_2D, i, uint32_t(glFormat), w, h, int32_t(bytes), data + offset);
    else
      gl->TexImage2D(GL_TEXTURE_2D, i, glFormat, w, h, bytesPerElement == 3 ? GL_BGR : GL_BGRA,
                     GL_UNSIGNED_BYTE, data + offset);
    offset += bytes;
  }
  if (data) gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl->BindTexture(GL_TEXTURE_2D, 0);
  handle = new NGLObjectTexture(name, width, height, uint32_t(glFormat));
}

// Returns a CPU copy of one level, to be handed back through UnlockTexture with the same level,
// since the level is not remembered. The buffer is cleared first, so an empty texture, a level of
// 31 or more or a failed read gives zeros and not stale bytes.
uint8_t* NRenderer::LockTexture(void* handle, unsigned level, bool) {
  if (!handle) return nullptr;
  NGLObjectTexture* t = TextureRecord(handle);
  uint8_t* buffer = t->Lock();
  std::memset(buffer, 0, t->byteSize > 0 ? size_t(t->byteSize) : 1);
  if (t->byteSize <= 0 || level >= 31) return buffer;
  // Always RGBA bytes, whatever the texture holds: the buffer has room for
  // exactly 4 bytes a pixel.
  gl->ActiveTexture(GL_TEXTURE0);
  gl->BindTexture(GL_TEXTURE_2D, t->glName);
  gl->PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl->GetTexImage(GL_TEXTURE_2D, int32_t(level), GL_RGBA, GL_UNSIGNED_BYTE, buffer);
  gl->BindTexture(GL_TEXTURE_2D, 0);
  return buffer;
}

// Uploads the buffer whether or not the caller changed it, then releases it. Without a preceding
// lock it does nothing.
void NRenderer::UnlockTexture(void* handle, unsigned level) {
  if (!handle) return;
  NGLObjectTexture* t = TextureRecord(handle);
  if (!t->lockBuffer) return;
  // An unsupported format was stored as -1 converted to unsigned, and the cast back recovers it.
  // Such a texture has no image to replace, so only the buffer is released.
  if (t->byteSize > 0 && level < 31 && int32_t(t->format) != -1) {
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, t->glName);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The level keeps its own size; the buffer starts with its pixels.
    gl->TexImage2D(GL_TEXTURE_2D, int32_t(level), int32_t(t->format), LevelSize(t->width, int(level)),
                   LevelSize(t->height, int(level)), GL_RGBA, GL_UNSIGNED_BYTE, t->lockBuffer);
    gl->BindTexture(GL_TEXTURE_2D, 0);
  }
  t->Unlock();
}

// Clears the caller's handle through the reference, so a second call with the same variable does
// nothing.
void NRenderer::FreeTexture(void*& handle) {
  if (!handle) return;
  NGLObjectTexture* t = TextureRecord(handle);
  gl->DeleteTexture(t->glName);
  NGLObjMgr::ReleaseObject(t);
  handle = nullptr;
}

// Reads the file, parses its header and uploads the levels. On failure it returns false and leaves
// the handle and the other outputs as they were.
bool NRenderer::HandleDDSTexture(const char* path, void*& handle, int& width, int& height, int& levelCount,
                                 bool& cubeMap) {
  if (!path || !*path) {
    NLog("DDS: no file name given");
    return false;
  }
  uint8_t* bytes = nullptr;
  int length = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(path, bytes, length, SourceFlag_Packs | SourceFlag_Folders);
  // Frees the file's bytes on every return path. GL has copied the pixels by the time
  // CreateTexture returns, so nothing refers to them afterwards.
  std::unique_ptr<uint8_t[]> owned(bytes);
  if (length < 0) {
    NLog("DDS %s: no pack or folder source holds it", PrintablePath(path).c_str());
    return false;
  }
  // An empty file may come back with a null pointer. The parser then gets this byte's address with
  // length 0, and so never a null pointer.
  static const uint8_t kEmpty = 0;
  NDDSInfo info;
  if (!NParseDDS(bytes ? bytes : &kEmpty, size_t(length), info, PrintablePath(path).c_str())) return false;
  // Both the pointer and the size skip the header, which requires NParseDDS to have turned down
  // any file shorter than kDataOffset. Otherwise the unsigned size would wrap to a huge value.
  CreateTexture(info.width, info.height, info.format, info.levelCount, false, handle, levelCount,
                bytes + NDDS::kDataOffset, size_t(length) - NDDS::kDataOffset, info.bytesPerElement,
                info.blocks);
  width = info.width;
  height = info.height;
  cubeMap = info.cubeMap;
  return true;
}

NTexture* NRenderer::loadTexture(const char* path, NHashedString name, void (*prepare)(NImage&)) {
  return NTexMgr::GetInstance()->loadTexture(path, name, prepare);
}

NTexture* NRenderer::makeTexture(const NImage& image, NHashedString name, void (*prepare)(NImage&)) {
  return NTexMgr::GetInstance()->makeTexture(image, name, prepare);
}

NTexture* NRenderer::makeTexture(int width, int height, NTextureFormat format, NHashedString name, bool mips,
                                 bool usage, bool cubeMap) {
  return NTexMgr::GetInstance()->makeTexture(width, height, format, name, mips, usage, cubeMap);
}

void NRenderer::unloadTexture(NHashedString name) { NTexMgr::GetInstance()->unloadTexture(name); }

// Builds a colour texture and a depth-stencil buffer of the same size and attaches both to a new
// framebuffer. The three handles are overwritten, so they must hold nothing that still needs
// freeing. The draw framebuffer binding ends at 0, not at what was bound before.
void NRenderer::initRenderTarget(NRenderTarget* target, void*& framebuffer, void*& colourTexture,
                                 void*& depthStencilBuffer, bool external) {
  int levelCount = 0;
  CreateTexture(target->width, target->height, target->format, 0, true, colourTexture, levelCount, nullptr, 0,
                0, false);
  // madeFormat records what was really created, while format keeps the request. They differ after
  // the fallback below.
  target->madeFormat = target->format;
  const uint32_t fb = gl->GenFramebuffer();
  gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
  NGLObjectRenderTarget* fbRecord = new NGLObjectRenderTarget(fb);
  target->depthStencil = true;
  const uint32_t rb = gl->GenRenderbuffer();
  depthStencilBuffer = new NGLObjectRenderBuffer(rb);
  gl->BindRenderbuffer(GL_RENDERBUFFER, rb);
  gl->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, target->width, target->height);
  gl->FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
  gl->BindRenderbuffer(GL_RENDERBUFFER, 0);
  gl->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           TextureRecord(colourTexture)->glName, 0);
  uint32_t status = gl->CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE && target->format != NTextureFormat_RGBA) {
    // A format the driver cannot draw into would draw nothing at all; 8-bit
    // RGBA is the one every driver renders to.
    NLog("Render target %d x %d: framebuffer incomplete (0x%04x) with format %d; using RGBA8 instead",
         target->width, target->height, status, int(target->format));
    // The old texture is detached before it is deleted, and the depth-stencil buffer stays
    // attached for the second try.
    gl->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    FreeTexture(colourTexture);
    CreateTexture(target->width, target->height, NTextureFormat_RGBA, 0, true, colourTexture, levelCount,
                  nullptr, 0, 0, false);
    target->madeFormat = NTextureFormat_RGBA;
    gl->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             TextureRecord(colourTexture)->glName, 0);
    status = gl->CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  }
  if (status != GL_FRAMEBUFFER_COMPLETE)
    NLog("Render target %d x %d: framebuffer incomplete (0x%04x); drawing into it shows nothing",
         target->width, target->height, status);
  gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  framebuffer = fbRecord;
  // Only listed targets are deleted by DestroyAllRenderTargets; an external one stays with its
  // owner.
  if (!external) renderTargets.push(target);
}

// Undoes initRenderTarget and accepts handles that are already null. Pass the same external value
// as at creation, because it decides whether the target is taken off the list.
void NRenderer::freeRenderTarget(NRenderTarget* target, void*& framebuffer, void*& colourTexture,
                                 void*& depthStencilBuffer, bool external) {
  FreeTexture(colourTexture);
  if (depthStencilBuffer) {
    NGLObject* rb = static_cast<NGLObject*>(depthStencilBuffer);
    gl->DeleteRenderbuffer(rb->glName);
    NGLObjMgr::ReleaseObject(rb);
  }
  if (framebuffer) {
    NGLObject* fb = static_cast<NGLObject*>(framebuffer);
    gl->DeleteFramebuffer(fb->glName);
    NGLObjMgr::ReleaseObject(fb);
  }
  framebuffer = colourTexture = depthStencilBuffer = nullptr;
  if (!external) renderTargets.eraseElement(target);
}

void NRenderer::DestroyAllRenderTargets() {
  // Deleting a target shrinks the list, so the first entry is fetched anew each round instead of
  // stepping an index.
  while (renderTargets.size() > 0) {
    NRenderTarget* first = renderTargets[0];
    delete first;
    // A target always unlists itself; this only guards the loop.
    if (renderTargets.size() > 0 && renderTargets[0] == first) renderTargets.erase(0, 1);
  }
  renderTargets.checkDeallocate();
}

// Copies level 0 as RGBA bytes. GL writes the whole level, so it goes into the record's own buffer
// first and only the part asked for reaches the caller. A 64 x 64 picture holds 16384 bytes: a
// request for 20000 copies 16384 and leaves the rest of the caller's buffer untouched.
void NRenderer::CopySurfaceToBuffer(void* texture, NColor8* buffer, unsigned byteCount) {
  if (!texture || !buffer) return;
  NGLObjectTexture* t = TextureRecord(texture);
  const size_t held = t->byteSize > 0 ? size_t(t->byteSize) : 0;
  uint8_t* pixels = t->Lock();
  std::memset(pixels, 0, held > 0 ? held : 1);
  if (held > 0) {
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, t->glName);
    gl->PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl->BindTexture(GL_TEXTURE_2D, 0);
  }
  // Never more than the picture holds, whatever the caller asks for.
  const size_t n = byteCount < held ? byteCount : held;
  std::memcpy(buffer, pixels, n);
  // Releases the buffer directly and not through UnlockTexture, which would upload the pixels
  // again. The buffer is the one LockTexture uses, so don't call this on a texture that is still
  // locked.
  t->Unlock();
}
