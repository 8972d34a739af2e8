#!/usr/bin/env python3
"""Writes the product skin's sound panel into resources/Scripts/SarvoPro.txt, between its
two sound panel marker lines, from the tables below: the editor's opening view between the
header and the footer, a tab per page and on each page framed sections of named controls
on one grid, and framed screens for the displays that the skin's hand-written part fills.

Run it from anywhere: python3 tools/skin/sound_panel.py
The output is committed; edit the tables here and run the script again.
"""

import pathlib

# The panel lives in the skin file itself: the skin editor saves one file, and a script
# pulled in by INCLUDE would come back doubled after a save.
OUT = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Scripts" / "SarvoPro.txt"
BEGIN = "// --- the sound panel, written by tools/skin/sound_panel.py ---"
END = "// --- end of the sound panel ---"

# The grid: a cell is one control with its name above it and, for a knob, its value
# below it. Sections are framed panes of cells; each page holds rows of sections.
CELL_W, CELL_H = 70, 66
PAD, TITLE_H, GAP = 10, 24, 8
PAGES_W, PAGES_H = 1160, 500

# A control: (label, module, parameter, kind). kind "knob" for a continuous value (a knob
# with its value text), "menu" for a choice or a switch (the value's name, a click opens
# the list of choices), "switch" for an on/off button that lights while on (an effect's).
K, M, B = "knob", "menu", "switch"

# A section: (title, columns, controls); a display: (title, columns, rows, None), a framed
# screen that the skin's hand-written part below the panel fills (the last display of a row
# takes the rest of the row).
# A page: (tab, [row of sections, ...]) or (tab, [rows], geometry): a page whose settings are
# few draws its cells larger (the geometry's "cell_w", "cell_h" and "knob" in place of the
# grid's), so that its sections fill the page as the others do.


def ENVELOPE_CONTROLS(m):
    # An envelope's settings in three rows: its stages, how it starts and scales, and what
    # modulates its level and rates.
    return [("ATTACK", m, "Atk", K), ("DECAY", m, "Dec", K), ("SUSTAIN", m, "Sus", K),
            ("FALL / RISE", m, "FR", K), ("F/R RANGE", m, "FRRng", K), ("RELEASE", m, "Rel", K),
            ("VELOCITY", m, "Vel", K),
            ("TRIGGER", m, "Trig", M), ("SNAPPY", m, "Snappy", M), ("CONST RATE", m, "CRate", M),
            ("ATTRACT", m, "Attr", K), ("LAG", m, "Lag", K), ("TIME SCALE", m, "TScale", K),
            ("SCALE BY", m, "TsSrc", M),
            ("VELO SOURCE", m, "VSrc", M), ("LEVEL SRC", m, "LMSrc", M), ("LEVEL MOD", m, "LMod", K),
            ("RATE SRC", m, "RMSrc", M), ("RATE SRC 2", m, "RM2Src", M), ("RATE MOD 2", m, "RMod2", K)]


