#!/usr/bin/env bash
# What SarvoPro.vst3 costs in Ardour 7 per voice and sample: a measuring tool, run by hand
# (no CI step runs it).
#
#   tests/ardour/vst3_ardour_cost.sh [--seconds N] [--rounds R] [--core C] [--no-bench] [BUNDLE]
#
# Build first: cmake --build build --target SarvoPro_vst3 sarvo_engine_patch bench_engine
# BUNDLE defaults to build/SarvoPro.vst3; N (default 90) is the length of the timed
# sessions, R (default 3) the rounds, C (default 13) the core every timed process is pinned
# to (taskset). SARVO_KEEP=1 keeps the work folder (sessions, renders, logs).
#
# Two patches: "default", the start-up sound Ardour shows when it adds the plug-in, and
# "heaviest", bench_engine's heaviest voice (its kHeaviestPatch, read from bench/engine.cpp
# so both measure the same patch). Each plays with bench_engine's voicing (16 voices, one a
# note) and the keys the bench holds (40, 43 ... 85, velocity 100). For each patch Ardour's
# Lua scripting builds three sessions in a throw-away HOME, as vst3_ardour_test.sh does:
# "chord", the 16 keys held over the whole range of N seconds; "none", the same session with
# no keys; "sequence", the keys one at a time and then together. The checks, before anything
# is timed: the plug-in reloaded from the saved chord session holds every value of the patch;
# the sequence's keys each sound (at their pitch, for the default patch) and its chord has
# the power 16 free-running voices give; the first round's chord sounds in every second of
# the range with the power of the sequence's chord, and its session with no keys is silent.
#
# Timing: ardour7-export renders each session in a fresh process pinned to core C, under
# /usr/bin/time; a round runs default chord, default none, heaviest chord, heaviest none (the
# other way round in every second round). The figure of a round is the CPU time (user + sys)
# of the chord's export less that of its session with no keys, over 16 voices times the
# frames rendered: what the held voices cost, without Ardour's start, session load, plug-in
# set-up and idle engine. The same from the wall time is printed beside it. With the bench
# (unless --no-bench) each round also runs bench_engine on the same core, filtered to
# render_through_plugin/voices:16/preset:(0|3)/frames:512 (preset 3 is the heaviest; the
# script checks the bench's list of patches says so), for its per_voice_sample. The closing
# table gives the minimum and the range over the rounds of each, and the load the machine had
# (its load average and how busy core C was besides these processes).
#
# Ardour 7.3's AVX-512 mix routine corrupts the heap in exports, so where it writes past its
# count Ardour runs with its AVX routines (ardour_fpu.sh). A run that crashes anyway, or an
# ardour7-export that never finishes (see vst3_ardour_test.sh), is started again, three runs at
# most, and reported.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bundle="$root/build/SarvoPro.vst3"
seconds=90
rounds=3
core=13
bench="$root/build/bench/bench_engine"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        --core) core="$2"; shift 2 ;;
        --no-bench) bench=""; shift ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) bundle="$1"; shift ;;
    esac
done
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 2 ]] || { echo "--seconds takes a whole number of at least 2" >&2; exit 2; }
[[ "$rounds" =~ ^[0-9]+$ && "$rounds" -ge 1 ]] || { echo "--rounds takes a whole number" >&2; exit 2; }
[[ "$core" =~ ^[0-9]+$ ]] || { echo "--core takes a core number" >&2; exit 2; }
[[ -f "$bundle/Contents/x86_64-linux/SarvoPro.so" ]] || { echo "no bundle at $bundle" >&2; exit 1; }
patcher="$root/build/tools/sarvo_engine_patch"
[[ -x "$patcher" ]] || { echo "no $patcher (build the target sarvo_engine_patch)" >&2; exit 1; }
[[ -z "$bench" || -x "$bench" ]] || { echo "no $bench (build bench_engine, or give --no-bench)" >&2; exit 1; }
for tool in ardour7-lua ardour7-export /usr/lib/ardour7/ardour-vst3-scanner python3 taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
taskset -c "$core" true 2>/dev/null || { echo "core $core is not there" >&2; exit 2; }

