#version 110
// The clip-space quad placed by the material's matrix, keeping the picture's shape.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
