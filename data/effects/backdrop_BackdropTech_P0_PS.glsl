#version 110
uniform vec4 BackdropColor;

void main() {
  gl_FragColor = BackdropColor;
}
