#!/usr/bin/env bash
# Installs over an earlier install and then reinstalls, both formats, as a user does with
# `cmake --install BUILD --component clap|vst3` (HOME is a folder of the run's own, read at
# install time): the presets saved through either plug-in survive both installs, and each
# plug-in finds all of them in the one data folder they share, outside the installed files.
# Between the installs a preset is saved through each installed plug-in's own editor, its
# SAVE button pressed with the pointer in our host for that format, under an Xvfb of the
# run's own; after the reinstall each plug-in lists both: the CLAP plug-in through its preset
# discovery, the VST3 plug-in in the library its own scan writes.
# The installed plug-ins carry no debug information. Without Xvfb the editor saves are left
# out and the run ends skipped (77) once the rest passed; under CI a missing server fails.
# Usage: reinstall_keeps_user_data.sh BUILD sarvo_clap_host sarvo_vst3_host PRESET
set -euo pipefail
build="$1" clap_host="$2" vst3_host="$3" preset="$4"
here=$(dirname "$0")
work=$(mktemp -d)
xvfb=
trap '[[ -z "$xvfb" ]] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DESKTOP_DIR
fail() { echo "FAIL: $*" >&2; exit 1; }
shared="$HOME/.local/share/ostra/SarvoPro.data"
# The user location the CLAP plug-in declares to hosts.
user="UserPresets/Sarvo Pro"
install() { cmake --install "$build" --component "$1" >"$work/install-$1.log" 2>&1 || { cat "$work/install-$1.log"; fail "install $1"; }; }

