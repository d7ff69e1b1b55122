#!/usr/bin/env bash
# Prepares the runtime folder that `make run` starts the server in, laid out as the server
# expects beside its executable:
#   kvrsda                 the executable (copied)
#   application.yaml       written only when absent: fresh token.secret, database password and
#                          user.importPassword (initial password of imported users), mode 0600
#   MySql/my.ini           the private MariaDB's option file (written only when absent)
#   MySql/bin/mysqld       -> Debian's mariadbd; bin/mysqldump and bin/mysql -> Debian's clients
#   MySql/data/            initialised once, with the configured database and account, loaded
#                          with db/schema.sql and db/seed.sql
#   Redis/redis-server     -> Debian's redis-server; Redis/redis.conf (daemonize no)
#   upFiles/<kind>/, tempPic/, temp/
#
# Usage: RUNTIME=runtime HTTP_PORT=8080 MYSQL_PORT=3307 REDIS_PORT=6380 \
#          scripts/setup-runtime.sh build/kvrsda
# The ports only go into files written now; an existing application.yaml keeps its own values,
# and my.ini and redis.conf are written from the values in application.yaml.
set -euo pipefail

EXE=${1:?usage: setup-runtime.sh <path of the built kvrsda>}
RUNTIME=${RUNTIME:-runtime}
HTTP_PORT=${HTTP_PORT:-8080}
MYSQL_PORT=${MYSQL_PORT:-3307}
REDIS_PORT=${REDIS_PORT:-6380}
ROOT=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$RUNTIME"
RT=$(cd "$RUNTIME" && pwd)
MY=$RT/MySql
RD=$RT/Redis
YAML=$RT/application.yaml
OS_USER=$(id -un)

say() { echo "setup-runtime: $*"; }

random_hex() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }

# Six random decimal digits (4-byte draws below 4294 * 10^6, so every value is equally likely).
random_digits6() {
  local n
  while :; do
    n=$(od -An -tu4 -N4 /dev/urandom | tr -d ' \n')
    if [ "$n" -lt 4294000000 ]; then
      printf '%06d' $((n % 1000000))
      return
    fi
  done
}

