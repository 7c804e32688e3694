#!/usr/bin/env bash
# Starts a throw-away PostgreSQL 15 cluster for the tests:
#   bash tools/start-postgres.sh <folder> [port]
# initdb into <folder>/daten as the unprivileged "postgres" user (or as the
# caller when not root), listening on 127.0.0.1:<port> only, socket in the
# folder. Role "tvx" (may create databases) gets a random password that never
# appears on a command line. <folder>/env holds the exports the tests read:
# TVX_PG_HOST, TVX_PG_PORT, TVX_PG_BENUTZER, TVX_PG_PASSWORT, TVX_PG_DATENBANK.
set -euo pipefail
export LC_ALL=C.UTF-8

DIR="$(realpath -m "${1:?usage: start-postgres.sh <folder> [port]}")"
PORT="${2:-55432}"
BIN="$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || dirname "$(command -v initdb)")"
mkdir -p "$DIR"
chmod 0755 "$DIR"

als() { # runs a command as the cluster's owner
  if [[ $EUID -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}
[[ $EUID -eq 0 ]] && chown postgres: "$DIR"

if [[ ! -f "$DIR/daten/PG_VERSION" ]]; then
  # UTF-8 with a C.UTF-8 character type: lower() and upper() know every letter,
  # umlauts included, so case-insensitive text compares as on the file
  als "$BIN/initdb" -D "$DIR/daten" -U postgres --auth-local=peer --auth-host=scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 >"$DIR/initdb.log"
fi

if ! als "$BIN/pg_ctl" -D "$DIR/daten" status >/dev/null 2>&1; then
  als "$BIN/pg_ctl" -D "$DIR/daten" -l "$DIR/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$PORT -c unix_socket_directories=$DIR -c max_connections=60 -c fsync=off" start >/dev/null
fi

if [[ ! -f "$DIR/env" ]]; then
  PW="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  # the password goes in on stdin, never as an argument
  printf "CREATE ROLE tvx LOGIN CREATEDB PASSWORD '%s';\nCREATE DATABASE tvx OWNER tvx;\n" "$PW" \
    | als "$BIN/psql" -q -X -v ON_ERROR_STOP=1 -h "$DIR" -p "$PORT" -U postgres -d postgres >/dev/null
  umask 077
  cat >"$DIR/env.neu" <<ENV
export TVX_PG_HOST=127.0.0.1
export TVX_PG_PORT=$PORT
export TVX_PG_BENUTZER=tvx
export TVX_PG_PASSWORT=$PW
export TVX_PG_DATENBANK=tvx
export TVX_PG_BIN=$BIN
ENV
  mv "$DIR/env.neu" "$DIR/env"
fi
echo "PostgreSQL on 127.0.0.1:$PORT (cluster $DIR/daten)"
