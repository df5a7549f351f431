#include "tools/crtmesh/CRTMesh.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "engine/deffile/NINIFile.h"
#include "engine/renderer/NM3D.h"
#include "tools/common/EngineLogEcho.h"
#include "tools/common/ReadSource.h"
#include "tools/common/Usage.h"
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

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\v\f");
  if (first == std::string_view::npos) return std::string_view();
  return s.substr(first, s.find_last_not_of(" \t\v\f") - first + 1);
}

// The description's lines as the INI reader takes them, each header and
// entry with its line (from 1): comments open with ';', headers with '[',
// an entry splits at its first '=' or ':' (on a header line too), and the
// reader stops at a NUL byte.
struct Layout {
  struct Header {
    int line;
    std::string_view name;
    bool closed;  // its ']' is there
  };
  struct Entry {
    int line;
    int header;  // index into headers; -1 before the first
    std::string_view key;
  };
  std::vector<Header> headers;
  std::vector<Entry> entries;
  int nulLine = 0;  // the line of a NUL byte; 0 when there is none

  explicit Layout(const std::string& text) {
    int line = 1;
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size() && text[at] != '\0') {
      size_t end = at;
      while (end < text.size() && text[end] != '\0' && text[end] != '\r' && text[end] != '\n') ++end;
      const std::string_view l(text.data() + at, end - at);
      const size_t first = l.find_first_not_of(" \t");
      if (first != std::string_view::npos && l[first] != ';') {
        if (l[first] == '[') {
          const size_t close = l.find(']', first + 1);
          headers.push_back({line, l.substr(first + 1, close == std::string_view::npos ? close : close - first - 1),
                             close != std::string_view::npos});
        }
        const size_t separator = l.find_first_of("=:");
        if (separator != std::string_view::npos)
          entries.push_back({line, int(headers.size()) - 1, TrimBlanks(l.substr(0, separator))});
      }
      if (end >= text.size()) break;
      if (text[end] == '\0') {
        nulLine = line;
        break;
      }
      if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
      at = end + 1;
      ++line;
    }
    if (at < text.size() && text[at] == '\0') nulLine = line;
  }

  bool InSection(const Entry& entry, const char* section) const {
    return entry.header >= 0 && SameIgnoringCase(headers[size_t(entry.header)].name, section);
  }

  // The line of the entry the reader takes for section.key: the last one,
  // since a later entry replaces an earlier. 0 when there is none.
  int LineOf(const char* section, std::string_view key) const {
    int found = 0;
    for (const Entry& entry : entries)
      if (InSection(entry, section) && SameIgnoringCase(entry.key, key)) found = entry.line;
    return found;
  }

  // The line of the first header of section; 0 when there is none.
  int HeaderLine(const char* section) const {
    for (const Header& header : headers)
      if (SameIgnoringCase(header.name, section)) return header.line;
    return 0;
  }
};

std::string AtLine(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); }

