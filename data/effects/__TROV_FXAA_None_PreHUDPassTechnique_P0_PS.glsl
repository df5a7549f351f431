#version 110
// Anti-aliasing level None: the frame copied as it is, faded.
uniform sampler2D PreHUDSampler;
uniform float FadeOut;
varying vec2 texCoord;

void main() {
  gl_FragColor = vec4(texture2D(PreHUDSampler, texCoord).rgb * FadeOut, 1.0);
}
