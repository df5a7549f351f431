#include "tools/crtmesh/CRTMesh.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/deffile/NINIFile.h"
#include "engine/renderer/NM3D.h"
#include "tools/common/EngineLogEcho.h"
#include "tools/common/PrintableText.h"
#include "tools/common/ReadSource.h"
#include "tools/common/WriteOutput.h"

namespace crtmesh {

namespace {

constexpr int kMaxVertices = 65536;

struct Arrays {
  std::vector<NVec3> positions;
  std::vector<NVec3> normals;
  std::vector<NVec2> texcoords;
  std::vector<uint16_t> indices;
};

void Finish(Arrays& a, NMeshData& out) {
  out = NMeshData();
  out.vertexCount = int32_t(a.positions.size());
  out.AddStream(StreamUsage_Position, a.positions);
  out.AddStream(StreamUsage_Normal, a.normals);
  out.AddStream(StreamUsage_TexCoord0, a.texcoords);
  out.indices = std::move(a.indices);
}

bool Positive(float v) { return v > 0.0f && std::isfinite(v); }

// Widened before the sum, so no count the file gives can overflow.
bool GridFits(int columns, int rows) {
  return columns >= 1 && rows >= 1 && (int64_t(columns) + 1) * (int64_t(rows) + 1) <= kMaxVertices;
}

bool SameIgnoringCase(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

std::string_view TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\v\f");
  if (first == std::string_view::npos) return std::string_view();
  return s.substr(first, s.find_last_not_of(" \t\v\f") - first + 1);
}

// The line (from 1) of the entry the INI reader takes for section.key: the
// last one, since a later entry replaces an earlier. 0 when there is none.
// Walks the lines as the reader does: comments open with ';', headers with
// '[', and an entry splits at its first '=' or ':'.
int LineOf(const std::string& text, const char* section, const char* key) {
  int found = 0;
  int line = 1;
  bool inSection = false;
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size() && text[at] != '\0') {
    size_t end = at;
    while (end < text.size() && text[end] != '\0' && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view l(text.data() + at, end - at);
    const size_t first = l.find_first_not_of(" \t");
    if (first != std::string_view::npos && l[first] != ';') {
      if (l[first] == '[') {
        const size_t close = l.find(']', first + 1);
        inSection = SameIgnoringCase(l.substr(first + 1, close == std::string_view::npos ? close : close - first - 1),
                                     section);
      }
      const size_t separator = l.find_first_of("=:");
      if (inSection && separator != std::string_view::npos && SameIgnoringCase(TrimBlanks(l.substr(0, separator)), key))
        found = line;
    }
    if (end >= text.size() || text[end] == '\0') break;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    at = end + 1;
    ++line;
  }
  return found;
}

std::string AtLine(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); }

// A grid count of [Screen]: a whole number of 1 or more that leaves room for
// the other (at least 2 vertices across it), or the refusal at its line.
bool ReadGridCount(const NINIFile& ini, const std::string& text, const char* key, int& count, std::string& error) {
  NString value;
  ini.GetEntry(NHashedString("Screen"), NHashedString(key), value);
  const char* digits = value.text ? value.text : "";
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(digits, &end, 10);
  if (end == digits || *end != '\0' || errno == ERANGE || n < 1 || n > kMaxVertices / 2 - 1) {
    error = AtLine(LineOf(text, "Screen", key)) + "Screen: " + key + " \"" +
            tools::PrintableText(digits, 32) + "\" must be a whole number from 1 to " +
            std::to_string(kMaxVertices / 2 - 1);
    return false;
  }
  count = int(n);
  return true;
}

// What a number of a section must be: a size above 0, which must be given,
// or a place, 0 unless given.
enum class NumberKind { Size, Place };

// A number of a section, finite as a float; or the refusal at its line.
// "nan", "inf" and words are not numbers here, so nothing past this reaches
// the builders unchecked.
bool ReadNumber(const NINIFile& ini, const std::string& text, const char* section, const char* key, NumberKind kind,
                float& out, std::string& error) {
  const bool size = kind == NumberKind::Size;
  NString value;
  ini.GetEntry(NHashedString(section), NHashedString(key), value);
  const std::string word(TrimBlanks(value.text ? std::string_view(value.text, size_t(value.length)) : ""));
  const int line = LineOf(text, section, key);
  if (line == 0 && word.empty()) {
    if (size) error = std::string(section) + ": " + key + " must be given, a positive number";
    out = 0.0f;
    return !size;
  }
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  const float f = float(v);
  if (word.empty() || *end != '\0' || !std::isfinite(v) || !std::isfinite(f) || (size && !(f > 0.0f))) {
    error = AtLine(line) + section + ": " + key + " \"" + tools::PrintableText(word, 32) + "\" must be " +
            (size ? "a positive number" : "a number");
    return false;
  }
  out = f;
  return true;
}

// Tube coordinates of a point: its projection onto the face, (0, 0) at the
// viewer's top left (+y is the viewer's left, +z up).
NVec2 TubeCoord(const NVec3& p, float width, float height) {
  return NVec2((0.5f * width - p.y) / width, (0.5f * height - p.z) / height);
}

}  // namespace

