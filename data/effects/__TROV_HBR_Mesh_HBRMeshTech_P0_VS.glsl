#version 110
// The logo mesh through the splash's camera.
attribute vec3 inPosition;
attribute vec3 inNormal;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 worldMat;
varying vec3 worldPos;
varying vec3 normal;
varying vec2 texCoord;

void main() {
  vec4 world = worldMat * vec4(inPosition, 1.0);
  worldPos = world.xyz;
  normal = (worldMat * vec4(inNormal, 0.0)).xyz;
  texCoord = inTexCoord;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
