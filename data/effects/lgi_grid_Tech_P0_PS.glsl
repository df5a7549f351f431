#version 110
// Grid lines added over the backdrop, fading into the distance, brightened
// by the glow ramp.
uniform sampler2D GridSampler;
uniform vec4 MeshModColor;
varying vec2 texCoord;
varying float depthAway;

void main() {
  float fog = clamp(1.0 - depthAway / 60.0, 0.0, 1.0);
  gl_FragColor = vec4(texture2D(GridSampler, texCoord).rgb * fog * clamp(MeshModColor.r, 0.0, 1.0), 1.0);
}