bool BuildScreen(const ScreenShape& s, NMeshData& out, std::string& error) {
  out = NMeshData();
  if (!Positive(s.width) || !Positive(s.height) || !Positive(s.radius)) {
    error = "Screen: Width, Height and Radius must be positive";
    return false;
  }
  const double halfDiagonal2 = 0.25 * (double(s.width) * s.width + double(s.height) * s.height);
  const double r2 = double(s.radius) * s.radius;
  if (r2 <= halfDiagonal2) {
    error = "Screen: the Radius does not reach the corners (it must exceed half the diagonal)";
    return false;
  }
  if (!GridFits(s.columns, s.rows)) {
    error = "Screen: Columns and Rows must be 1 or more, with (Columns + 1) x (Rows + 1) at most 65536";
    return false;
  }
  // The sphere's centre lies behind the face, so the corners touch x = 0 and
  // the middle stands `bulge` in front of them.
  const double bulge = s.radius - std::sqrt(r2 - halfDiagonal2);
  const double centreX = s.radius - bulge;
  Arrays a;
  for (int j = 0; j <= s.rows; ++j) {
    for (int i = 0; i <= s.columns; ++i) {
      const double u = double(i) / s.columns, v = double(j) / s.rows;
      const double y = (0.5 - u) * s.width, z = (0.5 - v) * s.height;
      const double behind = std::sqrt(r2 - y * y - z * z);
      const NVec3 p(float(centreX - behind), float(y), float(z));
      a.positions.push_back(p);
      a.normals.push_back(Normalize(NVec3(float(-behind), float(y), float(z))));
      a.texcoords.push_back(NVec2(float(u), float(v)));
    }
  }
  const int stride = s.columns + 1;
  for (int j = 0; j < s.rows; ++j) {
    for (int i = 0; i < s.columns; ++i) {
      const uint16_t k = uint16_t(j * stride + i);
      const uint16_t below = uint16_t(k + stride);
      a.indices.insert(a.indices.end(), {k, below, uint16_t(below + 1), k, uint16_t(below + 1), uint16_t(k + 1)});
    }
  }
  Finish(a, out);
  return true;
}

bool BuildHousing(const HousingShape& s, NMeshData& out, std::string& error) {
  out = NMeshData();
  if (!Positive(s.width) || !Positive(s.height) || !Positive(s.bevelWidth) || !Positive(s.bevelDepth) ||
      !Positive(s.bezel) || !Positive(s.depth)) {
    error = "Housing: Width, Height, BevelWidth, BevelDepth, Bezel and Depth must be positive";
    return false;
  }
  if (s.bevelWidth >= s.bezel) {
    error = "Housing: the BevelWidth must be less than the Bezel";
    return false;
  }
  if (s.depth <= s.bevelDepth) {
    error = "Housing: the Depth must reach behind the tube (more than the BevelDepth)";
    return false;
  }
  // The profile from the opening outwards and back: rectangles (half width,
  // half height, x), each walked counterclockwise as the viewer sees it.
  struct Ring {
    float halfWidth, halfHeight, x;
  };
  const float w = 0.5f * s.width, h = 0.5f * s.height;
  const Ring rings[4] = {{w, h, 0.0f},
                         {w + s.bevelWidth, h + s.bevelWidth, -s.bevelDepth},
                         {w + s.bezel, h + s.bezel, -s.bevelDepth},
                         {w + s.bezel, h + s.bezel, s.depth - s.bevelDepth}};
  auto corner = [](const Ring& r, int k) {
    // Bottom left, bottom right, top right, top left, as the viewer sees them.
    const float y[4] = {r.halfWidth, -r.halfWidth, -r.halfWidth, r.halfWidth};
    const float z[4] = {-r.halfHeight, -r.halfHeight, r.halfHeight, r.halfHeight};
    return NVec3(r.x, y[k], z[k]);
  };
  Arrays a;
  auto quad = [&](const NVec3 (&q)[4]) {
    // The profile runs outwards and back, so the side towards the viewer and
    // away from the cabinet's inside is on the profile's right.
    const NVec3 normal = Normalize((q[3] - q[0]).cross(q[1] - q[0]));
    const uint16_t first = uint16_t(a.positions.size());
    for (const NVec3& p : q) {
      a.positions.push_back(p);
      a.normals.push_back(normal);
      a.texcoords.push_back(TubeCoord(p, s.width, s.height));
    }
    a.indices.insert(a.indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2),
                                       uint16_t(first + 3)});
  };
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 4; ++k) {
      const int next = (k + 1) % 4;
      const NVec3 q[4] = {corner(rings[r], k), corner(rings[r], next), corner(rings[r + 1], next),
                          corner(rings[r + 1], k)};
      quad(q);
    }
  }
  // The back panel, facing away from the viewer.
  const NVec3 back[4] = {corner(rings[3], 0), corner(rings[3], 1), corner(rings[3], 2), corner(rings[3], 3)};
  quad(back);
  Finish(a, out);
  return true;
}

