#!/usr/bin/env python3
"""Writes the effects of the modelled television: the tube's face
("screen.fxo"), the terms the face keeps of what does not depend on the
picture ("tubeterms.fxo"), the housing around it ("monitor.fxo") and the
picture's glow on the housing ("housingglow.fxo").

The data build runs this and copies the files into the runtime folder; edit
the shaders here and build:

    tools/tube/write_tube_effects.py <out folder>

An effect is a description and, per technique pass, a vertex and a pixel
shader and a state file, with no way for one file to take in another. The
four effects share the picture's fit to the tube, its sampling, the mask,
the glass's outline and the room's light, so those are written once below
and each shader is put together from them.

The face has two techniques that give the same picture: "Screen" reads the
mask tile, the room's light, the depth and the glass's outline from the
terms frames at its own pixel (the game draws them only when the window,
the camera or the tuning change), "ScreenDirect" works them out in place
(while they change every frame, or where the frames cannot be read).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from outputfile import commit_outputs, write_output  # noqa: E402
from usage import take_arguments  # noqa: E402

# ---- Vertex shaders ----

MESH_VERTEX = """#version 110
// {what}
attribute vec3 inPosition;
attribute vec3 inNormal;
attribute vec2 inTexCoord;
uniform mat4 wvpMat;
uniform mat4 worldMat;
varying vec2 tubeCoord;
varying vec3 worldPos;
varying vec3 worldNormal;

void main() {{
  tubeCoord = inTexCoord;
  worldPos = (worldMat * vec4(inPosition, 1.0)).xyz;
  worldNormal = (worldMat * vec4(inNormal, 0.0)).xyz;
  gl_Position = wvpMat * vec4(inPosition, 1.0);
}}
"""

FACE = ("The tube's face in the world: placed by the entity that shows it, seen by\n"
        "// the engine camera. Texture coordinates run over the tube, (0, 0) at its\n"
        "// bottom left.")
HOUSING = ("The housing in the world: placed by the entity that shows it, seen by the\n"
           "// engine camera. Its texture coordinates are its points projected onto the\n"
           "// tube's face in tube coordinates, so they leave 0..1 beyond the opening.")

FRAME_VERTEX = """#version 110
// The frame around the tube in "Housing Glow Frame": positions run 0..1 over
// the target, which spans the housing's tube coordinates (HousingGlowRegion).
attribute vec3 inPosition;
varying vec2 texCoord;

