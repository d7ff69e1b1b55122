#!/usr/bin/env bash
# What the one-record person join costs: wrk at 16 connections on GET
# /api/rsda/positionDetails/list (100,000 position rows, 20,000 persons, 5 % of the numbers also
# on a resigned record), page 1 and page 2,000, with and without a name filter, beside the plain
# LEFT JOIN count and page statements on the driver (GET /api/bench/plainJoin) in the same run.
# Prints requests/s, p99, wrk's timeouts and the ratio to the plain join, and the time of one
# request of the list alone (the median of five, no other load). Not a test: nothing passes or
# fails.
#
# Usage: bench/records.sh [build folder, default build] [seconds per route, default 10]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECS=${2:-10}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac

# shellcheck source=bench/server.sh
. "$ROOT/bench/server.sh"
start_server records_server 60

# Stops the run when the private MariaDB went down during the last route (its figures would count
# fast error answers).
alive() {
  mariadb-admin --no-defaults --protocol=TCP -h127.0.0.1 -P"$KV_TEST_MYSQL_PORT" -uroot ping \
    >/dev/null 2>&1 && return 0
  echo "the private MariaDB went down during $1: no further figures" >&2
  grep -E 'got signal|^Query' "$(dirname "$KV_TEST_MYSQL_SOCKET")/error.log" >&2 || true
  exit 1
}

# run PATH: prints "req/s p99 timeouts"
run() {
  local log
  curl -sf -H "$AUTH" "$BASE$1" >/dev/null || { echo "request failed: $1" >&2; exit 1; }
  log=$(wrk -t4 -c16 -d"${SECS}s" --latency -H "$AUTH" "$BASE$1")
  if printf '%s\n' "$log" | grep -q 'Non-2xx'; then
    echo "$1: $(printf '%s\n' "$log" | grep -E 'Non-2xx|requests in') " >&2
  fi
  printf '%s %s %s\n' "$(printf '%s\n' "$log" | awk '/Requests\/sec/ { print $2 }')" \
    "$(printf '%s\n' "$log" | awk '$1 == "99%" { print $2 }')" \
    "$(printf '%s\n' "$log" | awk '/Socket errors/ { gsub(",", ""); print $NF; found = 1 } END { if (!found) print 0 }')"
}

# one PATH: the median time of five single requests in ms, nothing else running
one() {
  local i
  for i in 1 2 3 4 5; do curl -sf -o /dev/null -w '%{time_total}\n' -H "$AUTH" "$BASE$1"; done |
    sort -n | awk 'NR == 3 { printf "%.1f", $1 * 1000 }'
}

NAME=%E4%BA%BA77   # 人77
load() { sed 's/ [0-9]*\/.*//' /proc/loadavg; }
echo "wrk: 4 threads, 16 connections, ${SECS}s per route, $(nproc) cores, load average $(load)"
printf "%-26s %9s %12s %9s %9s %12s %9s %7s\n" case "one ms" "list req/s" "list p99" timeouts \
  "plain req/s" "plain p99" ratio
for c in "page 1|pageNum=1&pageSize=10" "page 2000|pageNum=2000&pageSize=10" \
         "page 1, name|pageNum=1&pageSize=10&name=$NAME" \
         "page 2000, name|pageNum=2000&pageSize=10&name=$NAME"; do
  label=${c%%|*}
  q=${c#*|}
  ms=$(one "/api/rsda/positionDetails/list?$q")
  read -r lr lp lt < <(run "/api/rsda/positionDetails/list?$q")
  alive "the list, $label"
  read -r pr pp _ < <(run "/api/bench/plainJoin?$q")
  alive "the plain join, $label"
  awk -v n="$label" -v ms="$ms" -v lr="$lr" -v lp="$lp" -v lt="$lt" -v pr="$pr" -v pp="$pp" \
    'BEGIN { printf "%-26s %9s %12.0f %9s %9s %12.0f %9s %6.0f%%\n", n, ms, lr, lp, lt, pr, pp, 100 * lr / pr }'
done
echo "load average afterwards $(load)"
