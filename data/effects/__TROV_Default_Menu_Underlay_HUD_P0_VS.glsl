#version 110
// The unit quad placed in menu space (y downwards) by the underlay, then laid
// on the screen as the menu HUD material maps menu space.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform float invHalfScreenWidth;
uniform float invHalfScreenHeight;
uniform float xOffset;
uniform float yOffset;
varying vec2 texCoord;

void main() {
  vec4 menu = wvpMat * vec4(inPosition, 1.0);
  texCoord = inTexCoord;
  gl_Position = vec4(menu.x * invHalfScreenWidth - 1.0 + xOffset,
                     -menu.y * invHalfScreenHeight + 1.0 - yOffset, 0.0, 1.0);
}
