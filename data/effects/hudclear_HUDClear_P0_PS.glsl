#version 110
// Nothing of last frame's HUD stays: see-through black over the whole layer.
void main() {
  gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
}
