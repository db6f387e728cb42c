#!/bin/sh
# The main job on the simulated board: load the tuning plug-in as a host does
# and list the items it registered.
set -eu
cd "$(dirname "$0")/.."
bin=build/linux-i686/bin
echo "== tunectl list (simulated VELDOR K900-B NET)"
$bin/tunectl list
