#!/usr/bin/env python3
"""The editor check in Ardour's GUI, its two steps outside the shell script.

  ardour_editor.py open SESSION.ardour
      marks the window of the session's SarvoPro plug-in as open, so Ardour opens the
      plug-in's editor when it loads the session (as it does for a window left open when
      the session was saved).
  ardour_editor.py check SAVE SCREEN X Y WIDTH HEIGHT
      reads the X server's screen (an XWD file, as Xvfb -fbdir keeps it) and checks that the
      editor inside the plug-in window at that place is drawn: its bottom 790 rows, at most
      1200 wide, show a skin's many colours, not one flat colour or a message's few. The
      editor's pixels go to the file SAVE, for the scaled check.
  ardour_editor.py scaled SCALE SAVED SCREEN X Y WIDTH HEIGHT
      the same for Ardour at that UI scale: the window holds the editor at the skin's size
      times SCALE, drawn, and its pixels are those SAVED at scale 1 taken up by the scale,
      within a tolerance (an editor that ignored the scale, drew a part of the skin or drew
      it at scale 1 into the larger window fails).
Prints one line starting with SARVO-EDITOR-OK or SARVO-EDITOR-FAIL.
"""
import array
import struct
import sys
import xml.etree.ElementTree as ET

EDITOR_W, EDITOR_H = 1200, 790
# A skin has graded fills and images; the message an editor shows without a skin has a few
# flat colours.
MESSAGE_COLOURS = 16
# The scaled editor against the one at scale 1 taken up: edges, text and gradients are drawn
# anew at the larger size, so a few per cent of the pixels differ by more than the
# tolerance in a channel; a cropped, shifted or unscaled skin differs nearly everywhere.
SCALED_TOLERANCE = 24
SCALED_MISMATCH_SHARE = 0.05


def fail(text):
    print("SARVO-EDITOR-FAIL " + text)
    sys.exit(1)


