#!/usr/bin/env bash
# Starts the services the tests need and stops them when the calling shell exits.
# Sourced by scripts/test.sh before ctest; a developer can source it too:
#   source scripts/test-services.sh && ctest --test-dir build/test -R db_tests
#
# PostgreSQL: a private server in a temporary folder, owned by the "postgres" user when
# running as root (initdb refuses root), on 127.0.0.1 and a free port (several copies of
# this script may run at once), with fsync off. Exports TARN_TEST_PGSQL as ODBC attributes
# ("Servername=127.0.0.1;Port=N;Username=postgres"); database tests make one database per
# test on it. Without PostgreSQL installed, nothing is exported and those tests skip.

tarn_pg_start() {
  local bindir initdb dir port user
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  initdb="$bindir/initdb"
  if [ -z "$bindir" ] || [ ! -x "$initdb" ]; then
    echo "test-services: PostgreSQL is not installed; PostgreSQL test cases will be skipped" >&2
    return 0
  fi
  user=$(id -un)
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tarn-pg-XXXXXX")
  mkdir -p "$dir/sock"
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres: "$dir"
    run=(runuser -u postgres --)
    user=postgres
  fi
  if ! "${run[@]}" "$initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --no-sync >"$dir/initdb.log" 2>&1; then
    echo "test-services: initdb failed:" >&2
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    return 1
  fi
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    # Taken when something answers there.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      continue
    fi
    if "${run[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-p $port -k $dir/sock -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
        start >/dev/null 2>&1; then
      break
    fi
    port=""
  done
  if [ -z "$port" ]; then
    echo "test-services: PostgreSQL did not start:" >&2
    tail -n 20 "$dir/server.log" >&2 || true
    rm -rf "$dir"
    return 1
  fi
  # Case-insensitive text for every database the tests create (they copy template1).
  if ! "$bindir/psql" -q -h 127.0.0.1 -p "$port" -U postgres -d template1 \
      -c "CREATE EXTENSION IF NOT EXISTS citext" >/dev/null 2>"$dir/psql.log"; then
    echo "test-services: citext not available; the add-in's schema will create it per database:" >&2
    cat "$dir/psql.log" >&2
  fi
  TARN_PG_DIR=$dir
  TARN_PG_BIN=$bindir
  TARN_PG_RUN="${run[*]}"
  export TARN_TEST_PGSQL="Servername=127.0.0.1;Port=$port;Username=postgres"
  echo "test-services: PostgreSQL on 127.0.0.1:$port ($dir, as $user)" >&2
}

tarn_pg_stop() {
  if [ -n "${TARN_PG_DIR:-}" ] && [ -d "$TARN_PG_DIR/data" ]; then
    # shellcheck disable=SC2086
    $TARN_PG_RUN "$TARN_PG_BIN/pg_ctl" -D "$TARN_PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$TARN_PG_DIR"
  fi
  unset TARN_TEST_PGSQL TARN_PG_DIR
}

# A server that does not start is reported, and the PostgreSQL test cases then skip with
# their message; the other tests still run.
if ! tarn_pg_start; then
  echo "test-services: WARNING: no PostgreSQL server; PostgreSQL test cases will be skipped" >&2
fi
trap tarn_pg_stop EXIT
