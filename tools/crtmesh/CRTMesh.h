#pragma once
// Builds the two meshes of the modelled television, the tube's face and the
// monitor housing around it, and the engine's three-dimensional logo, from
// short INI descriptions, and writes them as ".m3d" files with the engine's
// writer.
//
// The engine camera looks along +x with +z up, so +y is the viewer's left.
// The tube's face spans Width x Height in y and z, its corners on the plane
// x = 0 and its middle bulging towards the camera (-x) on a sphere. Every
// vertex has a position, a unit normal facing the viewer side and texture
// coordinates over the tube: (0, 0) at the viewer's top left, v growing
// downwards (the game flips v when it loads the meshes). The housing's
// texture coordinates are its points projected onto the tube's face, so
// they run beyond 0..1 outside the opening.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/NMesh.h"

namespace crtmesh {

// [Screen]: the tube's face.
struct ScreenShape {
  float width = 0.0f;
  float height = 0.0f;
  // Radius of the sphere the glass lies on; more than half the diagonal.
  float radius = 0.0f;
  int columns = 0;
  int rows = 0;
};

// [Housing]: the frame around an opening of width x height on x = 0: an
// inner bevel rising bevelDepth towards the viewer while it widens by
// bevelWidth, a front face out to bezel beyond the opening, sides going back
// depth from the front, and a back panel.
struct HousingShape {
  float width = 0.0f;
  float height = 0.0f;
  float bevelWidth = 0.0f;
  float bevelDepth = 0.0f;
  float bezel = 0.0f;
  float depth = 0.0f;
};

// [Logo]: lettering drawn as convex quadrilaterals (triangles repeat a
// corner) in logo units, x to the right and y up, each extruded Depth deep
// around z = 0. The logo is scaled by Scale and centred on (CentreX,
// CentreY) for a camera that looks down -z with +x up on screen, so logo x
// runs along world -y and logo y along world +x. Texture coordinates span
// the logo's bounding box, (0, 0) at its top left.
struct LogoShape {
  float scale = 0.0f;
  float depth = 0.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  std::vector<std::vector<NVec2>> pieces;
};

// False, with the reason in error, for a shape that cannot be built (sizes
// not positive, a radius that does not reach the corners, a bevel wider than
// the bezel, more vertices than 16-bit indices reach).
bool BuildScreen(const ScreenShape& shape, NMeshData& out, std::string& error);
bool BuildHousing(const HousingShape& shape, NMeshData& out, std::string& error);
bool BuildLogo(const LogoShape& shape, NMeshData& out, std::string& error);

// Reads a description: one [Screen], [Housing] or [Logo] section with the
// keys of the shape (Width, Height, Radius, Columns, Rows; Width, Height,
// BevelWidth, BevelDepth, Bezel, Depth; Scale, Depth, CentreX, CentreY and
// Piece1, Piece2 ... each eight numbers, four corners counterclockwise), and
// builds it. Sections and keys match in any case; CentreX and CentreY are 0
// when not given. Refused at its line: a value that is no number (a word,
// nan, inf, past a float's range), a key the shape does not read, an entry
// before the header, another section or a second shape, a header without
// its ']', a NUL byte, a piece numbered past a gap (Piece3 without Piece2),
// a piece whose outline is not convex, runs clockwise or has no area, and
// sizes that do not fit each other (at the later of them); a size not given
// at the section's header.
bool BuildFromDescription(const std::string& text, NMeshData& out, std::string& error);

// The file bytes of a mesh: positions, normals and texture coordinates.
bool WriteMesh(const NMeshData& mesh, std::vector<uint8_t>& bytes);

// The command line: crtmesh <description> <output.m3d>. The exit code.
int Run(int argc, const char* const* argv);

}  // namespace crtmesh
