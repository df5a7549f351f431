#version 110
// The shadow's quad placed on the ground by the shadow's matrix.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