work="$(mktemp -d /tmp/sarvo-ardour-cost-XXXXXX)"
cleanup() {
    if [[ "${SARVO_KEEP:-0}" == 1 ]]; then echo "keeping $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [[ -f "$work/log" ]] && tail -20 "$work/log" >&2; exit 1; }
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$work/out"
cp -r "$bundle" "$HOME/.vst3/"
# The scanner trusts its cache only when the bundle is older than the cache file.
find "$HOME/.vst3/SarvoPro.vst3" -exec touch -d '2020-01-01 00:00:00' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -v \
    "$HOME/.vst3/SarvoPro.vst3" >"$work/log" 2>&1 || true
grep -qs 'name="Sarvo Pro"' "$HOME"/.cache/ardour7/vst/*.v3i || fail "the scanner did not find Sarvo Pro"
source "$here/ardour_fpu.sh"
ardour_fpu_setup "$work" || exit 1

# The patches as the plug-in publishes them, from the bench's own lists.
python3 - "$root/bench/engine.cpp" "$work" <<'PY' || fail "cannot read the patches of bench/engine.cpp"
import re, sys
source = open(sys.argv[1]).read()
enum = re.search(r"enum Preset\s*\{([^}]*)\}", source)
order = [name.strip() for name in enum.group(1).split(",") if name.strip()] if enum else []
if order.index("kHeaviest") != 3 or order.index("kDefault") != 0:
    raise SystemExit(f"the bench's presets are {order}: the filter preset:(0|3) would not be default and heaviest")
def table(name):
    body = re.search(name + r"\s*=\s*\{(.*?)\};", source, re.S)
    if not body:
        raise SystemExit(f"no {name}")
    rows = re.findall(r'\{"([^"]+)",\s*"([^"]+)",\s*(-?[0-9.]+)f(?:,\s*"([^"]+)")?\}', body.group(1))
    if not rows:
        raise SystemExit(f"{name} has no settings")
    return [f"{m}/{p}=" + (f"@{s}" if s else v) for m, p, v, s in rows]
voicing = table("kVoicing")
for patch, rows in (("default", voicing), ("heaviest", voicing + table("kHeaviestPatch"))):
    open(f"{sys.argv[2]}/{patch}.settings", "w").write("\n".join(rows) + "\n")
PY
patches=(default heaviest)
for patch in "${patches[@]}"; do
    mapfile -t settings <"$work/$patch.settings"
    "$patcher" "${settings[@]}" >"$work/$patch.patch" 2>"$work/log" || fail "the $patch patch does not resolve"
    echo "$patch patch: $(wc -l <"$work/$patch.patch") parameters ($(cut -f3 "$work/$patch.patch" | paste -sd, | cut -c1-100)...)"
done

# Ardour's crash (SIGABRT or SIGSEGV, as timeout passes it on) or hang (timeout's status).
crashed() { [[ "$1" == 134 || "$1" == 139 ]]; }
reruns=()
# Runs an Ardour command up to three times until it ends without a crash or hang, its output
# in $work/log; the line it must print last, or "" for ardour7-export (judged by its file).
ardour_run() {
    local what="$1" done="$2" limit="$3" attempt status
    shift 3
    for attempt in 1 2 3; do
        status=0
        timeout -k 10 "$limit" "$@" >"$work/log" 2>&1 || status=$?
        if [[ -n "$done" ]] && grep -q "^$done" "$work/log"; then return 0; fi
        if crashed "$status" || [[ "$status" == 124 || "$status" == 137 ]]; then
            reruns+=("$what, run $attempt: status $status")
            echo "RERUN: $what, run $attempt ended with status $status" >&2
            crashed "$status" && tr '\r' '\n' <"$work/log" | tail -20 |
                awk -v p="ARDOUR CRASHED: $what, run $attempt: " '{ print p $0 }' >&2
            continue
        fi
        # Ardour's exit status says little otherwise: an export is judged by its file.
        [[ -z "$done" ]] && return 0
        fail "$what ended with status $status before it finished"
    done
    fail "$what crashed or hung in all three runs"
}
session() { echo "$work/$1-$2"; }

for patch in "${patches[@]}"; do
    for keys in chord none sequence; do
        length="$seconds"
        [[ "$keys" == sequence ]] && length=8
        rm -rf "$(session "$patch" "$keys")"
        ardour_run "the $patch $keys session" SARVO-COST-SESSION-DONE 300 env SARVO_SESSION_DIR="$(session "$patch" "$keys")" \
            SARVO_SESSION_NAME=cost SARVO_SECONDS="$length" SARVO_KEYS="$keys" SARVO_PATCH="$work/$patch.patch" \
            ardour7-lua "$here/vst3_cost_session.lua"
        grep -q '^SARVO-COST-SESSION-DONE' "$work/log" || fail "the $patch $keys session was not built"
        # An armed track plays no notes in an export's first moments.
        ! grep -q '<Controllable name="rec-enable"[^>]* value="1"' "$(session "$patch" "$keys")/cost.ardour" ||
            fail "the $patch $keys session was saved with its track armed for recording"
    done
    # The reloaded plug-in holds the whole patch.
    ardour_run "the $patch reload" SARVO-COST-CHECKED 300 env SARVO_SESSION_DIR="$(session "$patch" chord)" \
        SARVO_SESSION_NAME=cost SARVO_PATCH="$work/$patch.patch" ardour7-lua "$here/vst3_cost_check.lua"
    paste "$work/$patch.patch" <(grep '^GOT ' "$work/log") | awk -F'\t' -v patch="$patch" '
        { split($4, got, " "); if (got[2] != $1 || (got[3] - $2) ^ 2 > 1e-6) { print "the reloaded " patch " patch has " $3 " = " got[3] ", not " $2; bad = 1 } n++ }
        END { if (n == 0) { print "no values read back"; bad = 1 } exit bad }' >&2 ||
        fail "the $patch patch did not survive the reload"
    [[ "$(grep -c '^GOT ' "$work/log")" == "$(wc -l <"$work/$patch.patch")" ]] || fail "the reload read back too few values"
    ardour_run "the $patch sequence export" "" 300 ardour7-export -b float -o "$work/out/$patch-sequence.wav" \
        "$(session "$patch" sequence)" cost
    pitch=""
    # The heaviest voice's FM, sync and drive leave no single pitch to measure.
    [[ "$patch" == default ]] && pitch=--pitch
    echo "== $patch: the keys one by one"
    python3 "$here/check_cost_render.py" sequence "$work/out/$patch-sequence.wav" $pitch >"$work/log" 2>&1 || true
    cat "$work/log"
    grep -q '^SARVO-COST-SEQUENCE-OK' "$work/log" || fail "the $patch keys do not all sound"
done

# Core C's busy and total jiffies, for what else ran on it.
core_jiffies() { awk -v cpu="cpu$core" '$1 == cpu { print $2 + $3 + $4 + $7 + $8, $2 + $3 + $4 + $5 + $6 + $7 + $8 }' /proc/stat; }
hz="$(getconf CLK_TCK)"
# One timed export: appends "round patch keys wall user sys other_busy load" to $work/times.
timed_export() {
    local round="$1" patch="$2" keys="$3" before after load
    local out="$work/out/$patch-$keys-$round.wav"
    rm -f "$out"
    load="$(cut -d' ' -f1 /proc/loadavg)"
    before="$(core_jiffies)"
    ardour_run "the $patch $keys export of round $round" "" $((120 + 4 * seconds)) \
        /usr/bin/time -f '%e %U %S' -o "$work/time" taskset -c "$core" ardour7-export -b float -o "$out" \
        "$(session "$patch" "$keys")" cost
    after="$(core_jiffies)"
    [[ -f "$out" ]] || fail "the $patch $keys export of round $round wrote no WAV"
    read -r wall user sys < <(tail -1 "$work/time")
    # The core's busy time in the run less this run's own CPU time, as a share of the wall time.
    other="$(awk -v b="$before" -v a="$after" -v hz="$hz" -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {
        split(b, x, " "); split(a, y, " "); busy = (y[1] - x[1]) / hz - u - s; if (busy < 0) busy = 0
        printf "%.0f", 100 * busy / (w > 0 ? w : 1) }')"
    echo "$round $patch $keys $wall $user $sys $other $load" >>"$work/times"
    printf '  %-8s %-5s wall %7.2f s  user %7.2f s  sys %5.2f s  core %s busy with others %3s %%  load %s\n' \
        "$patch" "$keys" "$wall" "$user" "$sys" "$core" "$other" "$load"
}
: >"$work/times"
: >"$work/bench"
for round in $(seq "$rounds"); do
    echo "== round $round of $rounds (core $core)"
    order=()
    for patch in "${patches[@]}"; do
        if ((round % 2)); then order+=("$patch chord" "$patch none"); else order+=("$patch none" "$patch chord"); fi
    done
    for run in "${order[@]}"; do timed_export "$round" $run; done
    if [[ "$round" == 1 ]]; then
        for patch in "${patches[@]}"; do
            python3 "$here/check_cost_render.py" held "$work/out/$patch-chord-1.wav" "$work/out/$patch-none-1.wav" \
                "$work/out/$patch-sequence.wav" >"$work/log" 2>&1 || true
            sed "s/^/  $patch: /" "$work/log"
            grep -q '^SARVO-COST-HELD-OK' "$work/log" || fail "the $patch renders do not pass"
            frames="$(sed -n 's/^FRAMES //p' "$work/log")"
            [[ "$frames" == $((seconds * 48000)) ]] || fail "the $patch export has $frames frames, not $((seconds * 48000))"
        done
    fi
    rm -f "$work"/out/*-"$round".wav
    if [[ -n "$bench" ]]; then
        taskset -c "$core" "$bench" --benchmark_filter='render_through_plugin/voices:16/preset:(0|3)/frames:512$' \
            --benchmark_format=json >"$work/bench.json" 2>"$work/log" || fail "bench_engine failed"
        python3 - "$work/bench.json" "$round" >>"$work/bench" <<'PY' || fail "bench_engine gave no figures"
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
found = {}
for run in runs:
    for preset, patch in (("preset:0/", "default"), ("preset:3/", "heaviest")):
        if preset in run["name"] and "error_occurred" not in run:
            found[patch] = run["per_voice_sample"] * 1e9
if len(found) != 2:
    raise SystemExit(f"bench_engine ran {[r['name'] for r in runs]}")
for patch, ns in found.items():
    print(sys.argv[2], patch, f"{ns:.1f}")
PY
        sed -n "s/^$round \([a-z]*\) /  bench_engine through the plug-in, \1: /p" "$work/bench" | sed 's/$/ ns a voice-sample/'
    fi
done

echo "== ns per voice-sample (16 voices, $seconds s at 48 kHz, core $core, $rounds rounds)"
python3 - "$work/times" "$work/bench" "$seconds" <<'PY'
import sys
times = [line.split() for line in open(sys.argv[1])]
bench = [line.split() for line in open(sys.argv[2])]
samples = 16 * int(sys.argv[3]) * 48000
def span(values):
    return f"{min(values):8.1f}  ({min(values):.1f}-{max(values):.1f})" if values else "       -"
print(f"{'patch':10} {'Ardour, CPU':>24} {'Ardour, wall':>24} {'bench_engine':>24} {'Ardour/bench':>13}")
for patch in ("default", "heaviest"):
    cpu, wall = [], []
    for round in sorted({t[0] for t in times}, key=int):
        rows = {t[2]: t for t in times if t[0] == round and t[1] == patch}
        chord, none = rows["chord"], rows["none"]
        cpu.append(((float(chord[4]) + float(chord[5])) - (float(none[4]) + float(none[5]))) / samples * 1e9)
        wall.append((float(chord[3]) - float(none[3])) / samples * 1e9)
    ns = [float(b[2]) for b in bench if b[1] == patch]
    ratio = f"{min(cpu) / min(ns):13.2f}" if ns else ""
    print(f"{patch:10} {span(cpu):>24} {span(wall):>24} {span(ns):>24} {ratio}")
others = [int(t[6]) for t in times]
loads = [float(t[7]) for t in times]
print(f"load average {min(loads):.1f}-{max(loads):.1f}; the core's busy time besides the export "
      f"{min(others)}-{max(others)} % of its wall time")
PY
if [[ ${#reruns[@]} -gt 0 ]]; then
    echo "runs started again: ${#reruns[@]}"
    printf '  %s\n' "${reruns[@]}"
fi
echo "SARVO-ARDOUR-COST-DONE"
