#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt and, for the 32-bit x86
# build, scripts/packages-i386.txt (adding the i386 architecture to dpkg first) that are
# missing. Quick when everything is present; safe to run again.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mapfile -t wanted < <(grep -hvE '^\s*(#|$)' "$here/packages.txt" "$here/packages-i386.txt")
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
# libagg-dev ships its examples' archives built per architecture, so the i386 copy of a
# file under /usr/share/doc differs from the amd64 one and dpkg refuses both at once; the
# examples are not needed.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::=--path-exclude=/usr/share/doc/libagg-dev/* "${missing[@]}"
