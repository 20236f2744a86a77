#!/usr/bin/env bash
# Builds Quelvo, installs the VST3 and VST2 modules into ~/.vst3 and ~/.vst, and runs the
# installed VST3 in the project's host on a few seconds of its test signal.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
QUELVO_CMAKE_ARGS="-DQUELVO_BUILD_TESTS=OFF -DQUELVO_BUILD_BENCHMARKS=OFF ${QUELVO_CMAKE_ARGS:-}" ./scripts/build.sh

build_dir=${QUELVO_BUILD_DIR:-build}
cmake --install "$build_dir"

"$build_dir/tools/host/QuelvoHost_artefacts/Release/QuelvoHost" render \
    --plugin "$HOME/.vst3/Quelvo.vst3" --out "$PWD/quelvo-render.wav" --seconds 4
