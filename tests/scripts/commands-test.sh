#!/usr/bin/env bash
# Checks scripts/run, scripts/test and scripts/bench-sound-servers with stand-ins on PATH for
# the package tools, cmake, clang-format, ctest and the sound servers. Usage: commands-test.sh <case>
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fakes="$work/fakes"
build="$work/build"
mkdir -p "$fakes" "$build"
export ORVANE_BUILD_DIR="$build"
export PATH="$fakes:$PATH"
export FAKE_LOG="$work/calls"
export ORVANE_TEST_SERVER_WAIT=2 # seconds for a stand-in server to answer

fake() { # fake <name> <body>
  printf '#!/usr/bin/env bash\necho "%s $*" >>"$FAKE_LOG"\n%s\n' "$1" "$2" >"$fakes/$1"
  chmod +x "$fakes/$1"
}

# Every package is present, nothing is installed.
fake dpkg-query 'echo "install ok installed"'
fake apt-get 'exit 1'
fake sudo 'exit 1'
# cmake configures nothing; a build leaves a library folder named like the program, and a tool.
fake cmake 'if [ "$1" = --build ]; then mkdir -p "$2/Orvane" "$2/bin"; printf "#!/bin/sh\n" >"$2/bin/orvane-devices"; chmod +x "$2/bin/orvane-devices"; fi'
fake clang-format 'exit 0'
fake ctest 'exit 0'
# PipeWire's parts start, and its pulse server answers as PipeWire with both test sinks; the
# PulseAudio stand-ins of each case decide the first server.
fake dbus-daemon 'echo "unix:path=$XDG_RUNTIME_DIR/bus"; echo 1'
fake pipewire 'touch "$XDG_RUNTIME_DIR/pipewire-0"'
fake wireplumber 'exit 0'
fake pipewire-pulse 'exit 0'
pipewire_pactl='if [[ ${PULSE_SERVER:-} == *pipewire-runtime* ]]; then
  case $1 in
    info) echo "Server Name: PulseAudio (on PipeWire 0.3.65)" ;;
    list) printf "1\torvane_test_pa\n2\torvane_test_speakers\n" ;;
    get-default-sink) echo orvane_test_pa ;;
  esac
  exit 0
fi'

fail() {
  echo "FAIL: $*" >&2
  echo "--- calls:" >&2
  cat "$FAKE_LOG" >&2 2>/dev/null
  exit 1
}

expect_run_refuses() {
  bash "$repo/scripts/run" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -ne 0 ] || fail "scripts/run succeeded without an application"
  grep -q "not built yet" "$work/err" || fail "no plain message: $(cat "$work/err")"
  grep -q "scripts/test" "$work/err" || fail "does not name the test command"
  grep -q "$build/bin/orvane-devices" "$work/err" || fail "does not name the built tool"
  grep -q "Is a directory" "$work/err" && fail "tried to run a folder"
  return 0
}

# The test command fails without running ctest, and shows what the server said.
expect_test_fails() {
  bash "$repo/scripts/test" >"$work/out" 2>"$work/err"
  [ $? -ne 0 ] || fail "scripts/test succeeded without a working sound server"
  grep -q "$1" "$work/err" || fail "the server's log is not shown: $(cat "$work/err")"
  grep -q "^ctest" "$FAKE_LOG" && fail "ctest ran without a sound server"
  return 0
}

case $1 in
run_without_app)
  expect_run_refuses
  ;;
run_with_shadowing_folder)
  mkdir -p "$build/bin/Orvane"
  expect_run_refuses
  ;;
run_starts_app)
  mkdir -p "$build/bin"
  printf '#!/bin/sh\necho "started with $*"\n' >"$build/bin/Orvane"
  chmod +x "$build/bin/Orvane"
  out=$(bash "$repo/scripts/run" --show "My Fair" 2>"$work/err") || fail "run failed: $(cat "$work/err")"
  [ "$out" = "started with --show My Fair" ] || fail "unexpected output: $out"
  ;;
test_fails_when_server_refuses)
  fake pulseaudio 'if [ "$1" = --kill ]; then exit 1; fi; echo "E: [pulseaudio] main.c: Daemon startup failed (stand-in)." >&2; exit 1'
  fake pactl 'exit 1'
  expect_test_fails "Daemon startup failed (stand-in)"
  ;;
test_fails_when_server_is_silent)
  fake pulseaudio 'exit 0'
  fake pactl 'echo "Connection failure: Connection refused (stand-in)" >&2; exit 1'
  expect_test_fails "Connection refused (stand-in)"
  ;;
test_fails_when_pipewire_refuses)
  fake pulseaudio 'exit 0'
  fake pactl 'exit 0'
  fake pipewire 'echo "E: pipewire: failed to create context (stand-in)" >&2; exit 1'
  expect_test_fails "failed to create context (stand-in)"
  ;;
test_fails_when_pipewire_is_not_pipewire)
  fake pulseaudio 'exit 0'
  fake pactl 'echo "Server Name: pulseaudio"'
  expect_test_fails "Server Name: pulseaudio"
  ;;
