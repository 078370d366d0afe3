#!/usr/bin/env bash
# Starts a private X server, runs the program on it through the xcb plugin (not offscreen),
# with a tray host, waits for its window "Orvane" and its tray icon, saves a grab of the whole screen, then ends it with SIGTERM.
# Also checks the clear message when no display is reachable.
set -euo pipefail
program=$1
work=$2
shots=$3
rm -rf "$work"
mkdir -p -m 700 "$work" "$shots"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
export ORVANE_SIMULATED=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# No server at the display: a clear message, no abort.
status=0
DISPLAY=:97 "$program" >"$work/nodisplay.log" 2>&1 || status=$?
cat "$work/nodisplay.log"
[ "$status" -eq 2 ] || { echo "expected status 2 without a display, got $status"; exit 1; }
grep -q "Xvfb\|DISPLAY" "$work/nodisplay.log"

source "$(dirname "$0")/xvfb-start.sh"
start_xvfb
trap 'kill $xvfb 2>/dev/null || true' EXIT
# A tray host on the screen, so the program can show its tray icon.
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
tray=$!
trap 'kill $tray $xvfb 2>/dev/null || true' EXIT
sleep 1
"$program" >"$work/out.log" 2>&1 &
pid=$!
found=""
for _ in $(seq 1 200); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Orvane"'; then found=yes; break; fi
  sleep 0.1
done
sleep 1
xwd -root -silent >"$work/screen.xwd"
python3 "$(dirname "$0")/xwd-to-png.py" "$work/screen.xwd" "$shots/xvfb-screen.png"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
cat "$work/out.log"
[ -n "$found" ] || { echo "the window Orvane never appeared"; exit 1; }
grep -q "Tray icon shown" "$work/out.log" || { echo "no tray icon"; exit 1; }
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
echo "ok"
