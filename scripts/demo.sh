#!/bin/sh
# The main job on the simulated board: load the tuning plug-in as a host does
# and list the items it registered.
set -eu
cd "$(dirname "$0")/.."
bin=build/linux-i686/bin
echo "== tunectl list (simulated VELDOR K900-B NET)"
$bin/tunectl list

# A simulated update end to end, with the board's flash and variables kept in a
# state file in the build tree (started afresh on each run).
work=build/linux-i686/demo
mkdir -p "$work"
rm -f "$work/board.state"
romflash="$bin/romflash --state $work/board.state"

echo
echo "== romflash make-capsule: 100 changed blocks, a new \"SICF\" record, BSA_ data of the same length"
$romflash make-capsule "$work/update.cap" --changed-blocks 100 --seed 2024 | tee "$work/make-capsule.txt"
echo
echo "== romflash check"
$romflash check "$work/update.cap"
echo
echo "== romflash update"
$romflash update "$work/update.cap"
echo
echo "== romflash read"
$romflash read "$work/read.bin"

# The flash against the capsule's image as the update leaves it: the BSA_ data it carried over and the
# record store it merged are compared as the update makes them.
echo
echo "== romflash verify"
$romflash verify "$work/update.cap"
echo
echo "== romflash update again: nothing to write"
$romflash update "$work/update.cap"
