#version 110
// The glow, added, rising over the first half of the run.
uniform sampler2D GlowSampler;
uniform float ExtraOpacity;
varying vec2 texCoord;

void main() {
  gl_FragColor = vec4(texture2D(GlowSampler, texCoord).rgb * ExtraOpacity, 1.0);
}
