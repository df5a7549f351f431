"""The campaign's enemies, frame by frame, for draw_campaign_sheets.py: the
skulker, the crawler, the flitter, the wisp with its nest, and the turret
with its shot."""
from frame_turns import rotate


# ---- The skulker: a hunched skull-headed walker -------------------------------
SKULKER_STEP = [
    "................",
    ".....DDDDDD.....",
    "....DLLLLLLD....",
    "...DLLLLLLLLD...",
    "...DLEDLLEDLD...",
    "...DLDDLLDDLD...",
    "....DLLDDLLD....",
    ".....DLDLDLD....",
    "....DDDDDDDD....",
    "...DMMMMMMMMD...",
    "..DMMDMMMMDMMD..",
    "..DMD.DMMD.DMD..",
    "......DMMD......",
    ".....DMD.DMD....",
    "....DMD...DMD...",
    "...DDD.....DDD..",
]
SKULKER_STRIDE = SKULKER_STEP[:12] + [
    "......DMMD......",
    "......DMMD......",
    ".....DMDDMD.....",
    ".....DDD.DDD....",
]
SKULKER_HURT = [
    "................",
    "................",
    "................",
    ".....DDDDDD.....",
    "....DLLLLLLD....",
    "...DLLLLLLLLD...",
    "...DLDELLDELD...",
    "...DLEDLLEDLD...",
    "....DLLDDLLD....",
    ".....DLDLDLD....",
    "...DDDDDDDDDD...",
    "..DMMMMMMMMMMD..",
    ".DMMD.DMMD.DMMD.",
    "......DMMD......",
    ".....DMDDMD.....",
    "....DDD..DDD....",
]
SKULKER = [SKULKER_STEP, SKULKER_STRIDE, SKULKER_HURT]

# ---- The crawler: a spiny shell on many legs, drawn on a floor -----------------
CRAWLER_UP_A = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......D..D......",
    "....D.DMMD.D....",
    "....DMMLLMMD....",
    "...DMLLMMLLMD...",
    "..DMLMMMMMMLMD..",
    "..DMMMEDMMEDMD..",
    "..DMMMMMMMMMMD..",
    "...DDDDDDDDDD...",
    "...D.D.DD.D.D...",
    "..D.D.D..D.D.D..",
    "................",
]
CRAWLER_UP_B = CRAWLER_UP_A[:13] + [
    "..D.D.DD.D.D....",
    "...D.D..D.D.D...",
    "................",
]
CRAWLER_HURT = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "....D.D..D.D....",
    "....DMMLLMMD....",
    "...DMLLMMLLMD...",
    "..DMLMMMMMMLMD..",
    "..DMMMDEMMDEMD..",
    "..DMMMMMMMMMMD..",
    "...DDDDDDDDDD...",
    "..D.D.D..D.D.D..",
    "................",
    "................",
]


def crawler_frames():
    up = [CRAWLER_UP_A, CRAWLER_UP_B]
    # Side Right clings to a wall on its left: the floor drawing turned a
    # quarter clockwise puts the legs on the left. Down hangs from a ceiling,
    # Left clings to a wall on its right.
    right = [rotate(f) for f in up]
    down = [rotate(f) for f in right]
    left = [rotate(f) for f in down]
    return up + right + down + left + [CRAWLER_HURT]


# ---- The flitter: a bat-winged eye that swoops at the player --------------------
FLITTER_UP = [
    "................",
    ".D............D.",
    ".DD..........DD.",
    ".DMD........DMD.",
    ".DMMD..DD..DMMD.",
    "..DMMDDLLDDMMD..",
    "..DMMDLLLLDMMD..",
    "...DMDLEELDMD...",
    "...DDDLEDLDDD...",
    "......DLLD......",
    ".......DD.......",
    "......D..D......",
    "................",
    "................",
    "................",
    "................",
]
FLITTER_DOWN = [
    "................",
    "................",
    "................",
    "................",
    ".......DD.......",
    "......DLLD......",
    ".....DLLLLD.....",
    "..DDDDLEELDDDD..",
    ".DMMMDLEDLDMMMD.",
    ".DMMDD.LL.DDMMD.",
    ".DMD...DD...DMD.",
    ".DD...D..D...DD.",
    ".D............D.",
    "................",
    "................",
    "................",
]
FLITTER_HURT = [
    "................",
    "................",
    "................",
    "................",
    ".......DD.......",
    "......DLLD......",
    "..DDDDLLLLDDDD..",
    ".DMMMDLDDLDMMMD.",
    ".DMMDDLDDLDDMMD.",
    "..DDD.DLLD.DDD..",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
    "................",
]
FLITTER = [FLITTER_UP, FLITTER_DOWN, FLITTER_HURT]

