#version 110
// The unit quad scaled and moved onto the bottom edge of the screen.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  vec4 placed = wvpMat * vec4(inPosition, 1.0);
  gl_Position = vec4(placed.xy, 0.0, 1.0);
}
