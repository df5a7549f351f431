#!/usr/bin/env python3
"""Writes the pre-HUD pass effects, one per anti-aliasing level, for the
engine ("__TROV_FXAA_<Level>.fxo") and for the game ("Vorlik_FXAA_<Level>.fxo").

The data build runs this and copies the files into the runtime folder; edit
the shader here and build:

    tools/fxaa/write_fxaa_effects.py <out folder>

Each level is its own effect (a description, a vertex and a pixel shader and
a state file), so the shader never branches on the level; the levels differ
only in the constants below. The pixel shader is a fast approximate
anti-aliasing of our own: where the local contrast is high enough it finds
the edge through the pixel, how far along the edge its ends lie, and samples
across the edge by the share of the pixel the edge covers; a lone pixel of
odd colour is softened as well.

The engine's pass then fades the picture. The game's adds the bloom from
"Upsampled Buffer" first (raised to BloomPower, scaled by BloomScalar) and
darkens the picture under open menus by up to half (PauseOpacity).

The game's pass draws the game frame, a pixel a game pixel, and reads each
picture it copies at the one texel that stands for the game pixel
(SceneTexels, BloomTexels: the picture's size over the game frame's, and
its texel size), the texel floor((i + 0.5, j + 0.5) x size / frame size):
the pixel itself in a picture of the game frame's size, the same texel of a
screen-sized one every time. The bloom is read there with every level; the
world is read there without anti-aliasing, which smooths between screen
pixels.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from outputfile import commit_outputs, write_output  # noqa: E402
from usage import take_arguments  # noqa: E402

# (name, on, relative threshold, absolute threshold, search steps, sub-pixel share)
LEVELS = [
    ("None", False, 0.0, 0.0, 0, 0.0),
    ("Low", True, 0.250, 0.0833, 3, 0.25),
    ("Medium", True, 0.166, 0.0625, 6, 0.50),
    ("High", True, 0.125, 0.0312, 10, 0.75),
    ("Ultra", True, 0.063, 0.0312, 16, 1.00),
]

DESCRIPTION = """<!-- The pre-HUD pass, anti-aliasing level {name}: one pass. -->
<technique name="PreHUDPassTechnique">
  <pass name="P0"></pass>
</technique>
"""

VERTEX = """#version 110
// The screen quad as it is; texture coordinates pass through.
attribute vec3 inPosition;
attribute vec2 inTexCoord;
varying vec2 texCoord;

void main() {{
  texCoord = inTexCoord;
  gl_Position = vec4(inPosition, 1.0);
}}
"""

PLAIN = """#version 110
// Anti-aliasing level {name}: the frame copied as it is, faded.
uniform sampler2D PreHUDSampler;
uniform float FadeOut;
varying vec2 texCoord;

void main() {{
  gl_FragColor = vec4(texture2D(PreHUDSampler, texCoord).rgb * FadeOut, 1.0);
}}
"""

SMOOTHING = """#version 110
// Anti-aliasing level {name}, then {after}.
uniform sampler2D PreHUDSampler;
{extra}uniform vec4 rcpFrame;
uniform bool bUseFXAA;
uniform float FadeOut;
varying vec2 texCoord;

const float kRelativeThreshold = {relative:.4f};
const float kAbsoluteThreshold = {absolute:.4f};
const int kSearchSteps = {steps};
const float kSubPixel = {subpix:.2f};

float Luma(vec2 at) {{ return dot(texture2D(PreHUDSampler, at).rgb, vec3(0.299, 0.587, 0.114)); }}

