#version 110
// Brushed gold letters lit from the camera with a cool rim, and a cyan grid
// shown through a band that sweeps across as the splash goes on; the glow
// ramp brightens both.
uniform sampler2D GridSampler;
uniform sampler2D MaskSampler;
uniform vec4 MaskOffset;
uniform vec4 MeshModColor;
uniform vec4 camPos;
varying vec3 worldPos;
varying vec3 normal;
varying vec2 texCoord;

void main() {
  vec3 n = normalize(normal);
  vec3 toEye = normalize(camPos.xyz - worldPos);
  float facing = abs(dot(n, toEye));
  float rim = pow(1.0 - facing, 3.0);
  vec3 gold = mix(vec3(0.55, 0.30, 0.06), vec3(1.0, 0.82, 0.35), facing);
  float glow = clamp(MeshModColor.r, 0.0, 1.0);
  vec3 grid = texture2D(GridSampler, texCoord * 4.0).rgb;
  float mask = texture2D(MaskSampler, texCoord + MaskOffset.xy).r;
  vec3 colour = gold * (0.45 + 0.55 * glow) + vec3(0.3, 0.5, 1.0) * rim + grid * mask * glow;
  gl_FragColor = vec4(colour, 1.0);
}
