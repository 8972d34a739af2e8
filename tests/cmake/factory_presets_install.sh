#!/usr/bin/env bash
# The factory presets as a user's installs leave them (`cmake --install BUILD --component
# clap|vst3`, HOME a folder of the run's own): the first install puts the library into the
# factory preset folder with the tag list and NKS map beside it, and the CLAP plug-in lists
# every preset there; the VST3 install puts each of them as a VST3 preset file where VST3
# hosts list a plug-in's presets; a reinstall puts back the factory's own presets, drops those a newer
# library no longer has, keeps what the user changed of them aside and never touches the
# user's own presets, wherever they lie.
# Usage: factory_presets_install.sh BUILD SOURCE sarvo_clap_host
set -euo pipefail
build="$1" source="$2" clap_host="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DESKTOP_DIR
fail() { echo "FAIL: $*" >&2; exit 1; }
shared="$HOME/.local/share/ostra/SarvoPro.data"
factory="$shared/Presets/Sarvo Pro"
library="$source/resources/Presets"
install() { cmake --install "$build" --component "$1" >"$work/install-$1.log" 2>&1 || { cat "$work/install-$1.log"; fail "install $1"; }; }
# The presets below a folder as sorted relative paths.
tree() { (cd "$1" && find . -type f -name '*.kpz' | sed 's|^\./||' | LC_ALL=C sort); }
# The presets the CLAP plug-in declares in its factory location, as sorted file paths.
discovered() {
    "$clap_host" discover "$HOME/.clap/SarvoPro.clap" 2>/dev/null >"$work/discover" || { cat "$work/discover"; fail "discover"; }
    awk '/^location: .*\(factory\)/ { factory = 1; next } /^location:/ { factory = 0 } factory && /^preset: / { print }' "$work/discover" |
        sed -E 's/^preset: .* \((.*)\)$/\1/' | sed "s|^$factory/||" | LC_ALL=C sort
}

install clap
[[ "$(tree "$factory")" == "$(tree "$library/Factory")" ]] || fail "the first install did not lay out the factory library in $factory"
diff -r "$library/Factory" "$factory" >/dev/null || fail "an installed factory preset differs from the library's"
for name in SarvoPro_Presets.tags SarvoPro.nksmap SarvoPro_PredefinedSearches.json; do
    cmp -s "$library/$name" "$shared/$name" || fail "$name is not installed in the data folder"
done
count=$(tree "$library/Factory" | wc -l)
(( count >= 32 )) || fail "the factory library holds only $count presets"
[[ "$(discovered)" == "$(tree "$library/Factory")" ]] || { cat "$work/discover"; fail "the CLAP plug-in does not list the factory presets"; }
echo "first install: $count factory presets in $factory, all discovered"

# Since then the user saved a preset of their own into the user folder and one into the
# factory folder, changed one factory preset in place and deleted another; an older release
# had installed a preset this library no longer has.
mkdir -p "$shared/UserPresets/Sarvo Pro"
echo "mine" >"$shared/UserPresets/Sarvo Pro/Mine.kpz"
echo "my bass" >"$factory/Bass/My Bass.kpz"
changed=$(tree "$factory" | grep -v '^Bass/My Bass' | head -1)
removed=$(tree "$library/Factory" | tail -1)
echo "edited" >>"$factory/$changed"
rm "$factory/$removed"
mkdir -p "$factory/Retired"
echo "old" >"$factory/Retired/Old Pad.kpz"
vst3presets="$HOME/.vst3/presets/ostra/Sarvo Pro"
mkdir -p "$vst3presets"
echo "saved by a host" >"$vst3presets/Host Saved.vstpreset"
printf '%s\t%s\n' "$(sha256sum "$factory/Retired/Old Pad.kpz" | cut -d' ' -f1)" "Presets/Sarvo Pro/Retired/Old Pad.kpz" \
    >>"$shared/.SarvoPro.factory-presets"

for format in vst3 clap; do
    install "$format"
    expected=$( (tree "$library/Factory"; echo "Bass/My Bass.kpz") | LC_ALL=C sort)
    [[ "$(tree "$factory")" == "$expected" ]] || fail "after the $format reinstall the factory folder holds: $(tree "$factory")"
    diff -r -x "My Bass.kpz" "$library/Factory" "$factory" >/dev/null || fail "the $format reinstall left a factory preset other than the library's"
    [[ ! -e "$factory/Retired" ]] || fail "the $format reinstall kept the retired preset or its folder"
    [[ "$(cat "$factory/Bass/My Bass.kpz")" == "my bass" && "$(cat "$shared/UserPresets/Sarvo Pro/Mine.kpz")" == "mine" ]] ||
        fail "the $format reinstall touched the user's own presets"
    # The user's change is kept aside once; a second reinstall finds nothing more to keep.
    [[ "$(tree "$shared/Backups/Factory presets")" == "$changed" ]] ||
        fail "the $format reinstall kept aside: $(tree "$shared/Backups/Factory presets")"
    tail -n1 "$shared/Backups/Factory presets/$changed" | grep -qx "edited" || fail "the kept copy is not the user's"
    # One VST3 preset file per factory preset, beside the one a host saved there.
    names=$( (tree "$library/Factory" | sed 's|.*/||; s|\.kpz$||'; echo "Host Saved") | LC_ALL=C sort)
    [[ "$(cd "$vst3presets" && ls -- *.vstpreset | sed 's|\.vstpreset$||' | LC_ALL=C sort)" == "$names" ]] ||
        fail "after the $format reinstall the VST3 preset folder holds: $(ls "$vst3presets")"
    [[ "$(cat "$vst3presets/Host Saved.vstpreset")" == "saved by a host" ]] || fail "the $format reinstall touched a host's preset"
done
echo "reinstalled: the factory presets are the library's again, the user's presets untouched"
