#version 110
// One colour for every pixel, supplied by the material.
uniform vec4 Color;

void main() {
  gl_FragColor = Color;
}
