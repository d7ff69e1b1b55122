#!/usr/bin/env bash
# Builds the browser application into web/dist, which the CMake build embeds into the
# executable. Installs Node.js and npm (Debian's packages) when they are missing.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WEB=$ROOT/web

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "build-web: installing nodejs and npm"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

# The build tools (Vite 8, Vitest 4) need Node.js 20.19 or later.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "build-web: Node.js $(node --version) is too old; 20.19 or later is needed" >&2
  exit 1
fi

cd "$WEB"
# npm ci starts from the lock file; skip it when node_modules already matches that lock file.
STAMP=node_modules/.kvrsda-lock.sha256
WANT=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$STAMP" ] || [ "$(cat "$STAMP")" != "$WANT" ]; then
  npm ci --no-audit --no-fund --loglevel=error
  echo "$WANT" >"$STAMP"
fi
SIZES=node_modules/.vite/chunk-sizes.txt
# Rebuild only when a source is newer than the last build.
if [ -f dist/index.html ] && [ -f "$SIZES" ] && [ -z "$(find src public index.html vite.config.js build-tools \
      package.json package-lock.json -newer dist/index.html -print -quit 2>/dev/null)" ]; then
  echo "build-web: web/dist is up to date"
else
  npm run build --silent
  test -f dist/index.html
  echo "build-web: web/dist ready"
fi
sed 's/^/build-web: /' "$SIZES"
