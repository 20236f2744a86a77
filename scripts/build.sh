#!/usr/bin/env bash
# Configures and builds Quelvo. QUELVO_BUILD_DIR, QUELVO_BUILD_TYPE and QUELVO_CMAKE_ARGS adjust it;
# QUELVO_JOBS sets how many compile jobs run at once (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QUELVO_BUILD_DIR:-build}
build_type=${QUELVO_BUILD_TYPE:-Release}

export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${launcher[@]}" ${QUELVO_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "${QUELVO_JOBS:-$(nproc)}"
