#!/usr/bin/env bash
# Builds Quelvo and runs every test (unit tests, the host test on the built modules and the
# benchmark smoke pass) under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/build.sh

build_dir=${QUELVO_BUILD_DIR:-build}
cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ctest --output-on-failure -j "$(nproc)" --timeout 900
