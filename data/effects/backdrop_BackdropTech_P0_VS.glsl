#version 110
// The quad is already in clip space, at depth 1.
attribute vec3 inPosition;

void main() {
  gl_Position = vec4(inPosition, 1.0);
}
