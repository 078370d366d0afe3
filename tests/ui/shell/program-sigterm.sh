#!/usr/bin/env bash
# Starts the program offscreen on simulated backends, made Live, sends SIGTERM and checks:
# Standby logged, the system-state snapshot gone, a clean exit.
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p -m 700 "$work"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
export QT_QPA_PLATFORM=offscreen ORVANE_SIMULATED=1 ORVANE_START_LIVE=1
"$program" >"$work/out.log" 2>&1 &
pid=$!
snapshot="$work/data/Orvane/system-state.json"
for _ in $(seq 1 200); do
  grep -q "LIVE" "$work/out.log" && [ -f "$snapshot" ] && break
  sleep 0.1
done
grep -q "LIVE" "$work/out.log" || { cat "$work/out.log"; echo "never went Live"; exit 1; }
[ -f "$snapshot" ] || { echo "no system-state snapshot while Live"; exit 1; }
# A second start brings the running window forward and ends at once.
second=0
"$program" >"$work/second.log" 2>&1 || second=$?
[ "$second" -eq 0 ] && grep -q "already running" "$work/second.log" || { cat "$work/second.log"; echo "second start: $second"; exit 1; }
kill -0 "$pid" || { echo "the first instance ended"; exit 1; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
cat "$work/out.log"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "Standby; system state restored" "$work/out.log" || { echo "Standby not logged"; exit 1; }
[ ! -e "$snapshot" ] || { echo "snapshot left behind"; exit 1; }
# The launcher entry written at launch passes the validator.
desktop-file-validate "$work/data/applications/orvane.desktop"
echo "ok"