PAGES = [
    ("OSCILLATORS", [
        [("OSC 1", 3, [("TUNE", "VCO", "Tune1", K), ("FINE", "VCO", "Fine1", K),
                       ("WAVE", "VCO", "Wave1", K), ("INVERT", "VCO", "saw1Fa", M),
                       ("PITCH MOD", "VCO", "TMSrc1", M), ("PITCH DEPTH", "VCO", "TMDpt1", K)]),
         ("OSC 2", 3, [("TUNE", "VCO", "Tune2", K), ("FINE", "VCO", "Fine2", K),
                       ("WAVE", "VCO", "Wave2", K), ("INVERT", "VCO", "saw2Fa", M),
                       ("PITCH MOD", "VCO", "TMSrc2", M), ("PITCH DEPTH", "VCO", "TMDpt2", K)]),
         ("PULSE WIDTH & SYNC", 2, [("PWM SOURCE", "VCO", "PWSrc", M), ("PWM DEPTH", "VCO", "PWDpt", K),
                                    ("SYNC MODE", "VCO", "syncMd", M), ("SYNC AMOUNT", "VCO", "Sync", K)]),
         ("SUB & CROSS MOD", 3, [("SUB OCTAVE", "VCO", "subOct", M), ("SUB WAVE", "VCO", "subWav", K), ("DETUNE", "VCO", "Detune", K),
                                 ("LFO1 VIBRATO", "VCO", "VibDpt", K), ("XMOD MODE", "VCO", "XMMode", M),
                                 ("XMOD DEPTH", "VCO", "XMDpt", K)]),
         ("NOISE", 3, [("VOLUME", "NSE", "Vol", K), ("KEY SOURCE", "NSE", "KeySrc", M),
                       ("TRIGGER", "NSE", "Trigger", M)])],
        [("MIXER", 7, [("OSC 1", "Mix", "Osc1", K), ("OSC 2", "Mix", "Osc2", K),
                       ("SUB", "Mix", "OscSub", K), ("NOISE", "Mix", "Noise", K),
                       ("RING", "Mix", "Ringm", K), ("FEEDBACK", "Mix", "Feedb", K),
                       ("NOISE COLOUR", "NSE", "Mix", K)]),
         ("RING MODULATOR", 4, [("MODE", "Ring", "RMmode", M), ("INPUT 1", "Ring", "RMi1", M),
                                ("INPUT 2", "Ring", "RMi2", M), ("DRIVE", "Ring", "Drv", K)])],
        [("OSCILLATOR SHAPES", 16, 2, None)],
    ]),
    ("FILTER & AMP", [
        [("FILTER", 4, [("MODE", "VCF", "VCFMode", M), ("CUTOFF", "VCF", "Cutoff", K),
                        ("RESONANCE", "VCF", "Res", K), ("STAGES", "VCF", "Stages", M),
                        ("KEY FOLLOW", "VCF", "KeyFol", K), ("MIX / SPREAD", "VCF", "MixSp", K),
                        ("BEHAVIOUR", "VCF", "VCFBhv", M), ("KEY SOURCE", "VCF", "KeySrc", M)]),
         ("FILTER MODULATION", 4, [("ENV SOURCE", "VCF", "FEnvSrc", M), ("ENV DEPTH", "VCF", "FEnvDpt", K),
                                   ("MOD 1 SRC", "VCF", "FM1src", M), ("MOD 1 DEPTH", "VCF", "FM1Dpt", K),
                                   ("MOD 2 SRC", "VCF", "FM2src", M), ("MOD 2 DEPTH", "VCF", "FM2Dpt", K),
                                   ("FM SOURCE", "VCF", "FFMsrc", M), ("FM DEPTH", "VCF", "FFMDpt", K)]),
         ("AMPLIFIER", 4, [("VOLUME", "VCA", "Vol", K), ("PAN", "VCA", "Pan", K),
                           ("GATE", "VCA", "Gate", M), ("VCA MODE", "VCA", "VCA", M),
                           ("MOD SOURCE", "VCA", "ModSrc", M), ("MOD DEPTH", "VCA", "ModDpt", K),
                           ("PAN SOURCE", "VCA", "PanSrc", M), ("PAN DEPTH", "VCA", "PanDpt", K)])],
        [("FILTER RESPONSE", 8, 2, None)],
    ]),
    ("ENVELOPES", [
        [("ENVELOPE 1", 7, ENVELOPE_CONTROLS("ENV1")), ("ENVELOPE 1 SHAPE", 5, 3, None)],
        [("ENVELOPE 2", 7, ENVELOPE_CONTROLS("ENV2")), ("ENVELOPE 2 SHAPE", 5, 3, None)],
    ], {"cell_h": 72}),
    ("LFOS", [
        [("LFO 1", 6, [("RATE", "LFO1", "Rate", K), ("SYNC", "LFO1", "Sync", M),
                        ("WAVE", "LFO1", "Wave", M), ("RESTART", "LFO1", "Trig", M),
                        ("PHASE", "LFO1", "Phse", K), ("DELAY", "LFO1", "Dly", K),
                        ("DEPTH SOURCE", "LFO1", "DMS1", M), ("DEPTH MOD", "LFO1", "DMDpt", K),
                        ("RATE SOURCE", "LFO1", "FMS1", M), ("RATE MOD", "LFO1", "FMDpt", K),
                        ("POLARITY", "LFO1", "Polar", M), ("SWING", "LFO1", "Swing", K)]),
         ("LFO 1 SHAPE", 5, 2, None)],
        [("LFO 2", 6, [("RATE", "LFO2", "Rate", K), ("SYNC", "LFO2", "Sync", M),
                        ("WAVE", "LFO2", "Wave", M), ("RESTART", "LFO2", "Trig", M),
                        ("PHASE", "LFO2", "Phse", K), ("DELAY", "LFO2", "Dly", K),
                        ("DEPTH SOURCE", "LFO2", "DMS1", M), ("DEPTH MOD", "LFO2", "DMDpt", K),
                        ("RATE SOURCE", "LFO2", "FMS1", M), ("RATE MOD", "LFO2", "FMDpt", K),
                        ("POLARITY", "LFO2", "Polar", M), ("SWING", "LFO2", "Swing", K)]),
         ("LFO 2 SHAPE", 5, 2, None)],
        [("LFO OUTPUTS", 6, 2, None), ("LFO 1 MODULATES", 5, 2, None)],
    ]),
    ("MATRIX", "matrix"),
    ("VOICING", [
        [("VOICES", 3, [("VOICES", "VCC", "Voices", M), ("STACK", "VCC", "Voicing", M),
                        ("MODE", "VCC", "Mode", M), ("PRIORITY", "VCC", "Prior", M),
                        ("TRANSPOSE", "VCC", "Trsp", M)]),
         ("GLIDE & BEND", 3, [("GLIDE MODE", "VCC", "PortaM", M), ("GLIDE", "VCC", "Glide", K),
                              ("GLIDE 2", "VCC", "Glide2", K), ("GLIDE RANGE", "VCC", "PRange", K),
                              ("BEND UP", "VCC", "PB", M), ("BEND DOWN", "VCC", "PBD", M)]),
         ("TUNING", 2, [("MODE", "VCC", "MTunS", M), ("FINE TUNE", "VCC", "FTun", K),
                        ("CONT. ENV", "VCC", "ContEn", M), ("MULTI CORE", "VCC", "MuCore", M)])],
        [("STACK VOICES", 8, [(f"VOICE {v}", "VCC", f"Vc{v}", K) for v in range(1, 9)])],
        [("VINTAGE", 10, [("ON", "VKnob", "viTog", M), ("AMOUNT", "VKnob", "ViAmt", K), ("TUNING", "VKnob", "viTun", M),
                         ("TIMBRE", "VKnob", "viTmb", M), ("FILTER", "VKnob", "viFil", M),
                         ("GAIN", "VKnob", "viGai", M), ("ENVELOPE", "VKnob", "viEnv", M),
                         ("LFO", "VKnob", "viLfo", M), ("PAN", "VKnob", "viPan", M),
                         ("MODE", "VKnob", "viMod", M)])],
    ], {"cell_w": 90, "cell_h": 96, "knob": 52}),
    ("EFFECTS", [
        [("CHORUS", 3, [("ACTIVE", "main", "#Chrs", B), ("TYPE", "Chrs", "Type", M), ("RATE", "Chrs", "Rate", K),
                        ("DEPTH", "Chrs", "Depth", K), ("MIX", "Chrs", "Mix", K)]),
         ("CHORUS DISPLAY", 4, 2, None)],
        [("DELAY", 8, [("ACTIVE", "main", "#Dly", B), ("MODE", "Dly", "Mode", M), ("LEFT", "Dly", "LDelay", M),
                        ("MID", "Dly", "MDelay", M), ("RIGHT", "Dly", "RDelay", M),
                        ("LINK", "Dly", "Link", M), ("FEEDBACK", "Dly", "FeedBck", K),
                        ("WIDTH", "Dly", "Width", K), ("DIFFUSE", "Dly", "Diffuse", K),
                        ("HIGH PASS", "Dly", "HP", K), ("LOW PASS", "Dly", "LP", K),
                        ("TIME SCALE", "Dly", "TimeScl", K), ("WOW", "Dly", "Wow", K),
                        ("PAN", "Dly", "Pan", K), ("MIX", "Dly", "Mix", K)]),
         ("DELAY DISPLAY", 4, 2, None)],
        [("REVERB", 4, [("ACTIVE", "main", "#Rev", B), ("PRE-DELAY", "Rev", "Pre", K), ("SIZE", "Rev", "Size", K),
                        ("DECAY", "Rev", "Decay", K), ("DIFFUSION", "Rev", "Diff", K),
                        ("DAMP", "Rev", "Damp", K), ("MIX", "Rev", "Mix", K)]),
         ("REVERB DISPLAY", 4, 2, None)],
    ]),
]

