#!/usr/bin/env bash
# Runs kelvor on the (virtual) display it is given and presses Connect the way
# a user would: focus the login window, press Enter (Connect is the form's
# default button). Waits for kelvor to end and returns its exit status.
#
#   press-connect.sh SCREENSHOT KELVOR [ARGS...]
#
# SCREENSHOT is taken of the whole screen just before Connect is pressed.
set -u
shot="$1"; shift
kelvor="$1"; shift

"$kelvor" "$@" &
pid=$!

wid="$(timeout 30 xdotool search --sync --onlyvisible --name '^Solvane' 2>/dev/null | head -n 1)"
if [ -z "$wid" ]; then
  echo "press-connect: the login window did not appear" >&2
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
fi
# Let the form settle (session selected, focus in the User field).
sleep 1
import -window root "$shot" 2>/dev/null || true
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
sleep 0.3
xdotool key --clearmodifiers Return

# The road: login, update, client start; kelvor ends with the client.
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "press-connect: kelvor did not end within 60 s" >&2
  import -window root "${shot%.png}-stuck.png" 2>/dev/null || true
  kill "$pid" 2>/dev/null
fi
wait "$pid"
