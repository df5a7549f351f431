#version 110
// Dim clouds with the stars added on top.
uniform sampler2D CloudSampler;
uniform sampler2D StarSampler;
varying vec2 texCoord1;
varying vec2 texCoord2;

void main() {
  vec3 clouds = texture2D(CloudSampler, texCoord1).rgb * 0.6;
  vec3 stars = texture2D(StarSampler, texCoord2).rgb;
  gl_FragColor = vec4(clouds + stars, 1.0);
}
