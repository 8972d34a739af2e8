#!/usr/bin/env python3
"""Saves a preset through a plug-in's own editor, as a user does, on the X display $DISPLAY.

  save_through_editor.py SKIN NAME FOLDER HOST hold PLUGIN [SECONDS]
      runs the host command HOST hold PLUGIN (our CLAP or VST3 host holding the editor open
      while blocks run), presses the editor's SAVE button with the pointer (found by its
      control's name in the skin file SKIN, the installed product skin), types NAME into the
      dialog it opens and confirms with Return; the preset must then appear in FOLDER as
      NAME.kpz. The host is ended with SIGTERM, which closes the editor as a host does.
Prints one line starting with SARVO-SAVE-OK or SARVO-SAVE-FAIL.
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ardour"))
import ardour_tour  # noqa: E402 (after the path)
from ardour_tour import new_window, skin_rects, top_windows, wait_for  # noqa: E402

SAVE_BUTTON = "Save Button"


def fail(text):
    print("SARVO-SAVE-FAIL " + text)
    sys.stdout.flush()
    sys.exit(1)


# The tour's waits fail as this script does.
ardour_tour.fail = fail


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=False, capture_output=True)


def save(skin, name, folder, host):
    rects = skin_rects(skin)
    if SAVE_BUTTON not in rects:
        fail("the skin %s has no control %s" % (skin, SAVE_BUTTON))
    x, y, w, h = rects[SAVE_BUTTON]
    first = host.stdout.readline()
    m = re.search(r"in window (0x[0-9a-f]+)", first)
    if not m:
        fail("the host opened no editor: %s" % (first.strip() or "no output"))
    window = int(m.group(1), 16)
    place = wait_for("the editor's window 0x%x is not on the screen" % window,
                     lambda: next((r for wid, r in top_windows() if int(wid, 16) == window), None), 10)
    # The editor draws its first picture from its timer; a press before it may meet no control.
    time.sleep(1.5)
    before = [wid for wid, _ in top_windows()]
    xdo("mousemove", place[0] + round(x + w / 2), place[1] + round(y + h / 2))
    time.sleep(0.1)
    xdo("click", 1)
    dialog, _ = new_window(before)
    if not dialog:
        fail("the SAVE button opened no dialog")
    xdo("windowfocus", "--sync", dialog)
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", name)
    xdo("key", "Return")
    saved = os.path.join(folder, name + ".kpz")
    wait_for("the dialog saved no %s" % saved, lambda: os.path.isfile(saved), 15)
    wait_for("the save dialog stayed open", lambda: dialog not in [wid for wid, _ in top_windows()], 10)


def main(argv):
    if len(argv) < 6 or argv[4] != "hold":
        print(__doc__)
        return 2
    skin, name, folder = argv[:3]
    host = subprocess.Popen(argv[3:], stdout=subprocess.PIPE, text=True)
    try:
        save(skin, name, folder, host)
    finally:
        if host.poll() is None:
            host.send_signal(signal.SIGTERM)
        try:
            code = host.wait(20)
        except subprocess.TimeoutExpired:
            host.kill()
            code = host.wait()
    if code != 0:
        fail("the host ended with %d" % code)
    print("SARVO-SAVE-OK %s saved as %s" % (name, os.path.join(folder, name + ".kpz")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
