#!/usr/bin/env bash
# A CUPS scheduler of the tests' own, with the cups-pdf printer TVX_PDF as its
# default: its own configuration folder, socket and loopback port, so a
# scheduler already on the machine is neither used nor changed.
#
#   bash tools/start-cups.sh start [DIR]   start one in DIR (default: a new folder
#                                           under /tmp); prints the export lines
#   bash tools/start-cups.sh stop DIR      stop the one started in DIR, remove DIR
#
# tools/setup.sh sources this file and calls cups_start / cups_stop itself.
# Needs root: cups-pdf is a root-only backend.

# Starts the scheduler and exports what the tests and the program read:
# CUPS_SERVER (the socket), TVX_CUPS_DIR, TVX_CUPS_PDF_OUT (where cups-pdf
# writes job_<id>-<title>.pdf).
cups_start() {
    local dir="${1:-}"
    [[ -n "$dir" ]] || dir="$(mktemp -d /tmp/tvx-cups.XXXXXX)"
    mkdir -p "$dir"/{etc/ppd,etc/ssl,spool,tmp,cache,run,log,pdf,pdfspool}
    chmod 0755 "$dir" "$dir"/etc "$dir"/log
    # cups-pdf runs the job as the submitting user or nobody
    chmod 0777 "$dir/pdf"
    chmod 0700 "$dir/pdfspool"
    # the filters run as lp
    chmod 1777 "$dir/tmp"

    local port
    port="$(_cups_free_port)" || { echo "start-cups: no free loopback port" >&2; return 1; }
    # cups-pdf reads /etc/cups/cups-pdf-<instance>.conf for the device
    # cups-pdf:/<instance>; the instance is named for this scheduler alone
    local instance="tvx${port}"
    local pdfconf="/etc/cups/cups-pdf-${instance}.conf"

    cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
Listen 127.0.0.1:$port
LogLevel warn
MaxLogSize 0
Browsing No
WebInterface No
DefaultShared No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/run
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
CONF
    cat >"$pdfconf" <<CONF
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/pdfspool
Log $dir/log
Label 1
TitlePref 1
CONF
    echo "$pdfconf" >"$dir/pdfconf"
    echo "$port" >"$dir/port"

    # foreground process of its own session: the pid is ours to stop, and it
    # outlives a start from a short-lived shell
    setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"

    export CUPS_SERVER="$dir/cups.sock" TVX_CUPS_DIR="$dir" TVX_CUPS_PDF_OUT="$dir/pdf"
    local i
    for i in $(seq 1 100); do
        LC_ALL=C lpstat -r 2>/dev/null | grep -q "is running" && break
        if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
            echo "start-cups: the scheduler stopped at once:" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
            return 1
        fi
        sleep 0.1
    done
    LC_ALL=C lpstat -r | grep -q "is running" || { echo "start-cups: no answer on $CUPS_SERVER" >&2; return 1; }

    # (lpadmin's note that PPD drivers are deprecated is not ours to act on)
    lpadmin -p TVX_PDF -E -v "cups-pdf:/$instance" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
        2> >(grep -v 'drivers are deprecated' >&2)
    # the PPD's own defaults (Label 2, TitlePref 0) would override the instance file
    lpadmin -p TVX_PDF -o Label-default=1 -o TitlePref-default=1
    cupsenable TVX_PDF
    cupsaccept TVX_PDF
    lpadmin -d TVX_PDF
}

# Stops the scheduler started in DIR (default: the exported one) and removes
# everything it left; a scheduler this script did not start is not touched.
cups_stop() {
    local dir="${1:-${TVX_CUPS_DIR:-}}"
    [[ -n "$dir" && -f "$dir/cupsd.pid" ]] || return 0
    local pid
    pid="$(cat "$dir/cupsd.pid")"
    if kill -0 "$pid" 2>/dev/null && [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == cupsd ]]; then
        kill "$pid"
        local i
        for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    [[ -f "$dir/pdfconf" ]] && rm -f "$(cat "$dir/pdfconf")"
    rm -rf "$dir"
}

_cups_free_port() {
    local p
    for p in $(shuf -i 20000-29999 -n 50); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    case "${1:-}" in
        start)
            cups_start "${2:-}"
            echo "export CUPS_SERVER=$CUPS_SERVER TVX_CUPS_DIR=$TVX_CUPS_DIR TVX_CUPS_PDF_OUT=$TVX_CUPS_PDF_OUT"
            ;;
        stop) cups_stop "${2:?which folder}" ;;
        *) echo "usage: bash tools/start-cups.sh start [DIR] | stop DIR" >&2; exit 2 ;;
    esac
fi
