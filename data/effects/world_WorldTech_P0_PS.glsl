#version 110
// The tile atlas marks its three slots (palette entries 0, 16 and 32) in
// pure red, green and blue; those texels take the colours of the cell's
// sub-palette, three texels side by side in the sub-palette atlas from the
// cell's sub-palette position. Texels of MaskColor are not drawn; any other
// texel keeps its own colour.
uniform sampler2D DiffuseSampler;
uniform sampler2D SubPalSampler;
uniform vec4 MaskColor;
uniform float RcpSubPalAtlasDims;
varying vec2 texCoord;
varying vec2 subPalCoord;

float IsOnly(float a, float b, float c) {
  return step(0.99, a) * step(b, 0.01) * step(c, 0.01);
}

// The middle of the slot's texel; only the width's reciprocal is known, so
// the row is entered a quarter of a column's width down, inside the row for
// any atlas at most four times as tall as wide.
vec4 Slot(float slot) {
  vec2 at = subPalCoord + vec2((slot + 0.5) * RcpSubPalAtlasDims, 0.25 * RcpSubPalAtlasDims);
  return texture2D(SubPalSampler, at);
}

void main() {
  vec4 texel = texture2D(DiffuseSampler, texCoord);
  if (all(lessThan(abs(texel.rgb - MaskColor.rgb), vec3(0.01)))) discard;
  vec3 colour = texel.rgb;
  colour = mix(colour, Slot(0.0).rgb, IsOnly(texel.r, texel.g, texel.b));
  colour = mix(colour, Slot(1.0).rgb, IsOnly(texel.g, texel.r, texel.b));
  colour = mix(colour, Slot(2.0).rgb, IsOnly(texel.b, texel.r, texel.g));
  gl_FragColor = vec4(colour, 1.0);
}
