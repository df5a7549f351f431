#version 110
// The game-frame quad as it is; texture coordinates pass through.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  gl_Position = vec4(inPosition, 1.0);
}
