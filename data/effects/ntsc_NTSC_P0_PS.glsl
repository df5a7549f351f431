#version 110
// Every colour becomes the colour the console's NTSC signal would show for
// the nearest master-palette colour. The cube is GradingRes steps on each
// axis, laid out as GradingRes slices side by side: x is red plus blue
// times GradingRes, y is green. A colour is taken to its nearest step and
// looked up there, so the snap is hard; Tuning_Strength blends it in.
uniform sampler2D FrameSampler;
uniform sampler2D CubeSampler;
uniform float Tuning_Strength;
uniform float GradingRes;
varying vec2 texCoord;

void main() {
  vec3 colour = clamp(texture2D(FrameSampler, texCoord).rgb, 0.0, 1.0);
  float steps = max(GradingRes, 2.0);
  vec3 level = floor(colour * (steps - 1.0) + 0.5);
  vec2 cell = vec2(level.r + level.b * steps + 0.5, level.g + 0.5) / vec2(steps * steps, steps);
  vec3 snapped = texture2D(CubeSampler, cell).rgb;
  gl_FragColor = vec4(mix(colour, snapped, clamp(Tuning_Strength, 0.0, 1.0)), 1.0);
}
