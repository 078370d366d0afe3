#!/usr/bin/env bash
# Builds the protocol fuzzer with clang and runs it for the given number of seconds.
# Usage: run-fuzz.sh <clang++ 16 or later> <build folder> <seconds>
# ORVANE_FUZZ_SECONDS in the environment overrides <seconds> (scripts/fuzz).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
compiler=$1
build=$2
seconds=${ORVANE_FUZZ_SECONDS:-${3:-30}}

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
mkdir -p "$build"
log="$build/build.log"
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
         "${launcher[@]}" && cmake --build "$build" --parallel 2; } >"$log" 2>&1; then
    cat "$log"
    exit 1
fi

corpus="$build/corpus"
mkdir -p "$corpus"
# A few valid inputs to start from.
printf '%s' '{"box":{"_0":"AAAAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAA=="}}' >"$corpus/box"
printf '%s' '{"hello":{"phoneKey":"AQ==","ephemeral":"Ag=="}}' >"$corpus/hello"
printf '%s' '{"invite":{"url":"orvane://pair?d=e30","reason":"x"}}' >"$corpus/invite"
printf '%s' '{"status":{"_0":{"macName":"M","armed":true,"held":false,"outputMissing":false,"nextCueAt":250,"sequence":{"title":"S","step":0,"count":2,"stepTitle":"A","waitingForGo":true,"secondsLeft":1.5},"mode":{"standbyNeedsCode":true}}}}' >"$corpus/status"
printf '%s' '{"board":{"_0":[{"slot":1,"title":"T","duration":3,"subtitle":""}]}}' >"$corpus/board"
printf '%s' '{"setLive":{"_0":false,"code":"1234","requestID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}' >"$corpus/setLive"
printf '%s' '{"liveAudio":{"seq":4294967295,"pcm":"AQIDBA=="}}' >"$corpus/liveAudio"
printf '%s' 'orvane://pair?d=eyJ2ZXJzaW9uIjoxLCJtYWNOYW1lIjoiTSIsInNlcnZpY2VOYW1lIjoiUyIsImhvc3RzIjpbXSwicG9ydCI6MSwibWFjS2V5IjoiQVE9PSIsInRva2VuIjoiQWc9PSJ9' >"$corpus/link"
# A message, a NUL byte and a second message: must be refused as a whole.
printf '{"setLive":{"_0":false,"code":"1234","requestID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}\000{"status":{}}' >"$corpus/nul"
printf '%s' 'abcd-efgh' >"$corpus/code"
printf '%s' '[-0,1.5e-3,18446744073709551616,"\u00e9\ud83d\ude00\n",{"a":1,"a":null},true,false,null]' >"$corpus/json"
printf '\357\273\277 {"\303\251\342\202\254\360\237\230\200":[[]]}' >"$corpus/json-utf8"
printf '%s' '23456789' >"$corpus/code-bare"
printf '\040\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037\040\004DATAtexttextproofproofproofproofproofproofproo' >"$corpus/proof"
printf '\000\200\377\177\001\000' >"$corpus/pcm"
printf '\001\000\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017{}' >"$corpus/envelope"

cd "$build"
exec ./cairnwire_fuzzer -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 "$corpus"
