#!/usr/bin/env bash
# Requests/s and p99 of the engine against a bare cpp-httplib server with the same tuning:
# a trivial /api route and a front-end file, 64 connections, 10 s each; then the latency of a
# normal client while 2,000 slow clients trickle their heads (bench_slow_clients).
#   bench/engine.sh [build-folder]
set -euo pipefail
B=${1:-build}
cmake --build "$B" --target bench_engine -j >/dev/null
run() {  # name mode path
  local port=$((20000 + RANDOM % 20000))
  "$B/bench/bench_engine" "$2" $port & local pid=$!
  sleep 0.5
  local out
  out=$(wrk -t4 -c64 -d10s --latency "http://127.0.0.1:$port$3")
  kill $pid; wait $pid 2>/dev/null || true
  printf '%-28s %10s req/s  p99 %s\n' "$1" "$(echo "$out" | awk '/Requests\/sec/ {print $2}')" \
    "$(echo "$out" | awk '$1=="99%" {print $2}')"
}
run "engine  /api/ping"   kv   /api/ping
run "bare    /api/ping"   bare /api/ping
run "engine  /index.html" kv   /index.html
run "bare    /index.html" bare /index.html

# Slow clients: 2,000 connections from 127.0.0.2..21 trickle a header line a second while a
# client from another address sends 200 normal requests (its latency is what counts).
cmake --build "$B" --target bench_slow_clients -j >/dev/null
port=$((20000 + RANDOM % 20000))
"$B/bench/bench_engine" kv $port & pid=$!
sleep 0.5
"$B/bench/bench_slow_clients" $port 2000 20 200 /api/ping
kill $pid; wait $pid 2>/dev/null || true