void main() {
  texCoord = inPosition.xy;
  gl_Position = vec4(inPosition.xy * 2.0 - 1.0, 0.0, 1.0);
}
"""

# ---- Pieces of the pixel shaders ----

CONSTANTS = {
    "kTubeAspect": "const float kTubeAspect = 1.3333334;",
    "kGlassAspect": "const float kGlassAspect = 1.2190476;",
    "kCornerRadius": "const float kCornerRadius = 0.07;",
    "kEdgeSoftness": "const float kEdgeSoftness = 0.004;",
    "kMaskMean": ("// The mask tile's stripes pass their own primary whole, the others at 224/255.\n"
                  "const float kMaskMean = 0.9189542;"),
    "kGlass": "const vec3 kGlass = vec3(0.035, 0.04, 0.038);",
    "kLuma": "const vec3 kLuma = vec3(0.299, 0.587, 0.114);",
}

PICTURE_COORD = """// Tube coordinates (0..1 over the glass) to picture coordinates.
vec2 PictureCoord(vec2 tube) {
  vec2 c = (tube - 0.5) * vec2(1.0, kTubeAspect / kGlassAspect);
  c *= 1.0 + Tuning_Barrel * dot(c, c);
  c *= Tuning_Overscan;
  return (c + 0.5) * UVScalar.xy + UVOffset.xy;
}
"""

TUBE_MASK = """// 1 inside the glass's rounded rectangle, 0 outside, over a thin soft edge;
// in glass heights.
float TubeMask(vec2 tube) {
  vec2 d = abs(tube - 0.5) * vec2(kGlassAspect, 1.0);
  vec2 corner = max(d - (vec2(0.5 * kGlassAspect, 0.5) - kCornerRadius), 0.0);
  return clamp((kCornerRadius - length(corner)) / kEdgeSoftness, 0.0, 1.0);
}
"""

INSIDE = """float Inside(vec2 pic) {
  vec2 edge = step(vec2(0.0), pic) * step(pic, vec2(1.0));
  return edge.x * edge.y;
}
"""

SAMPLE_PICTURE = """// Between nearest and linear: a texel's middle stays flat, and the blend to
// its neighbour takes the PixelSharpness share of the texel.
vec3 SamplePicture(vec2 pic) {
  vec2 texel = pic * ScreenSize.xy - 0.5;
  vec2 base = floor(texel);
  vec2 f = clamp((texel - base - 0.5) / PixelSharpness + 0.5, 0.0, 1.0);
  return texture2D(FrameSampler, (base + 0.5 + f) * RcpScreenSize.xy).rgb * Inside(pic);
}
"""

GLOW = """// The picture's light scattered in the glass: a ring of taps around the
// point, the inner ring pulled by the inner direction. The glow pass has
// taken the ring at every texel of "Glow Frame", which spans the picture
// and a margin around it (as there); one smooth tap reads it between.
vec3 Glow(vec2 pic) {
  vec2 margin = abs(Tuning_ReflBlur) * vec2(1.0, kTubeAspect) + RcpScreenSize.xy;
  return texture2D(GlowSampler, (pic + margin) / (1.0 + 2.0 * margin)).rgb;
}
"""

# The beam (the tile's alpha: lit, then the dark gap) and the grille (its
# colour), the average brightness kept; the tile read at this pixel.
WEIGH_BY_TILE = """  float gap = mix(1.0, Tuning_Scanline_Brightness, Tuning_Scanline_Opacity);
  float beam = mix(gap, 1.0, tile.a);
  float meanBeam = 0.5 * (1.0 + gap);
  colour *= (beam / meanBeam) * (tile.rgb / kMaskMean);
"""

DIM_AND_SATURATE = """  vec2 c = tubeCoord - 0.5;
  float r2 = dot(c, c);
  colour *= clamp(1.0 - Tuning_Dimming * r2 * r2 * 4.0, 0.0, 1.0);
  colour = mix(vec3(dot(colour, kLuma)), colour, Tuning_Satur);
"""

# The room's light at a point of the glass or the housing: the directions,
# then the diffuse share (each surface its own), the highlight and the rim.
LIGHT_DIRECTIONS = """  vec3 n = normalize(worldNormal);
  vec3 toEye = camPos.xyz - worldPos;
  float eyeDistance = length(toEye);
  vec3 v = toEye / max(eyeDistance, 0.0001);
  vec3 l = normalize(Tuning_LightPos.xyz - worldPos);
  vec3 h = normalize(l + v);
"""

HIGHLIGHT_AND_RIM = """  float specular = pow(max(dot(n, h), 0.0), max(Tuning_Spec_Power, 1.0)) * Tuning_Spec_Brightness;
  // The fifth power by multiplying: a general power costs a logarithm and
  // an exponential a pixel.
  float rim = 1.0 - max(dot(n, v), 0.0);
  float rim2 = rim * rim;
  float fresnel = rim2 * rim2 * rim * Tuning_Fres_Brightness;
