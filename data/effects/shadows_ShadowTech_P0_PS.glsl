#version 110
// Half an ellipse hanging from the ground line (v 0) into the floor, drawn
// black on every other pixel: the 8-bit way to darken without blending.
varying vec2 texCoord;

void main() {
  vec2 d = vec2((texCoord.x - 0.5) * 2.0, texCoord.y);
  if (dot(d, d) > 1.0) discard;
  if (mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0) > 0.5) discard;
  gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
