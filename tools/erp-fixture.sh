#!/usr/bin/env bash
# Creates an ERP database from tests/fixtures/erp (schema, then sample rows unless --empty).
#   erp-fixture.sh pg HOST PORT USER DBNAME [--empty]   drops and recreates DBNAME
#   erp-fixture.sh fb DATABASE USER PASSWORD [--empty]  DATABASE: a path (embedded) or
#                                                       HOST/PORT:PATH; an existing file
#                                                       at a local path is replaced
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$here/tests/fixtures/erp

sql_for() {  # $1: memo type
  local f
  for f in "$fixtures/schema.sql" ${with_seed:+"$fixtures/seed.sql"}; do
    sed -e "s/%MEMO%/$1/g" "$f"
  done
}

kind=${1:-}
case "$kind" in
  pg)
    host=$2 port=$3 user=$4 db=$5
    with_seed=1; [ "${6:-}" = "--empty" ] && with_seed=
    export PGHOST=$host PGPORT=$port PGUSER=$user
    [[ $db =~ ^[a-z_][a-z0-9_]*$ ]] || { echo "bad database name: $db" >&2; exit 2; }
    psql -q -v ON_ERROR_STOP=1 -d postgres -c "DROP DATABASE IF EXISTS $db" >/dev/null
    psql -q -v ON_ERROR_STOP=1 -d postgres -c "CREATE DATABASE $db ENCODING 'UTF8' TEMPLATE template0" >/dev/null
    sql_for TEXT | psql -q -v ON_ERROR_STOP=1 -d "$db" >/dev/null
    ;;
  fb)
    database=$2 user=$3 password=$4
    with_seed=1; [ "${5:-}" = "--empty" ] && with_seed=
    if [[ $database != *:* ]]; then
      rm -f "$database"; mkdir -p "$(dirname "$database")"
    else
      # A database left on the server by an earlier run is dropped, as on PostgreSQL.
      echo "CONNECT '$database' USER '$user' PASSWORD '$password'; DROP DATABASE;" |
        isql-fb -q >/dev/null 2>&1 || true
    fi
    {
      echo "SET SQL DIALECT 3;"
      echo "CREATE DATABASE '$database' USER '$user' PASSWORD '$password' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;"
      sql_for "BLOB SUB_TYPE TEXT"
      echo "COMMIT;"
    } | isql-fb -q -bail -ch UTF8 >/dev/null
    ;;
  *)
    sed -n '2,6p' "$0" >&2
    exit 2
    ;;
esac