# The matrix page: a row per slot, a column per setting, the settings named once above.
# Each column as wide as its longest value: the target's the widest, for a destination's
# whole name ("MODULATION MATRIX: SLOT 8 VIA DEPTH"); it takes what the page has left.
MATRIX_COLUMNS = [("ON", "Active", M, 56), ("SOURCE", "Source", M, 98), ("VIA", "Via", M, 98),
                  ("VIA DEPTH", "ViaDpt", K, 88), ("TARGET", "Dest1", M, None), ("DEPTH", "Depth1", K, 88),
                  ("CURVE", "Curve1", M, 98), ("QUANTIZE", "Qntze1", M, 98), ("RECTIFY", "Rect1", M, 80),
                  ("S+H", "SH1", M, 98), ("SLEW", "Slew1", M, 70)]
MATRIX_SLOT_W, MATRIX_ROW_H = 40, 40
RACK_H = 2 * PAD + TITLE_H + 70

lines = []


def emit(text):
    lines.append(text)


def control(kind, name, x, y, w, h, parent, mask="ffffffff"):
    assert len(name) <= 31, f"'{name}': a control's name holds 31 characters"
    emit(f"CONTROL type='{kind}' name='{name}' bounds='{x} {y} {w} {h}' parent='{parent}' layerMask='{mask}'")


