#version 110
// Every colour of the finished frame becomes what the fade table holds for
// it: the nearest master-palette colour moved the fade's number of rows
// towards the darkest row, and black past it, as the sprites' sub-palettes
// fade. The cube is GradingRes steps on each axis, laid out as GradingRes
// slices side by side: x is red plus blue times GradingRes, y is green.
uniform sampler2D FrameSampler;
uniform sampler2D CubeSampler;
uniform float GradingRes;
varying vec2 texCoord;

void main() {
  vec3 colour = clamp(texture2D(FrameSampler, texCoord).rgb, 0.0, 1.0);
  float steps = max(GradingRes, 2.0);
  vec3 level = floor(colour * (steps - 1.0) + 0.5);
  vec2 cell = vec2(level.r + level.b * steps + 0.5, level.g + 0.5) / vec2(steps * steps, steps);
  gl_FragColor = vec4(texture2D(CubeSampler, cell).rgb, 1.0);
}
