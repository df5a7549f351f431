#version 110
// The game picture fitted to the window at its pixel aspect (UVScalar and
// UVOffset map the window onto the picture), shrunk by the overscan about
// its middle, black where it does not reach. Read smoothly: a texel's middle
// stays flat and the blend to its neighbour takes the PixelSharpness share.
uniform sampler2D FrameSampler;
uniform vec4 ScreenSize;
uniform vec4 RcpScreenSize;
uniform float PixelSharpness;
uniform float overscan;
uniform vec4 UVScalar;
uniform vec4 UVOffset;
varying vec2 texCoord;

void main() {
  vec2 pic = ((texCoord * UVScalar.xy + UVOffset.xy) - 0.5) * overscan + 0.5;
  vec2 edge = step(vec2(0.0), pic) * step(pic, vec2(1.0));
  vec2 texel = pic * ScreenSize.xy - 0.5;
  vec2 base = floor(texel);
  vec2 f = clamp((texel - base - 0.5) / PixelSharpness + 0.5, 0.0, 1.0);
  vec3 colour = texture2D(FrameSampler, (base + 0.5 + f) * RcpScreenSize.xy).rgb;
  gl_FragColor = vec4(colour * edge.x * edge.y, 1.0);
}
