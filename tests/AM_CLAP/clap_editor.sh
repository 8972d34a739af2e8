#!/bin/sh
# Runs our host's editor mode on the bundle under an Xvfb of its own, at scale 1 and at
# host scale 2 (the screen holds the 2400 x 1580 editor whole): load, editor open and close,
# unload. The user's log file sits on a Desktop of the run's own, so the allocator's report
# at unload lands there and must count every block released.
# Skips (77) without Xvfb outside CI; under CI a missing server fails.
host="$1"
bundle="$2"
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed"
    [ -n "$CI" ] && exit 1
    exit 77
fi
fifo=$(mktemp -u)
mkfifo "$fifo" || exit 1
home=$(mktemp -d) || exit 1
mkdir "$home/Desktop" && : >"$home/Desktop/SarvoPro.log" || exit 1
# -noreset: the host's two passes leave the server without a client between them, and a
# server that resets then refuses a connection made while it does.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 2560x1600x24 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$fifo"; rm -rf "$home"' EXIT
read -r number <"$fifo"
if [ -z "$number" ]; then
    echo "Xvfb did not start"
    exit 1
fi
env -u XDG_DESKTOP_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY=":$number" \
    "$host" editor "$bundle" --scale 2 || exit 1
report=$(grep "AM_MemoryRecord closing down with" "$home/Desktop/SarvoPro.log")
counts=$(echo "$report" | sed -n 's/.* with \([0-9]*\) allocations vs \([0-9]*\) freed.*/\1 \2/p')
set -- $counts
if [ -z "$1" ] || [ "$1" != "$2" ]; then
    echo "unload: ${report:-no allocation report in the log}"
    exit 1
fi
echo "unload: $1 allocations, $2 freed"
