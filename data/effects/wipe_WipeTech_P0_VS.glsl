#version 110
// The screen quad moved by Offset (clip units), so a wipe can slide it off.
attribute vec3 inPosition;
uniform vec4 Offset;

void main() {
  gl_Position = vec4(inPosition.xy + Offset.xy, inPosition.z, 1.0);
}
