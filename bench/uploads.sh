#!/usr/bin/env bash
# What parallel uploads cost in memory: six 50 MB attachments sent at once to
# POST /api/rsda/labor/uploadAttachment, and the rise of the server's peak resident size
# (VmHWM) over its peak after one small upload; once with the files streamed to the spool
# folder, once kept in memory (no spool folder). Not a test: nothing here passes or fails.
#
# Usage: bench/uploads.sh [build folder, default build]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECS=0
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac

# shellcheck source=bench/server.sh
. "$ROOT/bench/server.sh"

WORK=$BUILD/bench-uploads
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK"
head -c $((50 << 20)) /dev/urandom >big.bin
printf 'x' >small.pdf
hwm() { awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$PID/status"; }

# measure LABEL: starts the server, uploads, prints the rise of the peak.
measure() {
  start_server upload_server 20
  local url=$BASE/api/rsda/labor/uploadAttachment before after codes
  curl -sf -H "$AUTH" -F "file=@small.pdf" "$url" >/dev/null
  before=$(hwm)
  codes=$(for i in 1 2 3 4 5 6; do
    curl -s -H "$AUTH" -F "file=@big.bin;filename=scan$i.pdf" "$url" -o /dev/null \
      -w '%{http_code} ' &
  done; wait)
  after=$(hwm)
  printf '%-10s peak before %4d MB, after six 50 MB uploads %5d MB: +%d MB  (HTTP %s)\n' \
    "$1" "$before" "$after" $((after - before)) "$codes"
  kill "$PID"; wait "$PID" 2>/dev/null || true
}
measure streamed
export KV_BENCH_IN_MEMORY=1
measure in-memory
