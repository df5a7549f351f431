#version 110
// Anti-aliasing level Medium, then the fade.
uniform sampler2D PreHUDSampler;
uniform vec4 rcpFrame;
uniform bool bUseFXAA;
uniform float FadeOut;
varying vec2 texCoord;

const float kRelativeThreshold = 0.1660;
const float kAbsoluteThreshold = 0.0625;
const int kSearchSteps = 6;
const float kSubPixel = 0.50;

float Luma(vec2 at) { return dot(texture2D(PreHUDSampler, at).rgb, vec3(0.299, 0.587, 0.114)); }

vec3 Smoothed(vec2 uv) {
  vec2 px = rcpFrame.xy;
  vec3 centre = texture2D(PreHUDSampler, uv).rgb;
  float m = dot(centre, vec3(0.299, 0.587, 0.114));
  float n = Luma(uv + vec2(0.0, px.y));
  float s = Luma(uv - vec2(0.0, px.y));
  float e = Luma(uv + vec2(px.x, 0.0));
  float w = Luma(uv - vec2(px.x, 0.0));
  float lo = min(m, min(min(n, s), min(e, w)));
  float hi = max(m, max(max(n, s), max(e, w)));
  float range = hi - lo;
  if (range < max(kAbsoluteThreshold, hi * kRelativeThreshold)) return centre;

  float ne = Luma(uv + px);
  float nw = Luma(uv + vec2(-px.x, px.y));
  float se = Luma(uv + vec2(px.x, -px.y));
  float sw = Luma(uv - px);

  // A lone pixel unlike its neighbours is pulled towards them.
  float average = (2.0 * (n + s + e + w) + ne + nw + se + sw) / 12.0;
  float lone = clamp(abs(average - m) / range, 0.0, 1.0);
  lone = smoothstep(0.0, 1.0, lone);
  float subBlend = lone * lone * kSubPixel;

  // The edge runs along the direction with the larger second difference.
  float across = abs(nw + sw - 2.0 * w) + 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e);
  float along = abs(nw + ne - 2.0 * n) + 2.0 * abs(w + e - 2.0 * m) + abs(sw + se - 2.0 * s);
  bool horizontal = along >= across;
  float lumaA = horizontal ? s : w;
  float lumaB = horizontal ? n : e;
  float gradA = abs(lumaA - m);
  float gradB = abs(lumaB - m);
  float stepLength = horizontal ? px.y : px.x;
  float pairLuma = lumaA;
  float gradient = gradA;
  if (gradB >= gradA) {
    pairLuma = lumaB;
    gradient = gradB;
  } else {
    stepLength = -stepLength;
  }

  // Walk both ways along the edge, half a pixel towards the other side.
  vec2 edge = uv;
  if (horizontal) edge.y += 0.5 * stepLength; else edge.x += 0.5 * stepLength;
  vec2 walk = horizontal ? vec2(px.x, 0.0) : vec2(0.0, px.y);
  float edgeLuma = 0.5 * (m + pairLuma);
  float limit = 0.25 * gradient;
  vec2 posA = edge - walk;
  vec2 posB = edge + walk;
  float endA = Luma(posA) - edgeLuma;
  float endB = Luma(posB) - edgeLuma;
  bool doneA = abs(endA) >= limit;
  bool doneB = abs(endB) >= limit;
  for (int i = 1; i < kSearchSteps; ++i) {
    if (doneA && doneB) break;
    if (!doneA) { posA -= walk; endA = Luma(posA) - edgeLuma; doneA = abs(endA) >= limit; }
    if (!doneB) { posB += walk; endB = Luma(posB) - edgeLuma; doneB = abs(endB) >= limit; }
  }
  float distA = horizontal ? uv.x - posA.x : uv.y - posA.y;
  float distB = horizontal ? posB.x - uv.x : posB.y - uv.y;
  bool nearerA = distA < distB;
  float nearEnd = nearerA ? endA : endB;
  // Only the end where the edge turns away from this pixel's side blends.
  bool blends = ((m - edgeLuma) < 0.0) != (nearEnd < 0.0);
  float edgeBlend = blends ? 0.5 - min(distA, distB) / (distA + distB) : 0.0;

  float amount = max(edgeBlend, subBlend);
  vec2 at = uv;
  if (horizontal) at.y += amount * stepLength; else at.x += amount * stepLength;
  return texture2D(PreHUDSampler, at).rgb;
}

void main() {
  vec3 colour = bUseFXAA ? Smoothed(texCoord) : texture2D(PreHUDSampler, texCoord).rgb;
  gl_FragColor = vec4(colour * FadeOut, 1.0);
}
