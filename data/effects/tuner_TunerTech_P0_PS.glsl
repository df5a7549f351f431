#version 110
// The tuner picture; its magenta texels (the palette's see-through colour)
// are not drawn, so the round ball leaves the plate showing around it.
uniform sampler2D DiffuseSampler;
varying vec2 texCoord;

void main() {
  vec4 texel = texture2D(DiffuseSampler, texCoord);
  if (texel.r > 0.99 && texel.g < 0.01 && texel.b > 0.99) discard;
  gl_FragColor = vec4(texel.rgb, 1.0);
}
