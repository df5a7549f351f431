#version 110
// The shadow's quad placed on the ground by the shadow's matrix.
attribute vec3 inPosition;
uniform mat4 wvpMat;

void main() {
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
