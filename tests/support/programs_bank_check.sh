#!/usr/bin/env bash
# A built plug-in in our host's check (save, load into a fresh instance, save again,
# compare; the VST3 host also reads the program list) with a data folder that holds no
# "MIDI Programs" bank and with one that does: the first instance reads the bank when it
# starts, loading every program into its engine, and must still save the state it had.
# Usage: tests/support/programs_bank_check.sh HOST PLUGIN PRESET.kpz...
#   HOST is sarvo_clap_host with SarvoPro.clap or sarvo_vst3_host with the bundle's SarvoPro.so.
set -euo pipefail
host=$(realpath "$1")
plugin=$(realpath "$2")
shift 2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# A copy without the build's data folder beside it, so the plug-in takes the one the
# registry names.
mkdir "$root/plugin"
cp "$plugin" "$root/plugin/"
plugin="$root/plugin/$(basename "$plugin")"

fail() { echo "programs_bank_check: $1" >&2; exit 1; }

for bank in none files folders; do
  home="$root/$bank"
  data="$home/SarvoPro.data"
  programs="$data/Presets/SarvoPro/MIDI Programs"
  mkdir -p "$home/Desktop/ostra-log" "$home/.config/OSTRA" "$data/Data" "$data/Support" "$programs"
  printf '[Software\\OSTRA\\SarvoPro]\nDataPath=sz:%s\n' "$data" >"$home/.config/OSTRA/Registry.txt"
  n=0
  for preset in "$@"; do
    case $bank in
      files) cp "$preset" "$programs/P$n.kpz" ;;
      folders) mkdir -p "$programs/Bank $n" && cp "$preset" "$programs/Bank $n/P$n.kpz" ;;
    esac
    n=$((n + 1))
  done
  out=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout 120 "$host" check "$plugin" 2>&1) ||
    fail "$bank: $out"
  if [ "$bank" != none ]; then
    grep -qF "void AM_AudioMan::createMidiBank()" "$home/Desktop/ostra-log/SarvoPro.log" ||
      fail "$bank: the bank was not read"
  fi
  echo "programs_bank_check: $bank: $out"
done
