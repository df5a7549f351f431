#version 110
// The picture as it is, faded with the menus through the alpha alone: the
// final pass's brightness and colour filters then act on its true colours.
uniform sampler2D CalibrationSampler;
uniform vec4 OpacityColor;
varying vec2 texCoord;

void main() {
  gl_FragColor = texture2D(CalibrationSampler, texCoord) * OpacityColor;
}