"""

GLASS_DIFFUSE = "  float diffuse = max(dot(n, l), 0.0) * Tuning_Diff_Brightness;\n"
GLASS_LIGHT = LIGHT_DIRECTIONS + GLASS_DIFFUSE + HIGHLIGHT_AND_RIM

DEPTH = "  float depth = clamp((eyeDistance - nearPlaneDepth) * invNearFarPlaneDepth, 0.0, 1.0);\n"

FACE_VARYINGS = ["vec2 tubeCoord", "vec3 worldPos", "vec3 worldNormal"]


def pixel_shader(comment, uniforms, varyings, constants, functions, main):
    lines = ["#version 110"]
    lines += ["// " + line if line else "//" for line in comment.split("\n")]
    lines += ["uniform " + u + ";" for u in uniforms]
    lines += ["varying " + v + ";" for v in varyings]
    text = "\n".join(lines) + "\n"
    if constants:
        text += "\n" + "\n".join(CONSTANTS.get(c, c) for c in constants) + "\n"
    for f in functions:
        text += "\n" + f
    return text + "\nvoid main() {\n" + main + "}\n"


SCREEN_DIRECT = pixel_shader(
    """The picture tube, every term worked out in place: drawn where the tube's
terms frames cannot be read or change every frame, the same picture as
"Screen" gives from them. The game picture is laid on the tube's face
through the barrel bend of the glass, the overscan and the fit of the
game's pixel aspect (UVScalar, UVOffset) to a 4:3 face; outside the
picture the tube is dark, and its rounded corners are black. Each game
line is drawn by the beam (the mask tile's alpha: lit, then the dark gap at
Tuning_Scanline_Brightness) through an aperture grille (the tile's colour),
with the average brightness kept. The tube dims towards its corners, the
picture's colour is saturated, the glass scatters a blurred glow of the
picture, and catches the room's light: a faint diffuse sheen, a highlight
and a Fresnel rim. Alpha carries the surface's depth between the camera's
planes.""",
    ["sampler2D FrameSampler", "sampler2D MaskSampler", "sampler2D GlowSampler", "vec4 ScreenSize",
     "vec4 RcpScreenSize", "float PixelSharpness", "vec4 CRTMask_Scale", "vec4 CRTMask_Offset",
     "float Tuning_Overscan", "float Tuning_Dimming", "float Tuning_Satur", "float Tuning_ReflScalar",
     "float Tuning_ReflBlur", "float Tuning_ReflBlurInnerAmt", "float Tuning_ReflBlurInnerDir",
     "float Tuning_Barrel", "float Tuning_Scanline_Brightness", "float Tuning_Scanline_Opacity",
     "float Tuning_Diff_Brightness", "float Tuning_Spec_Brightness", "float Tuning_Spec_Power",
     "float Tuning_Fres_Brightness", "vec4 Tuning_LightPos", "vec4 UVScalar", "vec4 UVOffset",
     "float nearPlaneDepth", "float invNearFarPlaneDepth", "vec4 camPos"],
    FACE_VARYINGS,
    ["// The fit assumes a 4:3 face; the glass (Screen.m3d) is as wide as that\n"
     "// face and has the whole picture's shape, (256 x 8/7) / 240, so it reaches\n"
     "// above and below it and shows every line.",
     "kTubeAspect", "kGlassAspect", "kCornerRadius", "kEdgeSoftness", "kMaskMean", "kGlass", "kLuma"],
    [PICTURE_COORD, TUBE_MASK, INSIDE, SAMPLE_PICTURE, GLOW],
    """  vec2 pic = PictureCoord(tubeCoord);
  vec3 colour = SamplePicture(pic);

  vec4 tile = texture2D(MaskSampler, pic * CRTMask_Scale.xy + CRTMask_Offset.xy);
""" + WEIGH_BY_TILE + "\n" + DIM_AND_SATURATE + """  colour += Glow(pic) * Tuning_ReflScalar * 0.25;

""" + GLASS_LIGHT + """  colour += kGlass * diffuse + vec3(specular + fresnel * 0.25);

""" + DEPTH + """  gl_FragColor = vec4(clamp(colour, 0.0, 1.0) * TubeMask(tubeCoord), depth);
""")

SCREEN = pixel_shader(
    """The picture tube, as ScreenDirect draws it, with what depends on the
window, the camera and the tuning alone (the mask tile as read at each
pixel; the room's light, the depth and the glass's outline) read from the
tube's terms frames at this pixel, exactly, and weighed as ScreenDirect
weighs what it works out in place.""",
    ["sampler2D FrameSampler", "sampler2D GlowSampler", "sampler2D TermsMaskSampler",
     "sampler2D TermsLightSampler", "vec4 TermsTexel", "vec4 ScreenSize", "vec4 RcpScreenSize",
     "float PixelSharpness", "float Tuning_Overscan", "float Tuning_Dimming", "float Tuning_Satur",
     "float Tuning_ReflScalar", "float Tuning_ReflBlur", "float Tuning_Barrel",
     "float Tuning_Scanline_Brightness", "float Tuning_Scanline_Opacity", "vec4 UVScalar", "vec4 UVOffset"],
    ["vec2 tubeCoord"],
    ["kTubeAspect", "kGlassAspect", "kMaskMean", "kGlass", "kLuma"],
    [PICTURE_COORD, INSIDE, SAMPLE_PICTURE, GLOW],
    """  vec2 pic = PictureCoord(tubeCoord);
  vec3 colour = SamplePicture(pic);

  vec2 at = gl_FragCoord.xy * TermsTexel.xy;
  vec4 tile = texture2D(TermsMaskSampler, at);
  vec4 light = texture2D(TermsLightSampler, at);
""" + WEIGH_BY_TILE + "\n" + DIM_AND_SATURATE + """  colour += Glow(pic) * Tuning_ReflScalar * 0.25;
  colour += kGlass * light.x + vec3(light.y);

  gl_FragColor = vec4(clamp(colour, 0.0, 1.0) * light.a, light.z);
""")

TERMS_MASK = pixel_shader(
    """The tube's terms that do not depend on the picture, part one: at each
window pixel of the tube's face, the mask tile as the face reads it there
(its colour the aperture grille, its alpha the beam). Drawn into a float
frame of the window's size; the face reads it back and weighs it as it
would weigh its own read of the tile.""",
    ["sampler2D MaskSampler", "vec4 CRTMask_Scale", "vec4 CRTMask_Offset", "float Tuning_Overscan",
     "float Tuning_Barrel", "vec4 UVScalar", "vec4 UVOffset"],
    ["vec2 tubeCoord"],
    ["kTubeAspect", "kGlassAspect"],
    [PICTURE_COORD],
    """  vec2 pic = PictureCoord(tubeCoord);
  gl_FragColor = texture2D(MaskSampler, pic * CRTMask_Scale.xy + CRTMask_Offset.xy);
""")

TERMS_LIGHT = pixel_shader(
    """The tube's terms that do not depend on the picture, part two: at each
window pixel of the tube's face, the room's light on the glass (the
diffuse sheen's strength in red; the highlight and a quarter of the
Fresnel rim in green), the surface's depth between the camera's planes
(blue) and the glass's rounded outline (alpha). Drawn into a float frame
of the window's size; the face reads it back.""",
    ["float Tuning_Diff_Brightness", "float Tuning_Spec_Brightness", "float Tuning_Spec_Power",
     "float Tuning_Fres_Brightness", "vec4 Tuning_LightPos", "float nearPlaneDepth",
     "float invNearFarPlaneDepth", "vec4 camPos"],
    FACE_VARYINGS,
    ["kGlassAspect", "kCornerRadius", "kEdgeSoftness"],
    [TUBE_MASK],
    GLASS_LIGHT + DEPTH + """  gl_FragColor = vec4(diffuse, specular + fresnel * 0.25, depth, TubeMask(tubeCoord));
""")

