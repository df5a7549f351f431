#version 110
// The frame around the tube in "Housing Glow Frame": positions run 0..1 over
// the target, which spans the housing's tube coordinates (HousingGlowRegion).
attribute vec3 inPosition;
varying vec2 texCoord;

void main() {
  texCoord = inPosition.xy;
  gl_Position = vec4(inPosition.xy * 2.0 - 1.0, 0.0, 1.0);
}
