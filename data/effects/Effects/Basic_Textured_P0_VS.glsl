#version 110
// Positions through one matrix; texture coordinates pass through.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 WorldViewProj;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  gl_Position = WorldViewProj * vec4(inPosition, 1.0);
}