MONITOR = pixel_shader(
    """The housing: dark plastic of MonitorColor under the room's light (diffuse,
a highlight, a Fresnel rim), and the glow of the picture on it. Each
point of the bezel catches the picture mirrored about the nearest edge of
the tube, blurred more the farther it lies from the edge, weaker with
distance and on faces turned away from the tube; the glow goes through the
same picture fit, scanlines, corner dimming and saturation as the tube.
The glow pass has made that glow at half strength over the housing's tube
coordinates (HousingGlowRegion) into "Housing Glow Frame"; one smooth tap
reads it here. Alpha carries the surface's depth between the camera's
planes.""",
    ["sampler2D GlowSampler", "float Tuning_ReflScalar", "float Tuning_Diff_Brightness",
     "float Tuning_Spec_Brightness", "float Tuning_Spec_Power", "float Tuning_Fres_Brightness",
     "vec4 Tuning_LightPos", "float nearPlaneDepth", "float invNearFarPlaneDepth", "vec4 camPos",
     "vec4 MonitorColor", "vec4 HousingGlowRegion"],
    FACE_VARYINGS,
    ["// The room's lamp: MonitorColor is the plastic's own dark colour, which the\n"
     "// lamp lifts enough that the case stands out from the dark room around it.\n"
     "const float kLamp = 5.0;"],
    [],
    LIGHT_DIRECTIONS
    + "  float diffuse = (0.25 + max(dot(n, l), 0.0) * Tuning_Diff_Brightness) * kLamp;\n"
    + HIGHLIGHT_AND_RIM + """  vec3 colour = MonitorColor.rgb * diffuse + vec3(specular) + MonitorColor.rgb * fresnel;

  // Faces turned towards the tube's middle catch its light.
  vec3 toTube = normalize(vec3(0.0, 0.0, 0.0) - worldPos);
  float facing = clamp(dot(n, toTube) * 0.5 + 0.5, 0.0, 1.0);
  vec2 at = (tubeCoord - HousingGlowRegion.xy) / (HousingGlowRegion.zw - HousingGlowRegion.xy);
  colour += texture2D(GlowSampler, at).rgb * (2.0 * Tuning_ReflScalar * facing);

""" + DEPTH + """  gl_FragColor = vec4(clamp(colour, 0.0, 1.0), depth);
""")

