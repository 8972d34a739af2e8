#!/usr/bin/env bash
# Smoke test of the built CLAP plug-in in a third-party host's scanner: qtractor's plug-in
# scanner loads the library, creates and initialises the plug-in and lists its ports and
# parameters without processing. Usage: tests/clap_scan_smoke.sh [path/to/SarvoPro.clap]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
plugin=$(realpath "${1:-$root/build/SarvoPro.clap}")
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "clap_scan_smoke: $scanner missing (install qtractor)" >&2; exit 1; }
[ -f "$plugin" ] || { echo "clap_scan_smoke: $plugin not built" >&2; exit 1; }

out=$(echo "CLAP:$plugin" | timeout 60 "$scanner" 2>/dev/null) || { echo "clap_scan_smoke: scanner failed" >&2; exit 1; }
# One line per plug-in: CLAP|name|audio in:out|MIDI in:out|controls in:out|flags|path|index|id
line=$(printf '%s\n' "$out" | grep '^CLAP|' | head -1 || true)
IFS='|' read -r kind name audio midi controls _ <<<"$line"
fail() { echo "clap_scan_smoke: $1 (scanner said: '$line')" >&2; exit 1; }
[ "$kind" = CLAP ] || fail "no CLAP plug-in listed"
[ "$name" = "Sarvo Pro" ] || fail "unexpected name '$name'"
[ "$audio" = "0:2" ] || fail "expected no audio input and two output channels, got '$audio'"
[ "$midi" = "1:0" ] || fail "expected one note input, got '$midi'"
params=${controls%%:*}
[ "${params:-0}" -gt 0 ] || fail "no parameters listed"
echo "clap_scan_smoke: $name listed with audio $audio, MIDI $midi, $params parameters"
