#version 110
uniform float BackdropOpacity;
varying vec4 colour;

void main() {
  gl_FragColor = vec4(colour.rgb, colour.a * BackdropOpacity);
}