HOUSING_GLOW = pixel_shader(
    """The glow of the picture on the housing, made once a frame over the
housing's tube coordinates for the housing to read with one smooth tap
instead of seventeen taps a pixel. Each point catches the picture mirrored
about the nearest edge of the tube, blurred more the farther it lies from
the edge and weaker with distance; the glow goes through the same picture
fit, scanlines, corner dimming and saturation as the tube. Stored at half
strength, so a glow brighter than white (saturation lifts the primaries)
keeps its value; the reflection strength and the way a face turns are the
housing's to add.""",
    ["sampler2D FrameSampler", "sampler2D MaskSampler", "vec4 ScreenSize", "vec4 RcpScreenSize",
     "float PixelSharpness", "vec4 CRTMask_Scale", "vec4 CRTMask_Offset", "float Tuning_Overscan",
     "float Tuning_Dimming", "float Tuning_Satur", "float Tuning_ReflBlur", "float Tuning_ReflBlurInnerAmt",
     "float Tuning_ReflBlurInnerDir", "float Tuning_Barrel", "float Tuning_Scanline_Brightness",
     "float Tuning_Scanline_Opacity", "vec4 UVScalar", "vec4 UVOffset", "vec4 HousingGlowRegion"],
    ["vec2 texCoord"],
    ["// As on the tube: the picture fit assumes a 4:3 face, the glass has the\n"
     "// whole picture's shape.",
     "kTubeAspect", "kGlassAspect", "kLuma",
     "// How fast the glow fades away from the tube's edge, per glass height: it\n"
     "// lights the bevel and is faint on the front, as a lamp's glow on plastic.\n"
     "const float kGlowFalloff = 25.0;"],
    [PICTURE_COORD, INSIDE, SAMPLE_PICTURE,
     """// The picture near a tube point, as the tube shows it, blurred over radius:
// two rings of taps, the inner one turned half a step, around the point.
vec3 BlurredTube(vec2 tube, float radius) {
  vec2 pic = PictureCoord(tube);
  vec3 sum = SamplePicture(pic);
  for (int i = 0; i < 8; ++i) {
    float a = float(i) * 0.7853982;
    sum += SamplePicture(pic + vec2(cos(a), sin(a) * kTubeAspect) * radius);
    sum += SamplePicture(pic + vec2(cos(a + 0.3926991), sin(a + 0.3926991) * kTubeAspect) * radius * 0.5);
  }
  vec3 colour = sum / 17.0;
  // Scanlines and grille at the blur's scale: the mask's last mipmap, its
  // average, as the housing's own small scale of it would pick.
  vec4 tile = texture2D(MaskSampler, pic * CRTMask_Scale.xy + CRTMask_Offset.xy, 4.0);
  float gap = mix(1.0, Tuning_Scanline_Brightness, Tuning_Scanline_Opacity);
  colour *= mix(gap, 1.0, tile.a) / (0.5 * (1.0 + gap));
  vec2 c = tube - 0.5;
  float r2 = dot(c, c);
  colour *= clamp(1.0 - Tuning_Dimming * r2 * r2 * 4.0, 0.0, 1.0);
  return mix(vec3(dot(colour, kLuma)), colour, Tuning_Satur);
}
"""],
    """  vec2 tube = mix(HousingGlowRegion.xy, HousingGlowRegion.zw, texCoord);
  // The nearest point of the tube's edge and the way out from it.
  vec2 edge = clamp(tube, 0.0, 1.0);
  vec2 outward = (tube - edge) * vec2(kGlassAspect, 1.0);
  float away = length(outward);
  vec2 mirrored = edge - (tube - edge) * (1.0 - clamp(Tuning_ReflBlurInnerDir, 0.0, 1.0));
  // Blurred soon past the edge, so the case shows a glow, not a mirror image.
  float radius = max(Tuning_ReflBlur + away * (1.0 + 2.0 * Tuning_ReflBlurInnerAmt), RcpScreenSize.y);
  gl_FragColor = vec4(BlurredTube(mirrored, radius) * exp(-away * kGlowFalloff) * 0.5, 1.0);
""")

