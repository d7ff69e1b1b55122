#!/usr/bin/env bash
# Personnel benchmarks in one run against private MariaDB and Redis: the filtered personnel list
# (10,000 records) with wrk at 64 connections beside its two statements run straight on the
# pool at 64 connections; then the export of 10,000 records with every column shown beside bare
# libxlsxwriter, and the import of that file. Not a test: nothing here passes or fails.
#
# Usage: bench/personnel.sh [build folder, default build] [seconds, default 10]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECS=${2:-10}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac

if [ -z "${KV_TEST_MYSQL_PORT:-}" ]; then
  exec "$ROOT/scripts/test-env.sh" "$0" "$BUILD" "$SECS"
fi

BIN=$BUILD/bench/bench_personnel
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target bench_personnel)"; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed"; exit 1; }

OUT=$(mktemp)
"$BIN" serve >"$OUT" 2>"$OUT.err" &
PID=$!
trap 'kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; rm -f "$OUT" "$OUT.err"' EXIT
for _ in $(seq 1 600); do grep -q '^PORT=' "$OUT" && break; sleep 0.05; done
grep -q '^PORT=' "$OUT" || { cat "$OUT.err"; exit 1; }
PORT=$(sed -n 's/^PORT=\([0-9]*\) .*/\1/p' "$OUT")
TOKEN=$(sed -n 's/.* TOKEN=\(.*\)$/\1/p' "$OUT")
BASE=http://127.0.0.1:$PORT
# seachModle=1&department=技术&sex=男&pageNum=10&pageSize=10
LIST="/api/rsda/baseinfo/list?seachModle=1&department=%E6%8A%80%E6%9C%AF&sex=%E7%94%B7&pageNum=10&pageSize=10"

echo "wrk: 4 threads, 64 connections, ${SECS}s, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
curl -sf -H "Authorization: Bearer $TOKEN" "$BASE$LIST" | head -c 200; echo
LOG=$(wrk -t4 -c64 -d"${SECS}s" --latency -H "Authorization: Bearer $TOKEN" "$BASE$LIST")
RPS=$(printf '%s\n' "$LOG" | awk '/Requests\/sec/ { print $2 }')
P99=$(printf '%s\n' "$LOG" | awk '$1 == "99%" { print $2 }')
if printf '%s\n' "$LOG" | grep -q 'Non-2xx'; then echo "list: non-2xx answers" >&2; fi
RAW=$(curl -sf "$BASE/api/bench/raw?secs=$SECS")
RAWRPS=$(printf '%s' "$RAW" | sed -n 's/.*"requestsPerSecond":\([0-9.e+]*\).*/\1/p')
RAWP99=$(printf '%s' "$RAW" | sed -n 's/.*"p99ms":\([0-9.e+]*\).*/\1/p')
printf "%-34s %12s %10s\n" variant "requests/s" p99
printf "%-34s %12.0f %10s\n" "GET /api/rsda/baseinfo/list" "$RPS" "$P99"
printf "%-34s %12.0f %9.2fms\n" "COUNT + page on the pool" "$RAWRPS" "$RAWP99"
awk -v a="$RPS" -v b="$RAWRPS" 'BEGIN { printf "list / raw: %.2f\n", a/b }'
kill "$PID" 2>/dev/null || true

echo
"$BIN" sheets
