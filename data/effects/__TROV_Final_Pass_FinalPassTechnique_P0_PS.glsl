#version 110
// The frame through the colour-blind correction, then the simulation of how
// the chosen viewer sees the result, each blended in by its intensity; then
// the brightness curve (a factor below 1 lifts the darks).
uniform sampler2D FinalSampler;
uniform mat4 CorrectionMatrix;
uniform float CorrectionIntensity;
uniform mat4 SimulationMatrix;
uniform float SimulationIntensity;
uniform float Brightness;
varying vec2 texCoord;

void main() {
  vec3 colour = texture2D(FinalSampler, texCoord).rgb;
  vec3 corrected = (CorrectionMatrix * vec4(colour, 1.0)).rgb;
  colour = mix(colour, corrected, clamp(CorrectionIntensity, 0.0, 1.0));
  vec3 simulated = (SimulationMatrix * vec4(colour, 1.0)).rgb;
  colour = mix(colour, simulated, clamp(SimulationIntensity, 0.0, 1.0));
  colour = pow(clamp(colour, 0.0, 1.0), vec3(Brightness));
  gl_FragColor = vec4(colour, 1.0);
}