# ---- State files ----

MESH_ATTRIBUTES = """[Attributes]
inPosition = POSITION
inNormal = NORMAL
inTexCoord = TEXCOORD0
"""


def render_states(depth, cull):
    if depth:
        return ("[RenderStates]\nAlphaBlendEnable = False\nZEnable = True\nZWriteEnable = True\n"
                "ZFunc = LessEqual\nCullMode = " + cull + "\n")
    return "[RenderStates]\nAlphaBlendEnable = False\nZEnable = False\nZWriteEnable = False\nCullMode = " + cull + "\n"


PLACED = ["wvpMat = matrix,1,renderable", "worldMat = matrix,1,renderable"]
# Everything the tube's materials answer of the tuning (CRTBaseMaterial).
TUNING = ["compFrameMap = texture,1,material", "scanlinesMap = texture,1,material",
          "ScreenSize = vector,1,material", "RcpScreenSize = vector,1,material",
          "PixelSharpness = float,1,material", "CRTMask_Scale = vector,1,material",
          "CRTMask_Offset = vector,1,material", "Tuning_Overscan = float,1,material",
          "Tuning_Dimming = float,1,material", "Tuning_Satur = float,1,material",
          "Tuning_ReflScalar = float,1,material", "Tuning_ReflBlur = float,1,material",
          "Tuning_ReflBlurInnerAmt = float,1,material", "Tuning_ReflBlurInnerDir = float,1,material",
          "Tuning_Barrel = float,1,material", "Tuning_Scanline_Brightness = float,1,material",
          "Tuning_Scanline_Opacity = float,1,material", "Tuning_Diff_Brightness = float,1,material",
          "Tuning_Spec_Brightness = float,1,material", "Tuning_Spec_Power = float,1,material",
          "Tuning_Fres_Brightness = float,1,material", "Tuning_LightPos = vector,1,material",
          "UVScalar = vector,1,material", "UVOffset = vector,1,material"]
CAMERA = ["nearPlaneDepth = float,1,material", "invNearFarPlaneDepth = float,1,material",
          "camPos = vector,1,material"]


