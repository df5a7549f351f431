#version 110
// The game picture fitted to the window at its pixel aspect, shrunk by the
// overscan about its middle, black where it does not reach; every window
// pixel takes the nearest game pixel, so edges stay hard.
uniform sampler2D FrameSampler;
uniform float overscan;
uniform vec4 UVScalar;
uniform vec4 UVOffset;
varying vec2 texCoord;

void main() {
  vec2 pic = ((texCoord * UVScalar.xy + UVOffset.xy) - 0.5) * overscan + 0.5;
  vec2 edge = step(vec2(0.0), pic) * step(pic, vec2(1.0));
  gl_FragColor = vec4(texture2D(FrameSampler, pic).rgb * edge.x * edge.y, 1.0);
}
