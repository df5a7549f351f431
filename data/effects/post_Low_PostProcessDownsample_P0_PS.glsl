#version 110
// Shrinks the picture into the small viewport it is drawn in, blurring it
// over BloomScale (a radius in texture coordinates, the same number of
// pixels across as down): 8 x 8 smooth taps under a tent.
uniform sampler2D SceneSampler;
uniform vec4 BloomScale;
varying vec2 texCoord;

const int kTaps = 8;

void main() {
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int j = 0; j < kTaps; ++j) {
    for (int i = 0; i < kTaps; ++i) {
      vec2 t = (vec2(float(i), float(j)) + 0.5) * (2.0 / float(kTaps)) - 1.0;
      float w = (1.0 - 0.5 * abs(t.x)) * (1.0 - 0.5 * abs(t.y));
      sum += texture2D(SceneSampler, texCoord + t * BloomScale.xy).rgb * w;
      total += w;
    }
  }
  gl_FragColor = vec4(sum / total, 1.0);
}
