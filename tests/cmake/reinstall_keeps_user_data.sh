#!/usr/bin/env bash
# Installs over an earlier install and then reinstalls, both formats, as a user does with
# `cmake --install BUILD --component clap|vst3` (HOME is a folder of the run's own, read at
# install time): the presets saved through either plug-in survive both installs, and each
# plug-in finds all of them in the one data folder they share, outside the installed files.
# Usage: reinstall_keeps_user_data.sh BUILD sarvo_clap_host sarvo_vst3_host PRESET
set -euo pipefail
build="$1" clap_host="$2" vst3_host="$3" preset="$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

install clap
install vst3
check_installed "installed over the earlier install" "Saved In CLAP" "Saved In VST3"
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
check_installed "reinstalled" "Saved In CLAP" "Saved In VST3" "Saved Later"
[[ -d "$shared/$user/My Folder" ]] || fail "the reinstall removed an empty folder of the user's"
# The factory parts are the build's own again, nothing of an older version left over.
[[ -f "$shared/Fonts/Vera.ttf" && -d "$shared/Data" ]] || fail "the reinstall left no factory data"
echo "stale" >"$shared/Scripts/Gone.txt"
install clap
[[ ! -e "$shared/Scripts/Gone.txt" ]] || fail "the install kept a file of an older version's skin scripts"
