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

vec3 GamePixel(vec2 pixel) {
  vec2 held = clamp(pixel, vec2(0.0), FrameSize.xy - 1.0);
  return texture2D(SceneSampler, (floor((held + 0.5) * SceneTexels.xy) + 0.5) * SceneTexels.zw).rgb;
}

vec3 Smooth(vec2 uv) {
  vec2 at = uv * FrameSize.xy - 0.5;
  vec2 low = floor(at);
  vec2 f = at - low;
  vec3 bottom = mix(GamePixel(low), GamePixel(low + vec2(1.0, 0.0)), f.x);
  vec3 top = mix(GamePixel(low + vec2(0.0, 1.0)), GamePixel(low + vec2(1.0, 1.0)), f.x);
  return mix(bottom, top, f.y);
}

void main() {
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int j = 0; j < kTaps; ++j) {
    for (int i = 0; i < kTaps; ++i) {
      vec2 t = (vec2(float(i), float(j)) + 0.5) * (2.0 / float(kTaps)) - 1.0;
      float w = (1.0 - 0.5 * abs(t.x)) * (1.0 - 0.5 * abs(t.y));
      sum += Smooth(texCoord + t * BloomScale.xy) * w;
      total += w;
    }
  }
  gl_FragColor = vec4(sum / total, 1.0);
}
