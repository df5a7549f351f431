/*
 * Moves numbers, vectors, text and headers between memory and a FILE, low byte first whatever the
 * machine's own byte order. Numbers pass through ReadLE or WriteLE to ReadRaw or WriteRaw, and
 * text stores its length the same way. Open gives the stream a RefCtdFile with a count of one,
 * copies raise the count, and the last Release closes the FILE and, for a written one, settles its
 * output. The single write calls report no error: errors are looked for at that close.
 */
#include "engine/core/NStream.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"

#include <fcntl.h>
#include <unistd.h>

void RefCtdFile::DecRefCt() {
  if (refCount <= 0) return;
  if (--refCount > 0) return;
  int error = 0;
  if (file) {
    // Closing comes before Commit because bytes still buffered reach the output's file only here,
    // and a full disk may show no earlier. ferror also catches a write that failed long before;
    // the first error found is kept, with EIO where errno is 0.
    if (std::fflush(file) != 0 || std::ferror(file)) error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
    file = nullptr;
  }
  if (output) {
    if (error) {
      NLog("Stream %s: writing failed (%s); left as it was", PrintablePath(output->Path()).c_str(),
           std::strerror(error));
    } else {
      output->Commit();  // logs its own failure
    }
    delete output;  // an output not committed leaves its target as it was
    output = nullptr;
  }
}

NStream::NStream(const char* path, EStreamMode m) { Open(path, m); }

NStream::NStream(const NStream& other) : mode(other.mode), file(other.file ? other.file->IncRefCt() : nullptr) {}

NStream& NStream::operator=(const NStream& other) {
  if (this == &other) return *this;
  // Take the other's holder before letting go of ours: they may be the same.
  RefCtdFile* shared = other.file ? other.file->IncRefCt() : nullptr;
  Release();
  mode = other.mode;
  file = shared;
  return *this;
}

NStream::~NStream() { Release(); }

void NStream::Release() {
  if (!file) return;
  file->DecRefCt();
  if (file->refCount <= 0) delete file;
  file = nullptr;
}

int NStream::Open(const char* path, EStreamMode m) {
  mode = m;
  Release();
  file = new RefCtdFile;
  file->refCount = 1;
  if (!path) return 0;
  // 0xFF sets every source flag, the plain path included, so a name that no source has is tried as
  // a path. A result of 0 does not promise an open file; GetFile tells.
  if (m == StreamMode_Read) return NStreamMgr::GetInstance()->sopen(&file->file, path, 0xFF);
  if (m == StreamMode_Write) {
    auto* output = new NOutputFile;
    // The FILE gets a duplicate descriptor, so that fclose closes the duplicate and leaves the
    // output's own to Commit.
    const int fd = output->Open(path, "Stream") ? ::fcntl(output->Descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    file->file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file->file) {
      file->output = output;
    } else {
      if (fd >= 0) ::close(fd);
      delete output;
    }
  }
  return 0;
}

void NStream::Close() { Release(); }

void NStream::Read(void*, int) {}
void NStream::Write(const void*, int) {}

void NStream::ReadRaw(uint8_t* out, size_t count) {
  std::memset(out, 0, count);
  if (FILE* f = GetFile()) std::fread(out, 1, count, f);
}

void NStream::WriteRaw(const uint8_t* bytes, size_t count) {
  if (FILE* f = GetFile()) std::fwrite(bytes, 1, count, f);
}

template <typename T>
T NStream::ReadLE() {
  uint8_t b[sizeof(T)];
  ReadRaw(b, sizeof(T));
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
                               std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>>;
  U v = 0;
  // For a short stored as 34 12 (hex), the loop takes 0x34, then adds 0x12 << 8, giving 0x1234.
  // The bits are then copied into T unchanged, which keeps a negative integer or a float intact.
  for (size_t i = 0; i < sizeof(T); ++i) v = U(v | U(U(b[i]) << (8 * i)));
  T out;
  std::memcpy(&out, &v, sizeof(T));
  return out;
}

template <typename T>
void NStream::WriteLE(T value) {
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
                               std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>>;
  U v;
  std::memcpy(&v, &value, sizeof(T));
  uint8_t b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(v >> (8 * i));
  WriteRaw(b, sizeof(T));
}

