#version 110
// The frame's quad placed by the sprite's matrix; the frame's window of the
// sheet chosen by the texture matrix, read right to left while the entity
// faces against its source art.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 uvMat;
uniform float bMirror;
varying vec2 texCoord;

void main() {
  vec2 uv = vec2(mix(inTexCoord.x, 1.0 - inTexCoord.x, step(0.5, bMirror)), inTexCoord.y);
  texCoord = (uvMat * vec4(uv, 0.0, 1.0)).xy;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