def prop(name, key, value, idx=0):
    emit(f"PROPERTY control='{name}' name='{key}' id='{idx}' value='{value}'")


def label(name, text, x, y, w, h, parent, size=9, colour="Sarvo Text", align="center"):
    control("Label", name, x, y, w, h, parent)
    prop(name, "colours", "none", 0)
    prop(name, "colours", colour, 1)
    prop(name, "font", "Vera")
    prop(name, "labeltext", text)
    prop(name, "FontSize", str(size))
    prop(name, "FontAlignment", align)
    prop(name, "FontVOffset", "0")


# Knobs whose range spans zero draw their arc from zero; the mixer's levels, whose minimum is
# "Off", draw theirs from the minimum.
ARC_FROM_MINIMUM = {"Mix"}


def knob(name, x, y, size, parent, module, parameter):
    control("Knob", name, x, y, size, size, parent)
    prop(name, "graphics", "KnobFace.svg", 0)
    prop(name, "graphics", "Sarvo Knob Arc", 1)
    prop(name, "graphics", "KnobPointer.svg", 2)
    prop(name, "pointerSize", "14.00")
    prop(name, "pointerRadius", "46.00")
    if module in ARC_FROM_MINIMUM:
        prop(name, "arcFromMinimum", "YES")
    emit(f"PARAMETER control='{name}' port='Knob Value' module='{module}' parameter='{parameter}'")


def value(name, x, y, w, parent, module, parameter):
    control("ValueDisplay", name, x, y, w, 12, parent)
    prop(name, "colours", "Sarvo Text", 2)
    prop(name, "font", "Vera")
    prop(name, "FontSize", "9")
    prop(name, "FontAlignment", "center")
    prop(name, "Text Format", "Generic")
    emit(f"PARAMETER control='{name}' port='meter / parameter' module='{module}' parameter='{parameter}'")


