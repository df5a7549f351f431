#version 110
// The picture tube. The game picture is laid on the tube's face through the
// barrel bend of the glass, the overscan and the fit of the game's pixel
// aspect (UVScalar, UVOffset) to a 4:3 face; outside the picture the tube is
// dark, and its rounded corners are black. Each game line is drawn by the beam (the mask
// tile's alpha: lit, then the dark gap at Tuning_Scanline_Brightness) through
// an aperture grille (the tile's colour), with the average brightness kept.
// The tube dims towards its corners, the picture's colour is saturated, the
// glass scatters a blurred glow of the picture, and catches the room's
// light: a faint diffuse sheen, a highlight and a Fresnel rim. Alpha carries
// the surface's depth between the camera's planes.
uniform sampler2D FrameSampler;
uniform sampler2D MaskSampler;
uniform sampler2D GlowSampler;
uniform vec4 ScreenSize;
uniform vec4 RcpScreenSize;
uniform float PixelSharpness;
uniform vec4 CRTMask_Scale;
uniform vec4 CRTMask_Offset;
uniform float Tuning_Overscan;
uniform float Tuning_Dimming;
uniform float Tuning_Satur;
uniform float Tuning_ReflScalar;
uniform float Tuning_ReflBlur;
uniform float Tuning_ReflBlurInnerAmt;
uniform float Tuning_ReflBlurInnerDir;
uniform float Tuning_Barrel;
uniform float Tuning_Scanline_Brightness;
uniform float Tuning_Scanline_Opacity;
uniform float Tuning_Diff_Brightness;
uniform float Tuning_Spec_Brightness;
uniform float Tuning_Spec_Power;
uniform float Tuning_Fres_Brightness;
uniform vec4 Tuning_LightPos;
uniform vec4 UVScalar;
uniform vec4 UVOffset;
uniform float nearPlaneDepth;
uniform float invNearFarPlaneDepth;
uniform vec4 camPos;
varying vec2 tubeCoord;
varying vec3 worldPos;
varying vec3 worldNormal;

// The fit assumes a 4:3 face; the glass (Screen.m3d) is as wide as that
// face and has the whole picture's shape, (256 x 8/7) / 240, so it reaches
// above and below it and shows every line.
const float kTubeAspect = 1.3333334;
const float kGlassAspect = 1.2190476;
const float kCornerRadius = 0.07;
const float kEdgeSoftness = 0.004;
// The mask tile's stripes pass their own primary whole, the others at 224/255.
const float kMaskMean = 0.9189542;
const vec3 kGlass = vec3(0.035, 0.04, 0.038);
const vec3 kLuma = vec3(0.299, 0.587, 0.114);

// Tube coordinates (0..1 over the glass) to picture coordinates.
vec2 PictureCoord(vec2 tube) {
  vec2 c = (tube - 0.5) * vec2(1.0, kTubeAspect / kGlassAspect);
  c *= 1.0 + Tuning_Barrel * dot(c, c);
  c *= Tuning_Overscan;
  return (c + 0.5) * UVScalar.xy + UVOffset.xy;
}

// 1 inside the glass's rounded rectangle, 0 outside, over a thin soft edge;
// in glass heights.
float TubeMask(vec2 tube) {
  vec2 d = abs(tube - 0.5) * vec2(kGlassAspect, 1.0);
  vec2 corner = max(d - (vec2(0.5 * kGlassAspect, 0.5) - kCornerRadius), 0.0);
  return clamp((kCornerRadius - length(corner)) / kEdgeSoftness, 0.0, 1.0);
}

float Inside(vec2 pic) {
  vec2 edge = step(vec2(0.0), pic) * step(pic, vec2(1.0));
  return edge.x * edge.y;
}

// Between nearest and linear: a texel's middle stays flat, and the blend to
// its neighbour takes the PixelSharpness share of the texel.
vec3 SamplePicture(vec2 pic) {
  vec2 texel = pic * ScreenSize.xy - 0.5;
  vec2 base = floor(texel);
  vec2 f = clamp((texel - base - 0.5) / PixelSharpness + 0.5, 0.0, 1.0);
  return texture2D(FrameSampler, (base + 0.5 + f) * RcpScreenSize.xy).rgb * Inside(pic);
}

// The picture's light scattered in the glass: a ring of taps around the
// point, the inner ring pulled by the inner direction. The glow pass has
// taken the ring at every texel of "Glow Frame", which spans the picture
// and a margin around it (as there); one smooth tap reads it between.
vec3 Glow(vec2 pic) {
  vec2 margin = abs(Tuning_ReflBlur) * vec2(1.0, kTubeAspect) + RcpScreenSize.xy;
  return texture2D(GlowSampler, (pic + margin) / (1.0 + 2.0 * margin)).rgb;
}

void main() {
  vec2 pic = PictureCoord(tubeCoord);
  vec3 colour = SamplePicture(pic);

  vec4 tile = texture2D(MaskSampler, pic * CRTMask_Scale.xy + CRTMask_Offset.xy);
  float gap = mix(1.0, Tuning_Scanline_Brightness, Tuning_Scanline_Opacity);
  float beam = mix(gap, 1.0, tile.a);
  float meanBeam = 0.5 * (1.0 + gap);
  colour *= (beam / meanBeam) * (tile.rgb / kMaskMean);

  vec2 c = tubeCoord - 0.5;
  float r2 = dot(c, c);
  colour *= clamp(1.0 - Tuning_Dimming * r2 * r2 * 4.0, 0.0, 1.0);
  colour = mix(vec3(dot(colour, kLuma)), colour, Tuning_Satur);
  colour += Glow(pic) * Tuning_ReflScalar * 0.25;

  vec3 n = normalize(worldNormal);
  vec3 toEye = camPos.xyz - worldPos;
  float eyeDistance = length(toEye);
  vec3 v = toEye / max(eyeDistance, 0.0001);
  vec3 l = normalize(Tuning_LightPos.xyz - worldPos);
  vec3 h = normalize(l + v);
  float diffuse = max(dot(n, l), 0.0) * Tuning_Diff_Brightness;
  float specular = pow(max(dot(n, h), 0.0), max(Tuning_Spec_Power, 1.0)) * Tuning_Spec_Brightness;
  // The fifth power by multiplying: a general power costs a logarithm and
  // an exponential a pixel.
  float rim = 1.0 - max(dot(n, v), 0.0);
  float rim2 = rim * rim;
  float fresnel = rim2 * rim2 * rim * Tuning_Fres_Brightness;
  colour += kGlass * diffuse + vec3(specular + fresnel * 0.25);

  float depth = clamp((eyeDistance - nearPlaneDepth) * invNearFarPlaneDepth, 0.0, 1.0);
  gl_FragColor = vec4(clamp(colour, 0.0, 1.0) * TubeMask(tubeCoord), depth);
}
