#!/usr/bin/env bash
# Runs a window test under its own virtual display, with a private settings
# folder and a time limit, so that no test touches the user's files or hangs.
set -u
cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
export XDG_CONFIG_HOME="$cfg"
unset APPDATA
exec timeout 600 xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
