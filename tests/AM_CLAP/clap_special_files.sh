#!/usr/bin/env bash
# The built CLAP bundle in our host with something other than a readable file at every
# path the plug-in reads when it starts: the preferences, the MIDI assignments, the
# published parameters, the MIDI programs and the default preset. Each kind must leave
# the instance started and playing, with the reason in the log, and no read may block.
# Usage: tests/AM_CLAP/clap_special_files.sh sarvo_clap_host SarvoPro.clap
set -euo pipefail
host=$(realpath "$1")
plugin=$(realpath "$2")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# A copy without the build's data folder beside it, so the plug-in takes the one the
# registry names.
mkdir "$root/plugin"
cp "$plugin" "$root/plugin/"
plugin="$root/plugin/$(basename "$plugin")"

fail() { echo "clap_special_files: $1" >&2; exit 1; }

# kind, what the log gives as the reason
cases=("folder:a folder" "fifo:a named pipe" "device:a device" "sparse:larger than"
       "unreadable:Permission denied")
# Permission bits do not stop the super-user: as root the host runs as nobody for them.
as_reader=()
if [ "$(id -u)" -eq 0 ]; then
  as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$root"
fi

plant() { # kind path size-over-the-bound
  case $1 in
    folder) mkdir -p "$2" ;;
    fifo) mkfifo "$2" ;;
    device) ln -s /dev/zero "$2" ;;
    sparse) truncate -s "$3" "$2" ;;
    unreadable) echo text >"$2" && chmod 000 "$2" ;;
  esac
}

for entry in "${cases[@]}"; do
  kind=${entry%%:*}
  reason=${entry#*:}
  home="$root/$kind"
  data="$home/SarvoPro.data"
  support="$data/Support"
  presets="$data/Presets/SarvoPro"
  mkdir -p "$home/Desktop/ostra-log" "$home/.config/OSTRA" "$data/Data" "$support" "$presets/MIDI Programs"
  printf '[Software\\OSTRA\\SarvoPro]\nDataPath=sz:%s\n' "$data" >"$home/.config/OSTRA/Registry.txt"

  settings=("$support/com.ostra.SarvoPro.Preferences.txt" "$support/com.ostra.SarvoPro.UIprefs.txt"
            "$support/com.ostra.SarvoPro.midiassign.txt" "$support/com.ostra.SarvoPro.publicparams.txt")
  for p in "${settings[@]}"; do plant "$kind" "$p" 5M; done
  # Two programs, so the folder is read as one bank of files; 2 GiB and 4 GiB + 100 bytes.
  plant "$kind" "$presets/MIDI Programs/A.kpz" 2G
  plant "$kind" "$presets/MIDI Programs/B.fxp" 4294967396
  plant "$kind" "$presets/default.kpz" 2G

  runner=()
  if [ "$kind" = unreadable ]; then
    runner=("${as_reader[@]}")
    chmod -R a+rwX "$home/Desktop"
  fi
  out=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout 120 "${runner[@]}" "$host" check "$plugin" 2>&1) ||
    fail "$kind: the instance did not start, play and restore (rc $?): $out"
  log="$home/Desktop/ostra-log/SarvoPro.log"
  [ -f "$log" ] || fail "$kind: no log written"
  expect() {
    grep -qF -- "$1" "$log" || fail "$kind: the log lacks \"$1\""
  }
  expect "Can't open preferences file '${settings[0]}': $reason"
  expect "Can't open preferences file '${settings[1]}': $reason"
  expect "Can't read midiassign-file '${settings[2]}': $reason"
  expect "Can't load Published: $reason"
  if [ "$kind" != folder ]; then # a folder among the programs is a bank of its own
    expect "Could not load preset at '$presets/MIDI Programs/A.kpz' - $reason"
    expect "Could not load preset at '$presets/MIDI Programs/B.fxp' - $reason"
  fi
  expect "Could not load preset at '$presets/default.kpz' - $reason"
  echo "clap_special_files: $kind at every read path: started, reason logged"
done
