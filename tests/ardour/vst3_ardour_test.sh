#!/usr/bin/env bash
# SarvoPro.vst3 in a real host: Debian's Ardour 7, headless with its dummy audio backend.
#
#   tests/ardour/vst3_ardour_test.sh [BUNDLE] [--sound]
#
# BUNDLE defaults to build/SarvoPro.vst3. In a throw-away HOME the bundle is installed as
# users install it (cmake/install_plugin.cmake: into ~/.vst3, its data folder into the
# user's data folder, outside the bundle); Ardour's scanner must find it as an instrument; a Lua session script builds a
# session with two exact notes and a changed parameter and saves it (Ardour's preset menu must
# hold the factory presets and nothing else, and with programs in a "MIDI Programs" bank their
# names too, in a process of its own); a second process
# reopens it (the plug-in restores its state), checks the parameter and exports a float
# WAV; ardour7-export renders the session once more in a third process. The two renders
# must have the same samples. With --sound the first render must also play its notes at
# their pitches. Last, Ardour's GUI opens the session on its own X server (Xvfb) with the
# plug-in's window marked open, and a look at the server's screen must find the editor's
# skin drawn in that window, and a sound set another program drops on the editor there
# must be installed into the user's presets; then a tour of every pane of the editor
# (ardour_tour.py); last, once more at Ardour's UI scale of 200 %, where the window must hold
# the whole skin as the tour left it at twice its size and each popup menu must open at twice
# its size at 100 %. Ardour's exit codes are unreliable, so each step is
# judged by the line it prints last. Each step's time goes to the table of scripts/steps.sh.
# Before the first Ardour process, ardour_fpu.sh keeps Ardour off its AVX-512 mix routine
# where that writes past its count; a crash of Ardour is reported loudly and its log kept.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/scripts/steps.sh"
source "$here/ardour_fpu.sh"
bundle="$root/build/SarvoPro.vst3"
sound=""
for arg in "$@"; do
    case "$arg" in
        --sound) sound="--sound" ;;
        *) bundle="$arg" ;;
    esac
