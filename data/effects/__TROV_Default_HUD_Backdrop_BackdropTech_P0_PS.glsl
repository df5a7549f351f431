#version 110
// Nine slices: the sheet's outer TexSplit on each side holds the corners and
// edges, drawn CornerScale of the box's height wide and high whatever the
// box's size; the sheet's middle repeats CenterScale times across the rest.
// Texels of the mask colour are left out; the inside hides the scene: the
// sheet's own black for solid boxes, else the backdrop colour it is given.
uniform sampler2D BackdropSampler;
uniform float AspectRatio;
uniform float TexSize;
uniform float TexSplit;
uniform float CornerScale;
uniform float CenterScale;
uniform vec4 MaskColor;
uniform float BackdropOpacity;
uniform vec4 InsideColor;
varying vec2 texCoord;

float Slice(float t, float corner, float split) {
  corner = clamp(corner, 0.0001, 0.5);
  if (t < corner) return t / corner * split;
  if (t > 1.0 - corner) return 1.0 - (1.0 - t) / corner * split;
  float middle = max(1.0 - 2.0 * corner, 0.0001);
  float repeat = fract((t - corner) / middle * max(CenterScale, 1.0));
  return split + repeat * (1.0 - 2.0 * split);
}

void main() {
  float cornerU = AspectRatio > 0.0 ? CornerScale / AspectRatio : 0.5;
  vec2 uv = vec2(Slice(texCoord.x, cornerU, TexSplit), Slice(texCoord.y, CornerScale, TexSplit));
  // Whole texels of the sheet, so the frame stays crisp at any size.
  uv = (floor(uv * TexSize) + 0.5) / TexSize;
  vec4 texel = texture2D(BackdropSampler, uv);
  if (distance(texel.rgb, MaskColor.rgb) < 0.1) discard;
  bool inside = uv.x > TexSplit && uv.x < 1.0 - TexSplit && uv.y > TexSplit && uv.y < 1.0 - TexSplit;
  gl_FragColor = vec4(inside ? mix(InsideColor.rgb, texel.rgb, BackdropOpacity) : texel.rgb, 1.0);
}