def open_window(path):
    tree = ET.parse(path)
    root = tree.getroot()
    for route in root.iter("Route"):
        for proc in route.iter("Processor"):
            if proc.get("type") == "vst3" and proc.get("name") == "Sarvo Pro":
                extra = root.find("Extra")
                if extra is None:
                    extra = ET.SubElement(root, "Extra")
                ui = extra.find("UI")
                if ui is None:
                    ui = ET.SubElement(extra, "UI")
                name = "P-%s-%s" % (route.get("id"), proc.get("id"))
                for old in [w for w in ui.findall("Window") if w.get("name") == name]:
                    ui.remove(old)
                ET.SubElement(ui, "Window", {"name": name, "visible": "1", "x-off": "0", "y-off": "0",
                                             "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
                tree.write(path, encoding="UTF-8", xml_declaration=True)
                print("SARVO-EDITOR-OK window %s marked open" % name)
                return
    fail("the session has no SarvoPro plug-in")


def read_screen(path):
    """The screen as rows of 32-bit words (red in bits 16-23), with its width and height."""
    data = open(path, "rb").read()
    if len(data) < 100:
        fail("the screen file is too short")
    (header_size, _version, _format, _depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _entries,
     ncolors, _ww, _wh, _wx, _wy, _border) = struct.unpack(">25I", data[:100])
    if bits_per_pixel != 32 or bytes_per_line % 4:
        fail("the screen has %d bits a pixel, not 32" % bits_per_pixel)
    offset = header_size + ncolors * 12
    words = array.array("I", data[offset:offset + bytes_per_line * height])
    if (byte_order == 0) != (sys.byteorder == "little"):
        words.byteswap()
    return words, width, height, bytes_per_line // 4


def editor_area(screen, x, y, w, h, scale):
    """The editor's pixels inside the plug-in window (its bottom, Ardour's bar above it), as
    one word list of rows, with their width and height."""
    words, sw, sh, stride = read_screen(screen)
    ew, eh = round(EDITOR_W * scale), round(EDITOR_H * scale)
    ex0, ex1 = max(x, 0), min(x + min(w, ew), sw)
    ey0, ey1 = max(y + h - eh, y, 0), min(y + h, sh)
    if ex1 - ex0 < ew // 2 or ey1 - ey0 < eh // 2:
        fail("the plug-in window %dx%d at %d,%d leaves no editor on the %dx%d screen" % (w, h, x, y, sw, sh))
    area = array.array("I")
    for row in range(ey0, ey1):
        area.extend(words[row * stride + ex0:row * stride + ex1])
    return area, ex1 - ex0, ey1 - ey0


def check_drawn(area, aw, ah):
    colours = set()
    for row in range(ah):
        colours.update(v & 0xFFFFFF for v in area[row * aw:(row + 1) * aw:2])
    if len(colours) == 1:
        fail("the editor shows one colour: nothing drawn")
    if len(colours) <= MESSAGE_COLOURS:
        fail("the editor shows %d colours, a message and not a skin" % len(colours))
    return len(colours)


def check(save, screen, x, y, w, h):
    area, aw, ah = editor_area(screen, x, y, w, h, 1)
    colours = check_drawn(area, aw, ah)
    with open(save, "wb") as out:
        out.write(struct.pack("<II", aw, ah))
        area.tofile(out)
    print("SARVO-EDITOR-OK %dx%d editor area shows %d colours" % (aw, ah, colours))


def near(a, b):
    for shift in (0, 8, 16):
        if abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > SCALED_TOLERANCE:
            return False
    return True


def check_scaled(scale, saved, screen, x, y, w, h):
    ew, eh = round(EDITOR_W * scale), round(EDITOR_H * scale)
    if w < ew or h < eh:
        fail("the plug-in window is %dx%d at UI scale %g: no room for the editor's %dx%d" % (w, h, scale, ew, eh))
    area, aw, ah = editor_area(screen, x, y, w, h, scale)
    if aw != ew or ah != eh:
        fail("only %dx%d of the %dx%d editor is on the screen" % (aw, ah, ew, eh))
    colours = check_drawn(area, aw, ah)
    with open(saved, "rb") as f:
        bw, bh = struct.unpack("<II", f.read(8))
        base = array.array("I")
        base.frombytes(f.read())
    if bw != EDITOR_W or bh != EDITOR_H or len(base) != bw * bh:
        fail("the editor kept at scale 1 is %dx%d, not the skin's %dx%d" % (bw, bh, EDITOR_W, EDITOR_H))
    columns = [min(bw - 1, col * bw // aw) for col in range(aw)]
    differing = 0
    for row in range(ah):
        line = area[row * aw:(row + 1) * aw]
        base_row = min(bh - 1, row * bh // ah) * bw
        differing += sum(1 for col, value in enumerate(line) if not near(value, base[base_row + columns[col]]))
    share = differing / (aw * ah)
    if share > SCALED_MISMATCH_SHARE:
        fail("%.1f %% of the %dx%d editor differs from the editor at scale 1 taken up: not the whole skin at %g" %
             (share * 100, aw, ah, scale))
    print("SARVO-EDITOR-OK %dx%d editor area at UI scale %g shows %d colours, %.2f %% off the editor at 1 taken up" %
          (aw, ah, scale, colours, share * 100))


def main(argv):
    if len(argv) == 3 and argv[1] == "open":
        open_window(argv[2])
    elif len(argv) == 8 and argv[1] == "check":
        check(argv[2], argv[3], *(int(v) for v in argv[4:8]))
    elif len(argv) == 9 and argv[1] == "scaled":
        check_scaled(float(argv[2]), argv[3], argv[4], *(int(v) for v in argv[5:9]))
    else:
        fail("usage: ardour_editor.py open SESSION | check SAVE SCREEN X Y WIDTH HEIGHT | "
             "scaled SCALE SAVED SCREEN X Y WIDTH HEIGHT")


if __name__ == "__main__":
    main(sys.argv)
