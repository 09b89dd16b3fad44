#!/usr/bin/env bash
# Sets up and builds (see setup.sh), then runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
