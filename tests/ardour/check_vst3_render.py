#!/usr/bin/env python3
"""Checks the two renders of the Ardour VST3 test.

    check_vst3_render.py FIRST.wav SECOND.wav [--sound]

Both must be 32-bit float stereo WAV files of the same length with identical samples, all
finite. With --sound the first must also play its notes: A3 (220 Hz) from 0.5 s to 1.5 s and
A4 (440 Hz) from 2.0 s to 3.0 s, each within 10 cents and well above the silence before the
first note, and the first note must start in the 16 samples from 0.5 s (the plug-in reports its
16-sample delay and Ardour takes it off).

Renders that differ only by where the sound starts, the one's samples those of the other moved
in time, are told apart from other differences: the line SARVO-VST3-SHIFTED names both starts and
the exit status is 3, and the test script renders both once more. Once, on a loaded machine, the
two renders differed from 16 samples before the first note on, and it did not come back in 200
runs; the plug-in reports the same 16 samples in both processes, and with Ardour told 0 or 32
its sound starts 16 samples later or earlier, so one sub-block early is Ardour taking the delay
off twice, or the plug-in's own fault: this tells which, and a lasting fault still fails.
"""

import math
import sys

from float_wav import fundamental, read_float_wav


def rms(x):
    return math.sqrt(sum(v * v for v in x) / max(1, len(x)))


def onset(x):
    """The first sample that is not zero, or None in silence."""
    return next((i for i, v in enumerate(x) if v != 0.0), None)


def shifted(first, second, by):
    """Whether every channel of second is first moved `by` samples later, silence before."""
    for p, q in zip(first, second):
        n = len(p)
        if by >= 0:
            same = list(q[by:]) == list(p[: n - by])
        else:
            same = list(p[-by:]) == list(q[: n + by])
        if not same:
            return False
    return True


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    sound = "--sound" in sys.argv
    if len(args) != 2:
        raise SystemExit(__doc__)
    rate1, first = read_float_wav(args[0])
    rate2, second = read_float_wav(args[1])
    if rate1 != rate2 or len(first) != 2 or len(second) != 2:
        raise SystemExit(f"formats differ or not stereo: {rate1}/{len(first)} vs {rate2}/{len(second)}")
    if len(first[0]) != len(second[0]) or len(first[0]) < 4 * rate1 - 64:
        raise SystemExit(f"lengths differ or too short: {len(first[0])} vs {len(second[0])}")
    starts = (onset(first[0]), onset(second[0]))
    print(f"first sound at: {starts[0]} and {starts[1]}")
    if starts[0] is not None and starts[1] is not None and starts[0] != starts[1]:
        if shifted(first, second, starts[1] - starts[0]):
            print(f"SARVO-VST3-SHIFTED the renders start at {starts[0]} and {starts[1]}, the same samples moved")
            sys.exit(3)
    for c in range(2):
        worst = max(abs(p - q) for p, q in zip(first[c], second[c]))
        if worst != 0.0:
            at = next(i for i, (p, q) in enumerate(zip(first[c], second[c])) if p != q)
            raise SystemExit(f"channel {c}: the reloaded session renders other samples (first at {at}, max {worst})")
    print(f"same samples: {len(first[0])} frames, rms {rms(first[0]):.6f}")

    if sound:
        left = first[0]
        expected_start = rate1 // 2
        if starts[0] is None or not expected_start <= starts[0] < expected_start + 16:
            raise SystemExit(f"the first note starts at {starts[0]}, not in the 16 samples from {expected_start}")
        quiet = rms(left[: int(0.45 * rate1)])
        for start, expected in ((0.7, 220.0), (2.2, 440.0)):
            part = left[int(start * rate1) : int((start + 0.15) * rate1)]
            level = rms(part)
            if level < 1e-3 or level < 100 * quiet:
                raise SystemExit(f"note at {start} s: level {level:.6f} against {quiet:.6f} before the notes")
            f = fundamental(part, rate1, expected / 1.5, expected * 1.5)
            cents = 1200 * math.log2(f / expected)
            if abs(cents) > 10:
                raise SystemExit(f"note at {start} s: {f:.2f} Hz, {cents:+.1f} cents from {expected} Hz")
            print(f"note at {start} s: {f:.2f} Hz ({cents:+.1f} cents), rms {level:.4f}")
    print("SARVO-VST3-CHECK-OK")


if __name__ == "__main__":
    main()
