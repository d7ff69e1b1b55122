#!/usr/bin/env bash
# Cold first load of /login and of the home page after sign-in, in Chromium against the real
# server with private MariaDB and Redis: bytes transferred, time to the login form, time from
# the sign-in click to the home card, the main script's size and encoding. Several builds in
# one run compare them (a label=executable pair each; default: build/kvrsda). Not a test.
#
# Usage: bench/first_load.sh [label=executable ...]   (RUNS=5 runs per build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KV_TEST_MYSQL_PORT:-}" ]; then
  exec "$ROOT/scripts/test-env.sh" "$0" "$@"
fi
exec node "$ROOT/bench/first_load.mjs" "$@"
