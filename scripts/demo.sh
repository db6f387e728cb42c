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

# The image read back against the capsule's image, over the upper 16 MiB that holds every region the
# module writes: only the BSA_ data the update carried over and the merged record store may differ.
echo
echo "== compare the image read back with the capsule's image (flash offsets 0x01000000 and up)"
bsa=$(sed -n 's/.*BSA_ block at \(0x[0-9A-Fa-f]*\), \([0-9]*\) data bytes.*/\1 \2/p' "$work/make-capsule.txt")
set -- $bsa
bsa_data=$(($1 + 8))
bsa_end=$((bsa_data + $2))
upper=$((0x01000000))
store=$((0x01064000))
store_end=$((store + 0x4000))
cmp -l -i "$upper:$((upper + 4096))" "$work/read.bin" "$work/update.cap" >"$work/differences.txt" || true
awk -v upper="$upper" -v bsa="$bsa_data" -v bsa_end="$bsa_end" -v store="$store" -v store_end="$store_end" '
  { o = upper + $1 - 1
    if (o >= bsa && o < bsa_end) carried++
    else if (o >= store && o < store_end) merged++
    else other++ }
  END {
    printf "   %d bytes differ inside the carried-over BSA_ data\n", carried
    printf "   %d bytes differ inside the merged record store\n", merged
    printf "   %d bytes differ anywhere else\n", other
    if (other > 0) { print "   the flash does not hold the capsule'"'"'s image"; exit 1 }
    print "   the flash holds the capsule'"'"'s image"
  }' "$work/differences.txt"
