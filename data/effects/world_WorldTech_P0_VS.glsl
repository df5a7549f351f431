#version 110
// Tile quads in pixels of the current room's frame, placed by the camera;
// the cell's place in the tile atlas and its sub-palette's place in the
// sub-palette atlas passed on as they are.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
attribute vec2 inSubPalCoord;
uniform mat4 wvpMat;
varying vec2 texCoord;
varying vec2 subPalCoord;

void main() {
  texCoord = inTexCoord;
  subPalCoord = inSubPalCoord;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
