#version 110
// Tile quads in pixels of the current room's frame, placed by the camera;
// the cell's place in the tile atlas and its sub-palette's place in the
// sub-palette atlas passed on as they are. The corners land on whole game
// pixels (GamePixelGrid: the viewport's size in game pixels), so the camera's
// shake moves the tiles by whole game pixels, the same at every window size.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
attribute vec2 inSubPalCoord;
uniform mat4 wvpMat;
uniform vec4 GamePixelGrid;
varying vec2 texCoord;
varying vec2 subPalCoord;

vec4 OnGamePixels(vec4 clip) {
  if (GamePixelGrid.x <= 0.0 || GamePixelGrid.y <= 0.0 || clip.w == 0.0) return clip;
  vec2 pixels = (clip.xy / clip.w * 0.5 + 0.5) * GamePixelGrid.xy;
  // Halves go up, whatever the rounding of the transform left of them.
  pixels = floor(pixels + 0.51);
  return vec4((pixels / GamePixelGrid.xy * 2.0 - 1.0) * clip.w, clip.zw);
}

void main() {
  texCoord = inTexCoord;
  subPalCoord = inSubPalCoord;
  gl_Position = OnGamePixels(wvpMat * vec4(inPosition, 1.0));
}
