#!/usr/bin/env bash
# Dashboard load: 10,000 active persons, 300 majors, 50 top departments (and contracts,
# certificates with reviews, leave and training rows for the cards and reminders), on a fresh
# schema of the private MariaDB and Redis. wrk at 16 connections for 20 s on the major and
# department charts and on each of the five calls the home page makes when it opens; then the raw
# driver running the GROUP BY that gives the same major counts at 16 threads; then 100,000 persons
# in the 50 top departments: one department chart request and wrk's timeouts. Not a test.
#
# Usage: bench/dashboard.sh [build folder, default build] [seconds per route, default 20]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECS=${2:-20}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac

if [ -z "${KV_TEST_MYSQL_PORT:-}" ]; then
  exec "$ROOT/scripts/test-env.sh" "$0" "$BUILD" "$SECS"
fi

SERVER=$BUILD/bench/bench_auth_server
RAW=$BUILD/bench/bench_dashboard_raw
for b in "$SERVER" "$RAW"; do
  [ -x "$b" ] || { echo "build $b first"; exit 1; }
done
command -v wrk >/dev/null || { echo "wrk is not installed"; exit 1; }

OUT=$(mktemp)
"$SERVER" >"$OUT" 2>"$OUT.err" &
PID=$!
trap 'kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; rm -f "$OUT" "$OUT.err" "$OUT.sql"' EXIT
for _ in $(seq 1 200); do grep -q '^PORT=' "$OUT" && break; sleep 0.05; done
grep -q '^PORT=' "$OUT" || { cat "$OUT.err"; exit 1; }
PORT=$(sed -n 's/^PORT=\([0-9]*\) .*/\1/p' "$OUT")
TOKEN=$(sed -n 's/.* TOKEN=\(.*\)$/\1/p' "$OUT")
DB=kvbench_$PID
BASE=http://127.0.0.1:$PORT
AUTH="Authorization: Bearer $TOKEN"

# The fixture, as SQL text.
awk 'BEGIN {
  srand(7)
  print "SET NAMES utf8mb4; DELETE FROM major_set; DELETE FROM educational_set;"
  printf "INSERT INTO major_set (major) VALUES "
  for (i = 1; i <= 300; i++) printf "%s(\"专业%03d\")", (i > 1 ? "," : ""), i
  print ";"
  print "INSERT INTO educational_set (educational) VALUES (\"小学\"),(\"初中\"),(\"高中\"),(\"大专\"),(\"本科\"),(\"研究生\");"
  printf "INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name) VALUES "
  for (i = 1; i <= 50; i++) printf "%s(%d, 100, \"0,100\", \"部门%02d\")", (i > 1 ? "," : ""), 100 + i, i
  print ";"
  split("小学 初中 高中 大专 本科 研究生", edu, " ")
  for (n = 1; n <= 10000; n++) {
    if (n % 1000 == 1) printf "%sINSERT INTO baseinfo (bid, name, sex, educational, major, department, birth_date, gl, bdwgl, hksfgk, create_time, sflz) VALUES ", (n > 1 ? ";\n" : "")
    else printf ","
    major = (n % 50 == 0) ? "其他" : sprintf("专业%03d", n % 300 + 1)
    printf "(\"%d\", \"人员%d\", \"%s\", \"%s\", \"%s\", \"部门%02d/科室%d\", \"%04d-%02d-%02d\", %d, %d, %d, \"2026-%02d-%02d\", 0)",
      n, n, (n % 2 ? "男" : "女"), edu[n % 6 + 1], major, n % 50 + 1, n % 10, 1960 + n % 45, n % 12 + 1, n % 28 + 1,
      n % 45, n % 30, n % 2, n % 12 + 1, n % 28 + 1
  }
  print ";"
  for (n = 1; n <= 5000; n++) {
    if (n % 1000 == 1) printf "%sINSERT INTO contracts (bid, contract_number, contract_type, status, sign_date, expiry_date) VALUES ", (n > 1 ? ";\n" : "")
    else printf ","
    printf "(\"%d\", \"HT%d\", \"固定期限\", \"履行中\", \"2025-%02d-%02d\", \"2026-%02d-%02d\")", n, n, n % 12 + 1, n % 28 + 1, n % 12 + 1, n % 28 + 1
  }
  print ";"
  for (n = 1; n <= 2000; n++) {
    if (n % 1000 == 1) printf "%sINSERT INTO certificate (id, bid, c_name, current_status, start_date, end_date) VALUES ", (n > 1 ? ";\n" : "")
    else printf ","
    printf "(%d, \"%d\", \"证件%d\", \"有效\", \"2020-01-01\", \"2026-%02d-%02d\")", n, n, n, n % 12 + 1, n % 28 + 1
  }
  print ";"
  printf "INSERT INTO certificate_review (c_id, planned_review_date) VALUES "
  for (n = 1; n <= 2000; n++) printf "%s(%d, \"2026-%02d-%02d\")", (n > 1 ? "," : ""), n, n % 12 + 1, n % 28 + 1
  print ";"
  printf "INSERT INTO leave_manage (bid, leave_type, leave_start_date, leave_end_date, current_status) VALUES "
  for (n = 1; n <= 1000; n++) printf "%s(\"%d\", \"病假\", \"2026-%02d-01\", \"2026-%02d-%02d\", \"请假中\")", (n > 1 ? "," : ""), n, n % 12 + 1, n % 12 + 1, n % 27 + 2
  print ";"
  printf "INSERT INTO training (training_id, start_time) VALUES "
  for (n = 1; n <= 500; n++) printf "%s(\"PX%d\", \"2026-%02d-%02d\")", (n > 1 ? "," : ""), n, n % 12 + 1, n % 28 + 1
  print ";"
}' >"$OUT.sql"
mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$KV_TEST_MYSQL_PORT" -uroot \
  --default-character-set=utf8mb4 "$DB" <"$OUT.sql"

