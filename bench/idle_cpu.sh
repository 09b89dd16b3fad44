#!/usr/bin/env bash
# Processor time the window takes while nothing moves: starts the program on a
# board under its own virtual display with a private settings folder (the
# window tests' runner), lets the import end, then reads user + system time
# from /proc over a quiet span.
# Usage: bench/idle_cpu.sh [PROGRAM] [BOARD] [SETTLE_S] [SPAN_S]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${CVL_IDLE_INSIDE:-}" ]; then
  CVL_IDLE_INSIDE=1 exec "$here/tests/support/gui_run.sh" "$0" "$@"
fi
program=${1:-$here/build/corvel}
board=${2:-$here/build/sample_board.stl}
settle=${3:-20}
span=${4:-10}
"$program" --open "$board" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT
sleep "$settle"
kill -0 $pid 2>/dev/null || { echo "idle_cpu.sh: the program ended early" >&2; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$span"
t1=$(ticks); s1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$s0" -v b="$s1" \
  'BEGIN { cpu = t / hz; wall = b - a; printf "idle: %.2f s of processor time in %.2f s = %.1f %% of one core\n", cpu, wall, 100 * cpu / wall }'
