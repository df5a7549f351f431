#version 110
// Anti-aliasing level None: the frame as it is with the bloom added, faded
// and dimmed under menus.
uniform sampler2D PreHUDSampler;
uniform sampler2D BloomSampler;
uniform float BloomScalar;
uniform float BloomPower;
uniform float FadeOut;
uniform float PauseOpacity;
varying vec2 texCoord;

// Bloom over the picture, then the fade and the menus' dimming.
vec3 Finish(vec3 colour) {
  vec3 bloom = max(texture2D(BloomSampler, texCoord).rgb, vec3(0.0));
  colour += pow(bloom, vec3(BloomPower)) * BloomScalar;
  return colour * FadeOut * (1.0 - 0.5 * PauseOpacity);
}

void main() {
  gl_FragColor = vec4(Finish(texture2D(PreHUDSampler, texCoord).rgb), 1.0);
}
