#version 110
// The card as it is, moved down by Scroll card heights (wrapping).
uniform sampler2D CardSampler;
uniform float Scroll;
varying vec2 texCoord;

void main() {
  gl_FragColor = vec4(texture2D(CardSampler, vec2(texCoord.x, texCoord.y - Scroll)).rgb, 1.0);
}
