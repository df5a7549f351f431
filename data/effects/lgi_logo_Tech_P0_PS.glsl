#version 110
// The letters tinted by the cross-faded CRT patterns, a bright rim around
// them, faded with the glow ramp.
uniform sampler2D FillSampler;
uniform sampler2D OutlineSampler;
uniform sampler2D CRT1Sampler;
uniform sampler2D CRT2Sampler;
uniform sampler2D CRT3Sampler;
uniform float Weight1;
uniform float Weight2;
uniform float Weight3;
uniform vec4 MeshModColor;
varying vec2 texCoord;
varying vec2 crtCoord;

void main() {
  vec4 fill = texture2D(FillSampler, texCoord);
  vec4 outline = texture2D(OutlineSampler, texCoord);
  vec3 crt = texture2D(CRT1Sampler, crtCoord).rgb * Weight1 + texture2D(CRT2Sampler, crtCoord).rgb * Weight2 +
             texture2D(CRT3Sampler, crtCoord).rgb * Weight3;
  vec3 colour = mix(outline.rgb, fill.rgb * (0.8 + 0.2 * crt), fill.a);
  float alpha = max(fill.a, outline.a) * clamp(MeshModColor.r, 0.0, 1.0);
  gl_FragColor = vec4(colour, alpha);
}
