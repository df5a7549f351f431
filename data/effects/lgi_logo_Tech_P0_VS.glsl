#version 110
// A square on screen, then zoomed and lifted; the CRT patterns scroll and
// lean by their own matrix.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 DeferMat_Logo;
uniform mat4 uvMat;
varying vec2 texCoord;
varying vec2 crtCoord;

void main() {
  texCoord = inTexCoord;
  crtCoord = (uvMat * vec4(inTexCoord, 0.0, 1.0)).xy;
  gl_Position = DeferMat_Logo * (wvpMat * vec4(inPosition, 1.0));
}
