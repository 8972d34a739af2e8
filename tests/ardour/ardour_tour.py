#!/usr/bin/env python3
"""A tour of the whole editor in Ardour's plug-in window, driven by real X input.

  ardour_tour.py prepare SESSION.ardour CC
      puts two controller events (CC at 100 half a beat in, at 40 a beat in) into the MIDI
      region of the session's SarvoPro track, so that playing the transport sends them to
      the plug-in.
  ardour_tour.py tour GOLDENS SCREEN DATA SESSION.ardour STATE MENUS ARDOUR_WINDOW PLUGIN_WINDOW
      with Ardour running and the plug-in's window shown, opens every pane of the product
      skin in turn and uses each once with xdotool, each pane's picture against its golden
      in GOLDENS; opens each popup menu, whose sizes go to MENUS; saves the session and
      checks the plug-in state Ardour stored for each change; the final picture goes to
      STATE for the check after the reopening.
  ardour_tour.py menus SCALE MENUS SCREEN DATA PLUGIN_WINDOW
      with Ardour at that UI scale: each popup menu opens at SCALE times the size in MENUS
      and closes with Escape.
  ardour_tour.py reopened SCREEN STATE PLUGIN_WINDOW
      after Ardour reopened the session: the editor shows the state the tour left.
  ardour_tour.py patch SCREEN DATA SESSION.ardour ARDOUR_WINDOW PLUGIN_WINDOW
      with the plug-in at its init preset: makes a patch on the sound panel finding each
      control only by the words a player reads there (the panel button's caption, a page
      tab, a section's heading, the name above a control), then saves the session and
      checks each value in the plug-in's state Ardour stored.
SARVO_UPDATE_GOLDENS=1 writes the pictures as the new goldens. The pictures are the
plug-in's own X window cut from the server's screen (Xvfb -fbdir). Prints one line
starting with SARVO-TOUR-OK or SARVO-TOUR-FAIL.
"""
import base64
import os
import re
import struct
import subprocess
import sys
import time
import zlib

sys.dont_write_bytecode = True
import ardour_editor  # noqa: E402 (after the switch above)

EDITOR_W, EDITOR_H = 1200, 790
# A channel within this of the golden's counts as the same; antialiased edges and text may
# land a little differently from one server to the next.
TOLERANCE = 24
# The share of pixels (outside the live areas) that may differ beyond it: a changed value
# text or a moved knob pointer is far more than this.
MISMATCH_SHARE = 0.0005
# Areas that change on their own, in skin coordinates: the CPU figure, the activity light,
# the meters and the effect pictures that follow the engine.
LIVE = [(1052, 638, 70, 14), (1160, 22, 16, 16), (548, 245, 16, 100), (30, 478, 64, 6),
        (100, 478, 64, 6), (1060, 260, 103, 40), (490, 401, 200, 120)]
# The controller the session's region sends (vst3_ardour_test.sh prepares it).
LEARNED_CC = 21
CONTROL_LINE = re.compile(r"^CONTROL type='([^']*)' name='([^']*)' bounds='([^']*)' parent='([^']*)'")


def fail(text):
    print("SARVO-TOUR-FAIL " + text)
    sys.stdout.flush()
    sys.exit(1)


# --- pictures ------------------------------------------------------------------------------

def write_png(path, width, height, rgb):
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(path):
    """An 8-bit RGB or RGBA PNG as (width, height, rgb bytes)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is no PNG" % path)
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                fail("%s is not an 8-bit RGB picture" % path)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    raw = zlib.decompress(idat)
    stride = width * channels
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        prev = line
        if channels == 4:
            del line[3::4]
        out += line
    return width, height, bytes(out)


def window_rect(window):
    """The window's place on the screen and its size."""
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        found[key] = value.strip()
    try:
        return (int(found["Absolute upper-left X"]), int(found["Absolute upper-left Y"]), int(found["Width"]),
                int(found["Height"]))
    except (KeyError, ValueError):
        fail("no window %s on the screen" % window)


def grab(screen, rect):
    """The screen's pixels in the rectangle as RGB bytes."""
    words, sw, sh, stride = ardour_editor.read_screen(screen)
    x, y, w, h = rect
    if x < 0 or y < 0 or x + w > sw or y + h > sh:
        fail("the window %dx%d at %d,%d is not all on the screen" % (w, h, x, y))
    rgb = bytearray(w * h * 3)
    for row in range(h):
        line = words[(y + row) * stride + x:(y + row) * stride + x + w]
        packed = line.tobytes()
        # 32-bit words, little-endian: blue, green, red, unused.
        rgb[row * w * 3 + 2:(row + 1) * w * 3:3] = packed[0::4]
        rgb[row * w * 3 + 1:(row + 1) * w * 3:3] = packed[1::4]
        rgb[row * w * 3:(row + 1) * w * 3:3] = packed[2::4]
    return bytes(rgb)


def live_mask(width, height, live):
    mask = bytearray(width * height)
    for x0, y0, w, h in live:
        for y in range(max(0, y0), min(height, y0 + h)):
            mask[y * width + max(0, x0):y * width + min(width, x0 + w)] = b"\1" * (min(width, x0 + w) - max(0, x0))
    return mask


def differing(a, b, width, height, mask):
    count = 0
    for y in range(height):
        ra, rb = a[y * width * 3:(y + 1) * width * 3], b[y * width * 3:(y + 1) * width * 3]
        if ra == rb:
            continue
        for x in range(width):
            if mask[y * width + x]:
                continue
            i = x * 3
            if (abs(ra[i] - rb[i]) > TOLERANCE or abs(ra[i + 1] - rb[i + 1]) > TOLERANCE or
                    abs(ra[i + 2] - rb[i + 2]) > TOLERANCE):
                count += 1
    return count


