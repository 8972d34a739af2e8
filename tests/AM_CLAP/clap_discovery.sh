#!/usr/bin/env bash
# The built CLAP bundle's preset discovery, as a host's indexer sees it, on a preset file
# with a meta block: what it reports must match the expected listing line for line.
# Usage: tests/AM_CLAP/clap_discovery.sh sarvo_clap_host SarvoPro.clap PRESET EXPECTED
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A home of its own, so neither the user's folders nor the log file take part.
out=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" "$1" discover "$2" "$3")
diff -u "$4" - <<<"$out" || { echo "clap_discovery: the bundle reported other metadata for $3" >&2; exit 1; }
