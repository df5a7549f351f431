#version 110
// The picture's light scattered in the tube's glass as the two-ring glow
// takes it, for tuning where its inner ring adds nothing of its own: the
// inner direction at 0 lays it on the outer ring, so both rings together
// weigh the outer ring's taps alike, and an inner amount of 0 leaves it out.
// At each texel's middle, the ring of taps the face would take around that
// point of the picture. The frame covers the picture and a margin
// around it as wide as the ring reaches and a texel more (GlowMargin, the
// same on the face), so the glow spills past the picture's edge as far as
// the ring does, and the frame's own edge is dark.
uniform sampler2D FrameSampler;
uniform vec4 ScreenSize;
uniform vec4 RcpScreenSize;
uniform float PixelSharpness;
uniform float Tuning_ReflBlur;
varying vec2 texCoord;

// As on the face: the ring is round on the 4:3 tube.
const float kTubeAspect = 1.3333334;

vec2 GlowMargin() { return abs(Tuning_ReflBlur) * vec2(1.0, kTubeAspect) + RcpScreenSize.xy; }

float Inside(vec2 pic) {
  vec2 edge = step(vec2(0.0), pic) * step(pic, vec2(1.0));
  return edge.x * edge.y;
}

// Between nearest and linear, as the face reads the picture.
vec3 SamplePicture(vec2 pic) {
  vec2 texel = pic * ScreenSize.xy - 0.5;
  vec2 base = floor(texel);
  vec2 f = clamp((texel - base - 0.5) / PixelSharpness + 0.5, 0.0, 1.0);
  return texture2D(FrameSampler, (base + 0.5 + f) * RcpScreenSize.xy).rgb * Inside(pic);
}

vec3 Glow(vec2 pic) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    float a = float(i) * 0.7853982;
    vec2 dir = vec2(cos(a), sin(a) * kTubeAspect);
    sum += SamplePicture(pic + dir * Tuning_ReflBlur);
  }
  return sum / 8.0;
}

void main() {
  vec2 margin = GlowMargin();
  gl_FragColor = vec4(Glow(texCoord * (1.0 + 2.0 * margin) - margin), 1.0);
}
