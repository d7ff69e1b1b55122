#!/usr/bin/env bash
# What authentication costs: wrk at 64 connections on an authenticated read (GET /api/getInfo
# with a valid token) beside an open trivial route and an authenticated trivial route, in one
# run against private MariaDB and Redis. Prints requests/s, p99, the ratios, and the Redis and
# SQL round trips per request of each route. Not a test: nothing here passes or fails.
#
# Usage: bench/auth.sh [build folder, default build] [seconds per route, default 10]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECS=${2:-10}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac

# shellcheck source=bench/server.sh
. "$ROOT/bench/server.sh"
start_server auth_server 10

stat() { curl -s "$BASE/api/bench/stats"; }
field() { printf '%s' "$1" | sed -n "s/.*\"$2\":\([0-9]*\).*/\1/p"; }

# run NAME PATH [header]: prints "name req/s p99 redis/req sql/req"
run() {
  local name=$1 path=$2 hdr=${3:-} before after log reqs rps p99
  curl -sf ${hdr:+-H "$hdr"} "$BASE$path" >/dev/null
  before=$(stat)
  log=$(wrk -t4 -c64 -d"${SECS}s" --latency ${hdr:+-H "$hdr"} "$BASE$path")
  after=$(stat)
  reqs=$(printf '%s\n' "$log" | awk '/requests in/ { print $1 }')
  rps=$(printf '%s\n' "$log" | awk '/Requests\/sec/ { print $2 }')
  p99=$(printf '%s\n' "$log" | awk '$1 == "99%" { print $2 }')
  if printf '%s\n' "$log" | grep -q 'Non-2xx'; then echo "$name: non-2xx answers" >&2; fi
  awk -v n="$name" -v r="$rps" -v p="$p99" -v q="$reqs" \
      -v rb="$(field "$before" redis)" -v ra="$(field "$after" redis)" \
      -v sb="$(field "$before" sql)" -v sa="$(field "$after" sql)" \
      'BEGIN { printf "%-28s %12.0f %10s %10.2f %8.2f\n", n, r, p, (ra-rb)/q, (sa-sb)/q }'
}

load() { sed 's/ [0-9]*\/.*//' /proc/loadavg; }
echo "wrk: 4 threads, 64 connections, ${SECS}s per route, $(nproc) cores, load average $(load)"
printf "%-28s %12s %10s %10s %8s\n" route "requests/s" p99 "redis/req" "sql/req"
PING=$(run "GET /api/bench/ping (open)" /api/bench/ping)
AUTHED=$(run "GET /api/bench/authed" /api/bench/authed "$AUTH")
INFO=$(run "GET /api/getInfo" /api/getInfo "$AUTH")
printf '%s\n%s\n%s\n' "$PING" "$AUTHED" "$INFO"
awk -v a="$(echo "$PING" | awk '{print $(NF-3)}')" -v b="$(echo "$AUTHED" | awk '{print $(NF-3)}')" \
    -v c="$(echo "$INFO" | awk '{print $(NF-3)}')" \
    'BEGIN { printf "ratio authed/open %.2f, getInfo/open %.2f\n", b/a, c/a }'
echo "load average afterwards $(load)"
