#version 110
// A square on screen, then zoomed and lifted with the logo.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 DeferMat_Glow;
varying vec2 texCoord;

void main() {
  texCoord = inTexCoord;
  gl_Position = DeferMat_Glow * (wvpMat * vec4(inPosition, 1.0));
}
