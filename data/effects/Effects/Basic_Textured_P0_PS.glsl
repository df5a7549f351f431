#version 110
// The texture, tinted by the material's colour.
uniform sampler2D DiffuseSampler;
uniform vec4 Tint;
varying vec2 texCoord;

void main() {
  gl_FragColor = texture2D(DiffuseSampler, texCoord) * Tint;
}