def menu(name, x, y, w, parent, module, parameter):
    control("Display", name, x, y, w, 16, parent)
    prop(name, "colours", "Sarvo Back", 0)
    prop(name, "colours", "Sarvo Section Edge", 1)
    prop(name, "colours", "Sarvo Text", 2)
    prop(name, "font", "Vera")
    prop(name, "FontSize", "9")
    emit(f"PARAMETER control='{name}' port='integer' module='{module}' parameter='{parameter}'")


def switch(name, x, y, w, h, parent, module, parameter):
    # Dark and reading "OFF" while off, lit in the accent colour and reading "ON" while on:
    # its caption is a pane whose layer follows the switch's parameter, and lets clicks
    # through to the switch.
    control("Button On-Off", name, x, y, w, h, parent)
    for i, colour in enumerate(["Sarvo Back", "Sarvo Section Edge", "none", "Sarvo Accent", "none"]):
        prop(name, "colours", colour, i)
    emit(f"PARAMETER control='{name}' port='Button Value' module='{module}' parameter='{parameter}'")
    state = f"{name} State"
    control("Pane", state, 0, 0, w, h, name)
    prop(state, "colours", "none", 0)
    prop(state, "colours", "none", 1)
    prop(state, "layer", "OFF", 0)
    prop(state, "layer", "ON", 1)
    prop(state, "clickThrough", "YES")
    emit(f"PARAMETER control='{state}' port='LayerMem' module='{module}' parameter='{parameter}'")
    for layer, (text, colour) in enumerate([("OFF", "Sarvo Text"), ("ON", "Sarvo Back")]):
        caption = f"{name} {text}"
        control("Label", caption, 0, 0, w, h, state, format(1 << layer, "x"))
        prop(caption, "colours", "none", 0)
        prop(caption, "colours", colour, 1)
        prop(caption, "font", "Vera")
        prop(caption, "labeltext", text)
        prop(caption, "FontSize", "9")
        prop(caption, "FontAlignment", "center")
        prop(caption, "FontVOffset", "0")
        prop(caption, "clickThrough", "yes")


def section_pane(name, x, y, w, h, mask, title):
    control("Pane", name, x, y, w, h, "Sound Pages", mask)
    prop(name, "colours", "Sarvo Section", 0)
    prop(name, "colours", "Sarvo Section Edge", 1)
    prop(name, "graphics", "Sarvo Plate", 0)
    label(f"{name} Title", title, PAD, 6, w - 2 * PAD, 14, name, size=10, colour="Sarvo Accent", align="left")


# The cell of the page being written: the grid's, or the page's own geometry.
GEOMETRY = {"cell_w": CELL_W, "cell_h": CELL_H, "knob": 34}


