#version 110
// Black where the quad covers the frame.
void main() {
  gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