class Tour:
    """The editor in the plug-in's window at the host's UI SCALE: skin coordinates are taken
    up by it on the way to the screen."""

    def __init__(self, goldens, screen, window, scale=1):
        self.goldens, self.screen, self.window, self.scale = goldens, screen, window, scale
        self.width, self.height = EDITOR_W * scale, EDITOR_H * scale
        self.update = os.environ.get("SARVO_UPDATE_GOLDENS") == "1"
        self.rect = window_rect(window)
        if self.rect[2:] != (self.width, self.height):
            fail("the plug-in's window is %dx%d, not the editor's %dx%d" % (self.rect[2], self.rect[3],
                                                                               self.width, self.height))
        self.mask = live_mask(EDITOR_W, EDITOR_H, LIVE)
        self.checked = []
        self.started = time.time()

    # --- input ----------------------------------------------------------------------------
    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=False, capture_output=True)

    def away(self):
        # The pointer off the editor: nothing hovers and the server's cursor stays out of
        # the pictures.
        self.xdo("mousemove", 2550, 1790)

    def at(self, x, y):
        return self.rect[0] + round(x * self.scale), self.rect[1] + round(y * self.scale)

    def click(self, x, y, button=1, repeat=1):
        self.xdo("mousemove", *self.at(x, y))
        time.sleep(0.1)
        self.xdo("click", "--repeat", repeat, "--delay", 80, button)
        time.sleep(0.1)
        self.away()

    def drag(self, start, end, steps=8):
        self.xdo("mousemove", *self.at(*start))
        time.sleep(0.1)
        self.xdo("mousedown", 1)
        time.sleep(0.2)
        for i in range(1, steps + 1):
            time.sleep(0.05)
            self.xdo("mousemove", *self.at(start[0] + (end[0] - start[0]) * i / steps,
                                             start[1] + (end[1] - start[1]) * i / steps))
        time.sleep(0.1)
        self.xdo("mouseup", 1)
        time.sleep(0.1)
        self.away()

    def key(self, window, *keys):
        self.xdo("windowfocus", "--sync", window)
        self.xdo("key", "--clearmodifiers", *keys)

    # --- pictures -------------------------------------------------------------------------
    def shot(self, rect=None):
        return grab(self.screen, rect or self.rect)

    def blanked(self, picture, rect, live):
        """The picture with the areas that change on their own blacked out (for pictures of
        the editor's window only)."""
        if rect is not None or not live:
            return picture
        out, s = bytearray(picture), self.scale
        for x0, y0, w, h in live:
            x0, x1 = max(0, x0 * s), min(self.width, (x0 + w) * s)
            for y in range(max(0, y0 * s), min(self.height, (y0 + h) * s)):
                out[(y * self.width + x0) * 3:(y * self.width + x1) * 3] = bytes((x1 - x0) * 3)
        return bytes(out)

    def settled(self, before=None, rect=None, timeout=10.0, live=()):
        """The picture once it changed from BEFORE (when given) and then held still for
        half a second outside the areas that change on their own; the last one seen at the
        timeout."""
        areas = LIVE + list(live)
        deadline = time.time() + timeout
        last = self.shot(rect)
        still = time.time()
        changed = before is None or self.blanked(last, rect, areas) != self.blanked(before, rect, areas)
        while time.time() < deadline:
            time.sleep(0.1)
            now = self.shot(rect)
            if self.blanked(now, rect, areas) != self.blanked(last, rect, areas):
                still = time.time()
                changed = changed or before is None or (
                    self.blanked(now, rect, areas) != self.blanked(before, rect, areas))
            last = now
            if changed and time.time() - still >= 0.5:
                break
        return last

    def drawn(self, like=None, mask=None, timeout=20.0):
        """The editor's picture once it is drawn: when LIKE (a picture) is given, once it
        matches it, else once it shows a skin's many colours; the last one seen at the
        timeout. A window that has just opened may still be blank or half drawn."""
        deadline = time.time() + timeout
        while True:
            picture = self.settled(timeout=5.0)
            if like is not None:
                if (differing(picture, like, EDITOR_W, EDITOR_H, self.mask if mask is None else mask) <=
                        MISMATCH_SHARE * EDITOR_W * EDITOR_H):
                    return picture
            elif len(set(picture[i:i + 3] for i in range(0, len(picture), 3 * 97))) > 64:
                return picture
            if time.time() >= deadline:
                return picture
            time.sleep(0.3)

    def reaches(self, name, picture, mask, live=(), timeout=30.0):
        """For a pane that changes once more on its own timer after it held still: the
        settled picture once it matches the golden NAME, the last one seen at the timeout
        (the check then reports it). Writing goldens, the state cannot be told from the
        picture: the timer's rebuild is given a few seconds."""
        if self.update:
            time.sleep(4.0)
            return self.settled(live=live)
        golden = self.golden(name)
        if golden is None:
            return picture
        deadline = time.time() + timeout
        while (differing(picture, golden, EDITOR_W, EDITOR_H, mask) > MISMATCH_SHARE * EDITOR_W * EDITOR_H and
               time.time() < deadline):
            time.sleep(0.2)
            picture = self.settled(live=live, timeout=5.0)
        return picture

    def golden(self, name):
        path = os.path.join(self.goldens, name + ".png")
        return read_png(path)[2] if not self.update and os.path.exists(path) else None

    def matches(self, name, picture, width=EDITOR_W, height=EDITOR_H, mask=None):
        path = os.path.join(self.goldens, name + ".png")
        mask = self.mask if mask is None else mask
        seen = " %.1f s" % (time.time() - self.started)
        if self.update:
            write_png(path, width, height, picture)
            self.checked.append(name + " (written)" + seen)
            return
        if not os.path.exists(path):
            fail("no golden %s (SARVO_UPDATE_GOLDENS=1 writes it)" % path)
        gw, gh, golden = read_png(path)
        if (gw, gh) != (width, height):
            fail("%s: the picture is %dx%d, its golden %dx%d" % (name, width, height, gw, gh))
        off = differing(picture, golden, width, height, mask)
        if off > MISMATCH_SHARE * width * height:
            write_png(os.path.join(os.path.dirname(self.screen), "tour-" + name + ".png"), width, height, picture)
            fail("%s: %d pixels differ from its golden (the picture is kept beside the screen file, "
                 "with SARVO_KEEP=1)" % (name, off))
        self.checked.append(name + seen)


# --- the product skin -----------------------------------------------------------------------

def skin_rects(path):
    """Every control's rectangle in editor coordinates, by name: its bounds moved by its
    parents' places (the controls the tour uses sit in plain panes)."""
    own = {}
    for line in open(path, encoding="utf-8"):
        m = CONTROL_LINE.match(line)
        if m:
            x, y, w, h = (float(v) for v in m.group(3).split())
            own[m.group(2)] = (x, y, w, h, m.group(4))
    rects = {}
    for name, (x, y, w, h, parent) in own.items():
        ax, ay, seen = x, y, {name}
        while parent in own and parent not in seen:
            seen.add(parent)
            px, py, _, _, parent = own[parent]
            ax, ay = ax + px, ay + py
        rects[name] = (ax, ay, w, h)
    return rects


