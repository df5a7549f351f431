#version 110
// The frame's quad placed by the sprite's matrix; the frame's window of the
// sheet chosen by the texture matrix.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 uvMat;
varying vec2 texCoord;

void main() {
  texCoord = (uvMat * vec4(inTexCoord, 0.0, 1.0)).xy;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