def tuning(*names):
    """The lines of TUNING and CAMERA for the names, in the order given."""
    every = {line.split(" = ")[0]: line for line in TUNING + CAMERA}
    return [every[name] for name in names]


def sampler(name, texture, smooth, mips, wrap):
    filt = "Linear" if smooth else "Point"
    address = "Wrap" if wrap else "Clamp"
    return ("[{}]\nTexture = {}\nMinFilter = {f}\nMagFilter = {f}\nMipFilter = {}\nAddressU = {a}\n"
            "AddressV = {a}\n").format(name, texture, "Linear" if mips else "Point", f=filt, a=address)


FRAME = sampler("FrameSampler", "compFrameMap", True, False, False)
MASK = sampler("MaskSampler", "scanlinesMap", True, True, True)
GLOW_FRAME = sampler("GlowSampler", "glowFrameMap", True, False, False)


def state(comment, attributes, states, uniforms, samplers):
    text = "".join("; " + line + "\n" if line else ";\n" for line in comment.split("\n"))
    text += attributes + "\n" + states + "\n[Uniforms]\n" + "".join(u + "\n" for u in uniforms)
    for s in samplers:
        text += "\n" + s
    return text


SCREEN_STATE = state(
    """The tube's face: opaque, depth-tested and written, both faces. The picture
is read smoothly (the shader sharpens it), and so is its glow, which the
glow pass has made; the tube's terms frames are read at the pixel's own
texel, exactly.""",
    MESH_ATTRIBUTES, render_states(True, "None"),
    PLACED + ["compFrameMap = texture,1,material", "glowFrameMap = texture,1,material",
              "tubeTermsMaskMap = texture,1,material", "tubeTermsLightMap = texture,1,material",
              "TermsTexel = vector,1,material"]
    + tuning("ScreenSize", "RcpScreenSize", "PixelSharpness", "Tuning_Overscan", "Tuning_Dimming",
             "Tuning_Satur", "Tuning_ReflScalar", "Tuning_ReflBlur", "Tuning_Barrel",
             "Tuning_Scanline_Brightness", "Tuning_Scanline_Opacity", "UVScalar", "UVOffset"),
    [FRAME, GLOW_FRAME, sampler("TermsMaskSampler", "tubeTermsMaskMap", False, False, False),
     sampler("TermsLightSampler", "tubeTermsLightMap", False, False, False)])

SCREEN_DIRECT_STATE = state(
    """The tube's face, every term worked out in place: opaque, depth-tested and
written, both faces. The picture is read smoothly (the shader sharpens
it), and so is its glow, which the glow pass has made; the mask tile
repeats, with its mipmaps for small windows.""",
    MESH_ATTRIBUTES, render_states(True, "None"),
    PLACED + TUNING[:2] + ["glowFrameMap = texture,1,material"] + TUNING[2:] + CAMERA,
    [FRAME, MASK, GLOW_FRAME])

TERMS_MASK_STATE = state(
    """The tube's terms, part one: the face's own shape and depth test into a
float frame cleared with it, so each window pixel holds what the face
shows there; the mask tile repeats, with its mipmaps for small windows,
read as the face reads it.""",
    MESH_ATTRIBUTES, render_states(True, "None"),
    PLACED + tuning("scanlinesMap", "CRTMask_Scale", "CRTMask_Offset", "Tuning_Overscan", "Tuning_Barrel",
                    "UVScalar", "UVOffset"),
    [MASK])

TERMS_LIGHT_STATE = state(
    """The tube's terms, part two: the face's own shape and depth test into a
float frame cleared with it; the room's light and the camera's planes.""",
    MESH_ATTRIBUTES, render_states(True, "None"),
    PLACED + tuning("Tuning_Diff_Brightness", "Tuning_Spec_Brightness", "Tuning_Spec_Power",
                    "Tuning_Fres_Brightness", "Tuning_LightPos") + CAMERA,
    [])

