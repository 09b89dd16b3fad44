#!/usr/bin/env bash
# Runs a window test under its own virtual display, with a private settings
# folder and a time limit, so that no test touches the user's files or hangs.
# The server picks a free display itself (-displayfd): xvfb-run -a can give
# two tests started at the same moment one display, and one of them then
# fails to connect. -noreset keeps the display up between two windows of
# one test (a reset refuses connections for a moment).
set -u
cfg=$(mktemp -d)
server=$(mktemp -d)
export XDG_CONFIG_HOME="$cfg"
unset APPDATA XAUTHORITY
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$server/display" 2>"$server/log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$cfg" "$server"' EXIT
for _ in $(seq 300); do
  [ -s "$server/display" ] && break
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.1
done
if ! [ -s "$server/display" ]; then
  echo "gui_run.sh: the virtual display did not start" >&2
  cat "$server/log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$server/display")"
timeout 600 "$@"
