#!/usr/bin/env bash
# The main job: sets up, builds the CLAP plug-in and its test host, then renders a short
# phrase of the default preset through the built SarvoPro.clap into a WAV file.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target SarvoPro_clap sarvo_clap_host
out="$root/build/demo/SarvoPro-demo.wav"
mkdir -p "$(dirname "$out")"
# The engine's debug log goes to standard error; keep it out of the way.
"$root/build/tools/clap_host/sarvo_clap_host" render "$root/build/SarvoPro.clap" "$out" 3 2>"$root/build/demo/render.log"
echo "Rendered through the CLAP plug-in: $out"
