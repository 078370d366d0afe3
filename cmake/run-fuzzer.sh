#!/usr/bin/env bash
# Builds a stand-alone libFuzzer project with clang and runs its fuzzer from a folder of seeds.
# Usage: run-fuzzer.sh <clang++> <project folder> <build folder> <fuzzer> <seeds> <seconds> <max length>
# ORVANE_FUZZ_SECONDS in the environment overrides <seconds> (scripts/fuzz).
set -euo pipefail
compiler=$1 project=$2 build=$3 fuzzer=$4 seeds=$5 seconds=${ORVANE_FUZZ_SECONDS:-$6} maxlen=$7

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
mkdir -p "$build"
log="$build/build.log"
if ! { cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
         "${launcher[@]}" && cmake --build "$build" --parallel 2 --target "$fuzzer"; } >"$log" 2>&1; then
    cat "$log"
    exit 1
fi

# The corpus grows in the build folder; the seeds in the source tree stay as they are.
corpus="$build/corpus"
mkdir -p "$corpus"
cp -f "$seeds"/* "$corpus"/
cd "$build"
exec "./$fuzzer" -max_total_time="$seconds" -max_len="$maxlen" -print_final_stats=1 "$corpus"
