#!/usr/bin/env python3
"""The editor check in Ardour's GUI, its two steps outside the shell script.

  ardour_editor.py open SESSION.ardour
      marks the window of the session's SarvoPro plug-in as open, so Ardour opens the
      plug-in's editor when it loads the session (as it does for a window left open when
      the session was saved).
  ardour_editor.py check SCREEN X Y WIDTH HEIGHT
      reads the X server's screen (an XWD file, as Xvfb -fbdir keeps it) and checks that the
      editor inside the plug-in window at that place is drawn: its bottom 670 rows, at most
      1200 wide, show a skin's many colours, not one flat colour or a message's few.
Prints one line starting with SARVO-EDITOR-OK or SARVO-EDITOR-FAIL.
"""
import struct
import sys
import xml.etree.ElementTree as ET

EDITOR_W, EDITOR_H = 1200, 670
# A skin has graded fills and images; the message an editor shows without a skin has a few
# flat colours.
MESSAGE_COLOURS = 16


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
    data = open(path, "rb").read()
    if len(data) < 100:
        fail("the screen file is too short")
    (header_size, _version, _format, _depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _entries,
     ncolors, _ww, _wh, _wx, _wy, _border) = struct.unpack(">25I", data[:100])
    if bits_per_pixel != 32:
        fail("the screen has %d bits a pixel, not 32" % bits_per_pixel)
    offset = header_size + ncolors * 12
    return data, offset, width, height, bytes_per_line, "<I" if byte_order == 0 else ">I"


def check(screen, x, y, w, h):
    data, offset, sw, sh, bpl, word = read_screen(screen)
    # The editor fills the window's bottom; Ardour's own bar is above it.
    ex0, ex1 = max(x, 0), min(x + min(w, EDITOR_W), sw)
    ey0, ey1 = max(y + h - EDITOR_H, y, 0), min(y + h, sh)
    if ex1 - ex0 < EDITOR_W // 2 or ey1 - ey0 < EDITOR_H // 2:
        fail("the plug-in window %dx%d at %d,%d leaves no editor on the %dx%d screen" % (w, h, x, y, sw, sh))
    colours = set()
    for row in range(ey0, ey1):
        start = offset + row * bpl
        for col in range(ex0, ex1, 2):
            colours.add(struct.unpack_from(word, data, start + col * 4)[0] & 0xFFFFFF)
    if len(colours) == 1:
        fail("the editor shows one colour: nothing drawn")
    if len(colours) <= MESSAGE_COLOURS:
        fail("the editor shows %d colours, a message and not a skin" % len(colours))
    print("SARVO-EDITOR-OK %dx%d editor area shows %d colours" % (ex1 - ex0, ey1 - ey0, len(colours)))


def main(argv):
    if len(argv) == 3 and argv[1] == "open":
        open_window(argv[2])
    elif len(argv) == 7 and argv[1] == "check":
        check(argv[2], *(int(v) for v in argv[3:7]))
    else:
        fail("usage: ardour_editor.py open SESSION | check SCREEN X Y WIDTH HEIGHT")


if __name__ == "__main__":
    main(sys.argv)
