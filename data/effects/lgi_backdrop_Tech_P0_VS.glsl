#version 110
// A full-screen quad; each layer's texture coordinates zoomed by its matrix.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 uvMat1;
uniform mat4 uvMat2;
varying vec2 texCoord1;
varying vec2 texCoord2;

void main() {
  texCoord1 = (uvMat1 * vec4(inTexCoord, 0.0, 1.0)).xy;
  texCoord2 = (uvMat2 * vec4(inTexCoord, 0.0, 1.0)).xy;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
