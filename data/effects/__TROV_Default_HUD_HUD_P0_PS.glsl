#version 110
// The sheet's texel, laid over by the modulation texture, tinted by the
// vertex colour (top to bottom gradient) and the modulation colour.
uniform sampler2D ElemSampler;
uniform sampler2D ModSampler;
uniform vec4 modColor;
varying vec2 elemCoord;
varying vec2 modCoord;
varying vec4 colour;

void main() {
  vec4 texel = texture2D(ElemSampler, elemCoord) * texture2D(ModSampler, modCoord) * modColor * colour;
  if (texel.a <= 0.0) discard;
  gl_FragColor = texel;
}
