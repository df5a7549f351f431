#version 110
// A filmed camera's look over the world picture. Seven taps read the picture
// at texture coordinates scaled about the middle, the first the most, and
// weigh it by colours running through the spectrum from red (tap 1) to blue
// (tap 7): red comes from the most magnified picture and blue from the least,
// so colours fringe towards the edges as through a cheap lens. Each channel
// is normalised by the sum of its weights. Then film grain: a noise texture,
// one texel a screen pixel, shifted to a fresh place every frame, adds or
// takes away up to the intensity. Neutral weights and intensity (the filmic
// scalar at 0) give the picture back as it was. Each pixel works out the
// screen pixel it stands for (ScreenTexels: the screen's size over the
// target's, and the screen's texel size): itself at the screen's size, the
// one the bloom and the pre-HUD pass read for a game pixel once a game pixel.
uniform sampler2D SceneSampler;
uniform sampler2D GrainSampler;
uniform vec4 FilmGrainScalar;
uniform vec4 FilmGrainOffset;
uniform float FilmGrainIntensity;
uniform vec4 VeskCoordScalar1;
uniform vec4 VeskCoordScalar2;
uniform vec4 VeskCoordScalar3;
uniform vec4 VeskCoordScalar4;
uniform vec4 VeskCoordScalar5;
uniform vec4 VeskCoordScalar6;
uniform vec4 VeskCoordScalar7;
uniform vec4 VeskColorScalar1;
uniform vec4 VeskColorScalar2;
uniform vec4 VeskColorScalar3;
uniform vec4 VeskColorScalar4;
uniform vec4 VeskColorScalar5;
uniform vec4 VeskColorScalar6;
uniform vec4 VeskColorScalar7;
uniform vec4 RcpVeskColorSum;
uniform vec4 ScreenTexels;

vec4 Tap(vec2 texCoord, vec4 coordScalar, vec4 colourScalar) {
  vec2 uv = (texCoord - 0.5) * coordScalar.xy + 0.5;
  return texture2D(SceneSampler, uv) * colourScalar;
}

void main() {
  vec2 texCoord = (floor(gl_FragCoord.xy * ScreenTexels.xy) + 0.5) * ScreenTexels.zw;
  vec4 sum = Tap(texCoord, VeskCoordScalar1, VeskColorScalar1) + Tap(texCoord, VeskCoordScalar2, VeskColorScalar2) +
             Tap(texCoord, VeskCoordScalar3, VeskColorScalar3) + Tap(texCoord, VeskCoordScalar4, VeskColorScalar4) +
             Tap(texCoord, VeskCoordScalar5, VeskColorScalar5) + Tap(texCoord, VeskCoordScalar6, VeskColorScalar6) +
             Tap(texCoord, VeskCoordScalar7, VeskColorScalar7);
  vec3 colour = (sum * RcpVeskColorSum).rgb;
  float grain = texture2D(GrainSampler, texCoord * FilmGrainScalar.xy + FilmGrainOffset.xy).r - 0.5;
  gl_FragColor = vec4(colour + 2.0 * grain * FilmGrainIntensity, 1.0);
}