int32_t NStream::ReadInt() { return ReadLE<int32_t>(); }
uint32_t NStream::ReadUInt() { return ReadLE<uint32_t>(); }
int16_t NStream::ReadShort() { return ReadLE<int16_t>(); }
uint16_t NStream::ReadUShort() { return ReadLE<uint16_t>(); }
uint8_t NStream::ReadByte() { return ReadLE<uint8_t>(); }
bool NStream::ReadBool() { return ReadLE<uint8_t>() != 0; }
float NStream::ReadFloat() { return ReadLE<float>(); }

NVec2 NStream::ReadVec2() {
  // One statement for each component fixes the order; as arguments of one call, the reads could
  // run in either order.
  NVec2 v;
  v.x = ReadFloat();
  v.y = ReadFloat();
  return v;
}

NVec3 NStream::ReadVec3() {
  NVec3 v;
  v.x = ReadFloat();
  v.y = ReadFloat();
  v.z = ReadFloat();
  return v;
}

NVec4 NStream::ReadVec4() {
  NVec4 v;
  v.x = ReadFloat();
  v.y = ReadFloat();
  v.z = ReadFloat();
  v.w = ReadFloat();
  return v;
}

std::string NStream::ReadText() {
  const uint32_t length = ReadUInt();
  std::string text;
  FILE* f = GetFile();
  if (!f) return text;
  // The stored length is not trusted: the text grows only as bytes arrive.
  char chunk[4096];
  // A length of 10000 takes reads of 4096, 4096 and 1808 bytes; a short read means the end or an
  // error.
  for (uint32_t left = length; left > 0;) {
    const size_t want = left < sizeof(chunk) ? left : sizeof(chunk);
    const size_t got = std::fread(chunk, 1, want, f);
    text.append(chunk, got);
    if (got < want) break;
    left -= uint32_t(got);
  }
  // Cut only after the stored length has been read, so that the next value is taken from behind
  // the text even when a NUL stands early in it.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// The byte count bounds the walk over image escapes, whose ids may hold zeros.
NString NStream::ReadString() {
  const std::string text = ReadText();
  return NString(text.c_str(), int(text.size()));
}

NHashedString NStream::ReadHashedString() { return NHashedString(ReadText().c_str(), false); }

NFileHeader NStream::ReadHeader() {
  NFileHeader h;
  h.type = ReadUInt();
  h.major = ReadShort();
  h.minor = ReadShort();
  return h;
}

// WriteLE takes its width from the argument's type, so the parameter types of these methods set
// the bytes in the file.
void NStream::WriteInt(int32_t v) { WriteLE(v); }
void NStream::WriteUInt(uint32_t v) { WriteLE(v); }
void NStream::WriteShort(int16_t v) { WriteLE(v); }
void NStream::WriteUShort(uint16_t v) { WriteLE(v); }
void NStream::WriteByte(uint8_t v) { WriteLE(v); }
void NStream::WriteBool(bool v) { WriteLE(uint8_t(v ? 1 : 0)); }
void NStream::WriteFloat(float v) { WriteLE(v); }

void NStream::WriteVec2(const NVec2& v) {
  WriteFloat(v.x);
  WriteFloat(v.y);
}

void NStream::WriteVec3(const NVec3& v) {
  WriteFloat(v.x);
  WriteFloat(v.y);
  WriteFloat(v.z);
}

void NStream::WriteVec4(const NVec4& v) {
  WriteFloat(v.x);
  WriteFloat(v.y);
  WriteFloat(v.z);
  WriteFloat(v.w);
}

void NStream::WriteString(const char* text) {
  if (!GetFile()) return;
  // A null text is written as an empty one. "abc" takes seven bytes: 3 0 0 0, then the letters,
  // with no NUL.
  const size_t length = text ? std::strlen(text) : 0;
  WriteUInt(uint32_t(length));
  WriteRaw(reinterpret_cast<const uint8_t*>(text), length);
}

void NStream::WriteString(const NString& text) { WriteString(text.text); }

void NStream::WriteHashedString(const NHashedString& text) { WriteString(text.getString()); }

void NStream::WriteHeader(const NFileHeader& header) {
  WriteUInt(header.type);
  WriteShort(header.major);
  WriteShort(header.minor);
}
