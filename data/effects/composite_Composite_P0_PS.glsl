#version 110
// The picture as a composite video signal carries it. Each pixel is encoded
// as luma plus chroma on the colour subcarrier, whose phase the NTSCHackTex
// tile gives per pixel for two successive fields; a set then decodes the
// line: luma by averaging one subcarrier cycle (three pixels), chroma by
// demodulating against the carrier over a window that the bleed widens. The
// two fields' decodings are blended by NTSCLerp, the luma sharpened by
// Tuning_Sharp, and the result mixed into the clean picture by Tuning_NTSC.
// A flat colour decodes to itself exactly; edges pick up the fringes and
// dot crawl of the real signal. Last, the phosphors: what glowed in the
// previous frame fades by Tuning_Persistence instead of going dark at once.
uniform sampler2D CurSampler;
uniform sampler2D PrevSampler;
uniform sampler2D PhaseSampler;
uniform float Tuning_Sharp;
uniform vec4 Tuning_Persistence;
uniform float Tuning_Bleed;
uniform float Tuning_NTSC;
uniform float NTSCLerp;
varying vec2 texCoord;

// The game frame is always 256 x 240 game pixels; the phase tile is 3 x 3.
const vec2 kFrameSize = vec2(256.0, 240.0);
// The sine of a third of a turn (its cosine is -1/2).
const float kSinThird = 0.8660254;

vec3 ToYIQ(vec3 c) {
  return vec3(dot(c, vec3(0.29899657, 0.58699291, 0.11401052)), dot(c, vec3(0.59571692, -0.27445530, -0.32126163)),
              dot(c, vec3(0.21146431, -0.52259470, 0.31113039)));
}

vec3 ToRGB(vec3 yiq) {
  return vec3(dot(yiq, vec3(1.0, 0.9563, 0.621)), dot(yiq, vec3(1.0, -0.2721, -0.6474)),
              dot(yiq, vec3(1.0, -1.107, 1.7046)));
}

void main() {
  vec3 clean = texture2D(CurSampler, texCoord).rgb;
  float bleed = clamp(Tuning_Bleed, 0.0, 4.0);
  // Chroma window: three whole cycles, the outer two weighted by the bleed.
  float outer = bleed / (3.0 * (1.0 + 2.0 * bleed));
  float inner = 1.0 / (3.0 * (1.0 + 2.0 * bleed));

  vec3 fieldA = vec3(0.0);  // luma (one cycle), I, Q
  vec3 fieldB = vec3(0.0);
  float wideA = 0.0, wideB = 0.0;
  for (int k = -4; k <= 4; ++k) {
    vec2 at = texCoord + vec2(float(k) / kFrameSize.x, 0.0);
    vec3 yiq = ToYIQ(texture2D(CurSampler, at).rgb);
    vec2 phaseIndex = floor(texture2D(PhaseSampler, at * kFrameSize / 3.0).rg * 3.0 + 0.5);
    // A whole number of thirds of a turn: the cosine and sine of 0, 1 and 2
    // thirds written out rather than computed (a full turn is none).
    vec2 third = phaseIndex - 3.0 * floor(phaseIndex / 3.0);
    vec2 turned = step(0.5, third);
    vec2 c = 1.0 - 1.5 * turned;
    vec2 s = kSinThird * (turned - 2.0 * step(1.5, third));
    float signalA = yiq.x + yiq.y * c.x + yiq.z * s.x;
    float signalB = yiq.x + yiq.y * c.y + yiq.z * s.y;
    float w = (k >= -1 && k <= 1) ? inner : outer;
    fieldA.yz += 2.0 * w * signalA * vec2(c.x, s.x);
    fieldB.yz += 2.0 * w * signalB * vec2(c.y, s.y);
    if (k >= -1 && k <= 1) {
      fieldA.x += signalA / 3.0;
      fieldB.x += signalB / 3.0;
    }
    wideA += signalA / 9.0;
    wideB += signalB / 9.0;
  }
  vec3 yiq = mix(fieldA, fieldB, NTSCLerp);
  float wide = mix(wideA, wideB, NTSCLerp);
  yiq.x += Tuning_Sharp * (yiq.x - wide);
  vec3 decoded = ToRGB(yiq);
  vec3 colour = clamp(mix(clean, decoded, clamp(Tuning_NTSC, 0.0, 1.0)), 0.0, 1.0);

  // Half a step of the 8-bit target less, so a trace fades out instead of
  // rounding back up to the lowest step for ever.
  vec3 previous = texture2D(PrevSampler, texCoord).rgb;
  gl_FragColor = vec4(max(colour, previous * Tuning_Persistence.rgb - 0.5 / 255.0), 1.0);
}
