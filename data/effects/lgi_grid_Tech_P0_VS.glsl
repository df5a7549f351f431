#version 110
// The floor quad through the camera; fifty grid cells each way, scrolling.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform vec4 UVOffset;
varying vec2 texCoord;
varying float depthAway;

void main() {
  texCoord = inTexCoord * 50.0 + UVOffset.xy;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
  depthAway = gl_Position.w;
}