test_runs_ctest_with_server)
  fake pulseaudio 'exit 0'
  fake pactl "$pipewire_pactl"
  fake ctest 'env | grep -q "^ORVANE_TEST_PULSE=1$" && env | grep -q "^ORVANE_TEST_PIPEWIRE=1$" || exit 7'
  bash "$repo/scripts/test" -R Json --repeat until-fail:2 >"$work/out" 2>"$work/err" || fail "scripts/test failed: $(cat "$work/err")"
  grep -q "^ctest .* -R Json --repeat until-fail:2$" "$FAKE_LOG" || fail "arguments did not reach ctest"
  ;;
bench_runs_each_server)
  fake pulseaudio 'exit 0'
  fake pactl "$pipewire_pactl"
  mkdir -p "$build/bin"
  printf '#!/bin/sh\necho "bench $ORVANE_TEST_SOUND_SERVER $PULSE_SERVER $*"\n' >"$build/bin/orvane_bench"
  chmod +x "$build/bin/orvane_bench"
  bash "$repo/scripts/bench-sound-servers" --benchmark_filter=Cue >"$work/out" 2>"$work/err" ||
    fail "bench-sound-servers failed: $(cat "$work/err")"
  grep -q "^bench PulseAudio unix:$build/pulse-runtime/pulse/native --benchmark_context=sound_server=PulseAudio --benchmark_filter=Cue$" "$work/out" ||
    fail "no PulseAudio run: $(cat "$work/out")"
  grep -q "^bench PipeWire unix:$build/pipewire-runtime/pulse/native --benchmark_context=sound_server=PipeWire --benchmark_filter=Cue$" "$work/out" ||
    fail "no PipeWire run: $(cat "$work/out")"
  ;;
build_times_from_log)
  # The last build of each object counts; outputs that are not objects do not.
  printf '%s\n' '# ninja log v5' \
    '0 9000 1 a/x.cpp.o 1' '0 2000 1 bin/tool 2' '0 30000 1 a/y.cxx.o 3' '0 500 1 a/z.cpp.o 4' \
    '100 1100 2 a/x.cpp.o 5' >"$build/.ninja_log"
  out=$(bash "$repo/scripts/build-times" "$build" 2) || fail "build-times failed"
  expected=$(printf '%s\n' "Compile time: 0.5 minutes summed over 3 compiles (each as last built)" \
    "Costliest compiles:" "    30.0 s  a/y.cxx.o" "     1.0 s  a/x.cpp.o")
  [ "$out" = "$expected" ] || fail "unexpected output: $out"
  rm "$build/.ninja_log"
  out=$(bash "$repo/scripts/build-times" "$build") || fail "build-times failed without a log"
  [[ $out == "No build log in $build"* ]] || fail "unexpected output without a log: $out"
  ;;
format_names_each_file_once)
  # Many files go to one clang-format; the check names those it reports, each once.
  fake clang-format 'for f; do case $f in *Json.cpp|*Paths.cpp) printf "%s:1:4: error: code should be clang-formatted [-Wclang-format-violations]\nint   x;\n   ^\n%s:2:1: error: code should be clang-formatted [-Wclang-format-violations]\n" "$f" "$f" >&2; exit_code=1 ;; esac; done; exit ${exit_code:-0}'
  bash "$repo/scripts/check-format" >"$work/out" 2>"$work/err" && fail "unformatted files passed"
  [ "$(grep -c '^  ' "$work/err")" = 2 ] || fail "not each file once: $(cat "$work/err")"
  grep -q "^  Orvane/base/Json.cpp$" "$work/err" && grep -q "^  Orvane/base/Paths.cpp$" "$work/err" ||
    fail "the files are not named: $(cat "$work/err")"
  [ "$(grep -c "^clang-format" "$FAKE_LOG")" -lt 100 ] || fail "one clang-format a file"
  fake clang-format 'echo "error: unknown option (stand-in)" >&2; exit 1'
  bash "$repo/scripts/check-format" >"$work/out" 2>"$work/err" && fail "a failing clang-format passed"
  grep -q "unknown option (stand-in)" "$work/err" || fail "the failure is not shown: $(cat "$work/err")"
  ;;
fuzz_runs_longer)
  fake ctest 'echo "seconds=$ORVANE_FUZZ_SECONDS" >>"$FAKE_LOG"'
  bash "$repo/scripts/fuzz" 120 -j 2 >"$work/out" 2>"$work/err" || fail "scripts/fuzz failed: $(cat "$work/err")"
  grep -q "^ctest --test-dir $build -L fuzz --output-on-failure --timeout 1020 -j 2$" "$FAKE_LOG" ||
    fail "ctest not run on the fuzzers for 120 s"
  grep -q "^seconds=120$" "$FAKE_LOG" || fail "the fuzzers were not given 120 s"
  bash "$repo/scripts/fuzz" -R coverage >"$work/out" 2>"$work/err" || fail "scripts/fuzz failed: $(cat "$work/err")"
  grep -q "^seconds=600$" "$FAKE_LOG" || fail "the fuzzers were not given 600 s unless told"
  grep -q -- "--timeout 1500 -R coverage$" "$FAKE_LOG" || fail "arguments did not reach ctest"
  ;;
*)
  fail "unknown case $1"
  ;;
esac
echo "ok: $1"
