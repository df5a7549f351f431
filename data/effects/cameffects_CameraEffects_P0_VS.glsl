#version 110
// The screen quad as it is.
attribute vec3 inPosition;

void main() {
  gl_Position = vec4(inPosition, 1.0);
}
