#!/usr/bin/env bash
# Builds the libFuzzer target over the settings readers (host state, preset files, the clipboard
# text, the global settings files) with clang, ASan and UBSan, and fuzzes it for a bounded time.
# QUELVO_FUZZ_SECONDS sets the time (60 by default); further arguments go to libFuzzer, e.g.
# -jobs=8 -workers=8. A crash or a sanitizer report fails the script and leaves the input in
# build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QUELVO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${QUELVO_FUZZ_SECONDS:-60}

export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DQUELVO_FUZZ=ON -DQUELVO_BUILD_TESTS=OFF -DQUELVO_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --target QuelvoFuzz -j "${QUELVO_JOBS:-$(nproc)}"

root=$PWD
build_dir=$(cd "$build_dir" && pwd)
fuzzer="$build_dir/tests/fuzz/QuelvoFuzz"
seeds="$build_dir/fuzz-seeds"
corpus="$build_dir/fuzz-corpus"
crashes="$build_dir/crashes"
mkdir -p "$seeds" "$corpus" "$crashes"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Seeds in the current format, next to the folder of known bad files.
QUELVO_FUZZ_WRITE_SEEDS="$seeds" "$fuzzer"

# From the build folder, where -jobs leaves its fuzz-N.log files.
cd "$build_dir"
"$fuzzer" "$corpus" "$seeds" "$root/tests/data/bad-presets" \
    -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$@"
