#!/usr/bin/env bash
# Order writing against the bare insert loop on every test ERP, then once more on a
# PostgreSQL that runs with fsync on (durable commits, as in production).
#   bench/grava-dados.sh [orders [rounds]]   (BUILD_DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${BUILD_DIR:-build}/bench/grava_dados_bench
source tools/test-servers.sh
trap test_servers_stop EXIT
test_servers_start >/dev/null
"$bench" "${1:-1000}" "${2:-3}"
pg_stop
JOV_PG_FSYNC=on pg_start >/dev/null
"$bench" "${1:-1000}" "${2:-3}" PostgreSQL
