#version 110
// The logo quad placed by the material's matrix. The picture is laid out from
// the corners themselves, so it stands upright on any quad the material is
// given: the matrix turns corner y into screen x and corner x into screen y.
attribute vec3 inPosition;
uniform mat4 wvpMat;
varying vec2 texCoord;

void main() {
  texCoord = vec2(1.0 - inPosition.y, 1.0 - inPosition.x) * 0.5;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
