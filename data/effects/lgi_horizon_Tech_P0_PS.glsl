#version 110
// The glowing line, added, brightened by the glow ramp.
uniform sampler2D LineSampler;
uniform vec4 MeshModColor;
varying vec2 texCoord;

void main() {
  gl_FragColor = vec4(texture2D(LineSampler, texCoord).rgb * clamp(MeshModColor.r, 0.0, 1.0), 1.0);
}
