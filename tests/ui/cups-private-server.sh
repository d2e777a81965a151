#!/usr/bin/env bash
# A private CUPS server for the printing tests: configuration, spool, logs and socket all live in
# one folder, so the tests never see or touch the machine's own printers. Clients reach it with
# CUPS_SERVER=<folder>/cups.sock.
#
#   cups-private-server.sh start <folder>              start cupsd (no queues yet)
#   cups-private-server.sh add-pdf-queue <folder> <q>  add a CUPS-PDF queue <q> as the default;
#                                                      its PDF files land in <folder>/pdf-<q>
#   cups-private-server.sh reject <folder> <q>         make <q> refuse new jobs
#   cups-private-server.sh remove-queue <folder> <q>   delete <q>
#   cups-private-server.sh stop <folder>               stop cupsd and remove what it left
#
# Needs root (cupsd hands jobs to its filters as user lp and runs the CUPS-PDF backend as root)
# and the packages cups and printer-driver-cups-pdf. Exit status 77 means "cannot run here".
set -euo pipefail

command=${1:-}
folder=${2:-}
queue=${3:-}
[[ -n "$command" && -n "$folder" ]] || {
    echo "usage: $0 start|add-pdf-queue|reject|remove-queue|stop <folder> [queue]" >&2
    exit 2
}

cannot_run() {
    echo "$*" >&2
    exit 77
}

export CUPS_SERVER="$folder/cups.sock"
# CUPS-PDF reads its settings for a queue's instance from the system's CUPS folder only.
cups_pdf_conf() { echo "/etc/cups/cups-pdf-$1.conf"; }

start() {
    [[ $(id -u) -eq 0 ]] || cannot_run "a private cupsd needs root"
    command -v cupsd >/dev/null || cannot_run "cupsd is not installed (package cups)"
    [[ -x /usr/lib/cups/backend/cups-pdf ]] ||
        cannot_run "the CUPS-PDF backend is not installed (package printer-driver-cups-pdf)"

    mkdir -p "$folder"/{etc/ppd,spool/tmp,cache,state/certs,log}
    # The filters run as lp and must reach the spool through every folder above it.
    chmod 0755 "$folder"
    local dir="$folder"
    while [[ "$dir" != / ]]; do
        dir=$(dirname "$dir")
        [[ $(stat -c %a "$dir") =~ [1357]$ ]] || cannot_run "$dir is not searchable by lp"
    done
    chown root:lp "$folder/spool" "$folder/spool/tmp"
    chmod 0710 "$folder/spool"
    chmod 1770 "$folder/spool/tmp"

    cat >"$folder/etc/cups-files.conf" <<EOF
ServerRoot $folder/etc
RequestRoot $folder/spool
TempDir $folder/spool/tmp
CacheDir $folder/cache
StateDir $folder/state
ErrorLog $folder/log/error_log
AccessLog $folder/log/access_log
PageLog $folder/log/page_log
User lp
Group lp
SystemGroup root
LogFilePerm 0644
Sandboxing Relaxed
EOF
    cat >"$folder/etc/cupsd.conf" <<EOF
Listen $folder/cups.sock
Browsing No
WebInterface No
LogLevel info
DefaultAuthType None
MaxJobs 0
PreserveJobFiles Yes
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    # In the foreground, so that its process id is the one we record and later stop.
    cupsd -f -c "$folder/etc/cupsd.conf" -s "$folder/etc/cups-files.conf" \
        </dev/null >"$folder/log/cupsd.out" 2>&1 &
    echo $! >"$folder/cupsd.pid"
    for _ in $(seq 100); do
        lpstat -r >/dev/null 2>&1 && return 0
        kill -0 "$(cat "$folder/cupsd.pid")" 2>/dev/null ||
            cannot_run "cupsd did not start: $(cat "$folder/log/cupsd.out")"
        sleep 0.1
    done
    local log
    log=$(tail -5 "$folder/log/error_log" 2>/dev/null || true)
    stop
    cannot_run "cupsd did not answer on $CUPS_SERVER: $log"
}

add_pdf_queue() {
    [[ -n "$queue" ]] || { echo "no queue name" >&2; exit 2; }
    local ppd
    ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF.ppd \
        2>/dev/null | head -1) || true
    [[ -n "$ppd" ]] || cannot_run "no CUPS-PDF PPD file found"
    local out="$folder/pdf-$queue"
    mkdir -p "$out" "$folder/cups-pdf-spool"
    chmod 0755 "$out"
    chmod 0751 "$folder/cups-pdf-spool"
    cat >"$(cups_pdf_conf "$queue")" <<EOF
Out $out
AnonDirName $out
Spool $folder/cups-pdf-spool
Log $folder/log
LogType 1
TitlePref 1
Label 2
EOF
    lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd"
    lpadmin -d "$queue"
}

stop() {
    local pid
    pid=$(cat "$folder/cupsd.pid" 2>/dev/null || true)
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    local out
    for out in "$folder"/pdf-*; do
        [[ -d "$out" ]] && rm -f "$(cups_pdf_conf "${out##*/pdf-}")"
    done
    rm -f "$folder/cupsd.pid"
}

case "$command" in
start) start ;;
add-pdf-queue) add_pdf_queue ;;
reject) cupsreject "$queue" ;;
remove-queue)
    lpadmin -x "$queue"
    rm -f "$(cups_pdf_conf "$queue")"
    ;;
stop) stop ;;
*)
    echo "unknown command $command" >&2
    exit 2
    ;;
esac
