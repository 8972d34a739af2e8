"""What the Ardour render checks share (check_vst3_render.py, check_cost_render.py): reading
the 32-bit float WAV files Ardour exports, and a note's fundamental frequency."""

import array
import math
import struct
import sys


def read_float_wav(path):
    """(rate, channels): the file's sample rate and one array of samples per channel. Stops
    with a message where the file is no 32-bit float WAV or holds samples that are not
    finite."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    fmt = None
    samples = None
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at : at + 4], struct.unpack("<I", data[at + 4 : at + 8])[0]
        body = data[at + 8 : at + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if not fmt or samples is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    code, channels, rate, _, _, bits = fmt
    if code != 3 or bits != 32 or channels < 1:
        raise SystemExit(f"{path}: not 32-bit float (format {code}, {bits} bits, {channels} channels)")
    values = array.array("f")
    frame = 4 * channels
    values.frombytes(samples[: len(samples) // frame * frame])
    if sys.byteorder != "little":
        values.byteswap()
    if not all(math.isfinite(v) for v in values):
        raise SystemExit(f"{path}: samples that are not finite")
    return rate, [values[c::channels] for c in range(channels)]


def fundamental(x, rate, lo, hi):
    """Fundamental frequency of x between lo and hi Hz, by normalised autocorrelation with
    parabolic refinement."""

    def corr(lag):
        return sum(p * q for p, q in zip(x, x[lag:]))

    best, best_lag = -2.0, 0
    for lag in range(int(rate / hi), int(rate / lo) + 1):
        a, b = x[: len(x) - lag], x[lag:]
        c = sum(p * q for p, q in zip(a, b))
        e = math.sqrt(sum(p * p for p in a) * sum(q * q for q in b)) + 1e-30
        if c / e > best:
            best, best_lag = c / e, lag
    a, b, c = corr(best_lag - 1), corr(best_lag), corr(best_lag + 1)
    shift = (a - c) / (2 * (a - 2 * b + c)) if (a - 2 * b + c) != 0 else 0.0
    return rate / (best_lag + shift)
