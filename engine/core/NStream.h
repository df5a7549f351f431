#pragma once
// A typed little-endian binary stream over a reference-counted file. Copies
// share one FILE (and its position). Read mode finds the file through the
// stream manager, so pack entries and loose files read alike; write mode
// writes a file whole through the engine's output file, which takes the
// target's place when the last copy of the stream lets go of it (a write
// that failed leaves the target as it was, logged there). Reads past the
// end, or on a stream without a file, give zero values.

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NVecMath.h"

enum EStreamMode {
  StreamMode_None = 0,
  StreamMode_Read = 1,
  StreamMode_Write = 2,
};

class NOutputFile;

struct RefCtdFile {
  FILE* file = nullptr;
  int32_t refCount = 0;
  // Owned, for a written file: committed once the last holder closes the file.
  NOutputFile* output = nullptr;

  RefCtdFile* IncRefCt() {
    ++refCount;
    return this;
  }
  void DecRefCt();
};

// The 8-byte record container formats begin with: u32 type (four characters
// in file order), i16 major, i16 minor.
struct NFileHeader {
  uint32_t type = 0;
  int16_t major = 0;
  int16_t minor = 0;

  NFileHeader() = default;
  NFileHeader(uint32_t type_, int16_t major_, int16_t minor_) : type(type_), major(major_), minor(minor_) {}

  bool IsFileType(uint32_t t) const { return type == t; }
  // Versions compare as the pair (major, minor), major first.
  bool IsAtLeastVersion(int16_t ma, int16_t mi) const { return major > ma || (major == ma && minor >= mi); }
  bool IsVersion(int16_t ma, int16_t mi) const { return IsAtLeastVersion(ma, mi); }
  bool IsAtMostVersion(int16_t ma, int16_t mi) const { return major < ma || (major == ma && minor <= mi); }
  bool IsExactlyVersion(int16_t ma, int16_t mi) const { return major == ma && minor == mi; }
  bool IsBetweenVersionsInclusive(int16_t lowMa, int16_t lowMi, int16_t highMa, int16_t highMi) const {
    return IsAtLeastVersion(lowMa, lowMi) && IsAtMostVersion(highMa, highMi);
  }
};

class NStream {
public:
  NStream() = default;
  NStream(const char* path, EStreamMode mode);
  NStream(const NStream& other);
  NStream& operator=(const NStream& other);
  virtual ~NStream();

  int Open(const char* path, EStreamMode mode);
  void Close();

  EStreamMode GetMode() const { return mode; }
  // The shared FILE, or null when the stream holds none.
  FILE* GetFile() const { return file ? file->file : nullptr; }
  const RefCtdFile* GetHolder() const { return file; }

  // Raw blocks are not among the stream's facilities: both do nothing.
  void Read(void* buffer, int size);
  void Write(const void* buffer, int size);

  int32_t ReadInt();
  uint32_t ReadUInt();
  int16_t ReadShort();
  uint16_t ReadUShort();
  uint8_t ReadByte();
  bool ReadBool();
  float ReadFloat();
  NVec2 ReadVec2();
  NVec3 ReadVec3();
  NVec4 ReadVec4();
  // Text up to the first NUL of the stored bytes.
  NString ReadString();
  NHashedString ReadHashedString();
  NHandle ReadHandle() { return NHandle(); }
  NFileHeader ReadHeader();

  void WriteInt(int32_t v);
  void WriteUInt(uint32_t v);
  void WriteShort(int16_t v);
  void WriteUShort(uint16_t v);
  void WriteByte(uint8_t v);
  void WriteBool(bool v);
  void WriteFloat(float v);
  void WriteVec2(const NVec2& v);
  void WriteVec3(const NVec3& v);
  void WriteVec4(const NVec4& v);
  // Counts the bytes up to the text's first NUL.
  void WriteString(const char* text);
  void WriteString(const NString& text);
  void WriteHashedString(const NHashedString& text);
  void WriteHandle(const NHandle&) {}
  void WriteHeader(const NFileHeader& header);

private:
  void Release();
  // Fills out (zeroed first) with up to count bytes; the tail stays zero.
  void ReadRaw(uint8_t* out, size_t count);
  void WriteRaw(const uint8_t* bytes, size_t count);
  template <typename T>
  T ReadLE();
  template <typename T>
  void WriteLE(T v);
  std::string ReadText();

  EStreamMode mode = StreamMode_None;
  RefCtdFile* file = nullptr;
};
