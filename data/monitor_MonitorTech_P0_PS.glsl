#version 110
// The housing: dark plastic of MonitorColor under the room's light (diffuse,
// a highlight, a Fresnel rim), and the glow of the picture on it. Each
// point of the bezel catches the picture mirrored about the nearest edge of
// the tube, blurred more the farther it lies from the edge, weaker with
// distance and on faces turned away from the tube; the glow goes through the
// same picture fit, scanlines, corner dimming and saturation as the tube.
// The glow pass has made that glow at half strength over the housing's tube
// coordinates (HousingGlowRegion) into "Housing Glow Frame"; one smooth tap
// reads it here. Alpha carries the surface's depth between the camera's
// planes.
uniform sampler2D GlowSampler;
uniform float Tuning_ReflScalar;
uniform float Tuning_Diff_Brightness;
uniform float Tuning_Spec_Brightness;
uniform float Tuning_Spec_Power;
uniform float Tuning_Fres_Brightness;
uniform vec4 Tuning_LightPos;
uniform float nearPlaneDepth;
uniform float invNearFarPlaneDepth;
uniform vec4 camPos;
uniform vec4 MonitorColor;
uniform vec4 HousingGlowRegion;
varying vec2 tubeCoord;
varying vec3 worldPos;
varying vec3 worldNormal;

// The room's lamp: MonitorColor is the plastic's own dark colour, which the
// lamp lifts enough that the case stands out from the dark room around it.
const float kLamp = 5.0;

void main() {
  vec3 n = normalize(worldNormal);
  vec3 toEye = camPos.xyz - worldPos;
  float eyeDistance = length(toEye);
  vec3 v = toEye / max(eyeDistance, 0.0001);
  vec3 l = normalize(Tuning_LightPos.xyz - worldPos);
  vec3 h = normalize(l + v);
  float diffuse = (0.25 + max(dot(n, l), 0.0) * Tuning_Diff_Brightness) * kLamp;
  float specular = pow(max(dot(n, h), 0.0), max(Tuning_Spec_Power, 1.0)) * Tuning_Spec_Brightness;
  // The fifth power by multiplying: a general power costs a logarithm and
  // an exponential a pixel.
  float rim = 1.0 - max(dot(n, v), 0.0);
  float rim2 = rim * rim;
  float fresnel = rim2 * rim2 * rim * Tuning_Fres_Brightness;
  vec3 colour = MonitorColor.rgb * diffuse + vec3(specular) + MonitorColor.rgb * fresnel;

  // Faces turned towards the tube's middle catch its light.
  vec3 toTube = normalize(vec3(0.0, 0.0, 0.0) - worldPos);
  float facing = clamp(dot(n, toTube) * 0.5 + 0.5, 0.0, 1.0);
  vec2 at = (tubeCoord - HousingGlowRegion.xy) / (HousingGlowRegion.zw - HousingGlowRegion.xy);
  colour += texture2D(GlowSampler, at).rgb * (2.0 * Tuning_ReflScalar * facing);

  float depth = clamp((eyeDistance - nearPlaneDepth) * invNearFarPlaneDepth, 0.0, 1.0);
  gl_FragColor = vec4(clamp(colour, 0.0, 1.0), depth);
}
