#version 110
// The picture, faded with the menus: colour follows the grey, alpha the opacity.
uniform sampler2D TitleSampler;
uniform vec4 OpacityColor;
varying vec2 texCoord;

void main() {
  gl_FragColor = texture2D(TitleSampler, texCoord) * OpacityColor;
}
