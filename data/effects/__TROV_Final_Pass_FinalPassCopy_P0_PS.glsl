#version 110
// The frame as it is: what the filtering pass gives at brightness 0 with
// both colour filters off, without its matrices and power curve.
uniform sampler2D FinalSampler;
varying vec2 texCoord;

void main() {
  gl_FragColor = vec4(texture2D(FinalSampler, texCoord).rgb, 1.0);
}
