#!/usr/bin/env bash
# start-cups.sh [QUEUE OUTPUT.pdf] | --stop
#
# Starts a private CUPS server for the print tests, unless it already runs,
# and prints the path of its socket (the value for CUPS_SERVER) as the only
# line on standard output. Nothing system-wide is touched: the server's
# configuration, spool, logs and socket all live in one folder,
# $ORVALEN_CUPS_DIR, and it listens on a unix socket only. Without that
# setting the folder belongs to the build tree the tests run from
# ($ORVALEN_BINARY_DIR/cups, which CTest sets), so that a run in one tree
# never stops the server a run in another still uses; outside CTest it is
# /tmp/orvalen-cups-<uid>. scripts/test.sh gives each of its runs a fresh
# folder of its own.
#
# The server always has the queue "Orvalen_PDF", its default printer, which
# prints to <folder>/out/Orvalen_PDF.pdf. With QUEUE and OUTPUT.pdf the queue
# QUEUE is added as well (same driver) and prints to OUTPUT.pdf, so that tests
# running side by side each read back their own page. Queues use the PDF test
# driver tests/fixtures/print/orvalen-test-pdf.ppd and a file: device.
#
# --stop ends the server started here and removes its folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${ORVALEN_CUPS_DIR:-}" ]; then
  dir=$ORVALEN_CUPS_DIR
elif [ -n "${ORVALEN_BINARY_DIR:-}" ]; then
  dir=$ORVALEN_BINARY_DIR/cups
else
  dir=/tmp/orvalen-cups-$(id -u)
fi
sock="$dir/cups.sock"
# A unix socket's path holds at most 107 bytes.
[ "${#sock}" -lt 108 ] || { echo "start-cups.sh: $sock is too long for a socket; set ORVALEN_CUPS_DIR to a shorter folder" >&2; exit 1; }
ppd="$top/tests/fixtures/print/orvalen-test-pdf.ppd"

die() { echo "start-cups.sh: $*" >&2; exit 1; }

server_alive() {
  [ -f "$dir/cupsd.pid" ] && kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null && [ -S "$sock" ]
}

if [ "${1:-}" = "--stop" ]; then
  [ -d "$dir" ] || exit 0
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
  rm -rf "$dir"
  exit 0
fi

command -v cupsd >/dev/null || PATH="$PATH:/usr/sbin:/sbin"
command -v cupsd >/dev/null || die "cupsd is not installed (Debian package cups-daemon)"
command -v lpadmin >/dev/null || die "lpadmin is not installed (Debian package cups-client)"

# The folder is ours alone: refuse one that someone else made.
mkdir -p "$dir"
[ -O "$dir" ] && [ ! -L "$dir" ] || die "$dir is not owned by $(id -un)"
chmod 0755 "$dir"

exec 9>"$dir/lock"
flock 9

if ! server_alive; then
  rm -f "$sock"
  mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
  chmod 0755 "$dir/conf" "$dir/out"
  if [ "$(id -u)" -eq 0 ]; then
    # cupsd refuses to run filters as root; they run as lp.
    user_lines="User lp
Group lp
SystemGroup root"
  else
    user_lines="User $(id -un)
Group $(id -gn)
SystemGroup $(id -gn)"
  fi
  cat >"$dir/conf/cups-files.conf" <<CONF
$user_lines
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
PeerCred on
CONF
  cat >"$dir/conf/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
Browsing No
WebInterface No
DefaultShared No
JobRetryLimit 0
PreserveJobFiles No
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  # setsid: the server outlives the test that started it and is not hit by
  # signals sent to that test's process group.
  setsid cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    </dev/null >>"$dir/log/cupsd.out" 2>&1 9>&- &
  echo $! >"$dir/cupsd.pid"
  for _ in $(seq 300); do
    [ -S "$sock" ] && lpstat -h "$sock" -r >/dev/null 2>&1 && break
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
    sleep 0.1
  done
  server_alive && lpstat -h "$sock" -r >/dev/null 2>&1 ||
    die "cupsd did not start; see $dir/log/error_log and $dir/log/cupsd.out"
fi

add_queue() {  # name output-file
  if ! lpstat -h "$sock" -p "$1" >/dev/null 2>&1; then
    lpadmin -h "$sock" -p "$1" -E -v "file:$2" -P "$ppd" -o printer-is-shared=false ||
      die "lpadmin could not add the queue $1"
  fi
}

add_queue Orvalen_PDF "$dir/out/Orvalen_PDF.pdf"
lpstat -h "$sock" -d 2>/dev/null | grep -q ": Orvalen_PDF$" || lpadmin -h "$sock" -d Orvalen_PDF
if [ $# -ge 2 ]; then
  case "$1" in *[!A-Za-z0-9_-]*|'') die "bad queue name: $1" ;; esac
  add_queue "$1" "$2"
fi
echo "$sock"