bool BuildLogo(const LogoShape& s, NMeshData& out, std::string& error) {
  out = NMeshData();
  if (!Positive(s.scale) || !Positive(s.depth) || !std::isfinite(s.centreX) || !std::isfinite(s.centreY)) {
    error = "Logo: Scale and Depth must be positive, CentreX and CentreY finite";
    return false;
  }
  if (s.pieces.empty()) {
    error = "Logo: no pieces";
    return false;
  }
  // 4 front, 4 back and 4 x 4 side vertices a piece.
  if (s.pieces.size() * 24 > size_t(kMaxVertices)) {
    error = "Logo: too many pieces for 16-bit indices";
    return false;
  }
  NVec2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
  for (const auto& piece : s.pieces) {
    if (piece.size() != 4) {
      error = "Logo: every piece needs four corners";
      return false;
    }
    for (const NVec2& p : piece) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        error = "Logo: a corner is not a number";
        return false;
      }
      lo = NVec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
      hi = NVec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
  }
  const NVec2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
  const float w = std::max(hi.x - lo.x, 1e-6f), h = std::max(hi.y - lo.y, 1e-6f);
  const float half = 0.5f * s.depth;
  auto world = [&](const NVec2& p, float z) {
    return NVec3(s.centreX + (p.y - mid.y) * s.scale, s.centreY - (p.x - mid.x) * s.scale, z);
  };
  auto uv = [&](const NVec2& p) { return NVec2((p.x - lo.x) / w, (hi.y - p.y) / h); };
  Arrays a;
  auto face = [&](const NVec3 (&q)[4], const NVec2 (&t)[4], const NVec3& normal) {
    const uint16_t first = uint16_t(a.positions.size());
    for (int k = 0; k < 4; ++k) {
      a.positions.push_back(q[k]);
      a.normals.push_back(normal);
      a.texcoords.push_back(t[k]);
    }
    a.indices.insert(a.indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2),
                                       uint16_t(first + 3)});
  };
  for (const auto& piece : s.pieces) {
    const NVec2 t[4] = {uv(piece[0]), uv(piece[1]), uv(piece[2]), uv(piece[3])};
    const NVec3 front[4] = {world(piece[0], half), world(piece[1], half), world(piece[2], half),
                            world(piece[3], half)};
    const NVec3 back[4] = {world(piece[3], -half), world(piece[2], -half), world(piece[1], -half),
                           world(piece[0], -half)};
    const NVec2 tb[4] = {t[3], t[2], t[1], t[0]};
    face(front, t, NVec3(0.0f, 0.0f, 1.0f));
    face(back, tb, NVec3(0.0f, 0.0f, -1.0f));
    for (int k = 0; k < 4; ++k) {
      const NVec2& p = piece[k];
      const NVec2& q = piece[(k + 1) % 4];
      if (std::fabs(p.x - q.x) + std::fabs(p.y - q.y) < 1e-6f) continue;  // a triangle's repeated corner
      // Outwards from a counterclockwise outline, carried into the world.
      const NVec3 outward = world(NVec2(mid.x + (q.y - p.y), mid.y - (q.x - p.x)), 0.0f) - world(mid, 0.0f);
      const NVec3 side[4] = {world(p, half), world(p, -half), world(q, -half), world(q, half)};
      const NVec2 ts[4] = {uv(p), uv(p), uv(q), uv(q)};
      face(side, ts, Normalize(outward));
    }
  }
  Finish(a, out);
  return true;
}

