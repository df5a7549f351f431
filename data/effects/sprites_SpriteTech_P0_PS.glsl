#version 110
// The sheet marks its three slots in pure red, green and blue; those texels
// take the sub-palette's colours. Texels of MaskColor (the palette's
// see-through magenta) are not drawn, nor is a slot whose sub-palette colour
// is see-through; any other texel keeps its own colour.
uniform sampler2D DiffuseSampler;
uniform vec4 MaskColor;
uniform vec4 SubPalColorR;
uniform vec4 SubPalColorG;
uniform vec4 SubPalColorB;
varying vec2 texCoord;

float IsOnly(float a, float b, float c) {
  return step(0.99, a) * step(b, 0.01) * step(c, 0.01);
}

void main() {
  vec4 texel = texture2D(DiffuseSampler, texCoord);
  if (all(lessThan(abs(texel.rgb - MaskColor.rgb), vec3(0.01)))) discard;
  vec4 colour = vec4(texel.rgb, 1.0);
  colour = mix(colour, SubPalColorR, IsOnly(texel.r, texel.g, texel.b));
  colour = mix(colour, SubPalColorG, IsOnly(texel.g, texel.r, texel.b));
  colour = mix(colour, SubPalColorB, IsOnly(texel.b, texel.r, texel.g));
  if (colour.a < 0.5) discard;
  gl_FragColor = vec4(colour.rgb, 1.0);
}
