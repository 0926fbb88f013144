#!/usr/bin/env bash
# The test command: runs every test of a build folder. Starts the test servers
# itself when the caller has not (JOV_TEST_PG_PORT unset).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

# A test program the build does not have runs no test at all: a whole run (no ctest
# arguments) says so and fails, rather than report success over fewer tests; a run of chosen
# tests only warns.
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "run-tests: $build is not a configured build folder (see README, Commands)" >&2
  exit 1
fi
problem=
if grep -q '^JOV_BUILD_DESKTOP:BOOL=OFF' "$build/CMakeCache.txt" &&
   pkg-config --exists Qt6Widgets 2>/dev/null; then
  problem="$build was configured with JOV_BUILD_DESKTOP=OFF, so the configurator's tests are"
  problem+=" not built; configure it with -DJOV_BUILD_DESKTOP=ON and build again"
fi
missing=$(ctest --test-dir "$build" -N 2>/dev/null |
          sed -n 's/^ *Test *#[0-9]*: \(.*\)_NOT_BUILT$/\1/p' | sort -u | tr '\n' ' ')
if [ -z "$problem" ] && [ -n "$missing" ]; then
  problem="test programs not built in $build: ${missing% }; run \"cmake --build $build\" first"
fi
if [ -n "$problem" ]; then
  if [ $# -eq 0 ]; then
    echo "run-tests: $problem" >&2
    exit 1
  fi
  echo "run-tests: warning: $problem" >&2
fi
if [ -z "${JOV_TEST_PG_PORT:-}" ]; then
  source tools/test-servers.sh
  test_servers_start
  trap test_servers_stop EXIT
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/jovxdg.XXXXXX)}
chmod 0700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
