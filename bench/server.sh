# Sourced by the HTTP benchmarks (bench/auth.sh, bench/records.sh) after they set ROOT, BUILD and
# SECS from their arguments: re-runs the calling script under scripts/test-env.sh when the
# private servers are not up yet, then `start_server NAME [wait seconds]` starts
# $BUILD/bench/bench_NAME, waits for its "PORT=... TOKEN=..." line and sets BASE, TOKEN and AUTH;
# the server is stopped when the script ends.

if [ -z "${KV_TEST_MYSQL_PORT:-}" ]; then
  exec "$ROOT/scripts/test-env.sh" "$0" "$BUILD" "$SECS"
fi

start_server() {
  local server=$BUILD/bench/bench_$1 waits=$(( ${2:-10} * 20 ))
  [ -x "$server" ] || { echo "build $server first (cmake --build $BUILD --target bench_$1)"; exit 1; }
  command -v wrk >/dev/null || { echo "wrk is not installed"; exit 1; }
  OUT=$(mktemp)
  "$server" >"$OUT" 2>"$OUT.err" &
  PID=$!
  trap 'kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; rm -f "$OUT" "$OUT.err"' EXIT
  for _ in $(seq 1 "$waits"); do grep -q '^PORT=' "$OUT" && break; sleep 0.05; done
  grep -q '^PORT=' "$OUT" || { cat "$OUT.err"; exit 1; }
  local port
  port=$(sed -n 's/^PORT=\([0-9]*\) .*/\1/p' "$OUT")
  TOKEN=$(sed -n 's/.* TOKEN=\(.*\)$/\1/p' "$OUT")
  BASE=http://127.0.0.1:$port
  AUTH="Authorization: Bearer $TOKEN"
}
