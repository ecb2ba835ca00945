#!/usr/bin/env bash
# Tests schema.sql on a throwaway PostgreSQL 15 server (Debian's packages):
# a fresh data folder in a temporary directory, reached only through a unix
# socket there, stopped by its process id and removed however the run ends.
# As root, the server runs as the unprivileged "postgres" user (initdb and
# the server refuse to run as root).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${POSTGRES_BIN:-/usr/lib/postgresql/15/bin}
[[ -x "$bin/initdb" ]] || { echo "PostgreSQL 15 is not installed ($bin)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quenvar-backend-test.XXXXXX")
data="$work/data"
server_pid=""

as_server_user=()
if [[ $(id -u) == 0 ]]; then
  as_server_user=(runuser -u postgres --)
  chown postgres: "$work"
fi

stop_server() {
  if [[ -n "$server_pid" ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill -INT "$server_pid" 2>/dev/null || true # fast shutdown
    for _ in $(seq 50); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT

"${as_server_user[@]}" "$bin/initdb" -D "$data" -U postgres --auth=trust -E UTF8 \
  --no-sync >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
"${as_server_user[@]}" "$bin/pg_ctl" -D "$data" -l "$work/server.log" -w -t 30 \
  -o "-c listen_addresses='' -k $work -c fsync=off" start >/dev/null ||
  { cat "$work/server.log" >&2; exit 1; }
server_pid=$(head -n 1 "$data/postmaster.pid")

psql_run() {
  "${as_server_user[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$work" -U postgres \
    -d postgres "$@"
}

psql_run -f "$here/test/auth_stub.sql" >/dev/null
PGOPTIONS="-c client_min_messages=warning" psql_run -f "$here/schema.sql" >/dev/null
# Running the schema again must work too (it is applied to live projects).
PGOPTIONS="-c client_min_messages=warning" psql_run -f "$here/schema.sql" >/dev/null
psql_run -f "$here/test/profiles_test.sql" 2>&1 | sed -e 's/^psql:[^ ]* NOTICE:  //'
echo "backend schema: all checks passed"