# An earlier install kept a data folder beside the CLAP plug-in and one inside the VST3
# bundle, each with a preset saved through that plug-in; both hold preferences of their own.
mkdir -p "$HOME/.clap" "$HOME/.vst3" "$HOME/Desktop"
cp "$build/SarvoPro.clap" "$HOME/.clap/"
cp -r "$build/SarvoPro.data" "$HOME/.clap/"
cp -r "$build/SarvoPro.vst3" "$HOME/.vst3/"
vst3_data=$(echo "$HOME"/.vst3/SarvoPro.vst3/Contents/*/SarvoPro.data)
[[ -d "$vst3_data" ]] || fail "the built bundle holds no data folder to stand for an earlier install's"
for folder in "$HOME/.clap/SarvoPro.data" "$vst3_data"; do
    rm -rf "${folder:?}/UserPresets" "$folder/Support"
    mkdir -p "$folder/$user" "$folder/Support"
done
cp "$preset" "$HOME/.clap/SarvoPro.data/$user/Saved In CLAP.kpz"
cp "$preset" "$vst3_data/$user/Saved In VST3.kpz"
echo "clap's" >"$HOME/.clap/SarvoPro.data/Support/Settings.txt"
echo "vst3's" >"$vst3_data/Support/Settings.txt"

# The presets each plug-in lists in its user location, as "name|folder" lines.
listed() {
    "$clap_host" discover "$HOME/.clap/SarvoPro.clap" 2>/dev/null >"$work/discover" || { cat "$work/discover"; fail "discover"; }
    awk '/^location: .*\(user\)/ { user = 1; next } /^location:/ { user = 0 } user && /^preset: / { print }' "$work/discover" |
        sed -E 's/^preset: (.*) \((.*)\/[^/]*\)$/\1|\2/' | sort
}
# The folder of the MIDI assignments each plug-in reads and writes, from its log.
assignments() {
    : >"$HOME/Desktop/SarvoPro.log"
    "$@" >/dev/null 2>&1 || fail "$* failed"
    sed -n "s/^getMidiAssignPath(): '\(.*\)\/Support\/.*'$/\1/p" "$HOME/Desktop/SarvoPro.log" | sort -u
}
check_installed() {
    local what="$1"
    shift
    [[ ! -e "$HOME/.clap/SarvoPro.data" ]] || fail "$what: a data folder is left beside the CLAP plug-in"
    if compgen -G "$HOME/.vst3/SarvoPro.vst3/Contents/*/SarvoPro.data" >/dev/null; then
        fail "$what: the installed VST3 bundle holds a data folder"
    fi
    # Users run the plug-ins: what is installed carries no debug information.
    local module
    for module in "$clap_plugin" "$(vst3_plugin)"; do
        if readelf -S "$module" | grep -q '\.debug_info'; then fail "$what: $module carries debug information"; fi
    done
    local expected
    expected=$(printf '%s\n' "$@" | sed "s|\$|\|$shared/$user|" | sort)
    [[ "$(listed)" == "$expected" ]] || { cat "$work/discover"; fail "$what: the CLAP plug-in lists other user presets"; }
    for name in "$@"; do
        [[ -f "$shared/$user/$name.kpz" ]] || fail "$what: '$name' is not in $shared/$user"
    done
    [[ "$(assignments "$clap_host" check "$HOME/.clap/SarvoPro.clap")" == "$shared" ]] ||
        fail "$what: the CLAP plug-in keeps its user files elsewhere than $shared"
    [[ "$(assignments "$vst3_host" concurrent "$(echo "$HOME"/.vst3/SarvoPro.vst3/Contents/*/SarvoPro.so)" --loads 2)" == "$shared" ]] ||
        fail "$what: the VST3 plug-in keeps its user files elsewhere than $shared"
    echo "$what: both plug-ins find $* in $shared"
}

# The installed plug-ins' files, as a host finds them.
clap_plugin="$HOME/.clap/SarvoPro.clap"
vst3_plugin() { echo "$HOME"/.vst3/SarvoPro.vst3/Contents/*/SarvoPro.so; }
library="$shared/PresetDatabase/SarvoPro_Presets.presetsdb"

# An X server of the run's own for the editors.
display_up() {
    if ! command -v Xvfb >/dev/null 2>&1; then
        [[ -z "${CI:-}" ]] || fail "Xvfb is not installed"
        echo "Xvfb is not installed: the presets are not saved through the editors"
        return 1
    fi
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1600x1000x24 3>"$work/displayfd" 2>/dev/null &
    xvfb=$!
    local number
    read -r number <"$work/displayfd" || true
    [[ -n "$number" ]] || fail "Xvfb did not start"
    export DISPLAY=":$number"
}
# Saves preset NAME through the installed skin's SAVE button in the editor the host holds.
save_through() {
    local name="$1"
    shift
    python3 "$here/save_through_editor.py" "$shared/Scripts/SarvoPro.txt" "$name" "$shared/$user" "$1" hold "$2" \
        >"$work/save.log" 2>&1 || { cat "$work/save.log"; fail "saving '$name' through the editor"; }
    grep SARVO-SAVE-OK "$work/save.log"
}
# The names the preset library lists among the user's presets, one a line; none without it.
library_lists() {
    [[ -f "$library" ]] || return 0
    python3 - "$library" <<'EOF'
import sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
for (name,) in db.execute("SELECT name FROM presets WHERE path LIKE ? ORDER BY name", ("\\User%",)):
    print(name)
EOF
}
# The VST3 plug-in's own scan: with the library file gone, the plug-in opened in our VST3
# host writes it anew from the preset folders; it must list each of the names given.
vst3_lists() {
    rm -f "$library" "$library"-wal "$library"-shm
    "$vst3_host" hold "$(vst3_plugin)" 30 >"$work/vst3-hold.log" 2>&1 &
    local hold=$! listed="" name
    for _ in $(seq 100); do
        sleep 0.2
        listed=$(library_lists 2>/dev/null) || continue
        for name in "$@"; do grep -qxF "$name" <<<"$listed" || continue 2; done
        break
    done
    kill -TERM "$hold" 2>/dev/null || true
    wait "$hold" || { cat "$work/vst3-hold.log"; fail "the VST3 host's hold ended badly"; }
    for name in "$@"; do
        grep -qxF "$name" <<<"$listed" ||
            fail "the VST3 plug-in's library lists no '$name' (it lists: ${listed//$'\n'/, })"
    done
    echo "the VST3 plug-in's own scan lists $*"
}

install clap
install vst3
check_installed "installed over the earlier install" "Saved In CLAP" "Saved In VST3"
editors=0
if display_up; then
    editors=1
    save_through "Saved Through CLAP" "$clap_host" "$clap_plugin"
    save_through "Saved Through VST3" "$vst3_host" "$(vst3_plugin)"
fi
# The file both earlier folders held with other contents: the first install's stays, the
# other is kept aside.
[[ "$(cat "$shared/Support/Settings.txt")" == "clap's" ]] || fail "the first install's settings were replaced"
[[ "$(cat "$shared/Backups/Earlier install/vst3/Support/Settings.txt")" == "vst3's" ]] ||
    fail "the VST3 install's own settings were not kept aside"

# Presets saved since, into the folder the plug-in names for user presets.
cp "$preset" "$shared/$user/Saved Later.kpz"
mkdir -p "$shared/$user/My Folder"
install vst3
install clap
if ((editors)); then
    through=("Saved Through CLAP" "Saved Through VST3")
    [[ "$(library_lists)" == *"Saved Through CLAP"*"Saved Through VST3"* ]] ||
        fail "the reinstall lost the library's entries of the presets saved through the editors"
    check_installed "reinstalled" "Saved In CLAP" "Saved In VST3" "Saved Later" "${through[@]}"
    vst3_lists "Saved In CLAP" "Saved In VST3" "Saved Later" "${through[@]}"
else
    check_installed "reinstalled" "Saved In CLAP" "Saved In VST3" "Saved Later"
fi
[[ -d "$shared/$user/My Folder" ]] || fail "the reinstall removed an empty folder of the user's"
# The factory parts are the build's own again, nothing of an older version left over.
[[ -f "$shared/Fonts/Vera.ttf" && -d "$shared/Data" ]] || fail "the reinstall left no factory data"
echo "stale" >"$shared/Scripts/Gone.txt"
install clap
[[ ! -e "$shared/Scripts/Gone.txt" ]] || fail "the install kept a file of an older version's skin scripts"
((editors)) || exit 77