// A grid count of [Screen]: a whole number of 1 or more that leaves room for
// the other (at least 2 vertices across it), or the refusal at its line (at
// the section's header when it is not given).
bool ReadGridCount(const NINIFile& ini, const Layout& layout, const char* key, int& count, std::string& error) {
  NString value;
  ini.GetEntry(NHashedString("Screen"), NHashedString(key), value);
  const char* digits = value.text ? value.text : "";
  const int line = layout.LineOf("Screen", key);
  const std::string range = "a whole number from 1 to " + std::to_string(kMaxVertices / 2 - 1);
  if (line == 0) {
    error = AtLine(layout.HeaderLine("Screen")) + "Screen: " + key + " must be given, " + range;
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(digits, &end, 10);
  if (end == digits || *end != '\0' || errno == ERANGE || n < 1 || n > kMaxVertices / 2 - 1) {
    error = AtLine(line) + "Screen: " + key + " \"" + PrintableText(digits, 32) + "\" must be " + range;
    return false;
  }
  count = int(n);
  return true;
}

// What a number of a section must be: a size above 0, which must be given,
// or a place, 0 unless given.
enum class NumberKind { Size, Place };

// A number of a section, finite as a float; or the refusal at its line (at
// the section's header when a size is not given). "nan", "inf" and words are
// not numbers here, so nothing past this reaches the builders unchecked.
bool ReadNumber(const NINIFile& ini, const Layout& layout, const char* section, const char* key, NumberKind kind,
                float& out, std::string& error) {
  const bool size = kind == NumberKind::Size;
  NString value;
  ini.GetEntry(NHashedString(section), NHashedString(key), value);
  const std::string word(TrimBlanks(value.text ? std::string_view(value.text, size_t(value.length)) : ""));
  const int line = layout.LineOf(section, key);
  if (line == 0) {
    if (size) error = AtLine(layout.HeaderLine(section)) + section + ": " + key + " must be given, a positive number";
    out = 0.0f;
    return !size;
  }
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  const float f = float(v);
  if (word.empty() || *end != '\0' || !std::isfinite(v) || !std::isfinite(f) || (size && !(f > 0.0f))) {
    error = AtLine(line) + section + ": " + key + " \"" + PrintableText(word, 32) + "\" must be " +
            (size ? "a positive number" : "a number");
    return false;
  }
  out = f;
  return true;
}

// The number of a Logo key "Piece<N>" (N from 1, written without leading
// zeros); 0 for any other key.
int PieceNumber(std::string_view key) {
  if (key.size() < 6 || key.size() > 14 || !SameIgnoringCase(key.substr(0, 5), "Piece") || key[5] == '0') return 0;
  int n = 0;
  for (char c : key.substr(5)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Why a piece's outline cannot be drawn as the builder draws it: a convex
// outline, its corners counterclockwise, with room inside. A corner given
// twice in a row is one corner (a triangle); empty when the outline is good.
std::string OutlineFault(const std::vector<NVec2>& piece) {
  std::vector<NVec2> corners;
  for (size_t k = 0; k < piece.size(); ++k) {
    const NVec2& p = piece[k];
    const NVec2& next = piece[(k + 1) % piece.size()];
    // The builder's own test for a repeated corner.
    if (std::fabs(p.x - next.x) + std::fabs(p.y - next.y) >= 1e-6f) corners.push_back(p);
  }
  if (corners.size() < 3) return "has no area: fewer than three different corners";
  bool left = false, right = false;
  double area = 0.0;
  for (size_t k = 0; k < corners.size(); ++k) {
    const NVec2& a = corners[k];
    const NVec2& b = corners[(k + 1) % corners.size()];
    const NVec2& c = corners[(k + 2) % corners.size()];
    const double turn = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
    left = left || turn > 0.0;
    right = right || turn < 0.0;
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  if (left && right) return "is not convex";
  if (!(area > 0.0) && !(area < 0.0)) return "has no area: its corners lie on one line";
  if (area < 0.0) return "runs clockwise; its corners go counterclockwise";
  return std::string();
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
  const Layout layout(text);
  if (layout.nulLine) {
    error = AtLine(layout.nulLine) + "a NUL byte, where reading would stop: a description is text";
    return false;
  }
  struct Shape {
    const char* section;
    std::vector<const char*> keys;
    bool pieces;  // also Piece1, Piece2 ...
  };
  static const Shape kScreen{"Screen", {"Width", "Height", "Radius", "Columns", "Rows"}, false};
  static const Shape kHousing{"Housing", {"Width", "Height", "BevelWidth", "BevelDepth", "Bezel", "Depth"}, false};
  static const Shape kLogo{"Logo", {"Scale", "Depth", "CentreX", "CentreY"}, true};
  const Shape* shape = nullptr;
  for (const Layout::Header& header : layout.headers) {
    const std::string name = "\"[" + PrintableText(header.name, 32) + (header.closed ? "]\"" : "\"");
    if (!header.closed) {
      error = AtLine(header.line) + "the section header " + name + " has no ']'";
      return false;
    }
    const Shape* named = nullptr;
    for (const Shape* candidate : {&kScreen, &kHousing, &kLogo})
      if (SameIgnoringCase(header.name, candidate->section)) named = candidate;
    if (!named) {
      error = AtLine(header.line) + name + " is no section of a description: [Screen], [Housing] or [Logo]";
      return false;
    }
    if (shape && shape != named) {
      error = AtLine(header.line) +
              "a second shape: the description needs exactly one [Screen], [Housing] or [Logo] section";
      return false;
    }
    shape = named;
  }
  if (!shape) {
    error = layout.entries.empty()
                ? "the description needs exactly one [Screen], [Housing] or [Logo] section"
                : AtLine(layout.entries.front().line) + "an entry before the section's header";
    return false;
  }
  // Every entry is one the shape reads: a misspelt key would otherwise be
  // passed over and its value lost without a word.
  std::vector<std::pair<int, int>> pieces;  // number, line
  for (const Layout::Entry& entry : layout.entries) {
    if (entry.header < 0) {
      error = AtLine(entry.line) + "an entry before the section's header";
      return false;
    }
    bool known = false;
    for (const char* key : shape->keys) known = known || SameIgnoringCase(entry.key, key);
    const int piece = shape->pieces ? PieceNumber(entry.key) : 0;
    if (piece > 0) pieces.emplace_back(piece, entry.line);
    if (!known && piece == 0) {
      std::string keys;
      for (const char* key : shape->keys) keys += std::string(keys.empty() ? "" : ", ") + key;
      if (shape->pieces) keys += ", Piece1, Piece2 ...";
      error = AtLine(entry.line) + shape->section + ": unknown key \"" + PrintableText(entry.key, 32) +
              "\"; the keys are " + keys;
      return false;
    }
  }

  NINIFile ini;
  ini.BuildINIFile(text.data(), int(text.size()), false, false);
  const auto size = [&](const char* section, const char* key, float& out) {
    return ReadNumber(ini, layout, section, key, NumberKind::Size, out, error);
  };
  const auto place = [&](const char* section, const char* key, float& out) {
    return ReadNumber(ini, layout, section, key, NumberKind::Place, out, error);
  };
  if (shape == &kLogo) {
    LogoShape s;
    if (!size("Logo", "Scale", s.scale) || !size("Logo", "Depth", s.depth) || !place("Logo", "CentreX", s.centreX) ||
        !place("Logo", "CentreY", s.centreY))
      return false;
    if (pieces.empty()) {
      error = AtLine(layout.HeaderLine("Logo")) + "Logo: no pieces";
      return false;
    }
    // Pieces count from 1 without a gap, so none is left out unseen.
    std::sort(pieces.begin(), pieces.end());
    int expected = 1;
    for (const auto& [number, line] : pieces) {
      if (number > expected) {
        error = AtLine(line) + "Logo: Piece" + std::to_string(number) + " given without Piece" +
                std::to_string(expected);
        return false;
      }
      expected = number + 1;
    }
    const int most = kMaxVertices / 24;  // 4 front, 4 back and 4 x 4 side vertices a piece
    for (int i = 1; i < expected; ++i) {
      const std::string key = "Piece" + std::to_string(i);
      const int line = layout.LineOf("Logo", key);
      if (i > most) {
        error = AtLine(line) + "Logo: " + key + " is one piece more than 16-bit indices reach (" +
                std::to_string(most) + ")";
        return false;
      }
      NString corners;
      ini.GetEntry(NHashedString("Logo"), NHashedString(key.c_str()), corners);
      float v[8];
      char extra = 0;
      if (std::sscanf(corners.text ? corners.text : "", "%f %f %f %f %f %f %f %f %c", &v[0], &v[1], &v[2], &v[3],
                      &v[4], &v[5], &v[6], &v[7], &extra) != 8) {
        error = AtLine(line) + "Logo: " + key + " needs eight numbers";
        return false;
      }
      for (float corner : v) {
        if (!std::isfinite(corner)) {
          error = AtLine(line) + "Logo: " + key + " has a corner that is not a number";
          return false;
        }
      }
      s.pieces.push_back({NVec2(v[0], v[1]), NVec2(v[2], v[3]), NVec2(v[4], v[5]), NVec2(v[6], v[7])});
      const std::string fault = OutlineFault(s.pieces.back());
      if (!fault.empty()) {
        error = AtLine(line) + "Logo: " + key + " " + fault;
        return false;
      }
    }
    return BuildLogo(s, out, error);
  }
  if (shape == &kScreen) {
    ScreenShape s;
    if (!size("Screen", "Width", s.width) || !size("Screen", "Height", s.height) ||
        !size("Screen", "Radius", s.radius))
      return false;
    if (!ReadGridCount(ini, layout, "Columns", s.columns, error) ||
        !ReadGridCount(ini, layout, "Rows", s.rows, error))
      return false;
    if (!GridFits(s.columns, s.rows)) {
      // Named at whichever of the two comes last, where the grid outgrew the limit.
      const int line = std::max(layout.LineOf("Screen", "Columns"), layout.LineOf("Screen", "Rows"));
      error = AtLine(line) + "Screen: (Columns + 1) x (Rows + 1) is more than 65536 vertices";
      return false;
    }
    // What is left to refuse is a Radius short of the corners.
    if (!BuildScreen(s, out, error)) {
      error = AtLine(layout.LineOf("Screen", "Radius")) + error;
      return false;
    }
    return true;
  }
  HousingShape s;
  if (!size("Housing", "Width", s.width) || !size("Housing", "Height", s.height) ||
      !size("Housing", "BevelWidth", s.bevelWidth) || !size("Housing", "BevelDepth", s.bevelDepth) ||
      !size("Housing", "Bezel", s.bezel) || !size("Housing", "Depth", s.depth))
    return false;
  if (!BuildHousing(s, out, error)) {
    // Named at the later of the two sizes that do not fit each other.
    const bool bevel = s.bevelWidth >= s.bezel;
    const int line = bevel ? std::max(layout.LineOf("Housing", "BevelWidth"), layout.LineOf("Housing", "Bezel"))
                           : std::max(layout.LineOf("Housing", "Depth"), layout.LineOf("Housing", "BevelDepth"));
    error = AtLine(line) + error;
    return false;
  }
  return true;
}

bool WriteMesh(const NMeshData& mesh, std::vector<uint8_t>& bytes) {
  NM3DFileInfo info;
  DescribeM3D(mesh, info);
  return WriteM3D(info, bytes);
}

int Run(int argc, const char* const* argv) {
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  const char* usage = "usage: crtmesh <description> <output.m3d>\n";
  const tools::Arguments words = tools::ReadArguments(argc, argv);
  if (!words.Usable() || words.operands.size() != 2) return tools::SayUsage("crtmesh", usage, words);
  const char* const* paths = words.operands.data();
  // Before anything is said: it would land in the output.
  if (tools::StandardErrorHoldsAnOutput({paths[1]})) return 1;
  std::string text;
  if (!tools::ReadSource("crtmesh", paths[0], text)) return 1;
  NMeshData mesh;
  std::string error;
  if (!BuildFromDescription(text, mesh, error)) {
    std::fprintf(stderr, "crtmesh: %s: %s\n", PrintablePath(paths[0]).c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes;
  {
    // The mesh writer says why it failed in the engine's log.
    const tools::EngineLogEcho echo("crtmesh");
    if (!WriteMesh(mesh, bytes)) {
      std::fprintf(stderr, "crtmesh: cannot write \"%s\": the mesh cannot be stored\n",
                   PrintablePath(paths[1]).c_str());
      return 1;
    }
  }
  return tools::WriteReplacing("crtmesh", paths[1], bytes.data(), bytes.size()) ? 0 : 1;
}

}  // namespace crtmesh
