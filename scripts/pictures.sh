#!/bin/sh
# The README's pictures, measured on the simulated board with the tools of the linux-i686 preset:
# the fan curve from sensor readings at CPU and motherboard temperatures set with --sensor, and a
# sensors --watch history. The tools' JSON stays in build/linux-i686/pictures/, the PNGs go to docs/.
set -eu
cd "$(dirname "$0")/.."
tunectl=build/linux-i686/bin/tunectl
work=build/linux-i686/pictures
mkdir -p "$work" docs

# One sensors document a line, one line per temperature; the fans' sources (CPU, motherboard) are set alike.
: >"$work/fan_sweep.jsonl"
for t in $(seq 10 5 100); do
  $tunectl --json --sensor temperature:0="$t" --sensor temperature:2="$t" sensors |
    /usr/bin/python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin)))' >>"$work/fan_sweep.jsonl"
done
scripts/plot_fan_curve.py "$work/fan_sweep.jsonl" docs/fan_curve.png

$tunectl --json sensors --watch 1 --samples 10 >"$work/sensors_watch.jsonl"
scripts/plot_sensors_watch.py "$work/sensors_watch.jsonl" docs/sensors_watch.png
echo "pictures: docs/fan_curve.png docs/sensors_watch.png"
