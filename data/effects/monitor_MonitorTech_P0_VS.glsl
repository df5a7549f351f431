#version 110
// The housing in the world: placed by the entity that shows it, seen by the
// engine camera. Its texture coordinates are its points projected onto the
// tube's face in tube coordinates, so they leave 0..1 beyond the opening.
attribute vec3 inPosition;
attribute vec3 inNormal;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 worldMat;
varying vec2 tubeCoord;
varying vec3 worldPos;
varying vec3 worldNormal;

void main() {
  tubeCoord = inTexCoord;
  worldPos = (worldMat * vec4(inPosition, 1.0)).xyz;
  worldNormal = (worldMat * vec4(inNormal, 0.0)).xyz;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}
