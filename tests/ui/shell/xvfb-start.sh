# Sourced by the program tests: starts a private X server on a display number it picks itself
# and exports DISPLAY; its process id is in $xvfb for the caller to end. Needs $work.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  local number=""
  for _ in $(seq 1 100); do number=$(cat "$work/display" 2>/dev/null || true); [ -n "$number" ] && break; sleep 0.1; done
  [ -n "$number" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$number"
}
