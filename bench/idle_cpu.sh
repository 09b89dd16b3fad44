#!/usr/bin/env bash
# Processor time the window takes while nothing moves: starts the program on a
# board under its own virtual display with a private settings folder, lets
# the import end, then reads user + system time from /proc over a quiet span.
# Usage: bench/idle_cpu.sh [PROGRAM] [BOARD] [SETTLE_S] [SPAN_S]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/corvel}
board=${2:-$here/build/sample_board.stl}
settle=${3:-20}
span=${4:-10}
cfg=$(mktemp -d)
server=$(mktemp -d)
export XDG_CONFIG_HOME="$cfg"
unset APPDATA XAUTHORITY
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$server/display" 2>"$server/log" &
xvfb=$!
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$cfg" "$server"' EXIT
for _ in $(seq 300); do
  [ -s "$server/display" ] && break
  sleep 0.1
done
[ -s "$server/display" ] || { echo "idle_cpu.sh: the virtual display did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$server/display")"
"$program" --open "$board" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
kill -0 $pid 2>/dev/null || { echo "idle_cpu.sh: the program ended early" >&2; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$span"
t1=$(ticks); s1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$s0" -v b="$s1" \
  'BEGIN { cpu = t / hz; wall = b - a; printf "idle: %.2f s of processor time in %.2f s = %.1f %% of one core\n", cpu, wall, 100 * cpu / wall }'
