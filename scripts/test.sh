#!/usr/bin/env bash
# Builds Quelvo and runs every test (unit tests, the host test on the built modules and the
# benchmark smoke pass) under a virtual X display. It turns the tests and benchmarks on itself,
# so a build folder that ./scripts/install.sh configured without them is reconfigured;
# QUELVO_CMAKE_ARGS still has the last word (CI turns the benchmarks off for its sanitizer build).
# A run that finds no test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

QUELVO_CMAKE_ARGS="-DQUELVO_BUILD_TESTS=ON -DQUELVO_BUILD_BENCHMARKS=ON ${QUELVO_CMAKE_ARGS:-}" ./scripts/build.sh

build_dir=${QUELVO_BUILD_DIR:-build}
cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --output-on-failure --no-tests=error -j "${QUELVO_JOBS:-$(nproc)}" --timeout 900
