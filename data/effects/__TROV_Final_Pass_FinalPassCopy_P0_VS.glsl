#version 110
// The window quad turned by the Tate quarter turns: the picture turns with
// it, so a frame drawn for a monitor on its side stands upright on one.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 tateMat;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  gl_Position = tateMat * vec4(inPosition, 1.0);
}
