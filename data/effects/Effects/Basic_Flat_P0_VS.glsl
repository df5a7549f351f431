#version 110
// Positions through one matrix; the colour comes from the pixel stage.
attribute vec3 inPosition;
uniform mat4 WorldViewProj;

void main() {
  gl_Position = WorldViewProj * vec4(inPosition, 1.0);
}
