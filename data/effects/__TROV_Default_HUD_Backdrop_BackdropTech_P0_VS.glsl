#version 110
// The unit quad placed on the screen by the box's size and anchor.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
