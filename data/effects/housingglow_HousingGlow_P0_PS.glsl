#version 110
// The glow of the picture on the housing, made once a frame over the
// housing's tube coordinates for the housing to read with one smooth tap
// instead of seventeen taps a pixel. Each point catches the picture mirrored
// about the nearest edge of the tube, blurred more the farther it lies from
// the edge and weaker with distance; the glow goes through the same picture
// fit, scanlines, corner dimming and saturation as the tube. Stored at half
// strength, so a glow brighter than white (saturation lifts the primaries)
// keeps its value; the reflection strength and the way a face turns are the
// housing's to add.
uniform sampler2D FrameSampler;
uniform sampler2D MaskSampler;
uniform vec4 ScreenSize;
uniform vec4 RcpScreenSize;
uniform float PixelSharpness;
uniform vec4 CRTMask_Scale;
uniform vec4 CRTMask_Offset;
uniform float Tuning_Overscan;
uniform float Tuning_Dimming;
uniform float Tuning_Satur;
uniform float Tuning_ReflBlur;
uniform float Tuning_ReflBlurInnerAmt;
uniform float Tuning_ReflBlurInnerDir;
uniform float Tuning_Barrel;
uniform float Tuning_Scanline_Brightness;
uniform float Tuning_Scanline_Opacity;
uniform vec4 UVScalar;
uniform vec4 UVOffset;
uniform vec4 HousingGlowRegion;
varying vec2 texCoord;

// As on the tube: the picture fit assumes a 4:3 face, the glass has the
// whole picture's shape.
const float kTubeAspect = 1.3333334;
const float kGlassAspect = 1.2190476;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);
// How fast the glow fades away from the tube's edge, per glass height: it
// lights the bevel and is faint on the front, as a lamp's glow on plastic.
const float kGlowFalloff = 25.0;

vec2 PictureCoord(vec2 tube) {
  vec2 c = (tube - 0.5) * vec2(1.0, kTubeAspect / kGlassAspect);
  c *= 1.0 + Tuning_Barrel * dot(c, c);
  c *= Tuning_Overscan;
  return (c + 0.5) * UVScalar.xy + UVOffset.xy;
}

float Inside(vec2 pic) {
  vec2 edge = step(vec2(0.0), pic) * step(pic, vec2(1.0));
  return edge.x * edge.y;
}

vec3 SamplePicture(vec2 pic) {
  vec2 texel = pic * ScreenSize.xy - 0.5;
  vec2 base = floor(texel);
  vec2 f = clamp((texel - base - 0.5) / PixelSharpness + 0.5, 0.0, 1.0);
  return texture2D(FrameSampler, (base + 0.5 + f) * RcpScreenSize.xy).rgb * Inside(pic);
}

// The picture near a tube point, as the tube shows it, blurred over radius:
// two rings of taps, the inner one turned half a step, around the point.
vec3 BlurredTube(vec2 tube, float radius) {
  vec2 pic = PictureCoord(tube);
  vec3 sum = SamplePicture(pic);
  for (int i = 0; i < 8; ++i) {
    float a = float(i) * 0.7853982;
    sum += SamplePicture(pic + vec2(cos(a), sin(a) * kTubeAspect) * radius);
    sum += SamplePicture(pic + vec2(cos(a + 0.3926991), sin(a + 0.3926991) * kTubeAspect) * radius * 0.5);
  }
  vec3 colour = sum / 17.0;
  // Scanlines and grille at the blur's scale: the mask's last mipmap, its
  // average, as the housing's own small scale of it would pick.
  vec4 tile = texture2D(MaskSampler, pic * CRTMask_Scale.xy + CRTMask_Offset.xy, 4.0);
  float gap = mix(1.0, Tuning_Scanline_Brightness, Tuning_Scanline_Opacity);
  colour *= mix(gap, 1.0, tile.a) / (0.5 * (1.0 + gap));
  vec2 c = tube - 0.5;
  float r2 = dot(c, c);
  colour *= clamp(1.0 - Tuning_Dimming * r2 * r2 * 4.0, 0.0, 1.0);
  return mix(vec3(dot(colour, kLuma)), colour, Tuning_Satur);
}

void main() {
  vec2 tube = mix(HousingGlowRegion.xy, HousingGlowRegion.zw, texCoord);
  // The nearest point of the tube's edge and the way out from it.
  vec2 edge = clamp(tube, 0.0, 1.0);
  vec2 outward = (tube - edge) * vec2(kGlassAspect, 1.0);
  float away = length(outward);
  vec2 mirrored = edge - (tube - edge) * (1.0 - clamp(Tuning_ReflBlurInnerDir, 0.0, 1.0));
  // Blurred soon past the edge, so the case shows a glow, not a mirror image.
  float radius = max(Tuning_ReflBlur + away * (1.0 + 2.0 * Tuning_ReflBlurInnerAmt), RcpScreenSize.y);
  gl_FragColor = vec4(BlurredTube(mirrored, radius) * exp(-away * kGlowFalloff) * 0.5, 1.0);
}
