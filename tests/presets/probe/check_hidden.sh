#!/bin/sh
# Usage: check_hidden.sh LIBRARY — SQLite is inside the library, and none of it is exported.
lib=$1
nm --defined-only "$lib" | grep -q ' sqlite3_open_v2$' || { echo "SQLite is not linked into $lib"; exit 1; }
if nm -D --defined-only "$lib" | grep -q ' sqlite3_'; then
  echo "SQLite symbols are exported by $lib:"; nm -D --defined-only "$lib" | grep ' sqlite3_' | head
  exit 1
fi
nm -D --defined-only "$lib" | grep -q ' sarvoPresetsProbe$' || { echo "the probe's own export is missing"; exit 1; }
# Debian's archive is position-independent only for local symbols; a text relocation would
# mean the library pages cannot be shared or mapped read-only.
if readelf -d "$lib" | grep -q TEXTREL; then echo "$lib has text relocations"; exit 1; fi
