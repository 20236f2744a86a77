#!/usr/bin/env bash
# Builds Quelvo, installs the VST3, VST2 and CLAP modules into ~/.vst3, ~/.vst and ~/.clap, and
# runs the installed VST3 and CLAP modules in the project's host on a few seconds of its test signal.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
QUELVO_CMAKE_ARGS="-DQUELVO_BUILD_TESTS=OFF -DQUELVO_BUILD_BENCHMARKS=OFF ${QUELVO_CMAKE_ARGS:-}" ./scripts/build.sh

build_dir=${QUELVO_BUILD_DIR:-build}
cmake --install "$build_dir"

host="$build_dir/tools/host/QuelvoHost_artefacts/Release/QuelvoHost"
"$host" render --plugin "$HOME/.vst3/Quelvo.vst3" --out "$PWD/quelvo-render.wav" --seconds 4
"$host" render --plugin "$HOME/.clap/Quelvo.clap" --out "$PWD/quelvo-render-clap.wav" --seconds 4
