#!/usr/bin/env bash
# Runs one GUI test case on a virtual display of its own: cases that click
# with the pointer, type, and read the screen back cannot then land on
# another case's windows, however many run at once. Listing the cases needs
# no display. Usage: own_display.sh PROGRAM [ARG...]
set -u
for arg in "$@"; do
  if [ "$arg" = --gtest_list_tests ]; then exec "$@"; fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX")" || exit 1
# Xvfb picks a free display number itself and writes it to fd 3 once it
# takes connections, so cases started together never race for one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT

number=""
for _ in $(seq 600); do
  if [ -s "$work/display" ]; then number="$(head -n 1 "$work/display")"; break; fi
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$number" ]; then
  echo "own_display.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  stop
  exit 1
fi

DISPLAY=":$number" "$@" &
child=$!
trap 'kill "$child" 2>/dev/null; wait "$child"; stop; exit 143' TERM
trap 'kill "$child" 2>/dev/null; wait "$child"; stop; exit 130' INT
wait "$child"
status=$?
stop
exit "$status"