done
[[ -f "$bundle/Contents/x86_64-linux/SarvoPro.so" ]] || { echo "no bundle at $bundle" >&2; exit 1; }
# The other program that drags files onto the editor (built with the tools).
dropper="${SARVO_XDND_DROP:-$root/build/tools/sarvo_xdnd_drop}"
[[ -x "$dropper" ]] || { echo "no $dropper (build the target sarvo_xdnd_drop)" >&2; exit 1; }
for tool in ardour7-lua ardour7-export /usr/lib/ardour7/ardour-vst3-scanner python3 ardour Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/sarvo-ardour-XXXXXX)"
# The GUI step's X server and Ardour, ended by their own ids.
pids=()
cleanup() {
    step_exit || true
    declare -F crash_summary >/dev/null && crash_summary
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    # SARVO_KEEP=1 keeps the session, logs, renders and the screen for a look afterwards.
    if [[ "${SARVO_KEEP:-0}" == 1 ]]; then echo "keeping $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7/export" "$work/out"
cmake -DFORMAT=vst3 -DPLUGIN="$bundle" -DVERA_FONT=/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf \
    -DSCRIPTS="$root/resources/Scripts" -DDATA_SCRIPT="$root/cmake/install_data_folder.cmake" \
    -DVST3_PRESETS="$(cd "$(dirname "$bundle")" && pwd)/SarvoPro.vstpresets" \
    -P "$root/cmake/install_plugin.cmake" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
# The plug-in's data folder as the install left it, shared with the CLAP plug-in.
data="$HOME/.local/share/ostra/SarvoPro.data"
# The scanner trusts its cache only when the bundle is older than the cache file.
find "$HOME/.vst3/SarvoPro.vst3" -exec touch -d '2020-01-01 00:00:00' {} +

fail() { echo "FAIL: $*" >&2; [[ -f "$work/log" ]] && tail -40 "$work/log" >&2; exit 1; }

step_begin "ardour: scan"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -v \
    "$HOME/.vst3/SarvoPro.vst3" >"$work/log" 2>&1 || true
cache="$(ls "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null | head -1 || true)"
[[ -n "$cache" ]] || fail "the scanner wrote no cache"
grep -q 'name="Sarvo Pro"' "$cache" || fail "the cache does not name Sarvo Pro"
grep -q 'category="Instrument|ostra"' "$cache" || fail "Sarvo Pro is not an instrument in the cache"
grep -q 'n_midi_inputs="1"' "$cache" && grep -q 'n_outputs="2"' "$cache" || fail "unexpected ports in the cache"
echo "found: $(grep -o '<VST3Info [^>]*' "$cache" | grep -o 'name="[^"]*" vendor="[^"]*" category="[^"]*"')"

# Float WAV, no dither, no normalising: the export preset the Lua script asks for.
preset=9c3f5d2e-7a41-4b6e-8d0f-3e2a1c5b7d90
cat >"$HOME/.config/ardour7/export/SarvoTest Float.format" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="SarvoTest Float" id="5a1e7b3c-0d3e-4c1a-9f6b-2b7c6f0e9a11" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
XML
cat >"$HOME/.config/ardour7/export/SarvoTest Float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="SarvoTest Float">
  <ExportFormat id="5a1e7b3c-0d3e-4c1a-9f6b-2b7c6f0e9a11"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

export SARVO_SESSION_DIR="$work/session" SARVO_SESSION_NAME=sarvo SARVO_EXPORT_DIR="$work/out"
export SARVO_EXPORT_NAME=first SARVO_EXPORT_PRESET="$preset"

# Ardour 7.3's AVX-512 mix routine writes past its count and corrupts the heap in exports
# (see ardour_fpu.sh): where it does, every Ardour process here runs with its AVX routines.
# With them no crash is known; a script that Ardour ends with SIGABRT or SIGSEGV anyway is
# reported loudly with its whole log, which is kept (see crash_retry), and run again from
# the start, three times at most; a script that stops in any other way is judged at once by
# the checks after it. The line a script prints and flushes before it closes the session
# tells whether its work was done.
step_begin "ardour: its mix routine"
ardour_fpu_setup "$work" || exit 1
# Whether an exit status is Ardour's crash (SIGABRT or SIGSEGV, as timeout passes it on).
crashed() { [[ "$1" == 134 || "$1" == 139 ]]; }
# Every failed run is reported with its cause and counted, and the closing lines list them.
# Two failed runs in a row of one step point at a fault of ours: a step that needs its third
# run fails, whatever that run shows (it still runs, so the log tells a lasting fault from a
# passing one).
retries=()
retry() {
    local what="$1" attempt="$2" cause="$3"
    retries+=("$what, run $attempt: $cause")
    echo "RETRY: $what, run $attempt of 3 $([[ $attempt -lt 3 ]] && echo "(run again)" || echo "(the last)"): $cause" >&2
    tail -5 "$work/log" | sed 's/^/RETRY:   /' >&2
}
crash_cause() {
    local signal="signal $(($1 - 128))"
    [[ "$1" == 134 ]] && signal=SIGABRT
    [[ "$1" == 139 ]] && signal=SIGSEGV
    local said
    said="$(grep -m1 -E 'free\(\)|corrupted|double free|malloc|Assertion|terminate called' "$work/log" || tail -1 "$work/log")"
    echo "crashed with $signal (status $1): $said"
}
# A crash is reported loudly before its run is started again: its cause and the end of its
# log, which is kept whole in $crash_logs (outside the work folder, which goes); the script's
# last lines list every crash again, whether it passes or fails.
crash_logs="${SARVO_ARDOUR_CRASH_LOGS:-$root/build/ardour-crashes}"
crashes=()
crash_retry() {
    local what="$1" attempt="$2" status="$3" cause kept
    cause="$(crash_cause "$status")"
    mkdir -p "$crash_logs"
    kept="$crash_logs/$(date -u +%Y%m%d-%H%M%S)-$(tr -c 'A-Za-z0-9\n' _ <<<"$what")-run$attempt.log"
    tr '\r' '\n' <"$work/log" >"$kept"
    crashes+=("$what, run $attempt: $cause (log: $kept)")
    {
        echo "ARDOUR CRASHED: $what, run $attempt: $cause"
        echo "ARDOUR CRASHED: the end of its log, kept whole in $kept:"
        tail -60 "$kept" | sed 's/^/ARDOUR CRASHED: | /'
    } >&2
    retry "$what" "$attempt" "$cause"
}
crash_summary() {
    [[ ${#crashes[@]} -gt 0 ]] || return 0
    echo "ARDOUR CRASHED ${#crashes[@]} time(s) in this run:" >&2
    printf 'ARDOUR CRASHED:   %s\n' "${crashes[@]}" >&2
}
# After a step's runs: fails the step when it needed all three.
judge_attempts() {
    local what="$1" attempt="$2"
    [[ "$attempt" -lt 3 ]] || fail "$what needed all three runs (see RETRY above)"
}
retry_summary() {
    if [[ ${#retries[@]} -eq 0 ]]; then
        echo "no step was run again"
        return
    fi
    echo "failed runs, each run again: ${#retries[@]}"
    printf '  %s\n' "${retries[@]}"
}
lua_step() {
    local script="$1" done="$2" clear="$3"
    shift 3
    local attempt status
    for attempt in 1 2 3; do
        "$clear"
        status=0
        env "$@" timeout 300 ardour7-lua "$here/$script" >"$work/log" 2>&1 || status=$?
        if grep -q "^$done" "$work/log" || ! crashed "$status"; then
            judge_attempts "$script" "$attempt"
            return 0
        fi
        crash_retry "Ardour ran $script" "$attempt" "$status"
    done
    fail "Ardour crashed in all three runs of $script"
}
clear_session() { rm -rf "$SARVO_SESSION_DIR"; }
clear_export() { rm -f "$work"/out/first*.wav; }

step_end
step_begin "ardour: session"
lua_step vst3_render.lua SARVO-VST3-SESSION-DONE clear_session
grep -q '^SARVO-VST3-SESSION-DONE' "$work/log" || fail "the session script did not finish"
grep '^PLUGIN \|^NOTE \|^PARAM \|^OSC2GAIN ' "$work/log"
grep -Eq '^OSC2GAIN -100(\.0*)?$' "$work/log" ||
    fail "Ardour shows the table's default instead of the start-up preset's value ($(grep '^OSC2GAIN' "$work/log"))"
# Its preset menu lists every factory preset (the VST3 install's preset files) and nothing
# else, and one of them loads: "Acid Line" sets the filter's resonance to 78 %.
listed="$(sed -n 's/^PRESET //p' "$work/log" | LC_ALL=C sort)"
factory="$(find "$root/resources/Presets/Factory" -name '*.kpz' -printf '%f\n' | sed 's/\.kpz$//' | LC_ALL=C sort)"
missing="$(LC_ALL=C comm -13 <(echo "$listed") <(echo "$factory"))"
[[ -z "$missing" ]] || fail "Ardour's preset menu lacks the factory presets: $(echo "$missing" | tr '\n' ',')"
echo "preset menu: $(echo "$factory" | grep -c .) factory presets listed"
# And nothing else: no program-change parameter's steps, listed as presets "0" to "127",
# while the install holds no programs in a "MIDI Programs" bank.
grep -q '^PRESETBYNUMBER none$' "$work/log" ||
    fail "Ardour finds a preset named \"0\" ($(grep '^PRESETBYNUMBER' "$work/log" || echo no answer))"
extra="$(LC_ALL=C comm -23 <(echo "$listed") <(echo "$factory"))"
[[ -z "$extra" ]] || fail "Ardour's preset menu holds more than the factory presets: $(echo "$extra" | head -5 | tr '\n' ',')"
grep -Eq '^PRESETLOADED Resonance 78(\.0*)?$' "$work/log" ||
    fail "the factory preset Ardour loaded did not reach the plug-in ($(grep '^PRESETLOADED' "$work/log" || echo nothing loaded))"

step_end
step_begin "ardour: programs of a MIDI Programs bank"
# Two factory presets in the plug-in's "MIDI Programs" bank are programs 0 and 1 of bank 0
# for the first instance a process makes: Ardour's preset menu lists them by their names
# (the program list's), still with the factory presets and still none by a bare number. The
# bank goes again at once: the steps after this one see the install as it was.
programs="$data/Presets/Sarvo Pro/MIDI Programs"
mkdir -p "$programs"
for name in "Acid Line" "Warm Pad"; do
    cp "$(find "$root/resources/Presets/Factory" -name "$name.kpz" | head -1)" "$programs/"
done
clear_programs_session() { rm -rf "$work/programs-session"; }
lua_step vst3_programs.lua SARVO-VST3-PROGRAMS-LISTED clear_programs_session \
    SARVO_SESSION_DIR="$work/programs-session" SARVO_PROGRAMS="0:0 Acid Line|0:1 Warm Pad"
rm -rf "$programs"
grep -q '^SARVO-VST3-PROGRAMS-LISTED' "$work/log" || fail "the programs script did not finish"
grep '^PROGRAM \|^PRESETBYNUMBER \|^FACTORY ' "$work/log"
for program in "0:0 Acid Line" "0:1 Warm Pad"; do
    grep -qx "PROGRAM $program found" "$work/log" || fail "Ardour's preset menu lacks the program \"$program\""
done
grep -qx 'FACTORY Acid Line found' "$work/log" || fail "beside the programs Ardour's preset menu lacks the factory presets"
grep -qx 'PRESETBYNUMBER none' "$work/log" || fail "beside the programs Ardour finds a preset named \"0\""

step_end
# The session reopened in a fresh process (the plug-in restores its state) and exported there:
# sets `first` to its WAV.
render_reloaded() {
    # The plug-in's own log lines (its state load) are read from the console here.
    lua_step vst3_export.lua SARVO-VST3-EXPORT-DONE clear_export SARVO_LOG_CONSOLE=1
    grep -q '^SARVO-VST3-EXPORT-DONE' "$work/log" || fail "the export script did not finish"
    grep -q 'setState called on processor' "$work/log" || fail "the reloaded plug-in got no state"
    grep -Eq '^PARAM 50(\.0*)?$' "$work/log" || fail "the reloaded plug-in lost its parameter ($(grep '^PARAM' "$work/log"))"
    grep '^PLUGIN \|^PARAM ' "$work/log"
    first="$(ls "$work"/out/first*.wav 2>/dev/null | head -1 || true)"
    [[ -n "$first" ]] || fail "the export script wrote no WAV"
}
# The session rendered once more by ardour7-export, into $work/out/second.wav.
render_fresh() {
    # Now and then (one run in 150 to 550 here) ardour7-export never finishes: its main thread
    # waits in Session::start_audio_export for the butler, the butler waits in its transport
    # work, and no thread is in the plug-in; it did so with the plug-in taken out of the session
    # too (2 runs in 300 with it and without it). A run still going after two minutes (a few
    # seconds is usual) is ended and started once more. A run that crashes anyway (see above)
    # may have left its file without its header's length, so it is not used and the run is
    # started once more, three runs in all, each crash reported.
    local attempt status export_done=""
    for attempt in 1 2 3; do
        rm -f "$work/out/second.wav"
        status=0
        timeout -k 10 120 ardour7-export -b float -o "$work/out/second.wav" "$SARVO_SESSION_DIR" "$SARVO_SESSION_NAME" \
            >"$work/log" 2>&1 || status=$?
        if [[ "$status" == 124 || "$status" == 137 ]]; then
            retry "ardour7-export" "$attempt" "did not finish in two minutes (status $status)"
        elif crashed "$status"; then
            crash_retry "ardour7-export" "$attempt" "$status"
            rm -f "$work/out/second.wav"
        else
            export_done=1
            break
        fi
    done
    [[ -n "$export_done" ]] || fail "ardour7-export failed in all three runs"
    judge_attempts ardour7-export "$attempt"
    [[ -f "$work/out/second.wav" ]] || fail "ardour7-export wrote no WAV"
}
step_begin "ardour: reload and render"
render_reloaded

step_end
step_begin "ardour: export in a fresh process"
render_fresh

step_end
step_begin "ardour: compare"
compare_renders() {
    python3 "$here/check_vst3_render.py" "$first" "$work/out/second.wav" $sound >"$work/log" 2>&1 || true
    cat "$work/log"
}
compare_renders
# Renders that are the same samples moved in time (see check_vst3_render.py) are made once
# more, both, and must then pass.
if grep -q '^SARVO-VST3-SHIFTED' "$work/log"; then
    retry "the two renders" 1 "$(grep -m1 '^SARVO-VST3-SHIFTED' "$work/log")"
    render_reloaded
    render_fresh
    compare_renders
fi
grep -q '^SARVO-VST3-CHECK-OK' "$work/log" || fail "the renders do not pass"

step_end
step_begin "ardour: editor in Ardour's window"
# No first-run wizard (the been-here marker) and no audio set-up dialog: the dummy backend,
# shown and started at once.
mkdir -p "$HOME/.config/ardour7" "$work/screen"
touch "$HOME/.config/ardour7/.a7"
cat >"$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
session="$SARVO_SESSION_DIR/$SARVO_SESSION_NAME.ardour"
python3 "$here/ardour_editor.py" open "$session" >"$work/log" 2>&1 || fail "the session could not be prepared"
# Xvfb keeps its screen in a file that the check reads; it picks a free display itself. The
# screen holds Ardour's plug-in window at UI scale 2 whole. It serves both of Ardour's runs
# (-noreset: between them it has no client, and a server that resets then refuses a
# connection made while it does).
Xvfb -displayfd 3 -screen 0 2560x1800x24 -fbdir "$work/screen" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start ($(tail -3 "$work/xvfb.log"))"
export DISPLAY=":$(head -1 "$work/display")"
# Starts Ardour's GUI on the session and waits for the plug-in's window: its id in $window,
# Ardour's process in $ardour. An Ardour that crashes before the window shows (see above)
# is started again, three runs at most.
# xdotool's search walks the whole window tree and quits on the X error it gets when a
# window it is looking at goes away meanwhile; Ardour and the editor make and drop windows
# while they start, so a waiting search (--sync) ended empty now and then (one start in 45
# to 150 here, more often under load) although the plug-in's window came moments later.
# The search is asked again every half second instead, for two minutes at most.
ardour=""
open_editor() {
    local what="$1" attempt status
    for attempt in 1 2 3; do
        SARVO_LOG_CONSOLE=1 ardour -n -a "$session" >"$work/log" 2>&1 &
        ardour=$!
        pids+=("$ardour")
        window=""
        for _ in $(seq 240); do
            window="$(xdotool search --onlyvisible --name 'Sarvo Pro.*VST3' 2>/dev/null | head -1 || true)"
            [[ -n "$window" ]] && break
            kill -0 "$ardour" 2>/dev/null || break
            sleep 0.5
        done
        if [[ -n "$window" ]]; then
            judge_attempts "$what" "$attempt"
            echo "window: $(xdotool getwindowname "$window")"
            grep -q 'AM_VST3_ViewInterface::attached failed' "$work/log" && fail "the editor did not attach"
            # The pointer away from the editor: nothing of it hovers, and the cursor that the
            # server draws into its screen stays out of the check.
            xdotool mousemove 2559 1599 2>/dev/null || true
            return 0
        fi
        status=0
        if kill -0 "$ardour" 2>/dev/null; then stop_ardour; fail "Ardour opened no window of the plug-in"; fi
        wait "$ardour" || status=$?
        crashed "$status" || fail "Ardour ended (status $status) before it opened a window of the plug-in"
        crash_retry "$what" "$attempt" "$status"
    done
    fail "Ardour crashed in all three runs of $what"
}
stop_ardour() {
    kill "$ardour" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$ardour" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$ardour" 2>/dev/null || true
    wait "$ardour" 2>/dev/null || true
}
# Checks the editor in the plug-in's window, drawn within ten seconds of the window's
# showing: ardour_editor.py with its arguments before the window's place and size.
check_editor() {
    for _ in $(seq 20); do
        X=0 Y=0 WIDTH=0 HEIGHT=0
        eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
        python3 "$here/ardour_editor.py" "$@" "$work/screen/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" \
            >"$work/shot" 2>&1 && break
        sleep 0.5
    done
    cat "$work/shot"
    grep -q '^SARVO-EDITOR-OK' "$work/shot"
}
open_editor "Ardour's GUI"
# The editor's pixels are kept for the check at UI scale 2.
check_editor check "$work/editor-at-1" ||
    fail "Ardour's window does not show the editor's skin"

step_begin "ardour: a sound set dropped on the editor"
# Another program (a file manager, as far as the editor can tell) drags a sound set for
# SarvoPro from its folder onto the editor in Ardour's window: the set installs into the
# user's presets of the plug-in's data folder while Ardour runs on.
mkdir -p "$work/sets"
"$dropper" pack-soundset "$work/sets" "Dark Pads" >"$work/shot" 2>&1 || { cat "$work/shot"; fail "no set to drop"; }
eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
# The editor fills the window's bottom 790 rows; the drop goes to its middle.
"$dropper" drop $((X + 600)) $((Y + HEIGHT - 790 + 400)) "$work/sets/Dark Pads.ostra-soundset" >"$work/shot" 2>&1 || true
cat "$work/shot"
grep -q '^SARVO-DROP-OK' "$work/shot" || fail "the editor in Ardour's window did not take the dropped set"
installed=""
for _ in $(seq 120); do
    installed="$(find "$data" -path '*/UserPresets/Sarvo Pro/Dark Pads/*.kpz' 2>/dev/null | sort)"
    [[ "$(echo "$installed" | grep -c . || true)" == 2 ]] && break
    sleep 0.5
done
[[ "$(echo "$installed" | grep -c . || true)" == 2 ]] ||
    fail "the dropped set's two presets are not in the user's presets (found: ${installed:-none})"
echo "installed: $(echo "$installed" | xargs -d '\n' -n1 basename | tr '\n' ' ')"
kill -0 "$ardour" 2>/dev/null || fail "Ardour ended during the install"
stop_ardour

# The plug-in's own window inside Ardour's, and Ardour's main window (which takes the keys
# that save the session).
tour_windows() {
    plugin="$(xwininfo -tree -id "$window" | awk '/ 1200x790\+0\+0 / {print $1}' | tail -1)"
    main="$(xdotool search --onlyvisible --name "^$SARVO_SESSION_NAME - Ardour" 2>/dev/null | head -1 || true)"
    [[ -n "$plugin" && -n "$main" ]] || fail "no plug-in window inside Ardour's ($plugin) or no main window ($main)"
}

step_begin "ardour: a patch made on the sound panel by reading its names"
# From the init preset the plug-in starts with, a player who reads only the panel's words
# (its button's caption, the page tabs, the sections' headings and the names above the
# controls) makes a patch with real X input; Ardour saves the session and the plug-in's state
# there must hold each value. The session goes back as it was for the tour.
cp "$session" "$work/session-before-patch"
open_editor "Ardour's GUI for the patch"
tour_windows
python3 "$here/ardour_tour.py" patch "$work/screen/Xvfb_screen0" "$data" "$session" "$main" "$plugin" \
    >"$work/shot" 2>&1 || true
cat "$work/shot"
grep -q '^SARVO-TOUR-OK' "$work/shot" || fail "the patch made on the sound panel is not in the plug-in's state"
stop_ardour
cp "$work/session-before-patch" "$session"

step_begin "ardour: a tour of the whole editor"
# At UI scale 1 again, with a controller event (CC 21) in the track's region, the tour opens
# every pane of the product skin in the plug-in's window and uses each with real X input,
# each pane against its golden (tests/data/ardour/tour; SARVO_UPDATE_GOLDENS=1 writes them);
# the learn pane learns the region's controller as the transport plays. Ardour saves the
# session between the uses and the plug-in's state there must show each change. Ardour
# then opens the saved session again: the editor shows what the tour left.
rm -f "$HOME/.config/ardour7/ui_config"
python3 "$here/ardour_tour.py" prepare "$session" 21 >"$work/shot" 2>&1 ||
    { cat "$work/shot"; fail "no controller in the region"; }
open_editor "Ardour's GUI for the tour"
tour_windows
python3 "$here/ardour_tour.py" tour "$root/tests/data/ardour/tour" "$work/screen/Xvfb_screen0" "$data" "$session" \
    "$work/tour-state.png" "$work/menus-at-1" "$main" "$plugin" >"$work/shot" 2>&1 || true
cat "$work/shot"
grep -q '^SARVO-TOUR-OK [0-9]* pictures' "$work/shot" || fail "the tour of the editor failed"
stop_ardour
open_editor "Ardour's GUI reopened after the tour"
tour_windows
python3 "$here/ardour_tour.py" reopened "$work/screen/Xvfb_screen0" "$work/tour-state.png" "$plugin" \
    >"$work/shot" 2>&1 || true
cat "$work/shot"
grep -q '^SARVO-TOUR-OK' "$work/shot" || fail "the reopened editor lost the tour's state"
# The editor's pixels as the tour left them are kept for the check at UI scale 2.
check_editor check "$work/editor-at-1" || fail "the reopened editor is not drawn"
stop_ardour

step_begin "ardour: editor at 200 % UI scale"
# Ardour gives its UI scale (the preferences' font scale, 1024 a per cent) to the view as its
# content scale: the editor is 2400 x 1580 and shows the whole skin at twice its size.
cat >"$HOME/.config/ardour7/ui_config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="font-scale" value="204800"/>
  </UI>
</Ardour>
XML
open_editor "Ardour's GUI at 200 %"
check_editor scaled 2 "$work/editor-at-1" ||
    fail "Ardour's window at 200 % does not show the editor's whole skin at twice its size"
# With the pointer, the preferences page's value menus, the help menu and a knob's context
# menu each open at twice the size the tour saw at 100 % and close with Escape; Ardour stays.
plugin="$(xwininfo -tree -id "$window" | awk '/ 2400x1580\+0\+0 / {print $1}' | tail -1)"
[[ -n "$plugin" ]] || fail "no plug-in window of 2400 x 1580 inside Ardour's at 200 %"
python3 "$here/ardour_tour.py" menus 2 "$work/menus-at-1" "$work/screen/Xvfb_screen0" "$data" "$plugin" \
    >"$work/shot" 2>&1 || true
cat "$work/shot"
grep -q '^SARVO-TOUR-OK' "$work/shot" || fail "the popup menus at 200 % are not twice their size at 100 %"
kill -0 "$ardour" 2>/dev/null || fail "Ardour ended while the menus at 200 % were open"
stop_ardour
step_end
retry_summary
echo "SARVO-VST3-ARDOUR-OK"
