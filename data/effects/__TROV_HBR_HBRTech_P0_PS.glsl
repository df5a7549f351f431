#version 110
// The logo faded by the splash's colour ramp, coverage and all, so a faded
// logo leaves what lies behind it showing.
uniform sampler2D LogoSampler;
uniform vec4 ModColor;
varying vec2 texCoord;

void main() {
  vec4 logo = texture2D(LogoSampler, texCoord);
  float fade = clamp(ModColor.r, 0.0, 1.0);
  gl_FragColor = vec4(logo.rgb * logo.a, logo.a) * fade;
}
