#version 110
// Nine slices: the texture's outer TexSplit on each side holds the corners
// and edges, drawn CornerScale of the panel's height (32 menu units) wide
// and high whatever the panel's size; the middle stretches.
uniform sampler2D UnderlaySampler;
uniform float AspectRatio;
uniform float CornerScale;
uniform float TexSplit;
uniform vec4 OpacityColor;
uniform vec4 modColor;
varying vec2 texCoord;

float Slice(float t, float corner, float split) {
  corner = clamp(corner, 0.0001, 0.5);
  if (t < corner) return t / corner * split;
  if (t > 1.0 - corner) return 1.0 - (1.0 - t) / corner * split;
  float middle = max(1.0 - 2.0 * corner, 0.0001);
  return split + (t - corner) / middle * (1.0 - 2.0 * split);
}

void main() {
  float cornerV = CornerScale;
  float cornerU = AspectRatio > 0.0 ? CornerScale / AspectRatio : 0.5;
  vec2 uv = vec2(Slice(texCoord.x, cornerU, TexSplit), Slice(texCoord.y, cornerV, TexSplit));
  vec4 texel = texture2D(UnderlaySampler, uv) * OpacityColor * modColor;
  if (texel.a <= 0.0) discard;
  gl_FragColor = texel;
}
