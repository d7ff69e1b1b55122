#!/usr/bin/env bash
# Runs a command beside a private MariaDB and a private Redis on free loopback ports in a
# temporary folder, and stops both afterwards. The tests find them through
#   KV_TEST_MYSQL_PORT, KV_TEST_MYSQL_SOCKET, KV_TEST_REDIS_PORT (root account, no password).
set -euo pipefail

free_port() { /usr/bin/python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }

D=$(mktemp -d /tmp/kvtest.XXXXXX)
MP=$(free_port)
RP=$(free_port)
cleanup() {
  [ -f "$D/mysqld.pid" ] && kill "$(cat "$D/mysqld.pid")" 2>/dev/null || true
  [ -n "${RPID:-}" ] && kill "$RPID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$D"
}
trap cleanup EXIT

# Temporary tables live in the private folder: files in the shared /tmp can vanish under a
# running server, which then crashes.
mkdir -p "$D/tmp"
mariadb-install-db --no-defaults --datadir="$D/data" --tmpdir="$D/tmp" --user=root \
  --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve >"$D/install.log" 2>&1 \
  || { cat "$D/install.log"; exit 1; }
/usr/sbin/mariadbd --no-defaults --user=root --datadir="$D/data" --tmpdir="$D/tmp" --bind-address=127.0.0.1 \
  --port="$MP" --socket="$D/mysqld.sock" --pid-file="$D/mysqld.pid" --log-error="$D/error.log" \
  --skip-name-resolve --skip-log-bin --character-set-server=utf8mb4 \
  --collation-server=utf8mb4_general_ci --max-connections=1000 >"$D/mysqld.out" 2>&1 &
redis-server --port "$RP" --bind 127.0.0.1 --dir "$D" --save '' --appendonly no --daemonize no \
  >"$D/redis.log" 2>&1 &
RPID=$!

for _ in $(seq 1 200); do
  mariadb-admin --no-defaults --protocol=TCP -h127.0.0.1 -P"$MP" -uroot ping >/dev/null 2>&1 && break
  sleep 0.05
done
mariadb-admin --no-defaults --protocol=TCP -h127.0.0.1 -P"$MP" -uroot ping >/dev/null \
  || { cat "$D/error.log"; exit 1; }
for _ in $(seq 1 100); do
  redis-cli -p "$RP" ping >/dev/null 2>&1 && break
  sleep 0.05
done

export KV_TEST_MYSQL_PORT=$MP KV_TEST_MYSQL_SOCKET="$D/mysqld.sock" KV_TEST_REDIS_PORT=$RP
export KV_TEST_TMP="$D" TZ=Asia/Shanghai
"$@"
