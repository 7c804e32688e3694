#!/bin/sh
# Runs a test with its main database on the PostgreSQL test server
# (TVX_HAUPT_SERVER is set by the registration). Without a server the run is
# skipped (77), or fails where the set-up promised one (TVX_PG_REQUIRED).
if [ -z "${TVX_PG_HOST:-}" ]; then
  if [ -n "${TVX_PG_REQUIRED:-}" ]; then
    echo "no PostgreSQL test server (TVX_PG_HOST is not set, TVX_PG_REQUIRED is)" >&2
    exit 1
  fi
  echo "skipped: no PostgreSQL test server (TVX_PG_HOST is not set)"
  exit 77
fi
exec "$@"
