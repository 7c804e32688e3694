#!/usr/bin/env bash
# One set-up for a fresh Debian 12 machine (as root):
#   bash tools/setup.sh run    install what is missing, build, prepare programm/, start TORVANEX
#   bash tools/setup.sh test   the same set-up (warnings are errors), then every test (.ci/run)
# `test` then builds the tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them once more (TVX_SANITIZE=0 leaves that out).
set -euo pipefail

MODE="${1:-run}"
case "$MODE" in
  run | test) ;;
  *) echo "usage: bash tools/setup.sh run|test" >&2; exit 2 ;;
esac
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
PROG="$ROOT/programm"

PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  libsqlcipher-dev sqlcipher
  libcups2-dev cups cups-client cups-bsd printer-driver-cups-pdf
  libxlsxwriter-dev libqpdf-dev qpdf
  poppler-utils xvfb xauth xdg-utils
  libqrencode-dev zbar-tools
  fonts-liberation2 fonts-dejavu-core fontconfig
  libgl1-mesa-dev libxkbcommon-dev
  clang libclang-rt-14-dev
  unzip libxml2-utils libxml2-dev libsaxonhe-java default-jre-headless
  locales
  qtkeychain-qt6-dev
  debhelper dpkg-dev lintian appstream
  ccache
  postgresql-15 libqt6sql6-psql libpq-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "== installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# German locale for the program's number and date formats
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen 2>/dev/null || true
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null 2>&1 || true
fi

# compiler cache keyed on paths relative to the clone, so another clone of the
# same sources on this machine reuses what was compiled
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

# build DIR [cmake options...]: configure and build everything DIR's options select
build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

# Services the tests need: started here, stopped when this script ends, however it ends.
# shellcheck source=tools/start-cups.sh
source "$ROOT/tools/start-cups.sh"
CUPS_STARTED=
start_cups() {
  cups_start
  CUPS_STARTED=1
  # the set-up promised a scheduler: a test that finds none fails instead of skipping
  export TVX_CUPS_REQUIRED=1
  echo "   CUPS_SERVER=$CUPS_SERVER"
}
stop_cups() {
  if [[ -n "$CUPS_STARTED" ]]; then
    cups_stop
    CUPS_STARTED=
  fi
}
PGDIR=
start_postgres() {
  # the set-up promises a server: the "_server" runs of the tests fail instead of skipping
  export TVX_PG_REQUIRED=1
  PGDIR="$(mktemp -d /tmp/tvx-postgres.XXXXXX)"
  bash "$ROOT/tools/start-postgres.sh" "$PGDIR" "${TVX_PG_TESTPORT:-55432}"
  # the server tests run (never skip) when these are set
  set -a
  # shellcheck disable=SC1091
  source "$PGDIR/env"
  set +a
}
stop_postgres() {
  if [[ -n "$PGDIR" ]]; then
    bash "$ROOT/tools/stop-postgres.sh" "$PGDIR" || true
    PGDIR=
  fi
}
SAN_TREE=
cleanup() {
  stop_cups
  stop_postgres
  if [[ -n "$SAN_TREE" ]]; then
    rm -rf $SAN_TREE
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# CI's time limit and what the sanitizer tests are given of it (seconds)
CI_LIMIT_S="${TVX_CI_LIMIT_S:-5400}"
SANITIZER_TESTS_S="${TVX_SANITIZER_TESTS_S:-1500}"
LEFT_OUT=

# the sanitizer run: a second build of the tests alone (unity batches, -O1, line
# tables only) that runs every test again, with the services started for the
# first run; undefined behaviour and leaks fail the test that shows them
sanitizer_tests() {
  # Unity batches name their sources by absolute path, so the tree is built
  # through a fixed link and in a fixed folder: the compiler cache then hits
  # from one clone to the next
  local src=/tmp/tvx-san-quelle dir=/tmp/tvx-san-bau
  SAN_TREE="$src $dir"
  rm -rf "$dir"
  ln -sfn "$ROOT" "$src"
  # whatever time is left before the limit, less the tests' share, goes to the
  # build; a build cut short still fills the compiler cache for the next run
  local budget=$((CI_LIMIT_S - SECONDS - SANITIZER_TESTS_S - 120))
  if ((budget < 300)); then
    LEFT_OUT="no time left for the build ($((SECONDS / 60)) min used)"
    return
  fi
  echo "== building the tests with AddressSanitizer and UndefinedBehaviorSanitizer (at most $((budget / 60)) min)"
  local t0=$SECONDS
  # (warnings are the plain build's business: -O1 brings its own false "maybe uninitialized")
  cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON \
    -DTVX_SANITIZE=ON -DTVX_BENCH=OFF -DTVX_WERROR=OFF >/dev/null
  local rc=0
  timeout "$budget" cmake --build "$dir" -j"$(nproc)" --target all-tests || rc=$?
  if ((rc == 124)); then
    LEFT_OUT="build not finished within $((budget / 60)) min (cold compiler cache?)"
    return
  elif ((rc != 0)); then
    return "$rc"
  fi
  echo "   built in $(((SECONDS - t0) / 60)) min $(((SECONDS - t0) % 60)) s"
  echo "== running every test under the sanitizers"
  # third-party leaks only (documented in the file); the package test builds
  # its package from the sources with the packaging's own flags, so it has
  # nothing to add here and ran in the first pass
  (
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
    cd "$dir"
    # the first pass's test times let ctest start the longest tests first
    mkdir -p Testing/Temporary
    cp "$BUILD/Testing/Temporary/CTestCostData.txt" Testing/Temporary/ 2>/dev/null || true
    ctest --output-on-failure -j"$(nproc)" -E '^tst_paket$'
  )
}

echo "== building"
if [[ "$MODE" == test ]]; then
  build "$BUILD" -DTVX_WERROR=ON
else
  build "$BUILD"
fi

echo "== preparing the program folder $PROG"
mkdir -p "$PROG"
cp -a "$ROOT/install/." "$PROG/"
find "$PROG" -name .keep -delete
install -m 0755 "$BUILD/app/torvanex" "$PROG/torvanex"
# fresh databases with the shipped test data; existing ones are kept
"$BUILD/tools/tvx-datenbank" --ordner "$PROG" --testdaten

case "$MODE" in
  run)
    echo "== starting TORVANEX"
    trap - EXIT
    if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
      exec "$PROG/torvanex"
    else
      echo "(no display: running inside a virtual X server)"
      exec xvfb-run -a -s "-screen 0 1600x1000x24" "$PROG/torvanex"
    fi
    ;;
  test)
    echo "== starting the CUPS test scheduler"
    start_cups
    echo "== starting the PostgreSQL test server"
    start_postgres
    echo "== running every test"
    (cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" --timeout 900)
    if [[ "${TVX_SANITIZE:-1}" == 1 ]]; then
      sanitizer_tests
      if [[ -n "$LEFT_OUT" ]]; then
        # said last, where a reader of the log looks, and on both channels
        for fd in 1 2; do
          echo "!! SANITIZER TESTS LEFT OUT: $LEFT_OUT; every other stage passed" >&$fd
        done
      fi
    fi
    echo "== done in $((SECONDS / 60)) min $((SECONDS % 60)) s"
    ;;
  *)
    echo "usage: bash tools/setup.sh run|test" >&2
    exit 2
    ;;
esac