MONITOR_STATE = state(
    """The housing: opaque, depth-tested and written, only the faces turned to
the viewer: the cabinet's walls and back panel are seen from inside,
behind the tube and the front frame, and drawn they cost as much as the
tube. The glow is read smoothly from the frame the glow pass made; the
picture's and the mask's values, which the tube's materials all answer,
went into that frame and are unused here.""",
    MESH_ATTRIBUTES, render_states(True, "CCW"),
    PLACED + TUNING + CAMERA + ["MonitorColor = vector,1,material", "housingGlowMap = texture,1,material",
                                "HousingGlowRegion = vector,1,material"],
    [sampler("GlowSampler", "housingGlowMap", True, False, False), FRAME, MASK])

HOUSING_GLOW_STATE = state(
    """The housing's glow: an opaque pass over the frame around the tube, no
depth, both faces; the picture read smoothly (the shader sharpens it), the
mask tile repeated with its mipmaps. The room's lighting, which the tube's
materials all answer, is the housing's own to apply and unused here.""",
    "[Attributes]\ninPosition = POSITION\n", render_states(False, "None"),
    TUNING + ["HousingGlowRegion = vector,1,material"],
    [FRAME, MASK])

# ---- Descriptions ----


def description(comment, techniques):
    text = "<!-- " + comment + " -->\n"
    for t in techniques:
        text += '<technique name="{}">\n  <pass name="P0"></pass>\n</technique>\n'.format(t)
    return text


# effect: (description, [(technique, vertex, pixel, state)])
EFFECTS = {
    "screen": (description(
        "The face of the picture tube: this frame's composite picture behind\n"
        "     curved glass, one pass, reading the tube's terms frames; or, where\n"
        "     those cannot be read, working every term out in place.", ["Screen", "ScreenDirect"]),
        [("Screen", MESH_VERTEX.format(what=FACE), SCREEN, SCREEN_STATE),
         ("ScreenDirect", MESH_VERTEX.format(what=FACE), SCREEN_DIRECT, SCREEN_DIRECT_STATE)]),
    "tubeterms": (description(
        "What the tube's face shows that does not depend on the picture, for\n"
        "     the face to read back: the mask tile as read at each pixel, and\n"
        "     the room's light with the depth and the glass's outline; one pass\n"
        "     each, into a frame each.", ["TubeTermsMask", "TubeTermsLight"]),
        [("TubeTermsMask", MESH_VERTEX.format(what=FACE), TERMS_MASK, TERMS_MASK_STATE),
         ("TubeTermsLight", MESH_VERTEX.format(what=FACE), TERMS_LIGHT, TERMS_LIGHT_STATE)]),
    "monitor": (description(
        "The monitor's housing around the tube, lit by the room and by the picture, one pass.", ["MonitorTech"]),
        [("MonitorTech", MESH_VERTEX.format(what=HOUSING), MONITOR, MONITOR_STATE)]),
    "housingglow": (description(
        "The picture's glow on the housing, made once a frame for the housing to\n"
        "     read, one pass.", ["HousingGlow"]),
        [("HousingGlow", FRAME_VERTEX, HOUSING_GLOW, HOUSING_GLOW_STATE)]),
}


def main():
    (out,) = take_arguments("usage: write_tube_effects.py <out folder>", [1], status=2)
    try:
        os.makedirs(out, exist_ok=True)
    except OSError:
        pass  # the first output says why the folder takes none, as every script does
    for effect, (desc, passes) in EFFECTS.items():
        write_output(os.path.join(out, effect + "_GLSL.xml"), desc.encode("utf-8"))
        for technique, vertex, pixel, st in passes:
            base = os.path.join(out, "{}_{}_P0_".format(effect, technique))
            for suffix, text in (("VS.glsl", vertex), ("PS.glsl", pixel), ("State.ini", st)):
                write_output(base + suffix, text.encode("utf-8"))
    commit_outputs()
    return 0


if __name__ == "__main__":
    sys.exit(main())
