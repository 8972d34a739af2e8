#!/usr/bin/env bash
# The quick start's demo as scripts/demo.sh runs it: our host renders three seconds of the
# default preset through the built bundle. The file is a float WAV file as readers expect
# one (format chunk with its extension size, a fact chunk with the frame count), the phrase
# fills the three seconds, and the two channels differ. The host's other commands say what
# they found when there is nothing to show: no display, no preset named.
# Usage: tests/AM_CLAP/clap_demo.sh sarvo_clap_host SarvoPro.clap
set -euo pipefail
host="$1" bundle="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$host" render "$bundle" "$work/demo.wav" 3 >"$work/render.out" 2>/dev/null || fail "render: $(cat "$work/render.out")"
python3 - "$work/demo.wav" <<'PY' || fail "the demo's WAV file"
import math, struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a RIFF WAVE file"
assert struct.unpack_from("<I", data, 4)[0] == len(data) - 8, "the RIFF size is not the file's"
chunks, at = {}, 12
while at + 8 <= len(data):
    cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
    chunks[cid] = data[at + 8:at + 8 + size]
    at += 8 + size + (size & 1)
fmt = chunks[b"fmt "]
tag, channels, rate, _, align, bits = struct.unpack_from("<HHIIHH", fmt)
assert (tag, channels, rate, align, bits) == (3, 2, 48000, 8, 32), (tag, channels, rate, align, bits)
assert len(fmt) >= 18 and struct.unpack_from("<H", fmt, 16)[0] == 0, "no extension size in the format chunk"
frames = len(chunks[b"data"]) // 8
assert b"fact" in chunks and struct.unpack_from("<I", chunks[b"fact"])[0] == frames, "no fact chunk with the frame count"
assert frames == 3 * 48000, frames
samples = struct.unpack("<%df" % (2 * frames), chunks[b"data"])
left, right = samples[0::2], samples[1::2]
def db(values):
    return 10 * math.log10(max(sum(v * v for v in values) / len(values), 1e-30))
side = [l - r for l, r in zip(left, right)]
print("demo: %d frames, left %.1f dB, left minus right %.1f dB, last half second %.1f dB"
      % (frames, db(left), db(side), db(left[-24000:])))
assert db(side) > db(left) - 30, "left and right are (nearly) the same"
for second in range(3):
    part = left[second * 48000:(second + 1) * 48000]
    assert db(part) > -40, "second %d is silent" % second
PY

# Without a display the editor says so, in words.
if env -u DISPLAY "$host" editor "$bundle" >"$work/editor.out" 2>&1; then fail "the editor opened without a display"; fi
grep -q "DISPLAY is not set" "$work/editor.out" || fail "editor without a display: $(cat "$work/editor.out")"
grep -q '\$DISPLAY' "$work/editor.out" && fail "editor without a display: $(cat "$work/editor.out")"

# Discovery without a preset file lists the plug-in's preset locations (none yet here).
"$host" discover "$bundle" >"$work/discover.out" 2>/dev/null || fail "discover: $(cat "$work/discover.out")"
[[ -s "$work/discover.out" ]] || fail "discover printed nothing"
cat "$work/discover.out"
