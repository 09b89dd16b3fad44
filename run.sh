#!/usr/bin/env bash
# Sets up and builds (see setup.sh), then starts the program on FILE, or on
# the sample board that the build makes when no argument is given.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
if [ $# -eq 0 ]; then
  exec build/corvel --open build/sample_board.stl
fi
exec build/corvel "$@"
