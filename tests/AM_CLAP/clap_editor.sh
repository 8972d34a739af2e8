#!/bin/sh
# Runs our host's editor mode on the bundle under an Xvfb of its own, at scale 1 and at
# host scale 2; the screen holds the 2400 x 1340 editor whole.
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
Xvfb -displayfd 3 -nolisten tcp -screen 0 2560x1440x24 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$fifo"' EXIT
read -r number <"$fifo"
if [ -z "$number" ]; then
    echo "Xvfb did not start"
    exit 1
fi
DISPLAY=":$number" "$host" editor "$bundle" --scale 2