# ---- The wisp and its nest --------------------------------------------------------
WISP_A = [
    "................",
    "................",
    "................",
    ".......D........",
    "......DLD.......",
    ".....DLELD......",
    "....DLLLLLD.....",
    "...DLLMLLMLD....",
    "...DLLLLLLLD....",
    "....DLLLLLD.D...",
    ".....DMLLMD.....",
    "..D...DMMD......",
    ".......DM.D.....",
    "........D.......",
    "................",
    "................",
]
WISP_B = [
    "................",
    "................",
    "................",
    "........D.......",
    ".......DLD......",
    "......DLELD.....",
    ".....DLLLLLD....",
    "....DLMLLMLLD...",
    "....DLLLLLLLD...",
    "..D..DLLLLLD....",
    "......DMLLMD....",
    ".......DMMD...D.",
    "......D.MD......",
    ".......D........",
    "................",
    "................",
]
WISP_HURT = [
    "................",
    "................",
    "................",
    "................",
    ".......D........",
    "......DED.......",
    ".....DEEED......",
    "....DEDEDED.....",
    "....DEEEEED.....",
    ".....DEEEDD.....",
    "......DEED......",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
]
NEST_A = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......DDDD......",
    "....DDMMMMDD....",
    "...DMMDDDDMMD...",
    "..DMDD.LL.DDMD..",
    "..DMD.LEEL.DMD..",
    ".DMMD.LLLL.DMMD.",
    ".DMDMDDDDDDMDMD.",
    ".DMMDMMDMMDMMMD.",
    "..DMMDMMDMMDMD..",
    "...DDMDDMDDMD...",
    ".....DDDDDDD....",
]
NEST_B = NEST_A[:8] + [
    "..DMDD....DDMD..",
    "..DMD.DLLD.DMD..",
    ".DMMD.LEEL.DMMD.",
] + NEST_A[11:]
WISP = [WISP_A, WISP_B, WISP_HURT, NEST_A, NEST_B]

# ---- The turret and the shot it fires --------------------------------------------
TURRET_A = [
    "................",
    "................",
    "................",
    ".....DDDDD......",
    "....DMMMMMD.....",
    "...DMLLLLLMD....",
    "..DDMLELLLMDDDDD",
    "..DMMLLLLLMMMMMD",
    "..DDMLLLLLMDDDDD",
    "...DMMMMMMMD....",
    "....DDDDDDD.....",
    "....DMDMDMD.....",
    "...DMMMMMMMD....",
    "..DMMDMMMDMMD...",
    "..DMMMMMMMMMD...",
    "..DDDDDDDDDDD...",
]
TURRET_B = TURRET_A[:5] + [
    "...DMLLLLLMD....",
    "..DDMLLLLLMDDDDD",
    "..DMMLLELLMMMMMD",
] + TURRET_A[8:]
TURRET_HURT = TURRET_A[:5] + [
    "...DMEEEEEMD....",
    "..DDMEDEEEMDDDDD",
    "..DMMEEEEEMMMMMD",
    "..DDMEEEEEMDDDDD",
] + TURRET_A[9:]
SHOT_A = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......DDDD......",
    ".....DMLLMD.....",
    ".....DLEELD.....",
    ".....DLEELD.....",
    ".....DMLLMD.....",
    "......DDDD......",
    "................",
    "................",
    "................",
    "................",
    "................",
]
SHOT_B = SHOT_A[:5] + [
    "......DMMD......",
    ".....DMLLMD.....",
    "....DMLEELMD....",
    "....DMLEELMD....",
    ".....DMLLMD.....",
    "......DMMD......",
] + SHOT_A[11:]
TURRET = [TURRET_A, TURRET_B, TURRET_HURT, SHOT_A, SHOT_B]
