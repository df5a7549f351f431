#version 110
// Half an ellipse hanging from the ground line (v 0) into the floor, drawn
// black on every other game pixel: the 8-bit way to darken without blending.
// Each game pixel is decided at its middle, whatever the size of the picture
// drawn into: the fragment finds its game pixel (FramePixels.xy: game pixels
// a target pixel; zw: the viewport's corner in game pixels), and the place of
// that pixel's middle on the shadow's quad by undoing the quad's projection
// (wvpMat on local (x, 0, z); ShadowExtent: the ellipse's half width and
// depth). The quad reaches past the ellipse, so every game pixel the ellipse
// holds has a fragment at any size.
uniform mat4 wvpMat;
uniform vec4 FramePixels;
uniform vec4 GamePixelGrid;
uniform vec4 ShadowExtent;

void main() {
  vec2 pixel = floor(gl_FragCoord.xy * FramePixels.xy);
  if (mod(pixel.x + pixel.y, 2.0) > 0.5) discard;
  vec2 ndc = (pixel + 0.5 - FramePixels.zw) / GamePixelGrid.xy * 2.0 - 1.0;
  // ndc * clip.w = clip.xy, clip = x * wvpMat[0] + z * wvpMat[2] + wvpMat[3].
  vec4 cx = wvpMat[0], cz = wvpMat[2], c1 = wvpMat[3];
  float a = cx.x - ndc.x * cx.w, b = cz.x - ndc.x * cz.w, e = ndc.x * c1.w - c1.x;
  float c = cx.y - ndc.y * cx.w, d = cz.y - ndc.y * cz.w, f = ndc.y * c1.w - c1.y;
  float det = a * d - b * c;
  if (det == 0.0) discard;
  vec2 local = vec2((e * d - b * f) / det, (a * f - e * c) / det);
  vec2 q = vec2(local.x / ShadowExtent.x, -local.y / ShadowExtent.y);
  if (q.y < 0.0 || dot(q, q) > 1.0) discard;
  gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
