#!/usr/bin/env bash
# The package as a user gets it: built with dpkg-buildpackage, checked with
# lintian and appstreamcli, installed with apt-get, started from its menu
# entry's Exec line with a fresh HOME. The driver plugin walks the first start
# and issues one invoice; the result is checked from outside. Removing the
# package leaves the user's data.
#   paket.sh <source folder> <plugin folder>
set -euo pipefail
SRC="$1"
PLUGINS="$2"
command -v dpkg-buildpackage >/dev/null || { echo "no dpkg-buildpackage: skipped"; exit 77; }
if [[ $(id -u) != 0 ]]; then echo "installing a package needs root: skipped"; exit 77; fi
if dpkg-query -W -f='${Status}' torvanex 2>/dev/null | grep -q "install ok installed"; then
  echo "torvanex is installed on this machine already: not touched" >&2
  exit 1
fi

W="$(mktemp -d /tmp/tvx-paket.XXXXXX)"
BAU=
installiert=0
aufraeumen() {
  if ((installiert)); then DEBIAN_FRONTEND=noninteractive apt-get remove -y -q torvanex >/dev/null 2>&1 || true; fi
  rm -rf "$W" "$BAU"
}
trap aufraeumen EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== building the package"
# Built in a fixed folder through the compiler cache where there is one: the
# package flags name the build folder, so a folder of a new name each run would
# compile everything again in every test run.
BAU=/tmp/tvx-paket-bau
rm -rf "$BAU"
mkdir -p "$BAU/torvanex"
bauumgebung=()
# (debhelper gives the build a HOME of its own, so the cache is named outright)
if command -v ccache >/dev/null && [[ -d /usr/lib/ccache ]]; then
  bauumgebung=(PATH="/usr/lib/ccache:$PATH" CCACHE_DIR="$(ccache --get-config cache_dir)")
fi
(cd "$SRC" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -xf - -C "$BAU/torvanex"
(cd "$BAU/torvanex" && env "${bauumgebung[@]}" DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" \
  dpkg-buildpackage -us -uc -b >"$W/build.log" 2>&1) \
  || { tail -40 "$W/build.log"; fail "dpkg-buildpackage"; }
mv "$BAU"/torvanex_*_amd64.deb "$W/"
DEB="$(ls "$W"/torvanex_*_amd64.deb)"
echo "$(basename "$DEB"): $(du -h "$DEB" | cut -f1)"

echo "== lintian"
lintian --fail-on error,warning --display-info "$DEB" || fail "lintian"
echo "== appstreamcli"
mkdir "$W/inhalt"
dpkg-deb -x "$DEB" "$W/inhalt"
appstreamcli validate --no-net --explain "$W/inhalt/usr/share/metainfo/org.torvanex.Torvanex.metainfo.xml" || fail "appstreamcli"

echo "== installing"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$DEB" >"$W/apt.log" 2>&1 || { tail -20 "$W/apt.log"; fail "apt-get install"; }
installiert=1
EXEC="$(sed -n 's/^Exec=//p' /usr/share/applications/org.torvanex.Torvanex.desktop)"
[[ -n "$EXEC" ]] || fail "no Exec line"

echo "== first start from the menu entry: $EXEC"
H="$W/home"
mkdir -m 0700 "$H"
KENNWORT="Paket-Kennwort-2026"
( umask 077; printf '%s' "$KENNWORT" >"$W/kennwort" )
# the invoice goes to the tests' own scheduler where one runs (its cups-pdf
# printer TVX_PDF); without it, to the machine's
cups=()
[[ -n "${CUPS_SERVER:-}" ]] && cups=(CUPS_SERVER="$CUPS_SERVER")
env -i PATH=/usr/bin:/bin HOME="$H" LANG=de_DE.UTF-8 TZ=Europe/Berlin "${cups[@]}" \
  QT_PLUGIN_PATH="$PLUGINS" QT_QPA_GENERIC_PLUGINS=tvxfahrer \
  TVX_FAHRER_KENNWORT="$W/kennwort" TVX_FAHRER_BERICHT="$W/bericht" \
  timeout 300 xvfb-run -a -s "-screen 0 1366x768x24" $EXEC || true
cat "$W/bericht" 2>/dev/null || true
grep -qx "ok" "$W/bericht" 2>/dev/null || fail "the driver did not finish"

echo "== checking from outside"
D="$H/.local/share/torvanex"
[[ "$(stat -c %a "$D")" == 700 ]] || fail "data folder mode $(stat -c %a "$D")"
for f in TORVANEXDB.mdb TORVANEXDB_Lokal.mdb; do
  [[ "$(stat -c %a "$D/$f")" == 600 ]] || fail "$f mode $(stat -c %a "$D/$f")"
done
# the key goes in on standard input, never on a command line; the program
# writes new files with 4 KiB pages, which a reader must be told
sql() { { printf "PRAGMA key = '%s';\nPRAGMA cipher_page_size = 4096;\n" "$1"; printf '%s\n' "$2"; } | sqlcipher "$D/TORVANEXDB.mdb" 2>&1; }
mit_altem="$(sql plimvad "select count(*) from sqlite_master;" || true)"
[[ "$mit_altem" == *"not a database"* ]] || fail "the main file opens with the shipped password"
rechnung="$(sql "$KENNWORT" "select count(*) from Artikelpositionen where Artikel = 'P1' and Rechnung_nr = 1;" || true)"
[[ "$(tail -1 <<<"$rechnung")" == 1 ]] || fail "the invoice is not in the database: $rechnung"
firma="$(sql "$KENNWORT" "select Name_FI from Firmenstamm where Firma = 1;" || true)"
[[ "$(tail -1 <<<"$firma")" == "Paket Test GmbH" ]] || fail "company record: $firma"
if grep -rq "$KENNWORT" "$H"/.config 2>/dev/null; then fail "the password is in a settings file"; fi

echo "== removing the package"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q torvanex >/dev/null
installiert=0
[[ ! -e /usr/bin/torvanex ]] || fail "the program is still installed"
[[ -f "$D/TORVANEXDB.mdb" ]] || fail "removing the package removed the user's data"
echo "1 passed, 0 failed"
