#!/bin/sh
# Makes the Wine prefix the tests run in ($WINEPREFIX), once per build tree.
# A prefix left half-made by an interrupted run is made again.
set -eu
wineboot=$1
ready="$WINEPREFIX/.veldor-ready"
if [ ! -f "$ready" ]; then
  rm -rf "$WINEPREFIX"
  "$wineboot" -i
  touch "$ready"
fi
