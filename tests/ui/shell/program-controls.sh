#!/usr/bin/env bash
# The outside controls of the running program on a private X server: the Stop All hot key
# (Ctrl+Alt+Super+S by default) sent as another program would, orvane-ctl over the control
# socket, each reaching the show and its log, and the phone remote's listener when it is on.
set -euo pipefail
program=$1
ctl=$2
send_keys=$3
work=$4
rm -rf "$work"
mkdir -p -m 700 "$work"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
export ORVANE_SIMULATED=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

mkdir -p "$XDG_CONFIG_HOME/Orvane"
echo '{"remoteEnabled": true}' >"$XDG_CONFIG_HOME/Orvane/defaults.json"

source "$(dirname "$0")/xvfb-start.sh"
start_xvfb
"$program" >"$work/out.log" 2>&1 &
pid=$!
trap 'kill $pid $xvfb 2>/dev/null || true' EXIT

wait_for() {
  for _ in $(seq 1 300); do grep -q "$1" "$work/out.log" && return 0; sleep 0.1; done
  cat "$work/out.log"; echo "never logged: $1"; exit 1
}
wait_for "Global hot keys: X11 key grabs"
wait_for "Control socket: "
wait_for "Phone remote: listening on port [0-9]"

"$send_keys" Control_L Alt_L Super_L s
wait_for "Stop All (global hotkey)"

answer=$("$ctl" stop-all)
[ "$answer" = "Stopped everything." ] || { echo "orvane-ctl stop-all said: $answer"; exit 1; }
wait_for "Stop All (Shortcuts)"
status=0
"$ctl" play-button 4 >"$work/ctl.out" 2>"$work/ctl.err" || status=$?
[ "$status" -eq 1 ] && [ -s "$work/ctl.err" ] || { echo "an empty button gave status $status"; cat "$work/ctl.err"; exit 1; }

kill -TERM "$pid"
wait "$pid"
echo "ok"
