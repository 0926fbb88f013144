#!/usr/bin/env bash
# The test command: runs every test of a build folder. Starts the test servers
# itself when the caller has not (JOV_TEST_PG_PORT unset).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ -z "${JOV_TEST_PG_PORT:-}" ]; then
  source tools/test-servers.sh
  test_servers_start
  trap test_servers_stop EXIT
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/jovxdg.XXXXXX)}
chmod 0700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
