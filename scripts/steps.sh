# Step timing for scripts/test.sh, .ci/run and the host checks (sourced, not run).
#
#   step NAME COMMAND ...   runs COMMAND, prints its wall time and keeps it for the table
#   step_begin NAME         the same around a run of lines: from here to the next
#                           step_begin, step_end or the script's exit (step_exit in its
#                           EXIT trap), which judges the step by the script's status
#   step_table              every kept step's time, in the order they ran
#   ctest_step NAME DIR ... ctest of the build tree DIR as a step (further arguments go to
#                           ctest), then its ten slowest tests, passed or failed
#
# Times are kept in the file that SARVO_STEP_TIMES names (.ci/run's, so the scripts it
# calls add to its table); without it (a script run by hand) they are only printed.
: "${SARVO_STEP_TIMES:=/dev/null}"
_step_name=""
_step_start=""
# The step lines go where the script's output went, even from a step whose output is sent
# elsewhere (step NAME cmake ... >/dev/null).
exec {_step_out}>&1

step_begin() {
    step_end
    _step_name="$1"
    _step_start="$EPOCHREALTIME"
    echo "== $_step_name" >&$_step_out
}

step_end() {
    local status="${1:-0}"
    [[ -n "$_step_name" ]] || return 0
    local secs verdict=ok
    secs="$(awk -v a="$_step_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
    [[ "$status" == 0 ]] || verdict="FAILED ($status)"
    printf '%s\t%s\t%s\n' "$secs" "$_step_name" "$verdict" >>"$SARVO_STEP_TIMES"
    echo "== $_step_name: $secs s, $verdict" >&$_step_out
    _step_name=""
}

# A failing COMMAND still has its time printed and kept; its status is step's.
step() {
    local status=0
    step_begin "$1"
    shift
    "$@" || status=$?
    step_end "$status"
    return "$status"
}

# For an EXIT trap: closes the step still open, passed or failed as the script ends.
step_exit() {
    local status=$?
    step_end "$status"
    return "$status"
}

step_table() {
    [[ -f "$SARVO_STEP_TIMES" && -s "$SARVO_STEP_TIMES" ]] || return 0
    echo "== step times (wall seconds, nproc $(nproc))"
    awk -F '\t' '{ printf "%8s  %-36s %s\n", $1, $2, $3 }' "$SARVO_STEP_TIMES"
}

ctest_step() {
    local name="$1" dir status=0
    dir="$(cd "$2" && pwd)"
    shift 2
    # A report left by an earlier run must not stand for this one's.
    rm -f "$dir/ctest.xml"
    step "$name" ctest --test-dir "$dir" --output-junit "$dir/ctest.xml" "$@" || status=$?
    # The list is for reading only: an unreadable report (a ctest that died while writing it)
    # says so and leaves the step's verdict to ctest's status.
    [[ -f "$dir/ctest.xml" ]] && python3 - "$dir/ctest.xml" "$name" <<'PY' || echo "== slowest of $name: no readable ctest report"
import sys, xml.etree.ElementTree as ET
cases = [(float(c.get("time") or 0), c.get("name"), c.get("status", "")) for c in ET.parse(sys.argv[1]).iter("testcase")]
print(f"== slowest of {sys.argv[2]}")
for secs, name, status in sorted(cases, reverse=True)[:10]:
    print(f"{secs:8.1f}  {name}" + ("" if status in ("run", "") else f"  ({status})"))
PY
    return "$status"
}
