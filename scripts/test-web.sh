#!/usr/bin/env bash
# The browser application's ctest entries:
#   scripts/test-web.sh unit      unit tests (vitest)
#   scripts/test-web.sh browser   browser tests: Chromium against the built server; needs the
#                                 private servers of scripts/test-env.sh and KVRSDA_EXE
# Exits 77 (ctest: skipped) with the reason when what a suite needs is missing, or 1 when
# KV_REQUIRE_WEB_TESTS is set (make test installs everything, so a skip there is a failure).
set -uo pipefail

skip() {
  echo "skipped: $1"
  if [ -n "${KV_REQUIRE_WEB_TESTS:-}" ]; then exit 1; fi
  exit 77
}

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT/web" || exit 1

if [ ! -d node_modules ]; then
  skip "web/node_modules is missing (scripts/build-web.sh installs it)"
fi

case "${1:-}" in
  unit)
    exec npx vitest run
    ;;
  browser)
    reason=$(node --input-type=module -e \
      "import('./e2e/support.mjs').then((m) => process.stdout.write(m.missingPrerequisite()))")
    if [ -n "$reason" ]; then skip "$reason"; fi
    exec node --test --test-concurrency=1 --test-reporter=spec e2e/*.test.mjs
    ;;
  *)
    echo "usage: $0 unit|browser" >&2
    exit 2
    ;;
esac
