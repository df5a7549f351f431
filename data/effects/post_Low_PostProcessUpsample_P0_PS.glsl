#version 110
// Reads the shrunk picture back, blurred again over BloomScale (4 x 4
// smooth taps under a tent: the shrunk picture is smooth already). The
// downsampled buffer is screen-sized but only its corner
// DownsampleBufferSampleRegion, DownsampleOffset from its bottom left, holds
// picture; samples stay half a texel inside that corner, so nothing from the
// rest of the buffer bleeds in. Each pixel works out the bloom of the
// screen pixel it stands for (ScreenTexels: the screen's size over the
// target's, and the screen's texel size): the same texel at the screen's
// size, the one the pre-HUD pass reads for a game pixel once a game pixel.
uniform sampler2D BloomSampler;
uniform vec4 DownsampleBufferSampleRegion;
uniform vec4 DownsampleOffset;
uniform vec4 RcpScreenSize;
uniform vec4 ScreenTexels;
uniform vec4 BloomScale;

const int kTaps = 4;

void main() {
  vec2 texCoord = (floor(gl_FragCoord.xy * ScreenTexels.xy) + 0.5) * ScreenTexels.zw;
  vec2 region = DownsampleBufferSampleRegion.xy;
  vec2 inset = 0.5 * RcpScreenSize.xy;
  vec2 lo = DownsampleOffset.xy + inset;
  vec2 hi = DownsampleOffset.xy + max(region - inset, inset);
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int j = 0; j < kTaps; ++j) {
    for (int i = 0; i < kTaps; ++i) {
      vec2 t = (vec2(float(i), float(j)) + 0.5) * (2.0 / float(kTaps)) - 1.0;
      float w = (1.0 - 0.5 * abs(t.x)) * (1.0 - 0.5 * abs(t.y));
      vec2 uv = clamp((texCoord + t * BloomScale.xy) * region + DownsampleOffset.xy, lo, hi);
      sum += texture2D(BloomSampler, uv).rgb * w;
      total += w;
    }
  }
  gl_FragColor = vec4(sum / total, 1.0);
}