bool BuildFromDescription(const std::string& text, NMeshData& out, std::string& error) {
  out = NMeshData();
  NINIFile ini;
  ini.BuildINIFile(text.data(), int(text.size()), false, false);
  auto read = [&](const char* section, const char* key) {
    NString value;
    ini.GetEntry(NHashedString(section), NHashedString(key), value);
    return value;
  };
  const bool screen = ini.Sections.exists(NHashedString("Screen"));
  const bool housing = ini.Sections.exists(NHashedString("Housing"));
  const bool logo = ini.Sections.exists(NHashedString("Logo"));
  if (int(screen) + int(housing) + int(logo) != 1) {
    error = "the description needs exactly one [Screen], [Housing] or [Logo] section";
    return false;
  }
  const auto size = [&](const char* section, const char* key, float& out) {
    return ReadNumber(ini, text, section, key, NumberKind::Size, out, error);
  };
  const auto place = [&](const char* section, const char* key, float& out) {
    return ReadNumber(ini, text, section, key, NumberKind::Place, out, error);
  };
  if (logo) {
    LogoShape s;
    if (!size("Logo", "Scale", s.scale) || !size("Logo", "Depth", s.depth) || !place("Logo", "CentreX", s.centreX) ||
        !place("Logo", "CentreY", s.centreY))
      return false;
    for (int i = 1;; ++i) {
      const std::string key = "Piece" + std::to_string(i);
      const NString corners = read("Logo", key.c_str());
      if (corners.length == 0) break;
      float v[8];
      char extra = 0;
      if (std::sscanf(corners.text, "%f %f %f %f %f %f %f %f %c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                      &extra) != 8) {
        error = AtLine(LineOf(text, "Logo", key.c_str())) + "Logo: " + key + " needs eight numbers";
        return false;
      }
      for (float corner : v) {
        if (!std::isfinite(corner)) {
          error = AtLine(LineOf(text, "Logo", key.c_str())) + "Logo: " + key + " has a corner that is not a number";
          return false;
        }
      }
      s.pieces.push_back({NVec2(v[0], v[1]), NVec2(v[2], v[3]), NVec2(v[4], v[5]), NVec2(v[6], v[7])});
    }
    return BuildLogo(s, out, error);
  }
  if (screen) {
    ScreenShape s;
    if (!size("Screen", "Width", s.width) || !size("Screen", "Height", s.height) ||
        !size("Screen", "Radius", s.radius))
      return false;
    if (!ReadGridCount(ini, text, "Columns", s.columns, error) || !ReadGridCount(ini, text, "Rows", s.rows, error))
      return false;
    if (!GridFits(s.columns, s.rows)) {
      // Named at whichever of the two comes last, where the grid outgrew the limit.
      const int line = std::max(LineOf(text, "Screen", "Columns"), LineOf(text, "Screen", "Rows"));
      error = AtLine(line) + "Screen: (Columns + 1) x (Rows + 1) is more than 65536 vertices";
      return false;
    }
    return BuildScreen(s, out, error);
  }
  HousingShape s;
  if (!size("Housing", "Width", s.width) || !size("Housing", "Height", s.height) ||
      !size("Housing", "BevelWidth", s.bevelWidth) || !size("Housing", "BevelDepth", s.bevelDepth) ||
      !size("Housing", "Bezel", s.bezel) || !size("Housing", "Depth", s.depth))
    return false;
  return BuildHousing(s, out, error);
}

bool WriteMesh(const NMeshData& mesh, std::vector<uint8_t>& bytes) {
  NM3DFileInfo info;
  DescribeM3D(mesh, info);
  return WriteM3D(info, bytes);
}

int Run(int argc, const char* const* argv) {
  if (argc != 3) {
    std::fputs("usage: crtmesh <description> <output.m3d>\n", stderr);
    return 2;
  }
  std::string text;
  if (!tools::ReadSource("crtmesh", argv[1], text)) return 1;
  NMeshData mesh;
  std::string error;
  if (!BuildFromDescription(text, mesh, error)) {
    std::fprintf(stderr, "crtmesh: %s: %s\n", tools::PrintablePath(argv[1]).c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes;
  {
    // The mesh writer says why it failed in the engine's log.
    const tools::EngineLogEcho echo("crtmesh");
    if (!WriteMesh(mesh, bytes)) {
      std::fprintf(stderr, "crtmesh: cannot write \"%s\": the mesh cannot be stored\n",
                   tools::PrintablePath(argv[2]).c_str());
      return 1;
    }
  }
  return tools::WriteReplacing("crtmesh", argv[2], bytes.data(), bytes.size()) ? 0 : 1;
}

}  // namespace crtmesh