def cell(section, x, y, text, module, parameter, kind):
    base = f"Panel {module} {parameter}"
    w, h, size = GEOMETRY["cell_w"], GEOMETRY["cell_h"], GEOMETRY["knob"]
    # The name, the knob and its value stand as a block in the middle of a taller cell; a
    # list or a switch stands where the knob's middle is.
    top = y + (h - (size + 28)) // 2 - 2 if h > CELL_H else y
    middle = top + 13 + size // 2
    label(f"{base} Label", text, x, top, w, 12, section)
    if kind == K:
        knob(f"{base} Knob", x + (w - size) // 2, top + 13, size, section, module, parameter)
        value(f"{base} Value", x, top + 16 + size, w, section, module, parameter)
    elif kind == B:
        switch(f"{base} Switch", x + 12, middle - 8, w - 24, 18, section, module, parameter)
    else:
        menu(f"{base} Menu", x + 3, middle - 6, w - 6, section, module, parameter)


def placeholder(name, x, y, w, h, mask, title):
    # A display: framed and named, its screen dark under the picture the skin puts in it.
    section_pane(name, x, y, w, h, mask, title)
    control("RoundedPane", f"{name} Screen", PAD, TITLE_H, w - 2 * PAD, h - TITLE_H - PAD, name)
    prop(f"{name} Screen", "colours", "Sarvo Back", 0)
    prop(f"{name} Screen", "colours", "Sarvo Section Edge", 1)


def section_size(columns, rows):
    return 2 * PAD + columns * GEOMETRY["cell_w"], TITLE_H + rows * GEOMETRY["cell_h"] + PAD // 2


def page_rows(rows, mask, page):
    y = 0
    for r, row in enumerate(rows):
        x = 0
        height = 0
        for i, section in enumerate(row):
            title, columns = section[0], section[1]
            if section[-1] is None:
                rows_count = section[2]
                w, h = section_size(columns, rows_count)
                if i == len(row) - 1:
                    w = PAGES_W - x  # the last display takes the rest of the row
                if r == len(rows) - 1 and all(s[-1] is None for s in row):
                    h = PAGES_H - y  # a last row of displays alone reaches the page's bottom
                placeholder(f"SP {title.title()}", x, y, w, h, mask, title)
            else:
                controls = section[2]
                rows_count = (len(controls) + columns - 1) // columns
                w, h = section_size(columns, rows_count)
                name = f"SP {title.title()}"
                section_pane(name, x, y, w, h, mask, title)
                for n, (text, module, parameter, kind) in enumerate(controls):
                    cell(name, PAD + (n % columns) * GEOMETRY["cell_w"], TITLE_H + (n // columns) * GEOMETRY["cell_h"],
                         text, module, parameter, kind)
            assert x + w <= PAGES_W, f"{title} leaves the page"
            x += w + GAP
            height = max(height, h)
        y += height + GAP
        assert y - GAP <= PAGES_H, f"page {page} is too tall"


def matrix_columns():
    # (x, width) of each column, the target's the rest of the page.
    fixed = sum(w for *_, w in MATRIX_COLUMNS if w)
    rest = PAGES_W - 2 * PAD - MATRIX_SLOT_W - fixed
    assert rest >= 98, "the matrix's target column is too narrow"
    x, out = PAD + MATRIX_SLOT_W, []
    for *_, w in MATRIX_COLUMNS:
        out.append((x, w or rest))
        x += w or rest
    return out


def matrix_page(mask):
    name = "SP Matrix"
    columns = matrix_columns()
    w = columns[-1][0] + columns[-1][1] + PAD
    h = TITLE_H + 14 + 8 * MATRIX_ROW_H + PAD // 2
    assert w <= PAGES_W and h + GAP + RACK_H <= PAGES_H
    section_pane(name, 0, 0, w, h, mask, "MODULATION MATRIX")
    # Below the table the matrix rack, the same slots as a row of cards.
    placeholder("SP Matrix Rack", 0, h + GAP, PAGES_W, RACK_H, mask, "MATRIX RACK")
    for (text, parameter, kind, _), (x, cw) in zip(MATRIX_COLUMNS, columns):
        label(f"SP Matrix {parameter} Heading", text, x, TITLE_H, cw, 12, name)
    for slot in range(1, 9):
        module = f"MM{slot}"
        y = TITLE_H + 14 + (slot - 1) * MATRIX_ROW_H
        label(f"Panel {module} Slot Label", f"SLOT {slot}", PAD, y + 14, MATRIX_SLOT_W, 14, name, size=9,
              align="left")
        for (text, parameter, kind, _), (x, cw) in zip(MATRIX_COLUMNS, columns):
            if kind == K:
                knob(f"Panel {module} {parameter} Knob", x + 4, y + 6, 30, name, module, parameter)
                value(f"Panel {module} {parameter} Value", x + 36, y + 15, cw - 40, name, module, parameter)
            else:
                menu(f"Panel {module} {parameter} Menu", x + 4, y + 13, cw - 8, name, module, parameter)


def use_geometry(page):
    GEOMETRY.update({"cell_w": CELL_W, "cell_h": CELL_H, "knob": 34})
    if len(page) > 2:
        GEOMETRY.update(page[2])


def main():
    emit(f"// The sound panel: every setting of the sound in the editor's opening view (10 66")
    emit(f"// 1180 x {PAGES_H + 44}), between the header and the footer. A tab bar picks the page; the pages")
    emit(f"// are the layers of \"Sound Pages\" ({PAGES_W} x {PAGES_H}), and the editor opens on the first.")
    emit(f"// Each page holds rows of framed sections on one grid: a cell is {CELL_W} x {CELL_H}, the")
    emit("// setting's name above its knob and the knob's value text below it, or the name above the")
    emit("// list of its choices, or the name above an on/off switch that lights while on and reads")
    emit("// OFF or ON. A page of few settings (VOICING) draws larger cells, the envelopes' page")
    emit("// taller ones in three rows, so that each page's sections fill it. Sections")
    emit("// stand 8 pixels apart; a section's heading is in the")
    emit("// accent colour. Where a display shows the sound (the oscillators' shapes, the filter's")
    emit("// response, each envelope and LFO, each effect) or the modulation, a framed, named")
    emit("// screen holds it; a last row of screens alone reaches down to the page's bottom.")
    for page, (tab, rows, *_) in enumerate(PAGES):
        use_geometry(PAGES[page])
        y = 0
        emit(f"//   page {page + 1} {tab}:")
        if rows == "matrix":
            emit("//     the matrix, a row per slot 1-8, a column per setting; the matrix rack below it")
            continue
        for r, row in enumerate(rows):
            x = 0
            parts = []
            for section in row:
                title, columns = section[0], section[1]
                rows_count = section[2] if section[-1] is None else (len(section[2]) + columns - 1) // columns
                w, h = section_size(columns, rows_count)
                if section[-1] is None and section is row[-1]:
                    w = PAGES_W - x
                if r == len(rows) - 1 and all(s[-1] is None for s in row):
                    h = PAGES_H - y
                parts.append(f"{title} {x} {y} {w}x{h}")
                x += w + GAP
            emit("//     " + "; ".join(parts))
            y += max(section_size(s[1], s[2] if s[-1] is None else (len(s[2]) + s[1] - 1) // s[1])[1]
                     for s in row) + GAP

    control("Pane", "Sound Panel", 10, 66, PAGES_W + 20, PAGES_H + 44, "Sarvo Main")
    prop("Sound Panel", "colours", "Sarvo Back", 0)
    prop("Sound Panel", "colours", "Sarvo Section Edge", 1)
    control("Pane", "Sound Pages", 10, 34, PAGES_W, PAGES_H, "Sound Panel")
    prop("Sound Pages", "colours", "none", 0)
    prop("Sound Pages", "colours", "none", 1)
    for page, (tab, *_) in enumerate(PAGES):
        prop("Sound Pages", "layer", tab, page)
    control("LayerSelector", "Sound Page Tabs", 10, 8, PAGES_W, 18, "Sound Panel")
    for i, colour in enumerate(["Sarvo Back", "Sarvo Section Edge", "Sarvo Text", "Sarvo Section Edge",
                                "Sarvo Accent"]):
        prop("Sound Page Tabs", "colours", colour, i)
    prop("Sound Page Tabs", "font", "Vera")
    prop("Sound Page Tabs", "FontSize", "10")
    prop("Sound Page Tabs", "clientpane", "Sound Pages")
    for page, (tab, rows, *_) in enumerate(PAGES):
        use_geometry(PAGES[page])
        mask = format(1 << page, "x")
        if rows == "matrix":
            matrix_page(mask)
        else:
            page_rows(rows, mask, tab.title().replace(" & ", " "))

    skin = OUT.read_text()
    start, stop = skin.index(BEGIN), skin.index(END)
    OUT.write_text(skin[:start] + BEGIN + "\n" + "\n".join(lines) + "\n" + skin[stop:])


main()
