#version 110
uniform sampler2D BackdropSampler;
uniform float BackdropOpacity;
varying vec2 texCoord;

void main() {
  vec4 texel = texture2D(BackdropSampler, texCoord);
  gl_FragColor = vec4(texel.rgb, texel.a * BackdropOpacity);
}
