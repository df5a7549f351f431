#version 110
uniform sampler2D QuadSampler;
uniform vec4 SelectionColor;
uniform vec4 OpacityColor;
uniform vec4 modColor;
varying vec2 texCoord;

void main() {
  vec4 texel = texture2D(QuadSampler, texCoord) * SelectionColor * OpacityColor * modColor;
  if (texel.a <= 0.0) discard;
  gl_FragColor = texel;
}