vec3 Smoothed(vec2 uv) {{
  vec2 px = rcpFrame.xy;
  vec3 centre = texture2D(PreHUDSampler, uv).rgb;
  float m = dot(centre, vec3(0.299, 0.587, 0.114));
  float n = Luma(uv + vec2(0.0, px.y));
  float s = Luma(uv - vec2(0.0, px.y));
  float e = Luma(uv + vec2(px.x, 0.0));
  float w = Luma(uv - vec2(px.x, 0.0));
  float lo = min(m, min(min(n, s), min(e, w)));
  float hi = max(m, max(max(n, s), max(e, w)));
  float range = hi - lo;
  if (range < max(kAbsoluteThreshold, hi * kRelativeThreshold)) return centre;

  float ne = Luma(uv + px);
  float nw = Luma(uv + vec2(-px.x, px.y));
  float se = Luma(uv + vec2(px.x, -px.y));
  float sw = Luma(uv - px);

  // A lone pixel unlike its neighbours is pulled towards them.
  float average = (2.0 * (n + s + e + w) + ne + nw + se + sw) / 12.0;
  float lone = clamp(abs(average - m) / range, 0.0, 1.0);
  lone = smoothstep(0.0, 1.0, lone);
  float subBlend = lone * lone * kSubPixel;

  // The edge runs along the direction with the larger second difference.
  float across = abs(nw + sw - 2.0 * w) + 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e);
  float along = abs(nw + ne - 2.0 * n) + 2.0 * abs(w + e - 2.0 * m) + abs(sw + se - 2.0 * s);
  bool horizontal = along >= across;
  float lumaA = horizontal ? s : w;
  float lumaB = horizontal ? n : e;
  float gradA = abs(lumaA - m);
  float gradB = abs(lumaB - m);
  float stepLength = horizontal ? px.y : px.x;
  float pairLuma = lumaA;
  float gradient = gradA;
  if (gradB >= gradA) {{
    pairLuma = lumaB;
    gradient = gradB;
  }} else {{
    stepLength = -stepLength;
  }}

  // Walk both ways along the edge, half a pixel towards the other side.
  vec2 edge = uv;
  if (horizontal) edge.y += 0.5 * stepLength; else edge.x += 0.5 * stepLength;
  vec2 walk = horizontal ? vec2(px.x, 0.0) : vec2(0.0, px.y);
  float edgeLuma = 0.5 * (m + pairLuma);
  float limit = 0.25 * gradient;
  vec2 posA = edge - walk;
  vec2 posB = edge + walk;
  float endA = Luma(posA) - edgeLuma;
  float endB = Luma(posB) - edgeLuma;
  bool doneA = abs(endA) >= limit;
  bool doneB = abs(endB) >= limit;
  for (int i = 1; i < kSearchSteps; ++i) {{
    if (doneA && doneB) break;
    if (!doneA) {{ posA -= walk; endA = Luma(posA) - edgeLuma; doneA = abs(endA) >= limit; }}
    if (!doneB) {{ posB += walk; endB = Luma(posB) - edgeLuma; doneB = abs(endB) >= limit; }}
  }}
  float distA = horizontal ? uv.x - posA.x : uv.y - posA.y;
  float distB = horizontal ? posB.x - uv.x : posB.y - uv.y;
  bool nearerA = distA < distB;
  float nearEnd = nearerA ? endA : endB;
  // Only the end where the edge turns away from this pixel's side blends.
  bool blends = ((m - edgeLuma) < 0.0) != (nearEnd < 0.0);
  float edgeBlend = blends ? 0.5 - min(distA, distB) / (distA + distB) : 0.0;

  float amount = max(edgeBlend, subBlend);
  vec2 at = uv;
  if (horizontal) at.y += amount * stepLength; else at.x += amount * stepLength;
  return texture2D(PreHUDSampler, at).rgb;
}}
{main}"""

ENGINE_MAIN = """
void main() {{
  vec3 colour = bUseFXAA ? Smoothed(texCoord) : texture2D(PreHUDSampler, texCoord).rgb;
  gl_FragColor = vec4(colour * FadeOut, 1.0);
}}
"""

GAME_PLAIN = """#version 110
// Anti-aliasing level {name}: the frame as it is with the bloom added, faded
// and dimmed under menus.
uniform sampler2D PreHUDSampler;
uniform sampler2D BloomSampler;
uniform float BloomScalar;
uniform float BloomPower;
uniform float FadeOut;
uniform float PauseOpacity;
uniform vec4 SceneTexels;
uniform vec4 BloomTexels;
{finish}
void main() {{
  gl_FragColor = vec4(Finish(texture2D(PreHUDSampler, TexelFor(SceneTexels)).rgb), 1.0);
}}
"""

GAME_UNIFORMS = """uniform sampler2D BloomSampler;
uniform float BloomScalar;
uniform float BloomPower;
uniform float PauseOpacity;
uniform vec4 BloomTexels;
"""

GAME_FINISH = """
// The texel of a picture that stands for this game pixel.
vec2 TexelFor(vec4 texels) {{
  return (floor(gl_FragCoord.xy * texels.xy) + 0.5) * texels.zw;
}}

