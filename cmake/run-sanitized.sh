#!/usr/bin/env bash
# Builds the window and application tests and the window monkey with the address and
# undefined-behaviour checks (-DORVANE_SANITIZE=ON) in a folder of their own, and runs them there
# (label "sanitized"). Any finding fails its test, so it fails this.
# Usage: run-sanitized.sh <source folder> <build folder> [arguments of ctest]
set -euo pipefail
source=$1 build=$2
shift 2

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
# What the sanitizers do on a finding; the programs built here (the sample show's maker too) run
# with these.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:handle_abort=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build"
log="$build/build.log"
if ! { cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
         "${launcher[@]}" && cmake --build "$build" --parallel "${ORVANE_SANITIZE_JOBS:-$(nproc)}" --target orvane_sanitized; } \
       >"$log" 2>&1; then
    tail -n 200 "$log"
    exit 1
fi
bash "$source/scripts/build-times" "$build" 3
exec ctest --test-dir "$build" -L sanitized --output-on-failure --parallel "${ORVANE_SANITIZE_JOBS:-$(nproc)}" --timeout 600 "$@"
