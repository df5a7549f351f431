#version 110
// The picture as it is, moved down by Scroll picture heights; the frame's
// palette fade darkens it afterwards.
uniform sampler2D PictureSampler;
uniform float Scroll;
varying vec2 texCoord;

void main() {
  gl_FragColor = vec4(texture2D(PictureSampler, vec2(texCoord.x, texCoord.y - Scroll)).rgb, 1.0);
}
