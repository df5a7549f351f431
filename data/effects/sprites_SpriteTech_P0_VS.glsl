#version 110
// The frame's quad placed by the sprite's matrix; the frame's window of the
// sheet chosen by the texture matrix, read right to left while the entity
// faces against its source art. The corners land on whole game pixels
// (GamePixelGrid: the viewport's size in game pixels), so a quad half a pixel
// off the grid (an odd width, the camera's shake) still covers whole game
// pixels and reads the same picture at every window size.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 uvMat;
uniform float bMirror;
uniform vec4 GamePixelGrid;
varying vec2 texCoord;

vec4 OnGamePixels(vec4 clip) {
  if (GamePixelGrid.x <= 0.0 || GamePixelGrid.y <= 0.0 || clip.w == 0.0) return clip;
  vec2 pixels = (clip.xy / clip.w * 0.5 + 0.5) * GamePixelGrid.xy;
  // Halves go up, whatever the rounding of the transform left of them.
  pixels = floor(pixels + 0.51);
  return vec4((pixels / GamePixelGrid.xy * 2.0 - 1.0) * clip.w, clip.zw);
}

void main() {
  vec2 uv = vec2(mix(inTexCoord.x, 1.0 - inTexCoord.x, step(0.5, bMirror)), inTexCoord.y);
  texCoord = (uvMat * vec4(uv, 0.0, 1.0)).xy;
  gl_Position = OnGamePixels(wvpMat * vec4(inPosition, 1.0));
}
