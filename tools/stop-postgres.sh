#!/usr/bin/env bash
# Stops the test cluster of tools/start-postgres.sh and removes its folder.
#   bash tools/stop-postgres.sh <folder>
set -uo pipefail
DIR="$(realpath -m "${1:?usage: stop-postgres.sh <folder>}")"
BIN="$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || dirname "$(command -v pg_ctl)")"
[[ -f "$DIR/daten/PG_VERSION" ]] || exit 0
if [[ $EUID -eq 0 ]]; then
  runuser -u postgres -- "$BIN/pg_ctl" -D "$DIR/daten" -m fast -w stop >/dev/null 2>&1
else
  "$BIN/pg_ctl" -D "$DIR/daten" -m fast -w stop >/dev/null 2>&1
fi
rm -rf "$DIR"