// Bloom over the picture, then the fade and the menus' dimming. A bloom
// weighed by 0 is not drawn, so it is not read either.
vec3 Finish(vec3 colour) {{
  if (BloomScalar != 0.0) {{
    vec3 bloom = max(texture2D(BloomSampler, TexelFor(BloomTexels)).rgb, vec3(0.0));
    colour += pow(bloom, vec3(BloomPower)) * BloomScalar;
  }}
  return colour * FadeOut * (1.0 - 0.5 * PauseOpacity);
}}
"""

GAME_MAIN = GAME_FINISH + """
void main() {{
  vec3 colour = bUseFXAA ? Smoothed(texCoord) : texture2D(PreHUDSampler, texCoord).rgb;
  gl_FragColor = vec4(Finish(colour), 1.0);
}}
"""

STATE = """; Pre-HUD pass, anti-aliasing level {name}: an opaque copy, no depth, both
; faces; {filtering}
[Attributes]
inPosition = POSITION
inTexCoord = TEXCOORD0

[RenderStates]
AlphaBlendEnable = False
ZEnable = False
ZWriteEnable = False
CullMode = None

[Uniforms]
PreHUDPassBackbuffer = texture,1,material
{uniforms}
[PreHUDSampler]
Texture = PreHUDPassBackbuffer
MinFilter = {filter}
MagFilter = {filter}
MipFilter = Point
AddressU = Clamp
AddressV = Clamp
{samplers}"""

GAME_SAMPLERS = """
[BloomSampler]
Texture = UpsampledBuffer
MinFilter = Point
MagFilter = Point
MipFilter = Point
AddressU = Clamp
AddressV = Clamp
"""

# (file prefix, whether the game's bloom and dimming are added)
FAMILIES = [("__TROV_FXAA", False), ("Vorlik_FXAA", True)]


def pixel_shader(game, name, on, relative, absolute, steps, subpix):
    if not on:
        if game:
            return GAME_PLAIN.format(name=name, finish=GAME_FINISH.format())
        return PLAIN.format(name=name)
    return SMOOTHING.format(
        name=name, relative=relative, absolute=absolute, steps=steps, subpix=subpix,
        after="the bloom, the fade and the menus' dimming" if game else "the fade",
        extra=GAME_UNIFORMS if game else "",
        main=(GAME_MAIN if game else ENGINE_MAIN).format())


def uniforms(game, on):
    # The game's material sends both at every level; the plain copy ignores them.
    text = "rcpFrame = vector,1,material\nbUseFXAA = bool,1,material\n" if on or game else ""
    if game:
        text += "UpsampledBuffer = texture,1,material\nBloomScalar = float,1,material\n"
        text += "BloomPower = float,1,material\nPauseOpacity = float,1,material\n"
        # Anti-aliasing reads the world between screen pixels, not at SceneTexels.
        text += "BloomTexels = vector,1,material\nSceneTexels = vector,1,material\n"
    return text + "FadeOut = float,1,material\n"


def write(folder):
    for family, game in FAMILIES:
        for name, on, relative, absolute, steps, subpix in LEVELS:
            base = os.path.join(folder, "%s_%s" % (family, name))
            prefix = base + "_PreHUDPassTechnique_P0"
            files = {
                base + "_GLSL.xml": DESCRIPTION.format(name=name),
                prefix + "_VS.glsl": VERTEX.format(),
                prefix + "_PS.glsl": pixel_shader(game, name, on, relative, absolute, steps, subpix),
                prefix + "_State.ini": STATE.format(
                    name=name,
                    filtering="samples between pixels across edges." if on else "crisp pixels.",
                    filter="Linear" if on else "Point",
                    uniforms=uniforms(game, on),
                    samplers=GAME_SAMPLERS if game else ""),
            }
            for path, text in files.items():
                write_output(path, text.encode("utf-8"))


if __name__ == "__main__":
    (folder,) = take_arguments("usage: write_fxaa_effects.py <out folder>", [1])
    write(folder)
    commit_outputs()
