#version 110
// Shrinks the picture into the small viewport it is drawn in, blurring it
// over BloomScale (a radius in texture coordinates, the same number of
// pixels across as down): 8 x 8 taps under a tent. Each tap reads the
// picture as game pixels, smoothly between the middles of the four around
// it (FrameSize: the game frame in game pixels), and each game pixel from
// the one texel that stands for it (SceneTexels: the picture's size over
// the game frame's, and its texel size), so the bloom is the same whether
// the picture was drawn at the screen's size or once a game pixel.
uniform sampler2D SceneSampler;
uniform vec4 BloomScale;
uniform vec4 SceneTexels;
uniform vec4 FrameSize;
varying vec2 texCoord;

const int kTaps = 8;

// The texture coordinate of the texel that stands for a game pixel's
// column (or row), the picture held at its edges.
float Texel(float pixel, float pixels, float scale, float size) {
  return (floor((clamp(pixel, 0.0, pixels - 1.0) + 0.5) * scale) + 0.5) * size;
}

void main() {
  // Each tap's two columns and two rows of game pixels and its place
  // between them, worked out once an axis.
  float left[kTaps], right[kTaps], across[kTaps], wide[kTaps];
  float low[kTaps], high[kTaps], up[kTaps], tall[kTaps];
  for (int i = 0; i < kTaps; ++i) {
    float t = (float(i) + 0.5) * (2.0 / float(kTaps)) - 1.0;
    vec2 at = (texCoord + t * BloomScale.xy) * FrameSize.xy - 0.5;
    vec2 first = floor(at);
    left[i] = Texel(first.x, FrameSize.x, SceneTexels.x, SceneTexels.z);
    right[i] = Texel(first.x + 1.0, FrameSize.x, SceneTexels.x, SceneTexels.z);
    low[i] = Texel(first.y, FrameSize.y, SceneTexels.y, SceneTexels.w);
    high[i] = Texel(first.y + 1.0, FrameSize.y, SceneTexels.y, SceneTexels.w);
    across[i] = at.x - first.x;
    up[i] = at.y - first.y;
    wide[i] = 1.0 - 0.5 * abs(t);
    tall[i] = wide[i];
  }
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int j = 0; j < kTaps; ++j) {
    for (int i = 0; i < kTaps; ++i) {
      vec3 bottom = mix(texture2D(SceneSampler, vec2(left[i], low[j])).rgb,
                        texture2D(SceneSampler, vec2(right[i], low[j])).rgb, across[i]);
      vec3 top = mix(texture2D(SceneSampler, vec2(left[i], high[j])).rgb,
                     texture2D(SceneSampler, vec2(right[i], high[j])).rgb, across[i]);
      float w = wide[i] * tall[j];
      sum += mix(bottom, top, up[j]) * w;
      total += w;
    }
  }
  gl_FragColor = vec4(sum / total, 1.0);
}