# The value of `key` in the top-level `section` of application.yaml (the plain layout this script
# writes: two-blank indentation, one key per line).
yaml_get() {
  awk -v s="$1" -v k="$2" '
    /^[^ \t#][^:]*:/ { sec = $0; sub(/:.*/, "", sec); next }
    sec == s && $0 ~ "^[ \t]+" k ":" {
      v = $0; sub("^[ \t]+" k ":[ \t]*", "", v); sub(/[ \t]+#.*$/, "", v)
      if (v ~ /^".*"$/ || v ~ /^\x27.*\x27$/) v = substr(v, 2, length(v) - 2)
      print v; exit
    }' "$YAML"
}

# Text as the inside of a single-quoted SQL literal, and as a backquoted SQL name.
sql_text() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e "s/'/\\\\'/g"; }
sql_name() { printf '%s' "$1" | sed -e 's/`/``/g'; }
# A database name in a GRANT, where "_" and "%" would match any character.
sql_grant_name() { sql_name "$1" | sed -e 's/[_%]/\\&/g'; }

# Hook for the sign-in set-up: generate the first administrator's password, store its bcrypt hash
# in the new database and print the password once (any file that keeps it: mode 0600). Runs once,
# right after the database has been created and loaded, while the set-up server is up.
#   $1  a command that runs SQL from its standard input in the application's database, e.g.
#       echo "SELECT 1" | "$1"
#   $2  the runtime folder
set_admin_password() {
  local run_sql=$1 rt=$2 raw pw hash file
  raw=$(head -c 48 /dev/urandom | base64 -w0 | tr -dc 'A-Za-z0-9')
  pw=${raw:0:16}
  [ ${#pw} -eq 16 ] || { echo "setup-runtime: cannot draw a password" >&2; exit 1; }
  # The password reaches the hasher on its standard input, never on a command line.
  hash=$(printf '%s\n' "$pw" | /usr/bin/python3 -W ignore -c '
import crypt, sys
print(crypt.crypt(sys.stdin.readline().rstrip("\n"), crypt.mksalt(crypt.METHOD_BLOWFISH, rounds=1 << 10)))
') || hash=""
  if ! [[ $hash =~ ^\$2[aby]\$10\$[./A-Za-z0-9]{53}$ ]]; then
    echo "setup-runtime: cannot hash the administrator password" >&2
    exit 1
  fi
  echo "UPDATE sys_user SET password = '$hash' WHERE user_id = 1;" | "$run_sql"
  file=$rt/admin-password.txt
  (umask 077 && printf 'admin\n%s\n' "$pw" >"$file")
  chmod 0600 "$file"
  say "administrator account: admin, password: $pw"
  say "(shown only now; also kept in $file, readable only by its owner)"
}

# ---- executable -----------------------------------------------------------------------------
install -m 0755 "$EXE" "$RT/kvrsda"

# ---- application.yaml -----------------------------------------------------------------------
if [ ! -e "$YAML" ]; then
  IMPORT_PW=$(random_digits6)
  (
    umask 077
    cat >"$YAML" <<EOF
kvsoft:
  name: kvrsda
  version: 1.0.0
  copyright: ""
  domain: "localhost:$HTTP_PORT"
  ssl: false
  upFilesPath: upFiles/
  tempPath: temp/
  tempPicPath: tempPic/
server:
  host: 0.0.0.0
  port: $HTTP_PORT
  mode: release
mysql:
  host: 127.0.0.1
  port: $MYSQL_PORT
  database: kvrsda
  username: kvrsda
  password: "$(random_hex 16)"
  charset: utf8mb4
  maxIdleConns: 10
  maxOpenConns: 100
redis:
  host: 127.0.0.1
  port: $REDIS_PORT
  database: 0
  password: ""
token:
  header: Authorization
  secret: "$(random_hex 32)"
  expireTime: 120
user:
  password:
    maxRetryCount: 5
    lockTime: 10
  # Initial password of the accounts a spreadsheet import creates: six decimal digits.
  importPassword: "$IMPORT_PW"
services:
  # What-is-my-address services asked at start-up (GET, plain-text answer), in order.
  publicIpUrls: []
EOF
  )
  chmod 0600 "$YAML"
  say "wrote $YAML"
  say "initial password of imported users: $IMPORT_PW (user.importPassword in $YAML)"
fi

DB_PORT=$(yaml_get mysql port)
DB_NAME=$(yaml_get mysql database)
DB_USER=$(yaml_get mysql username)
DB_PASS=$(yaml_get mysql password)
RD_PORT=$(yaml_get redis port)

# ---- MySql ------------------------------------------------------------------------------------
MARIADBD=/usr/sbin/mariadbd
MARIADB=$(command -v mariadb || command -v mysql)
MARIADB_DUMP=$(command -v mariadb-dump || command -v mysqldump)
mkdir -p "$MY/bin"
ln -sfn "$MARIADBD" "$MY/bin/mysqld"
ln -sfn "$MARIADB_DUMP" "$MY/bin/mysqldump"
ln -sfn "$MARIADB" "$MY/bin/mysql"

# Unix socket paths are limited to 107 bytes.
SOCK=$MY/mysqld.sock
if [ ${#SOCK} -gt 100 ]; then SOCK=/tmp/kvrsda-$(printf '%s' "$MY" | md5sum | cut -c1-12).sock; fi

if [ ! -e "$MY/my.ini" ]; then
  # The server's own files (messages, plugins) stay where Debian put them: basedir names the
  # carried folder, so they are named explicitly.
  PLUGIN_DIR=$("$MARIADBD" --no-defaults --verbose --help 2>/dev/null | awk '$1 == "plugin-dir" { print $2 }')
  {
    echo "[mysqld]"
    echo "basedir = $MY"
    echo "datadir = $MY/data"
    echo "port = $DB_PORT"
    echo "bind-address = 127.0.0.1"
    echo "socket = $SOCK"
    echo "pid-file = $MY/mysqld.pid"
    echo "log-error = $MY/mysqld.err"
    if [ "$(id -u)" -eq 0 ]; then echo "user = root"; fi
    echo "lc-messages-dir = /usr/share/mysql"
    echo "plugin-dir = ${PLUGIN_DIR:-/usr/lib/mysql/plugin/}"
    echo "skip-name-resolve"
    echo "skip-log-bin"
    echo "character-set-server = utf8mb4"
    echo "collation-server = utf8mb4_general_ci"
    echo
    echo "[client]"
    echo "default-character-set = utf8mb4"
  } >"$MY/my.ini"
  say "wrote $MY/my.ini"
fi

if [ ! -d "$MY/data/mysql" ]; then
  say "initialising the database in $MY/data"
  NEW=$MY/data.new
  rm -rf "$NEW"
  # Only the system's own account (over the Unix socket) can administer the server; the
  # application's account is the one in application.yaml.
  mariadb-install-db --defaults-file="$MY/my.ini" --basedir=/usr --datadir="$NEW" \
    --auth-root-authentication-method=socket --auth-root-socket-user="$OS_USER" \
    --skip-test-db >"$MY/install.log" 2>&1 || { cat "$MY/install.log"; exit 1; }

  "$MARIADBD" --defaults-file="$MY/my.ini" --datadir="$NEW" --skip-networking \
    --socket="$SOCK" --pid-file="$MY/setup.pid" &
  SETUP_PID=$!
  stop_setup_server() { kill "$SETUP_PID" 2>/dev/null || true; wait "$SETUP_PID" 2>/dev/null || true; }
  trap stop_setup_server EXIT
  admin=("$MARIADB" --no-defaults --socket="$SOCK" -u "$OS_USER" --default-character-set=utf8mb4)
  for _ in $(seq 1 200); do
    echo "SELECT 1" | "${admin[@]}" >/dev/null 2>&1 && break
    sleep 0.05
  done
  echo "SELECT 1" | "${admin[@]}" >/dev/null || { tail -20 "$MY/mysqld.err"; exit 1; }

  N=$(sql_name "$DB_NAME")
  # A restore loads into a staging database of its own beside the configured one.
  S=$(sql_grant_name "${DB_NAME}_restore")
  U=$(sql_text "$DB_USER")
  P=$(sql_text "$DB_PASS")
  {
    echo "CREATE DATABASE IF NOT EXISTS \`$N\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"
    for h in 127.0.0.1 ::1 localhost; do
      echo "CREATE USER IF NOT EXISTS '$U'@'$h' IDENTIFIED BY '$P';"
      echo "GRANT ALL PRIVILEGES ON \`$N\`.* TO '$U'@'$h';"
      echo "GRANT ALL PRIVILEGES ON \`$S\`.* TO '$U'@'$h';"
    done
  } | "${admin[@]}"
  for f in "$ROOT/db/schema.sql" "$ROOT/db/seed.sql"; do
    if [ -f "$f" ]; then
      "${admin[@]}" "$DB_NAME" <"$f"
      say "loaded $(basename "$f")"
    fi
  done
  run_app_sql() { "${admin[@]}" "$DB_NAME"; }
  set_admin_password run_app_sql "$RT"

  stop_setup_server
  trap - EXIT
  rm -f "$MY/setup.pid"
  mv "$NEW" "$MY/data"
fi

# ---- Redis ------------------------------------------------------------------------------------
mkdir -p "$RD"
ln -sfn "$(command -v redis-server)" "$RD/redis-server"
if [ ! -e "$RD/redis.conf" ]; then
  cat >"$RD/redis.conf" <<EOF
# The server keeps it in the foreground as its own child.
daemonize no
port $RD_PORT
bind 127.0.0.1
protected-mode yes
dir $RD
logfile $RD/redis.log
save ""
appendonly no
EOF
  say "wrote $RD/redis.conf"
fi

# ---- folders ----------------------------------------------------------------------------------
for d in person avatar background labor certificate leave injury backup; do
  mkdir -p "$RT/upFiles/$d"
done
mkdir -p "$RT/tempPic" "$RT/temp"

say "runtime ready in $RT"
