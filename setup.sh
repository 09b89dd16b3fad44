#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# then configures and builds into build/ on all cores. Sourced by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

packages=(g++ cmake ninja-build libpolyclipping-dev libcgal-dev libgmp-dev libmpfr-dev
  libboost-dev libglfw3-dev libgl-dev libimgui-dev libstb-dev libfreetype-dev
  libcurl4-openssl-dev fonts-dejavu-core libgtest-dev libbenchmark-dev xvfb xauth
  libgl1-mesa-dri zenity xdg-utils openssl libssl-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
