#!/usr/bin/env bash
# The check every test of a sound server waits for: the server CTest points it at
# (PULSE_SERVER) answers, and is the server the test is named for. Without the variable
# scripts/pulse-env exports for a started server, there is nothing to check: the tests of that
# server skip themselves. Usage: check-sound-server.sh PulseAudio|PipeWire
set -uo pipefail
server=$1
case $server in
  PulseAudio) started=${ORVANE_TEST_PULSE:-} start=start_test_pulse ;;
  PipeWire) started=${ORVANE_TEST_PIPEWIRE:-} start=start_test_pipewire ;;
  *) echo "error: unknown test sound server $server" >&2; exit 2 ;;
esac
if [ -z "$started" ]; then
  echo "no $server test server was started ($start in scripts/pulse-env): its tests skip"
  exit 0
fi
if ! info=$(pactl info 2>&1); then
  echo "error: the $server test server does not answer at $PULSE_SERVER: $info" >&2
  echo "(start it for this build folder: source scripts/pulse-env && $start <build folder>)" >&2
  exit 1
fi
name=$(printf '%s\n' "$info" | sed -n 's/^Server Name: //p')
on_pipewire=no
[[ $name == *"on PipeWire"* ]] && on_pipewire=yes
if [ -z "$name" ] || [ "$on_pipewire" != "$([ "$server" = PipeWire ] && echo yes || echo no)" ]; then
  echo "error: the server at $PULSE_SERVER is \"$name\", not the $server test server" >&2
  exit 1
fi
echo "$server test server: $name at $PULSE_SERVER"
