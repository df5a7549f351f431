#include "fuzz/FuzzEntries.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/NConsoleCommand.h"
#include "engine/app/NHTTP.h"
#include "engine/audio/NM2Tune.h"
#include "engine/audio/NPCSParser.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/audio/NStreamingAudio_PCS.h"
#include "engine/audio/NWaveFile.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NByteCursor.h"
#include "engine/core/NPack.h"
#include "engine/core/NText.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NINIFile.h"
#include "engine/deffile/NINIFileParser.h"
#include "engine/deffile/NSimpleXML.h"
#include "engine/deffile/NXMLTools.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/input/NInputRecorder.h"
#include "engine/renderer/NDDSFile.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NM3D.h"
#include "fuzz/FuzzFiles.h"

namespace {

// A broken invariant is a finding like a crash: say which and stop.
[[noreturn]] void Broken(const char* target, const char* what) {
  std::fprintf(stderr, "fuzz %s: %s\n", target, what);
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(target, condition) \
  do {                                \
    if (!(condition)) Broken(target, #condition); \
  } while (0)

// Bytes with a terminator, for readers of zero-terminated text.
std::string Terminated(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

bool SameTree(const NDefFileNode& a, const NDefFileNode& b) {
  if (!(a.Name == b.Name) || a.Keys.size() != b.Keys.size() || a.Children.size() != b.Children.size()) return false;
  auto p = a.Keys.begin();
  for (auto q = b.Keys.begin(); q != b.Keys.end(); ++p, ++q) {
    const NString& u = (*p).value;
    const NString& v = (*q).value;
    if (!((*p).key == (*q).key) || u.length != v.length || std::memcmp(u.text, v.text, size_t(u.length)) != 0)
      return false;
  }
  for (unsigned i = 0; i < a.Children.size(); ++i)
    if (!SameTree(a.Children[i], b.Children[i])) return false;
  return true;
}

// The cooked form of a tree reads back to the same tree and the same bytes.
void CheckCookedRoundTrip(const char* target, const NDefFile& file) {
  NByteWriter first;
  if (!file.SaveCookedToMemory(first)) return;  // past the writer's limits: refused, not stored
  NDefFile again;
  FUZZ_CHECK(target, again.LoadCookedFromMemory(first.bytes().data(), first.size(), "fuzz round trip"));
  if (!SameTree(file.Root, again.Root)) {
    // Both trees as text, so the difference can be read off the log.
    NString before, after;
    file.OutputXMLText(before, 4);
    again.OutputXMLText(after, 4);
    std::fprintf(stderr, "written:\n%s\nread back:\n%s\n", before.text, after.text);
    Broken(target, "cooked tree reads back different");
  }
  NByteWriter second;
  FUZZ_CHECK(target, again.SaveCookedToMemory(second));
  FUZZ_CHECK(target, first.bytes() == second.bytes());
}

// Every pixel of a decoded image is reachable; a wrong stride or row count
// shows up as an overread under the address checker.
void TouchPixels(const NImage& image) {
  volatile unsigned sum = 0;
  const int64_t pixels = int64_t(image.width) * image.height;
  const int step = pixels > (1 << 16) ? 61 : 1;  // sparse on huge blank pictures
  for (int y = 0; y < image.height; y += step) {
    for (int x = 0; x < image.width; x += step) sum = sum + image.getPixel(x, y).r;
    sum = sum + image.getPixel(image.width - 1, y).a;
  }
  if (image.height > 0) sum = sum + image.getPixel(image.width - 1, image.height - 1).g;
}

bool SamePixels(const NImage& a, const NImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  const int64_t pixels = int64_t(a.width) * a.height;
  const int step = pixels > (1 << 16) ? 61 : 1;
  for (int y = 0; y < a.height; y += step)
    for (int x = 0; x < a.width; x += step) {
      const NColor8 p = a.getPixel(x, y);
      const NColor8 q = b.getPixel(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
    }
  return true;
}

// Decoded pictures store as BMP and read back the same. Large blank
// pictures (a TGA of a type that is not read) are skipped: the copies would
// cost the fuzzer far more time than the reader took.
void CheckBMPRoundTrip(const char* target, const NImage& image) {
  if (int64_t(image.stride) * image.height > (int64_t(4) << 20)) return;
  NByteWriter out;
  if (!image.encodeBMP(out)) return;
  NImage again;
  FUZZ_CHECK(target, again.decodeBMP(out.bytes().data(), out.size(), "fuzz round trip"));
  FUZZ_CHECK(target, SamePixels(image, again));
}

// PNG chunks carry CRCs the fuzzer cannot forge; a second pass mends them so
// mutations reach the chunk parsers and the inflater.
std::vector<uint8_t> WithMendedPNGCRCs(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                            bytes[at + 3];
    if (length > bytes.size() - at - 12) break;
    // CRC-32 over type and body, as zlib's crc32 computes it.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = at + 4; i < at + 8 + length; ++i) {
      crc ^= bytes[i];
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    const size_t c = at + 8 + length;
    bytes[c] = uint8_t(crc >> 24);
    bytes[c + 1] = uint8_t(crc >> 16);
    bytes[c + 2] = uint8_t(crc >> 8);
    bytes[c + 3] = uint8_t(crc);
    at = c + 4;
  }
  return bytes;
}

// The same sections holding the same keys with the same values (as C
// texts), walked in id order as both were built alike.
bool SameEntries(const NINIFile& a, const NINIFile& b) {
  if (a.Sections.size() != b.Sections.size()) return false;
  auto p = a.Sections.begin();
  for (auto q = b.Sections.begin(); q != b.Sections.end(); ++p, ++q) {
    if (!((*p).key == (*q).key) || (*p).value.size() != (*q).value.size()) return false;
    auto e = (*p).value.begin();
    for (auto f = (*q).value.begin(); f != (*q).value.end(); ++e, ++f) {
      const char* u = (*e).value.text ? (*e).value.text : "";
      const char* v = (*f).value.text ? (*f).value.text : "";
      if (!((*e).key == (*f).key) || std::strcmp(u, v) != 0) return false;
    }
  }
  return true;
}

}  // namespace

int FuzzPack(const uint8_t* data, size_t size) {
  const char* target = "pack";
  FuzzMemoryFile file(data, size);
  if (!file.ok()) return 0;
  NPackFile pack;
  const bool opened = pack.OpenForRead(file.path());
  // A tool's read differs only in refusing a magic of neither form.
  NPackFile knownForm;
  const bool knownMagic =
      size >= 4 && (std::memcmp(data, ".npk", 4) == 0 || std::memcmp(data, "npk.", 4) == 0);
  FUZZ_CHECK(target, knownForm.OpenForReadKnownForm(file.path()) == (opened && knownMagic));
  knownForm.Close();
  if (!opened) {
    FUZZ_CHECK(target, !pack.IsOpen() && pack.GetEntryCount() == 0);
    return 0;
  }
  for (int i = 0; i < pack.GetEntryCount(); ++i) {
    const NPackFileContent& c = pack.GetContent(i);
    FUZZ_CHECK(target, uint64_t(c.offset) + c.size <= size);
    char* name = nullptr;
    int declared = -1;
    pack.GetEntryDetails(i, name, declared);
    FUZZ_CHECK(target, name && declared == int(c.size));
    // Equal names after folding: the first record answers.
    const int found = pack.Find(name);
    FUZZ_CHECK(target, found >= 0 && found <= i);
    FUZZ_CHECK(target, NPackFile::FoldName(pack.GetContent(found).name) == NPackFile::FoldName(name));

    uint8_t* bytes = nullptr;
    int got = -1;
    pack.GetEntry(i, bytes, got);
    FUZZ_CHECK(target, bytes && got == int(c.size) && bytes[got] == 0);
    FUZZ_CHECK(target, got == 0 || std::memcmp(bytes, data + c.offset, size_t(got)) == 0);
    delete[] bytes;

    FILE* f = nullptr;
    FUZZ_CHECK(target, pack.popen(&f, name) == 0 && f);
    std::vector<uint8_t> window(size_t(pack.GetContent(found).size) + 1);
    const size_t read = std::fread(window.data(), 1, window.size(), f);
    FUZZ_CHECK(target, read == pack.GetContent(found).size);
    std::fclose(f);
    delete[] name;
  }
  NUtilVector<NString> names;
  pack.ListFiles(names, "*.ndd");
  pack.ListFiles(names, nullptr);
  FUZZ_CHECK(target, names.size() >= unsigned(pack.GetEntryCount()));
  return 1;
}

int FuzzNdd(const uint8_t* data, size_t size) {
  const char* target = "ndd";
  NDefFile file;
  if (!file.LoadCookedFromMemory(data, size, "fuzz")) {
    FUZZ_CHECK(target, file.Root.Keys.empty() && file.Root.Children.empty());
    return 0;
  }
  CheckCookedRoundTrip(target, file);
  NString text;
  file.OutputXMLText(text, 0);
  return 1;
}

int FuzzIni(const uint8_t* data, size_t size, int variant) {
  const char* text = reinterpret_cast<const char*>(data);
  const int length = int(size);
  NINIFileParser parser;
  NINIFileParser::MapType map;
  parser.ParseINIFileTextToMap(text, length, map);
  // The parser keeps scratch buffers between calls; a second text goes
  // through the same object.
  parser.ParseINIFileTextToMap(text, length / 2, map);

  NINIFile ini;
  ini.BuildINIFile(text, length, false, false);
  // A third read of each text, so only in its own variant.
  if (variant == 1) {
    NINIFile sensitive;
    sensitive.BuildINIFile(text, length, true, true);
  }

  // Saved, the entries read back; the writer drops bytes that would add
  // lines, so after one save the entries stay the same from save to save.
  const std::string path = FuzzScratchFolder() + "/fuzz.ini";
  if (ini.SaveINIFile(path.c_str())) {
    const std::vector<uint8_t> first = FuzzReadFile(path);
    NINIFile again;
    again.BuildINIFile(reinterpret_cast<const char*>(first.data()), int(first.size()), false, false);
    FUZZ_CHECK("ini", again.SaveINIFile(path.c_str()));
    const std::vector<uint8_t> second = FuzzReadFile(path);
    NINIFile third;
    third.BuildINIFile(reinterpret_cast<const char*>(second.data()), int(second.size()), false, false);
    if (!SameEntries(again, third)) {
      std::fprintf(stderr, "written:\n%.*s\nwritten again:\n%.*s\n", int(first.size()),
                   reinterpret_cast<const char*>(first.data()), int(second.size()),
                   reinterpret_cast<const char*>(second.data()));
      Broken("ini", "saved entries read back different");
    }
  }
  ::unlink(path.c_str());
  return 1;
}

int FuzzXml(const uint8_t* data, size_t size) {
  const char* target = "xml";
  const char* text = reinterpret_cast<const char*>(data);
  NXMLFile xml;
  const bool ok = NXMLFile::ParseTreesFromText(xml.trees, text, int(size), nullptr);

  // Whatever was read builds a definition tree that cooks and reads back.
  NDefFile def;
  NDefFile::BuildFromXMLFile_TreeArray(def.Root, xml.trees);
  CheckCookedRoundTrip(target, def);

  // Written back out, the trees parse again into as many top-level elements.
  char* written = nullptr;
  size_t writtenSize = 0;
  FILE* out = ::open_memstream(&written, &writtenSize);
  if (out) {
    NXMLFile::WriteTreesToFile(xml.trees, out, 0);
    std::fclose(out);
    NXMLFile again;
    NXMLFile::ParseTreesFromText(again.trees, written, int(writtenSize), nullptr);
    FUZZ_CHECK(target, again.trees.size() == xml.trees.size());
    std::free(written);
  }

  // The same text inside an element, whose text runs go to that parent.
  NXMLTree parent;
  NXMLFile::ParseTreesFromText(parent.children, text, int(size), &parent);
  return ok ? 1 : 0;
}

int FuzzSimpleXml(const uint8_t* data, size_t size) {
  const std::string text = Terminated(data, size);
  NSXMLElement root;
  const bool parsed = root.Parse(text.c_str());
  FuzzDailiesDump(root);
  return parsed ? 1 : 0;
}

int FuzzBmp(const uint8_t* data, size_t size) {
  NImage image;
  if (!image.decodeBMP(data, size, "fuzz")) return 0;
  TouchPixels(image);
  CheckBMPRoundTrip("bmp", image);
  return 1;
}

int FuzzTga(const uint8_t* data, size_t size) {
  NImage image;
  if (!image.decodeTGA(data, size, "fuzz")) return 0;
  TouchPixels(image);
  CheckBMPRoundTrip("tga", image);
  return 1;
}

int FuzzPng(const uint8_t* data, size_t size) {
  NImage image;
  int accepted = 0;
  if (image.decodePNG(data, size, "fuzz")) {
    TouchPixels(image);
    CheckBMPRoundTrip("png", image);
    accepted = 1;
  }
  const std::vector<uint8_t> mended = WithMendedPNGCRCs(data, size);
  NImage again;
  if (again.decodePNG(mended.data(), mended.size(), "fuzz")) {
    TouchPixels(again);
    CheckBMPRoundTrip("png", again);
  }
  return accepted;
}

int FuzzPal(const uint8_t* data, size_t size) {
  // Palettes load into an image that already has one: 256 entries, and the
  // 16 of a 4-bit picture.
  NImage full;
  full.init(1, 1, 1, -1);
  NImage packed;
  packed.init(2, 1, 1, 4);
  const bool a = full.decodePAL(data, size, "fuzz");
  const bool b = packed.decodePAL(data, size, "fuzz");
  TouchPixels(full);
  TouchPixels(packed);
  return a || b ? 1 : 0;
}

int FuzzNci(const uint8_t* data, size_t size) {
  const char* target = "nci";
  NImage image;
  if (!image.decodeNCI(data, size, "fuzz")) return 0;
  TouchPixels(image);
  NByteWriter out;
  if (image.encodeNCI(out)) {
    NImage again;
    FUZZ_CHECK(target, again.decodeNCI(out.bytes().data(), out.size(), "fuzz round trip"));
    FUZZ_CHECK(target, again.width == image.width && again.height == image.height);
  }
  return 1;
}

int FuzzDds(const uint8_t* data, size_t size) {
  const char* target = "dds";
  NDDSInfo info;
  if (!NParseDDS(data, size, info, "fuzz")) return 0;
  FUZZ_CHECK(target, info.width > 0 && info.height > 0);
  FUZZ_CHECK(target, info.levelCount > 0 && size_t(info.levelCount) <= info.levels.size());
  volatile uint8_t sum = 0;
  for (const NDDSLevel& level : info.levels) {
    FUZZ_CHECK(target, level.offset >= NDDS::kDataOffset);
    FUZZ_CHECK(target, level.offset <= size && level.size <= size - level.offset);
    FUZZ_CHECK(target, level.size == NDDSLevelSize(level.width, level.height, info.bytesPerElement, info.blocks));
    // The upload reads each level whole; its ends must be inside the input.
    if (level.size) sum = sum + data[level.offset] + data[level.offset + level.size - 1];
  }
  return 1;
}

int FuzzM3d(const uint8_t* data, size_t size) {
  const char* target = "m3d";
  NMeshData mesh;
  if (!ParseM3D(data, size, "fuzz", mesh)) {
    FUZZ_CHECK(target, mesh.vertexCount == 0 && mesh.streams.empty() && mesh.indices.empty());
    return 0;
  }
  // What the upload takes: every index names a vertex, every stream holds
  // one element per vertex.
  FUZZ_CHECK(target, mesh.vertexCount > 0);
  for (uint16_t index : mesh.indices) FUZZ_CHECK(target, index < mesh.vertexCount);
  for (const NMeshStream& stream : mesh.streams)
    FUZZ_CHECK(target, stream.elementSize > 0 &&
                           stream.data.size() == size_t(mesh.vertexCount) * size_t(stream.elementSize));

  // Written out, the mesh reads back and writes the same bytes again.
  NM3DFileInfo info;
  DescribeM3D(mesh, info);
  std::vector<uint8_t> first;
  if (WriteM3D(info, first)) {
    NMeshData again;
    FUZZ_CHECK(target, ParseM3D(first.data(), first.size(), "fuzz round trip", again));
    NM3DFileInfo againInfo;
    DescribeM3D(again, againInfo);
    std::vector<uint8_t> second;
    FUZZ_CHECK(target, WriteM3D(againInfo, second));
    FUZZ_CHECK(target, first == second);
  }
  return 1;
}

namespace {
uint32_t PinnedClock() { return 0x5EED0000u; }
}  // namespace

int FuzzNsd(const uint8_t* data, size_t size) {
  const char* target = "nsd";
  const bool checked = NSaveFile::CheckImage(data, size, "fuzz");
  FuzzMemoryFile file(data, size);
  if (!file.ok()) return 0;
  NSerialResource store;
  const bool loaded = store.LoadFromDisk(file.path());
  // The check and the load walk the same bytes the same way.
  FUZZ_CHECK(target, checked == loaded);
  if (!loaded) return 0;
  CheckWorldSaveSections(store, target);

  // What was loaded saves, loads back and saves to the same bytes.
  uint32_t (*clock)() = NSaveFile::Clock;
  NSaveFile::Clock = PinnedClock;
  const std::string first = FuzzScratchFolder() + "/first.nsd";
  const std::string second = FuzzScratchFolder() + "/second.nsd";
  if (store.SaveToDisk(first.c_str())) {
    NSerialResource again;
    FUZZ_CHECK(target, again.LoadFromDisk(first.c_str()));
    FUZZ_CHECK(target, again.SaveToDisk(second.c_str()));
    std::vector<uint8_t> a, b;
    FUZZ_CHECK(target, NSaveFile::ReadWholeFile(first.c_str(), a) && NSaveFile::ReadWholeFile(second.c_str(), b));
    FUZZ_CHECK(target, a == b);
  }
  ::unlink(first.c_str());
  ::unlink(second.c_str());
  NSaveFile::Clock = clock;
  return 1;
}

namespace {
void IgnoreCommand(NUtilVector<char*>&, void*) {}

const NConsoleCommandRegistry& FuzzRegistry() {
  static NConsoleCommandRegistry* registry = [] {
    auto* r = new NConsoleCommandRegistry;
    r->Register(NHashedString("help"), IgnoreCommand, NString("help [command]"), false);
    r->Register(NHashedString("give"), IgnoreCommand, NString("give <item> [count]"), true);
    r->Register(NHashedString("god"), IgnoreCommand, NString("god"), true);
    r->Register(NHashedString("quit"), IgnoreCommand, NString("quit"), false);
    return r;
  }();
  return *registry;
}
}  // namespace

int FuzzConsole(const uint8_t* data, size_t size) {
  const char* target = "console";
  const std::string line = Terminated(data, size);
  NConsoleArgs args;
  args.parse(line.c_str());
  size_t total = 0;
  for (char* arg : args.args) {
    FUZZ_CHECK(target, arg != nullptr);
    total += std::strlen(arg);
  }
  FUZZ_CHECK(target, total <= line.size());
  // A second parse replaces the first.
  args.parse(line.c_str() + line.size() / 2);

  NUtilVector<ConsoleCommandMatch> matches;
  const int typed = FuzzRegistry().GetAutocompleteMatches(line.c_str(), matches, true);
  FUZZ_CHECK(target, typed >= 0 && size_t(typed) <= line.size());
  FuzzRegistry().GetAutocompleteMatches(line.c_str(), matches, false);
  args.parse(line.c_str());
  FuzzGameConsoleLine(args.args);
  return args.args.empty() ? 0 : 1;
}

int FuzzHttp(const uint8_t* data, size_t size) {
  const char* target = "http";
  const char* text = reinterpret_cast<const char*>(data);
  // The reply as the worker reads it: receive blocks of varying size (drawn
  // from the bytes themselves), then the close.
  NHTTPReply pieces;
  std::string piecesBody;
  uint32_t seed = uint32_t(size) * 2654435761u + (size ? data[0] : 0u);
  for (size_t at = 0; at < size;) {
    seed = seed * 1664525u + 1013904223u;
    const size_t block = std::min<size_t>(size - at, 1 + (seed >> 16) % NHTTPMgr::kReceiveBlock);
    NHTTPMgr::ParseReply(pieces, text + at, block, false, piecesBody);
    at += block;
  }
  const NHTTPReply::Result result = NHTTPMgr::ParseReply(pieces, nullptr, 0, true, piecesBody);
  FUZZ_CHECK(target, result != NHTTPReply::Result::NeedMore);

  // The same bytes in one block give the same reading.
  NHTTPReply once;
  std::string onceBody;
  FUZZ_CHECK(target, NHTTPMgr::ParseReply(once, text, size, true, onceBody) == result);
  FUZZ_CHECK(target, once.status == pieces.status && once.headerLength == pieces.headerLength);
  FUZZ_CHECK(target, once.framing == pieces.framing && once.contentLength == pieces.contentLength);
  FUZZ_CHECK(target, once.headers == pieces.headers && once.rangeStart == pieces.rangeStart);
  if (result == NHTTPReply::Result::Complete) {
    FUZZ_CHECK(target, onceBody == piecesBody);
    // The body is never longer than what arrived after the header block,
    // and a body of announced length is exactly that long.
    FUZZ_CHECK(target, pieces.headerLength > 0 && size_t(pieces.headerLength) <= size);
    FUZZ_CHECK(target, piecesBody.size() == size_t(pieces.bodyBytes));
    FUZZ_CHECK(target, piecesBody.size() <= size - size_t(pieces.headerLength));
    if (pieces.framing == NHTTPReply::Framing::Length && pieces.status != 204 && pieces.status != 304)
      FUZZ_CHECK(target, int64_t(piecesBody.size()) == pieces.contentLength);
  }

  // Form fields and replies use percent-encoding; decoding what was encoded
  // gives the bytes back.
  char* encoded = nullptr;
  int encodedLength = 0;
  NURLEncoder::Encode(text, int(size), encoded, encodedLength);
  char* decoded = nullptr;
  int decodedLength = 0;
  NURLEncoder::Decode(encoded, encodedLength, decoded, decodedLength);
  FUZZ_CHECK(target, size_t(decodedLength) == size && std::memcmp(decoded, text, size) == 0);
  delete[] encoded;
  delete[] decoded;
  NURLEncoder::Decode(text, int(size), decoded, decodedLength);
  FUZZ_CHECK(target, size_t(decodedLength) <= size);
  delete[] decoded;
  return result == NHTTPReply::Result::Complete ? 1 : 0;
}

int FuzzWav(const uint8_t* data, size_t size) {
  const char* target = "wav";
  FuzzMemoryFile file(data, size);
  FILE* handle = file.ok() ? std::fopen(file.path(), "rb") : nullptr;
  if (!handle) return 0;
  NWaveFile wave;
  wave.FileSize = int32_t(size);
  if (!wave.ReadFromHandle(handle, "fuzz")) return 0;
  // The samples lie inside the input, in a format the mixer plays.
  FUZZ_CHECK(target, wave.DataStart >= 44 && wave.DataLength >= 0);
  FUZZ_CHECK(target, size_t(wave.DataStart) + size_t(wave.DataLength) <= size);
  FUZZ_CHECK(target, (wave.Format[0] == 1 || wave.Format[0] == 2) && (wave.Format[1] == 8 || wave.Format[1] == 16));
  FUZZ_CHECK(target, wave.Format[2] > 0);

  // Loaded into memory as the manager does: the buffer holds exactly the samples.
  VELMAudioMixer().Init();
  wave.PostInit(false);
  wave.Buffer = VELMAudioBuffer::CreateFromDesc(wave.Desc);
  void* r1 = nullptr;
  void* r2 = nullptr;
  uint32_t l1 = 0, l2 = 0;
  wave.InitBuffer(r1, l1, r2, l2);
  wave.PreFillBuffer(r1, l1, r2, l2);
  wave.PostInitBuffer(r1, l1, r2, l2);
  FUZZ_CHECK(target, wave.Handle == nullptr);
  FUZZ_CHECK(target, wave.Buffer->Size == uint32_t(wave.DataLength));
  const uint8_t flip = wave.Format[1] == 8 ? 0x80 : 0;
  for (uint32_t i = 0; i < wave.Buffer->Size; ++i)
    FUZZ_CHECK(target, wave.Buffer->Data[i] == uint8_t(data[size_t(wave.DataStart) + i] ^ flip));

  // Reading on past the end repeats the samples from their start.
  FILE* again = std::fopen(file.path(), "rb");
  if (again && fseeko(again, wave.DataStart, SEEK_SET) == 0) {
    std::vector<char> looped(size_t(wave.DataLength) * 2 + 7);
    FUZZ_CHECK(target, !wave.FillBuffer(looped.data(), int(looped.size()), false, again));
    for (size_t i = 0; i < looped.size(); ++i) {
      const uint8_t expected = wave.DataLength > 0
                                   ? uint8_t(data[size_t(wave.DataStart) + i % size_t(wave.DataLength)] ^ flip)
                                   : 0;
      FUZZ_CHECK(target, uint8_t(looped[i]) == expected);
    }
  }
  if (again) std::fclose(again);

  // The mixer plays whatever rate and length came out, looping and not.
  unsigned char out[4096];
  wave.Buffer->Play(true);
  VELMAudioMixer::MixerFunc(nullptr, out, sizeof(out));
  wave.Buffer->SetCurrentPosition(0);
  wave.Buffer->Play(false);
  VELMAudioMixer::MixerFunc(nullptr, out, sizeof(out));
  return 1;
}

int FuzzPlayString(const uint8_t* data, size_t size) {
  const char* target = "playstring";
  NPCSTune tune;
  const bool parsed = NPCSParser::ParsePlayString(reinterpret_cast<const char*>(data), size, tune);
  FUZZ_CHECK(target, parsed == !tune.Notes.empty());
  // Every note is in the table or a rest, lasts a while and sounds for a share of it.
  for (const NPCSDatum& d : tune.Notes) {
    FUZZ_CHECK(target, d.Note == -1 || (d.Note >= 0 && d.Note < NPCSParser::kNoteCount));
    FUZZ_CHECK(target, d.Duration > 0.0f && std::isfinite(d.Duration));
    FUZZ_CHECK(target, d.OnFraction >= 0.0f && d.OnFraction <= 1.0f);
  }
  if (!parsed) return 0;
  // Played looping, from its start and from its last note on into the loop,
  // the tune makes only the square's two levels and silence, and its time
  // always moves on. (Starting at the last note reaches the loop without
  // playing a long tune through.)
  static NStreamingAudio_PCS* speaker = new NStreamingAudio_PCS;
  NPCSTune_Playing playing;
  playing.Tune = tune;
  playing.Tune.bLoop = true;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      playing.NoteIndex = int32_t(tune.Notes.size()) - 1;
      playing.NoteTime = 0.0f;
    }
    for (int i = 0; i < 2500; ++i) {
      const int16_t v = speaker->NextSample(playing);
      FUZZ_CHECK(target, v == 0 || v == NStreamingAudio_PCS::kHigh || v == NStreamingAudio_PCS::kLow);
      FUZZ_CHECK(target, playing.NoteIndex >= 0 && unsigned(playing.NoteIndex) < tune.Notes.size());
      FUZZ_CHECK(target, playing.Phase >= 0.0f && playing.Phase <= 6.2831855f);
    }
  }
  FUZZ_CHECK(target, !playing.bFinished);
  return 1;
}

int FuzzNm2(const uint8_t* data, size_t size) {
  const char* target = "nm2";
  NM2Tune tune;
  const bool read = tune.ReadFromBytes(data, size, "fuzz");
  // Never more rows than the bytes could hold; a refusal leaves the idle tune.
  FUZZ_CHECK(target, tune.Rows.size() <= size / 16 + 1);
  if (!read) FUZZ_CHECK(target, tune.Rows.size() == 1 && tune.bLoop && tune.Rows[0].Pulse1.Volume == 0.0f);
  for (const NM2Datum& row : tune.Rows)
    for (int c = 0; c < 4; ++c) {
      const NM2SingleDatum& d = row.Channel(c);
      FUZZ_CHECK(target, std::isfinite(d.PhaseStep) && d.PhaseStep >= 0.0f);
      FUZZ_CHECK(target, d.Volume >= 0.0f && d.Volume <= 15.0f);
    }
  // Played, whatever its loop point, it makes bounded values and its row
  // stays inside the tune (or it has finished).
  static NStreamingAudio_NMS* synth = new NStreamingAudio_NMS;
  NM2Tune_Playing playing;
  playing.Tune = tune;
  const float peak = NStreamingAudio_NMS::MixChannels(15, 15, 15, 15);
  for (int i = 0; i < 3000; ++i) {
    const float v = synth->SynthesizeSample(playing);
    FUZZ_CHECK(target, v >= 0.0f && v <= peak);
    FUZZ_CHECK(target, playing.bFinished || (playing.Row >= 0 && unsigned(playing.Row) < tune.Rows.size()));
  }
  return read ? 1 : 0;
}

int FuzzNir(const uint8_t* data, size_t size) {
  const char* target = "nir";
  NInputRecorder recorder;
  const bool read = recorder.ReadRecording(data, size, "fuzz");
  // Never more events than the bytes hold, and a step the frame can use.
  FUZZ_CHECK(target, size_t(recorder.events.size()) * 12 <= size);
  FUZZ_CHECK(target, std::isfinite(recorder.fixedStep) && recorder.fixedStep >= 0);
  if (!read) return 0;

  // Written out, the recording reads back and writes the same bytes again.
  std::vector<uint8_t> first, second;
  recorder.WriteRecording(first);
  NInputRecorder again;
  FUZZ_CHECK(target, again.ReadRecording(first.data(), first.size(), "fuzz round trip"));
  again.WriteRecording(second);
  FUZZ_CHECK(target, first == second);
  return 1;
}

void FuzzFrameUpkeep() { NStringMgr::GetInstance()->update(); }

const FuzzTarget kFuzzTargets[] = {
    {"pack", FuzzPack},   {"ndd", FuzzNdd}, {"xml", FuzzXml},
    {.name = "ini", .variantEntry = FuzzIni, .variants = 2},
    {"simple_xml", FuzzSimpleXml}, {"bmp", FuzzBmp}, {"tga", FuzzTga}, {"png", FuzzPng},
    {"pal", FuzzPal},     {"nci", FuzzNci}, {"dds", FuzzDds}, {"console", FuzzConsole},
    {"http", FuzzHttp}, {"m3d", FuzzM3d}, {"nsd", FuzzNsd}, {"wav", FuzzWav},
    {"playstring", FuzzPlayString}, {"nm2", FuzzNm2},
    {"nir", FuzzNir},
    {"map", FuzzMap}, {"tile_collision", FuzzTileCollision}, {"tile_animations", FuzzTileAnimations},
    {"tile_customs", FuzzTileCustoms},
    {"master_palette", FuzzMasterPalette}, {"uv", FuzzGlyphMapping},
    {"damage_rules", FuzzDamageRules},
    {"dialog_markup", FuzzDialogMarkup},
    {.name = "slot_summary", .variantEntry = FuzzSlotSummary, .variants = 2},
    {"control_bindings", FuzzControlBindings},
    {"mapc", FuzzMapSource}, {"nm2c", FuzzTuneSource}, {"sfxgen", FuzzSoundSource},
    {"fontbake", FuzzFontSource}, {"crtmesh", FuzzMeshSource},
    {"nddcook_xml", FuzzCookXml}, {"nddcook_ini", FuzzCookIni},
};
const size_t kFuzzTargetCount = sizeof(kFuzzTargets) / sizeof(kFuzzTargets[0]);