# run NAME PATH: prints "name req/s p99"
run() {
  local name=$1 path=$2 log
  curl -sf -H "$AUTH" "$BASE$path" >/dev/null
  log=$(wrk -t4 -c16 -d"${SECS}s" --latency -H "$AUTH" "$BASE$path")
  if printf '%s\n' "$log" | grep -q 'Non-2xx'; then echo "$name: non-2xx answers" >&2; fi
  printf '%-44s %12s %10s\n' "$name" "$(printf '%s\n' "$log" | awk '/Requests\/sec/ { print $2 }')" \
    "$(printf '%s\n' "$log" | awk '$1 == "99%" { print $2 }')"
}

load() { sed 's/ [0-9]*\/.*//' /proc/loadavg; }
echo "16 connections (wrk -t4), ${SECS}s per route, $(nproc) cores, load average $(load)"
echo "fixture: $(curl -s -H "$AUTH" "$BASE/api/rsda/baseinfo/getChartDataByType?type=major" | grep -o '"name"' | wc -l) major entries," \
  "$(curl -s -H "$AUTH" "$BASE/api/rsda/baseinfo/getChartDataByType?type=department" | grep -o '"name"' | wc -l) department entries"
printf '%-44s %12s %10s\n' route "requests/s" p99
C=/api/rsda/baseinfo
run "getChartDataByType major" "$C/getChartDataByType?type=major"
run "getChartDataByType department" "$C/getChartDataByType?type=department"
run "home: dashboardStats" "$C/dashboardStats"
run "home: dashboardReminders" "$C/dashboardReminders"
run "home: getChartDataByType sex" "$C/getChartDataByType?type=sex"
run "home: getChartDataByType educational" "$C/getChartDataByType?type=educational"
run "home: getChartDataByType department" "$C/getChartDataByType?type=department"
"$RAW" "$KV_TEST_MYSQL_PORT" "$DB" 16 "$SECS"

# The 100,000-person case: 90,000 more active persons in the same 50 top departments. One
# department chart request alone (the median of five), then wrk with its timeouts (wrk's 2 s).
mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$KV_TEST_MYSQL_PORT" -uroot \
  --default-character-set=utf8mb4 "$DB" -e "INSERT INTO baseinfo (bid, name, sex, department, sflz)
    SELECT CONCAT('L', seq), CONCAT('人员L', seq), IF(seq % 2, '男', '女'),
    CONCAT('部门', LPAD(seq % 50 + 1, 2, '0'), '/科室', seq % 10), 0 FROM seq_1_to_90000;
    ANALYZE TABLE baseinfo" >/dev/null
P="$C/getChartDataByType?type=department"
one=$(for _ in 1 2 3 4 5; do curl -sf -o /dev/null -w '%{time_total}\n' -H "$AUTH" "$BASE$P"; done |
  sort -n | awk 'NR == 3 { printf "%.1f", $1 * 1000 }')
log=$(wrk -t4 -c16 -d"${SECS}s" --latency -H "$AUTH" "$BASE$P")
printf '100,000 persons, department chart: one request %s ms; %s requests/s, p99 %s, timeouts %s\n' "$one" \
  "$(printf '%s\n' "$log" | awk '/Requests\/sec/ { print $2 }')" \
  "$(printf '%s\n' "$log" | awk '$1 == "99%" { print $2 }')" \
  "$(printf '%s\n' "$log" | awk '/Socket errors/ { gsub(",", ""); print $NF; f = 1 } END { if (!f) print 0 }')"
echo "load average afterwards $(load)"
