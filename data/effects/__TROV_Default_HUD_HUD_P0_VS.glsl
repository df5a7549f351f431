#version 110
// Positions come in screen pixels or menu units, x to the right and y
// negated (0 at the top); the material's scale and offsets place them.
attribute vec3 inPosition;
attribute vec2 inElemCoord;
attribute vec2 inModCoord;
attribute vec4 inColor;
uniform float invHalfScreenWidth;
uniform float invHalfScreenHeight;
uniform float xOffset;
uniform float yOffset;
varying vec2 elemCoord;
varying vec2 modCoord;
varying vec4 colour;

void main() {
  elemCoord = inElemCoord;
  modCoord = inModCoord;
  colour = inColor;
  gl_Position = vec4(inPosition.x * invHalfScreenWidth - 1.0 + xOffset,
                     inPosition.y * invHalfScreenHeight + 1.0 - yOffset, 0.0, 1.0);
}