def value_boxes(picture, page, scale=1):
    """The middles of the preferences page's value boxes, in skin coordinates, from its
    picture at the UI SCALE. The page lays its groups out in two columns whose boxes start
    150 and 420 pixels into the list and are 102 wide; each box is framed by a dark line, so
    down a column right of the value texts a box lies between two dark lines 10 to 12 rows
    apart (a group's header bar is higher, the gap below a box lower), all of it times the
    scale on the screen. A line that falls between two rows is drawn as two lighter ones,
    still darker than a box's fill (0x28)."""
    x0, y0, w, h = (int(v) for v in page)
    found = []
    for left in (x0 + 150, x0 + 420):
        probe = (left + 99) * scale
        lines = []
        for y in range(y0 * scale, min(EDITOR_H, y0 + h) * scale):
            i = (y * EDITOR_W * scale + probe) * 3
            if max(picture[i:i + 3]) < 0x18:
                if lines and lines[-1][1] == y - 1:
                    lines[-1][1] = y
                else:
                    lines.append([y, y])
        for (_, top), (bottom, _) in zip(lines, lines[1:]):
            if 10 * scale <= bottom - top <= 12 * scale:
                found.append((left + 51, (top + bottom) // 2 / scale))
    return found


# --- the plug-in's state as Ardour saved it ---------------------------------------------------

def plugin_state(session):
    """The engine's values from the state chunk Ardour keeps of the plug-in, by (module,
    name), with the preset's name under ("", "#pgm")."""
    text = open(session, encoding="utf-8").read()
    m = re.search(r'type="vst3"[^>]*>.*?<chunk>\s*([A-Za-z0-9+/=\s]+?)\s*</chunk>', text, re.S)
    if not m:
        fail("the session holds no state of the plug-in")
    blob = base64.b64decode("".join(m.group(1).split()))
    values, module = {}, ""
    for line in blob.decode("latin-1").split("\n"):
        if line.startswith("#cm="):
            module = line[4:]
        elif "#pgm=" in line:
            # The first line follows the chunk's binary header.
            values[("", "#pgm")] = line[line.index("#pgm=") + 5:]
        elif "=" in line and (not line.startswith("#") or module == "main"):
            # The main module's effect switches are named "#Chrs", "#Dly" and "#Rev".
            key, _, value = line.partition("=")
            values.setdefault((module, key), value)
    return values


def saved_state(t, ardour_window, session):
    """The plug-in's state once Ardour saved the session at the keys that save it."""
    stamp = os.stat(session).st_mtime_ns
    t.key(ardour_window, "ctrl+s")
    wait_for("Ardour did not save the session", lambda: os.stat(session).st_mtime_ns != stamp)
    time.sleep(0.5)
    return plugin_state(session)


# --- the session's MIDI region ------------------------------------------------------------------

def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def read_vlq(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, pos


def add_controller(path, controller, value, beat_fraction):
    """Adds a controller event on channel 1 to the first track of the SMF file, at that
    share of a beat."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        fail("%s is no MIDI file" % path)
    division = struct.unpack(">H", data[12:14])[0]
    if division & 0x8000:
        fail("%s counts time in frames" % path)
    pos = 8 + struct.unpack(">I", data[4:8])[0]
    while data[pos:pos + 4] != b"MTrk":
        pos += 8 + struct.unpack(">I", data[pos + 4:pos + 8])[0]
    size = struct.unpack(">I", data[pos + 4:pos + 8])[0]
    body, events, at, i, status = data[pos + 8:pos + 8 + size], [], 0, 0, 0
    while i < len(body):
        delta, i = read_vlq(body, i)
        at += delta
        start = i
        if body[i] == 0xFF:
            length, i = read_vlq(body, i + 2)
            i += length
        elif body[i] in (0xF0, 0xF7):
            length, i = read_vlq(body, i + 1)
            i += length
        else:
            if body[i] & 0x80:
                status = body[i]
                i += 1
            i += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        raw = body[start:i]
        if not raw[0] & 0x80:
            raw = bytes([status]) + raw
        events.append((at, raw))
    tick = round(division * beat_fraction)
    # The new event goes before the others at its time, so that no note loses the id event
    # just before it; the end of the track stays last.
    events = [(0, when, raw) for when, raw in events] + [(-1, tick, bytes([0xB0, controller, value]))]
    events.sort(key=lambda e: (e[2][:2] == b"\xff\x2f", e[1], e[0]))
    track, last = b"", 0
    for _, when, raw in events:
        track += vlq(when - last) + raw
        last = when
    with open(path, "wb") as out:
        out.write(data[:pos] + b"MTrk" + struct.pack(">I", len(track)) + track + data[pos + 8 + size:])


def prepare(session, controller):
    text = open(session, encoding="utf-8").read()
    m = re.search(r'<Source name="([^"]+\.mid)"[^>]*type="midi"', text)
    if not m:
        fail("the session has no MIDI source")
    folder = os.path.join(os.path.dirname(session), "interchange", os.path.basename(os.path.dirname(session)),
                          "midifiles")
    path = os.path.join(folder, m.group(1))
    if not os.path.exists(path):
        fail("no MIDI file %s" % path)
    # The first event is learned; Ardour ramps from it to the second, which the learned
    # assignment then carries to the parameter.
    add_controller(path, controller, 100, 0.5)
    add_controller(path, controller, 40, 1.0)
    print("SARVO-TOUR-OK controller %d at 100 and 40 put into %s" % (controller, m.group(1)))


# --- X windows ----------------------------------------------------------------------------------

def top_windows():
    """The screen's top-level windows: id and rectangle."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if m:
            w, h, x, y = int(m.group(2)), int(m.group(3)), int(m.group(6)), int(m.group(7))
            found.append((m.group(1), (x, y, w, h)))
    return found


def new_window(before, timeout=10.0):
    """A top-level window that was not there before and is larger than a few pixels."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for window, rect in top_windows():
            if window not in before and rect[2] > 20 and rect[3] > 20:
                return window, rect
        time.sleep(0.1)
    return None, None


def wait_for(what, check, timeout=15.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.2)
    fail(what)


# --- popup menus ---------------------------------------------------------------------------------

def popup_menus(t, rects, shown=None):
    """Opens each of the editor's popup menus with the pointer, the help menu, each value box's
    menu on the preferences page and a knob's context menu, and closes each with Escape; each
    must open a top-level window of its own (a value menu once took the host down with the
    plug-in). SHOWN, when given, is called with each menu's name and rectangle while it is
    open. Gives each menu's size by name, in the order they opened."""
    def centre(name):
        if name not in rects:
            fail("the product skin has no control %s" % name)
        x, y, w, h = rects[name]
        return x + w / 2, y + h / 2

    sizes = []

    def menu(name, action):
        before = [w for w, _ in top_windows()]
        action()
        window, rect = new_window(before)
        if not window:
            fail("the %s opened no window" % name)
        if shown:
            shown(name, rect)
        sizes.append((name, rect[2:]))
        t.key(window, "Escape")
        wait_for("the %s did not close with Escape" % name, lambda: window not in [w for w, _ in top_windows()], 5)

    menu("help menu", lambda: t.click(*centre("Help Button")))
    t.click(*centre("Preferences Button"))
    page = t.settled()
    boxes = value_boxes(page, rects["Preferences List"], t.scale)
    if len(boxes) < 10:
        fail("the preferences page shows %d value boxes" % len(boxes))
    for x, y in boxes:
        menu("value menu of the box at %d,%d" % (x, y), lambda: t.click(x, y))
    t.click(*centre("Preferences Button"))
    t.settled()
    menu("context menu of the first tune knob", lambda: t.click(*centre("Panel VCO Tune1 Knob"), button=3))
    return sizes


def write_menu_sizes(path, sizes):
    with open(path, "w", encoding="utf-8") as out:
        for name, (w, h) in sizes:
            out.write("%d %d %s\n" % (w, h, name))


def read_menu_sizes(path):
    sizes = []
    for line in open(path, encoding="utf-8"):
        w, h, name = line.rstrip("\n").split(" ", 2)
        sizes.append((name, (int(w), int(h))))
    return sizes


# Pixels a menu's side may be off the one at scale 1 taken up: a frame or a rounded text
# width may stay a pixel or two apart.
MENU_SLACK = 3


def scaled_menus(screen, data, plugin_window, scale, path):
    """At the host's UI SCALE each popup menu opens at SCALE times its size at scale 1 (kept
    in PATH by the tour) and closes with Escape."""
    t = Tour(None, screen, plugin_window, scale)
    t.away()
    sizes = popup_menus(t, skin_rects(os.path.join(data, "Scripts", "SarvoPro.txt")))
    base = read_menu_sizes(path)
    if len(sizes) != len(base):
        fail("%d menus opened at UI scale %d, %d at scale 1: %s" % (len(sizes), scale, len(base),
                                                                   ", ".join(n for n, _ in sizes)))
    # In the same order at both scales; a box's middle may round a pixel apart. A menu taller
    # than the screen fits the screen and scrolls, at either scale.
    screen_h = ardour_editor.read_screen(screen)[2]
    compared = []
    for (_, (w, h)), (name, (bw, bh)) in zip(sizes, base):
        if abs(w - bw * scale) > MENU_SLACK or abs(h - min(bh * scale, screen_h)) > MENU_SLACK:
            fail("the %s is %dx%d at UI scale %d, not %d times its %dx%d at scale 1" % (name, w, h, scale, scale,
                                                                                       bw, bh))
        compared.append("%s %dx%d" % (name, w, h))
    window_rect(plugin_window)
    print("SARVO-TOUR-OK %d menus at UI scale %d, each %d times its size at 1: %s" % (
        len(sizes), scale, scale, ", ".join(compared)))


# --- the tour -----------------------------------------------------------------------------------

def tour(goldens, screen, data, session, state, menus, ardour_window, plugin_window):
    t = Tour(goldens, screen, plugin_window)
    rects = skin_rects(os.path.join(data, "Scripts", "SarvoPro.txt"))
    panel = Panel(os.path.join(data, "Scripts", "SarvoPro.txt"))

    def centre(name, dx=0.0, dy=0.0):
        if name not in rects:
            fail("the product skin has no control %s" % name)
        x, y, w, h = rects[name]
        return x + w / 2 + dx, y + h / 2 + dy

    def on_page(caption, action=lambda: None):
        # The page's tab first: the controls of the other pages are out of sight.
        def both():
            t.click(*panel.tab(caption)[0])
            t.settled()
            action()
        return both

    def use(name, action, extra_live=(), until_golden=False, **kw):
        before = t.shot()
        action()
        mask = live_mask(EDITOR_W, EDITOR_H, LIVE + list(extra_live))
        picture = t.settled(before, live=extra_live, **kw)
        if until_golden:
            picture = t.reaches(name, picture, mask, live=extra_live)
        t.matches(name, picture, mask=mask)

    def save_session():
        return saved_state(t, ardour_window, session)

    t.away()
    t.matches("editor", t.drawn(t.golden("editor")))
    start = save_session()

    # The preset browser: a preset of the user's set loads.
    # The tree's "Discover" row counts what the library's first scan found, which may still
    # be under way.
    discover = (108, 110, 243, 14)
    use("browser", lambda: t.click(*centre("Presets Button")), extra_live=[discover])
    # The folder tree and the list lie in layout stacks below their rows of buttons: the
    # set's folder is the row under "User", which follows "Local" and its open folders (the
    # factory library's), its first preset the list's top row.
    tree_x, tree_y = rects["_PresetManagerView"][:2]
    list_x, list_y = rects["_PresetSelectorView"][:2]
    factory = os.path.join(data, "Presets", "Sarvo Pro")
    local_folders = len([f for f in os.listdir(factory) if os.path.isdir(os.path.join(factory, f))]) \
        if os.path.isdir(factory) else 0
    use("browser_folder", lambda: t.click(tree_x + 54, tree_y + 20 + (4 + local_folders) * 16 + 7),
        extra_live=[discover])
    # The inspector shows the preset's folder, which lies in this run's own HOME.
    use("browser_loaded", lambda: t.click(list_x + 31, list_y + 20 + 7, repeat=2),
        extra_live=[discover, (845, 110, 250, 18)])
    # Closed, the browser fades out: the next use waits until it is gone.
    use("browser_closed", lambda: t.click(*centre("Presets Button")))
    loaded = save_session()
    if loaded.get(("", "#pgm")) == start.get(("", "#pgm")):
        fail("the preset's name in the plug-in's state stayed %s" % start.get(("", "#pgm")))

    # Oscillators and envelopes: a knob on the opening page and one on the envelope page
    # dragged up. The status line shows the value being changed for a while, then the
    # preset's name again: it is left out of these pictures and checked in the final one.
    status = [(970, 678, 220, 34)]
    tune1, attack = "Panel VCO Tune1 Knob", "Panel ENV1 Atk Knob"
    use("oscillators", lambda: t.drag(centre(tune1), centre(tune1, 0, -40)), extra_live=status)
    use("envelopes", on_page("ENVELOPES", lambda: t.drag(centre(attack), centre(attack, 0, -60))),
        extra_live=status)
    # Effects: the page shows each effect beside its picture.
    use("effects", on_page("EFFECTS"), extra_live=status)
    # On the LFO page the LFO's assigner dropped on the second LFO's rate makes a matrix
    # slot; the table of what LFO 1 modulates steps a page.
    rate2 = "Panel LFO2 Rate Knob"
    # The table rebuilds its rows on its own timer (every 16 of the editor's ticks), which
    # on a loaded machine may come after the picture has held still: the shot waits for the
    # rebuilt rows, the state its golden shows.
    use("assigned", on_page("LFOS", lambda: t.drag(centre("LFO1 Assigner"), centre(rate2))), extra_live=status,
        until_golden=True)
    use("matrix_next", lambda: t.click(*centre("Mod Table Next")), extra_live=status)
    # A display steps: a wheel step turns the LFO's wave to its next shape.
    wave = "Panel LFO1 Wave Menu"
    use("lfo_shape", lambda: t.click(*centre(wave), button=4), extra_live=status)
    # Undo: a click on the header's empty middle ends the wheel's step, a second wheel step
    # turns the next shape on, and the skin's UNDO button takes that one back (Saw Up stays).
    t.click(600, 8)
    t.click(*centre(wave), button=4)
    t.click(600, 8)
    use("undone", lambda: t.click(*centre("Undo Button")), extra_live=status)
    # The status line names the control under the pointer and shows its value (the
    # server's cursor is in this picture, always at the same place).
    use("status_line", lambda: t.xdo("mousemove", *t.at(*centre("Panel LFO1 Rate Knob"))))
    t.away()
    edited = save_session()
    # Back on the opening page for the menus and the learn pane.
    on_page("OSCILLATORS")()

    # The popup menus, the help menu against its golden; their sizes are kept for the check at
    # a larger UI scale.
    def shown(name, rect):
        if name == "help menu":
            t.matches("help", t.settled(rect=rect), rect[2], rect[3], mask=bytearray(rect[2] * rect[3]))

    write_menu_sizes(menus, popup_menus(t, rects, shown))

    # The MIDI assignment table opens and closes.
    use("midi_table", lambda: t.click(*centre("MIDI Page Button")))
    use("midi_table_closed", lambda: t.click(*centre("MIDI Close Button")))
    # The learn pane, armed on the second tune knob, learns the controller that the track's
    # region sends once the transport plays it from the start; the controller then turns
    # the knob.
    use("learn", lambda: t.click(*centre("MIDI Learn Button")))
    use("learn_armed", lambda: t.click(*centre("Panel VCO Tune2 Knob")))
    assignments = os.path.join(data, "Support", "com.ostra.SarvoPro.midiassign.txt")

    def learned_line():
        if not os.path.exists(assignments):
            return None
        return next((line.strip() for line in open(assignments, encoding="utf-8", errors="replace")
                     if line.startswith("1:%d=" % LEARNED_CC)), None)

    before = t.shot()
    t.key(ardour_window, "Home")
    t.key(ardour_window, "space")
    learned = wait_for("the learn pane did not learn the region's controller", learned_line, 20)
    # The picture once the ramp to the second value is over and the knob holds still; the
    # region's notes light the keyboard meanwhile.
    keyboard = [(240, 676, 720, 108)]
    t.matches("learned", t.settled(before, live=status + keyboard),
              mask=live_mask(EDITOR_W, EDITOR_H, LIVE + status + keyboard))
    t.key(ardour_window, "space")
    if not learned.startswith("1:%d=VCO:Tune2," % LEARNED_CC):
        fail("the region's controller was learned as %s, not for the second tune" % learned)
    use("learn_done", lambda: t.click(*centre("Learn Done Button")))
    # The assignment table lists the learned controller.
    use("midi_table_learned", lambda: t.click(*centre("MIDI Page Button")))
    use("midi_table_learned_closed", lambda: t.click(*centre("MIDI Close Button")))

    # The saver: its dialog names the preset, the library finds it.
    before = [w for w, _ in top_windows()]
    t.click(*centre("Save Button"))
    dialog, rect = new_window(before)
    if not dialog:
        fail("the save button opened no dialog")
    t.matches("saver", t.settled(rect=rect), rect[2], rect[3], mask=bytearray(rect[2] * rect[3]))
    t.key(dialog, "ctrl+a")
    t.xdo("type", "Tour Preset")
    t.xdo("key", "Return")
    user = os.path.join(data, "UserPresets", "Sarvo Pro")
    saved = wait_for("the saved preset is not in the user's presets", lambda: [
        os.path.join(d, f) for d, _, files in os.walk(user) for f in files if f.startswith("Tour Preset")])
    final = save_session()
    t.away()
    t.matches("final", t.settled())
    write_png(state, EDITOR_W, EDITOR_H, t.shot())

    # Each use's parameter before and after it, and the value it must have then: forty
    # pixels up on the tune knob are 20 semitones, sixty on the attack knob 30; LFO 1 is
    # the matrix's source 15; the wheel turns Triangle (1) to Saw Up (2), and the second
    # step is undone; the learned
    # controller's last value, 40, sets the second tune to -17.52.
    changes = [
        ("the preset's name", ("", "#pgm"), start, loaded, "Deep.kpz"),
        ("the oscillator's tune", ("VCO", "Tune1"), loaded, edited, 20.0),
        ("the envelope's attack", ("ENV1", "Atk"), loaded, edited, 35.0),
        ("the matrix slot's source", ("MM1", "Source"), loaded, edited, 15.0),
        ("the matrix slot's target", ("MM1", "Dest1"), loaded, edited, "LFO2:Rate"),
        ("the LFO's shape", ("LFO1", "Wave"), loaded, edited, 2.0),
        ("the learned controller's tune", ("VCO", "Tune2"), edited, final, -17.52),
    ]

    def near(value, wanted):
        if isinstance(wanted, str):
            return value == wanted
        try:
            return abs(float(value) - wanted) < 0.01
        except (TypeError, ValueError):
            return False

    for what, key, old, new, wanted in changes:
        print("%s %s: %s -> %s" % (what, "/".join(key), old.get(key), new.get(key)))
    for what, key, old, new, wanted in changes:
        if old.get(key) == new.get(key) or not near(new.get(key), wanted):
            fail("%s (%s) is %s in the plug-in's state, not %s" % (what, "/".join(key), new.get(key), wanted))
    if not final.get(("", "#pgm"), "").startswith("Tour Preset"):
        fail("the plug-in's state names the preset %s, not the one saved" % final.get(("", "#pgm")))
    print("learned: %s" % learned)
    print("saved: %s" % ", ".join(saved))
    print("SARVO-TOUR-OK %d pictures match (each with the time it was taken): %s" %
          (len(t.checked), ", ".join(t.checked)))


def reopened(screen, state, plugin_window):
    """The editor in the reopened window shows what the tour left."""
    t = Tour(None, screen, plugin_window)
    t.away()
    width, height, kept = read_png(state)
    # What the editor keeps in its own window and not in the plug-in's state: the lit help
    # button (the last pressed).
    view_only = [(580, 22, 60, 16)]
    mask = live_mask(width, height, LIVE + view_only)
    picture = t.drawn(kept, mask)
    off = differing(picture, kept, width, height, mask)
    if off > MISMATCH_SHARE * width * height:
        write_png(os.path.join(os.path.dirname(screen), "tour-reopened.png"), width, height, picture)
        fail("the reopened editor differs from the one the tour left in %d pixels" % off)
    print("SARVO-TOUR-OK the reopened editor shows the state the tour left (%.1f s)" % (time.time() - t.started))


# --- a patch made on the sound panel by reading its names -----------------------------------

PROPERTY_LINE = re.compile(r"^PROPERTY control='([^']*)' name='([^']*)' id='([^']*)' value='([^']*)'")


class Panel:
    """The product skin as a player reads it: what each label says, the page tabs' captions,
    and where a control stands below a name in a framed section of a page."""

    def __init__(self, path):
        self.rects = skin_rects(path)
        self.kind, self.parent, self.mask, self.text = {}, {}, {}, {}
        self.layers, self.clients = {}, {}
        for line in open(path, encoding="utf-8"):
            m = CONTROL_LINE.match(line)
            if m:
                name = m.group(2)
                self.kind[name], self.parent[name] = m.group(1), m.group(4)
                mask = re.search(r"layerMask='([0-9a-fA-F]+)'", line)
                self.mask[name] = int(mask.group(1), 16) if mask else 0xFFFFFFFF
                continue
            m = PROPERTY_LINE.match(line)
            if not m:
                continue
            control, key, idx, value = m.groups()
            if key == "labeltext":
                self.text[control] = value
            elif key == "layer":
                self.layers.setdefault(control, {})[int(idx)] = value
            elif key == "clientpane":
                self.clients[control] = value

    def labels(self, text, parent=None):
        return [n for n, t in self.text.items() if t == text and (parent is None or self.parent[n] == parent)]

    def middle(self, name):
        x, y, w, h = self.rects[name]
        return x + w / 2, y + h / 2

    def tab(self, caption):
        """The middle of the tab that reads CAPTION, and its page's layer bit: the tab bars
        share their width evenly among the pages of the pane they switch."""
        for bar, kind in self.kind.items():
            pages = self.layers.get(self.clients.get(bar), {})
            if kind != "LayerSelector" or caption not in pages.values():
                continue
            page = next(i for i, c in pages.items() if c == caption)
            x, y, w, h = self.rects[bar]
            return (x + (page + 0.5) * w / len(pages), y + h / 2), 1 << page
        fail("no tab reads %s" % caption)

    def below(self, heading, name, page):
        """The control a NAME stands above in the section headed HEADING on the page with
        that layer bit: the section is the pane the heading tops; the control is the
        nearest one below the name that the name's middle stands over."""
        for title in self.labels(heading):
            frame = self.parent[title]
            # A section of the page shows on that page alone (the main view below the panel
            # has headings of the same words).
            if self.mask.get(frame) != page or self.rects[title][1] > self.rects[frame][1] + 12:
                continue
            names = self.labels(name, frame)
            if len(names) != 1:
                continue
            nx, ny, nw, nh = self.rects[names[0]]
            middle, bottom = nx + nw / 2, ny + nh
            under = [c for c, p in self.parent.items() if p == frame and self.kind[c] != "Label" and
                     self.rects[c][1] >= bottom - 1 and self.rects[c][0] <= middle <= self.rects[c][0] + self.rects[c][2]]
            if under:
                return min(under, key=lambda c: self.rects[c][1])
        fail("no control under %s in the section %s" % (name, heading))


def patch(screen, data, session, ardour_window, plugin_window):
    t = Tour(None, screen, plugin_window)
    panel = Panel(os.path.join(data, "Scripts", "SarvoPro.txt"))

    def save_session():
        return saved_state(t, ardour_window, session)

    start = save_session()
    # The panel is the opening view: nothing opens it.
    if panel.labels("SOUND PANEL"):
        fail("a caption still reads SOUND PANEL")

    page = [0]

    def open_page(name):
        at, page[0] = panel.tab(name)
        t.click(*at)
        t.settled()

    def turn(heading, name, pixels):
        # A knob dragged up (down for less) by so many pixels: these knobs turn half a
        # unit a pixel, the fine tune two cents. A pause before, so that no press makes a
        # double click with the one before.
        control = panel.below(heading, name, page[0])
        if panel.kind[control] != "Knob":
            fail("under %s in %s is a %s, not a knob" % (name, heading, panel.kind[control]))
        x, y = panel.middle(control)
        time.sleep(0.5)
        t.drag((x, y), (x, y - pixels), steps=max(8, abs(pixels) // 10))

    def choose(heading, name, downs):
        # The list under the name opened with a click, its entry chosen with the keys: so
        # many rows down, then Return.
        control = panel.below(heading, name, page[0])
        before = [w for w, _ in top_windows()]
        t.click(*panel.middle(control))
        window, _ = new_window(before)
        if not window:
            fail("the list under %s in %s did not open" % (name, heading))
        time.sleep(0.3)
        t.key(window, *(["Down"] * downs + ["Return"]))
        wait_for("the list under %s did not close" % name, lambda: window not in [w for w, _ in top_windows()], 5)
        t.settled()

    open_page("OSCILLATORS")
    turn("OSC 2", "WAVE", 300)          # to its last shape, Sqr
    turn("OSC 2", "TUNE", -24)          # -12 semitones
    turn("OSC 2", "FINE", 4)            # 8 cents
    turn("PULSE WIDTH & SYNC", "SYNC AMOUNT", 120)
    turn("SUB & CROSS MOD", "LFO1 VIBRATO", 60)
    turn("MIXER", "RING", 200)          # from -100 (off) to 0, the oscillators' level
    open_page("FILTER & AMP")
    choose("FILTER", "MODE", 2)         # LP/HP, BP, LP+HP
    choose("FILTER", "STAGES", 2)       # 1 Stage, 2 Stages, 3 Stages
    turn("FILTER", "KEY FOLLOW", 100)
    choose("FILTER MODULATION", "ENV SOURCE", 2)  # Envelope 1, Envelope 2
    turn("FILTER MODULATION", "ENV DEPTH", 100)
    open_page("ENVELOPES")
    turn("ENVELOPE 2", "VELOCITY", 100)
    open_page("LFOS")
    turn("LFO 1", "DELAY", 60)
    open_page("EFFECTS")
    turn("CHORUS", "MIX", 20)           # from 30 % to 40 %
    open_page("VOICING")
    turn("GLIDE & BEND", "GLIDE", 40)
    # Each effect switched on by the ACTIVE switch on its section.
    open_page("EFFECTS")
    for heading in ("CHORUS", "DELAY", "REVERB"):
        switch = panel.below(heading, "ACTIVE", page[0])
        if panel.kind[switch] != "Button On-Off":
            fail("under ACTIVE in %s is a %s, not a switch" % (heading, panel.kind[switch]))
        time.sleep(0.5)
        t.click(*panel.middle(switch))
        t.settled()
    # The output level: the knob under LEVEL, beside the OUTPUT meter.
    outputs = set(panel.parent[n] for n in panel.labels("OUTPUT"))
    levels = [n for n in panel.labels("LEVEL") if panel.parent[n] in outputs]
    if len(levels) != 1:
        fail("%d labels read LEVEL beside OUTPUT" % len(levels))
    lx, ly, lw, lh = panel.rects[levels[0]]
    knobs = [c for c, p in panel.parent.items() if p == panel.parent[levels[0]] and panel.kind[c] == "Knob" and
             panel.rects[c][1] >= ly + lh - 1 and panel.rects[c][0] <= lx + lw / 2 <= panel.rects[c][0] + panel.rects[c][2]]
    if not knobs:
        fail("no knob under LEVEL")
    x, y = panel.middle(min(knobs, key=lambda c: panel.rects[c][1]))
    time.sleep(0.5)
    t.drag((x, y), (x, y + 10), steps=8)  # two units a pixel: 20 down
    t.away()
    made = save_session()

    # Each value in the state Ardour saved: (module, name), the wanted value or a test of it.
    wanted = [
        ("oscillator 2's wave, the square", ("VCO", "Wave2"), lambda v: abs(v - 4.0) < 0.01),
        ("oscillator 2 an octave down", ("VCO", "Tune2"), lambda v: abs(v + 12.0) < 0.01),
        ("oscillator 2 detuned by a few cents", ("VCO", "Fine2"), lambda v: 0.0 < v < 20.0),
        ("sync", ("VCO", "Sync"), lambda v: v > 0.0),
        ("the filter a band-pass", ("VCF", "VCFMode"), lambda v: v == 1.0),
        ("the filter's two stages", ("VCF", "Stages"), lambda v: v == 1.0),
        ("the filter's key follow", ("VCF", "KeyFol"), lambda v: v > 0.0),
        ("the ring modulator mixed in", ("Mix", "Ringm"), lambda v: v > -100.0),
        ("envelope 2 on the filter", ("VCF", "FEnvSrc"), lambda v: v == 1.0),
        ("the filter envelope's depth", ("VCF", "FEnvDpt"), lambda v: v > 0.0),
        ("envelope 2's velocity", ("ENV2", "Vel"), lambda v: v > 0.0),
        ("LFO 1 on the pitch (vibrato)", ("VCO", "VibDpt"), lambda v: v > 0.0),
        ("LFO 1's delay", ("LFO1", "Dly"), lambda v: v > 0.0),
        ("the chorus mix at 40 %", ("Chrs", "Mix"), lambda v: abs(v - 40.0) <= 0.5),
        ("glide", ("VCC", "Glide"), lambda v: v > 0.0),
        ("the chorus switched on", ("main", "#Chrs"), lambda v: v == 1.0),
        ("the delay switched on", ("main", "#Dly"), lambda v: v == 1.0),
        ("the reverb switched on", ("main", "#Rev"), lambda v: v == 1.0),
        ("the output level turned down", ("main", "CcOp"),
         lambda v: 0.0 < v < float(start.get(("main", "CcOp"), 200.0))),
    ]
    for what, key, ok in wanted:
        print("%s %s: %s -> %s" % (what, "/".join(key), start.get(key), made.get(key)))
    for what, key, ok in wanted:
        try:
            good = ok(float(made.get(key)))
        except (TypeError, ValueError):
            good = False
        if not good:
            fail("%s (%s) is %s in the plug-in's state" % (what, "/".join(key), made.get(key)))
    modulate(t, panel, save_session, open_page, page)
    print("SARVO-TOUR-OK the patch made on the sound panel is in the plug-in's state (%.1f s)" %
          (time.time() - t.started))


# The pictures of the modulation the player makes on the panel.
PANEL_GOLDENS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "ardour", "panel")


def modulate(t, panel, save_session, open_page, page):
    """LFO 1 onto the filter's cutoff, as a player does it: LFO 1's ASSIGN handle on the LFOS
    page is carried over the FILTER & AMP tab, which opens that page while the button is
    held, and dropped on the CUTOFF knob there. The MATRIX page then names the slot's target
    by the cutoff's name; its DEPTH knob turned to 30, LFO 1's table on the LFOS page names
    the cutoff with that depth."""
    t.goldens = PANEL_GOLDENS
    os.makedirs(PANEL_GOLDENS, exist_ok=True)
    open_page("LFOS")
    # The handle under ASSIGN, in LFO 1's row of the LFO OUTPUTS screen.
    assign = panel.labels("ASSIGN")
    if len(assign) != 1:
        fail("%d labels read ASSIGN" % len(assign))
    row = panel.labels("LFO 1", panel.parent[assign[0]])
    if not row:
        fail("no row reads LFO 1 beside ASSIGN")
    handle = (panel.middle(assign[0])[0], panel.middle(row[0])[1])
    tab, filter_page = panel.tab("FILTER & AMP")

    def carry(start, end, steps=10):
        for i in range(1, steps + 1):
            time.sleep(0.05)
            t.xdo("mousemove", *t.at(start[0] + (end[0] - start[0]) * i / steps,
                                     start[1] + (end[1] - start[1]) * i / steps))

    # Pressed on the handle, carried to the tab and held there a moment, on to the knob.
    t.xdo("mousemove", *t.at(*handle))
    time.sleep(0.1)
    t.xdo("mousedown", 1)
    time.sleep(0.2)
    carry(handle, tab)
    time.sleep(0.5)
    page[0] = filter_page
    cutoff = panel.middle(panel.below("FILTER", "CUTOFF", filter_page))
    carry(tab, cutoff)
    time.sleep(0.2)
    t.xdo("mouseup", 1)
    time.sleep(0.2)
    t.away()
    state = save_session()
    slot = next((m for m in ("MM%d" % i for i in range(1, 9)) if state.get((m, "Dest1")) == "VCF:Cutoff"), None)
    if not slot:
        fail("no matrix slot modulates the cutoff after the drop: %s" % ", ".join(
            "%s=%s" % (m, state.get((m, "Dest1"))) for m in ("MM%d" % i for i in range(1, 9))))
    try:
        source = float(state.get((slot, "Source")))
    except (TypeError, ValueError):
        source = None
    if source != 15.0:
        fail("%s's source is %s, not LFO 1 (15)" % (slot, state.get((slot, "Source"))))

    # The MATRIX page: the slot's row, its TARGET reading the cutoff's name, its DEPTH knob
    # turned up 60 pixels (half a unit a pixel) to 30.
    open_page("MATRIX")
    number = slot[2:]
    label = next((n for n in panel.labels("SLOT " + number) if panel.kind.get(panel.parent[n]) == "Pane"), None)
    heading = next(iter(panel.labels("DEPTH", panel.parent[label] if label else None)), None)
    if not label or not heading:
        fail("no SLOT %s row or DEPTH column on the MATRIX page" % number)
    frame = panel.parent[label]
    hx, _, hw, _ = panel.rects[heading]
    _, ry = panel.middle(label)
    knobs = [c for c, p in panel.parent.items() if p == frame and panel.kind[c] == "Knob" and
             hx <= panel.middle(c)[0] <= hx + hw and panel.rects[c][1] <= ry <= panel.rects[c][1] + panel.rects[c][3]]
    if len(knobs) != 1:
        fail("%d knobs under DEPTH in SLOT %s's row" % (len(knobs), number))
    x, y = panel.middle(knobs[0])

    def depth_now():
        try:
            return float(save_session().get((slot, "Depth1")))
        except (TypeError, ValueError):
            return None

    # A short stroke tells how far a pixel turns it, then the rest of the way in one stroke
    # (a pause before each, so that no press makes a double click with the one before).
    before = depth_now()
    time.sleep(0.5)
    t.drag((x, y), (x, y - 10), steps=4)
    t.away()
    depth = depth_now()
    if before is None or depth is None or depth == before:
        fail("%s's depth did not follow its knob (%s, then %s)" % (slot, before, depth))
    pixels = round((30.0 - depth) * 10 / (depth - before))
    time.sleep(0.5)
    t.drag((x, y), (x, y - pixels), steps=max(4, abs(pixels) // 10))
    t.away()
    depth = depth_now()
    if depth is None or abs(depth - 30.0) > 0.01:
        fail("%s's depth is %s, not 30" % (slot, depth))

    def part(name, control):
        # The control's part of the editor against its golden, the status line left out.
        x0, y0, w, h = (int(v) for v in panel.rects[control])
        picture = t.settled(rect=(t.rect[0] + x0, t.rect[1] + y0, w, h))
        t.matches(name, picture, w, h, mask=bytearray(w * h))

    part("matrix", frame)
    open_page("LFOS")
    # LFO 1's table reads its slots again on its own timer.
    time.sleep(1.0)
    modulates = next(n for n in panel.labels("LFO 1 MODULATES"))
    part("lfo1_modulates", panel.parent[modulates])
    print("SARVO-TOUR-OK LFO 1 dragged to the cutoff on another page is %s, depth %.2f, named in the matrix and "
          "LFO 1's table (%s)" % (slot, depth, ", ".join(t.checked)))


def main(argv):
    if len(argv) == 4 and argv[1] == "prepare":
        prepare(argv[2], int(argv[3]))
    elif len(argv) == 10 and argv[1] == "tour":
        tour(*argv[2:10])
    elif len(argv) == 7 and argv[1] == "menus":
        scaled_menus(argv[4], argv[5], argv[6], int(argv[2]), argv[3])
    elif len(argv) == 5 and argv[1] == "reopened":
        reopened(*argv[2:5])
    elif len(argv) == 7 and argv[1] == "patch":
        patch(*argv[2:7])
    else:
        fail("usage: ardour_tour.py prepare SESSION CC | "
             "tour GOLDENS SCREEN DATA SESSION STATE MENUS ARDOUR_WINDOW PLUGIN_WINDOW | "
             "menus SCALE MENUS SCREEN DATA PLUGIN_WINDOW | reopened SCREEN STATE PLUGIN_WINDOW | "
             "patch SCREEN DATA SESSION ARDOUR_WINDOW PLUGIN_WINDOW")


if __name__ == "__main__":
    main(sys.argv)
