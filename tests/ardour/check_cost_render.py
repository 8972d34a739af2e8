#!/usr/bin/env python3
"""Checks the renders of the Ardour cost measurement (vst3_ardour_cost.sh).

    check_cost_render.py sequence SEQUENCE.wav [--pitch]
    check_cost_render.py held CHORD.wav EMPTY.wav SEQUENCE.wav

sequence: the 16 keys 40, 43 ... 85 one at a time (0.2 s each, one every 0.3 s) and then
together from 5.0 s to 6.5 s. Each key must sound (its level well above the silence the
session ends in) and, with --pitch, at its own pitch within 20 cents. The chord's power must
be within 1.5 dB of the sum of the keys' powers alone (what 16 voices of free phases give;
11 voices would be 1.6 dB below).
held: the timed renders. The chord, held over the whole range, must sound in every second of
it (none quieter than a tenth of the loudest) and have, over the whole range, the power of
the sequence's chord within 0.75 dB (each key lost at the start takes 0.28 dB away); the
session with no keys must be silent.
Prints the frames rendered. All files are 32-bit float stereo WAV at 48 kHz with finite
samples.
"""

import math
import sys

import float_wav

RATE = 48000
KEYS = [40 + 3 * v for v in range(16)]


def read_float_wav(path):
    rate, channels = float_wav.read_float_wav(path)
    if len(channels) != 2 or rate != RATE:
        raise SystemExit(f"{path}: not stereo at {RATE} Hz ({len(channels)} channels, {rate} Hz)")
    return channels[0], channels[1]


def power(x):
    return sum(v * v for v in x) / max(1, len(x))


def db(p):
    return 10 * math.log10(p) if p > 0 else -math.inf


def frequency(key):
    return 440.0 * 2 ** ((key - 69) / 12)


def fundamental(x, lo, hi):
    return float_wav.fundamental(x, RATE, lo, hi)


def window(channel, start, end):
    return channel[int(start * RATE) : int(end * RATE)]


def sequence_chord(left, right):
    return power(window(left, 5.3, 6.4)) + power(window(right, 5.3, 6.4))


def sequence(path, pitch):
    left, right = read_float_wav(path)
    if len(left) < 7 * RATE:
        raise SystemExit(f"{path}: {len(left)} frames, shorter than the sequence")
    # The session's last half second, after every release: what no key plays.
    quiet = power(left[-RATE // 2 :]) + power(right[-RATE // 2 :])
    total = 0.0
    for v, key in enumerate(KEYS):
        start = 0.3 * v
        p = power(window(left, start + 0.08, start + 0.2)) + power(window(right, start + 0.08, start + 0.2))
        if p < 1e-7 or p < 1000 * quiet:
            raise SystemExit(f"key {key} alone: {db(p):.1f} dB against {db(quiet):.1f} dB of silence")
        total += p
        shown = f"key {key} alone: {db(p):.1f} dB"
        if pitch:
            expected = frequency(key)
            f = fundamental(window(left, start + 0.08, start + 0.2), expected / 1.3, expected * 1.3)
            cents = 1200 * math.log2(f / expected)
            if abs(cents) > 20:
                raise SystemExit(f"key {key} alone: {f:.2f} Hz, {cents:+.1f} cents from {expected:.2f} Hz")
            shown += f", {f:.2f} Hz ({cents:+.1f} cents)"
        print(shown)
    chord = sequence_chord(left, right)
    difference = db(chord) - db(total)
    print(f"chord: {db(chord):.1f} dB, the keys alone together {db(total):.1f} dB ({difference:+.1f} dB)")
    if abs(difference) > 1.5:
        raise SystemExit("the chord's power is not what 16 sounding voices give")
    print("SARVO-COST-SEQUENCE-OK")


def held(chord_path, empty_path, sequence_path):
    left, right = read_float_wav(chord_path)
    empty_left, empty_right = read_float_wav(empty_path)
    if len(left) != len(empty_left) or len(left) < RATE:
        raise SystemExit(f"lengths differ or too short: {len(left)} vs {len(empty_left)}")
    seconds = [power(left[s : s + RATE]) + power(right[s : s + RATE]) for s in range(0, len(left) - RATE + 1, RATE)]
    loudest, quietest = max(seconds), min(seconds)
    print(f"chord: {len(seconds)} seconds, {db(quietest):.1f} to {db(loudest):.1f} dB a second")
    if loudest < 1e-6 or quietest < loudest / 10:
        raise SystemExit("the chord does not sound through the whole range")
    mean = sum(seconds) / len(seconds)
    expected = sequence_chord(*read_float_wav(sequence_path))
    print(f"chord: {db(mean):.1f} dB over the range, the sequence's chord {db(expected):.1f} dB")
    if abs(db(mean) - db(expected)) > 0.75:
        raise SystemExit("the held chord is not as loud as the 16 keys together")
    peak = max(max(map(abs, empty_left)), max(map(abs, empty_right)))
    print(f"no keys: peak {peak:.3g}")
    if peak > 1e-4:
        raise SystemExit("the session with no keys is not silent")
    print(f"FRAMES {len(left)}")
    print("SARVO-COST-HELD-OK")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) == 2 and args[0] == "sequence":
        sequence(args[1], "--pitch" in sys.argv)
    elif len(args) == 4 and args[0] == "held":
        held(args[1], args[2], args[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
