#!/usr/bin/env bash
# Every factory preset sounds: loaded into the built CLAP bundle through its preset-load
# extension, the demo phrase renders neither silent nor clipping, and no two presets render
# the same samples.
# Usage: tests/AM_CLAP/clap_factory_sounds.sh sarvo_clap_host SarvoPro.clap FACTORY_FOLDER
set -euo pipefail
host="$1" bundle="$2" factory="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own, so neither the user's folders nor the log file take part.
export HOME="$work" XDG_CONFIG_HOME="$work/.config"
# Between these the phrase is a usable level: quieter is all but silent, louder clips.
floor=-45 ceiling=-0.3
failures=0 count=0
while IFS= read -r -d '' preset; do
    name=$(basename "$preset" .kpz)
    out=$("$host" render "$bundle" "$work/$count.wav" 3 --preset "$preset" 2>&1) || {
        echo "FAIL: $name: $out" >&2
        failures=$((failures + 1))
        continue
    }
    peak=$(sed -nE 's/.*peak (-?[0-9.]+|-inf) dBFS.*/\1/p' <<<"$out")
    if [[ -z "$peak" || "$peak" == "-inf" ]] || ! awk -v p="$peak" -v lo="$floor" -v hi="$ceiling" 'BEGIN { exit !(p > lo && p < hi) }'; then
        echo "FAIL: $name: peak ${peak:-none} dBFS, not between $floor and $ceiling ($out)" >&2
        failures=$((failures + 1))
    fi
    echo "$name: peak $peak dBFS"
    count=$((count + 1))
done < <(find "$factory" -name '*.kpz' -print0 | sort -z)
(( count > 0 )) || { echo "FAIL: no factory presets in $factory" >&2; exit 1; }
duplicates=$(cd "$work" && sha256sum ./*.wav | cut -d' ' -f1 | sort | uniq -d | wc -l)
(( duplicates == 0 )) || { echo "FAIL: $duplicates renders are the same as another preset's" >&2; failures=$((failures + 1)); }
(( failures == 0 )) || exit 1
echo "$count factory presets sound"
