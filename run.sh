#!/usr/bin/env bash
# Sets up and builds (see setup.sh), then starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
if [ -x build/corvel ]; then
  exec build/corvel "$@"
fi
echo "The window of the program is not built yet: see README.md." >&2
exit 1
