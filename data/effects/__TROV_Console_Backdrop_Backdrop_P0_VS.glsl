#version 110
// The unit-height quad scaled down to its height in game pixels, then
// hung from the top of the screen.
attribute vec3 inPosition;
attribute vec4 inColor;
uniform mat4 wvpMat;
uniform float invHalfScreenHeight;
varying vec4 colour;

void main() {
  vec4 placed = wvpMat * vec4(inPosition, 1.0);
  colour = inColor;
  gl_Position = vec4(placed.x, 1.0 + placed.y * invHalfScreenHeight, 0.0, 1.0);
}
