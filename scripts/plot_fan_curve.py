#!/usr/bin/python3
"""The simulated fan curve: each fan's speed against the temperature of its
source, from `tunectl --json sensors` documents (one a line) taken at
temperatures set with --sensor.

    scripts/plot_fan_curve.py SWEEP.jsonl OUT.png
"""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# The fans whose drive follows a temperature, with that temperature's reading.
FAN_SOURCES = {
    "CPU Fan": "CPU",
    "AIO Pump": "CPU",
    "Chassis Fan 1": "Motherboard",
    "Chassis Fan 2": "Motherboard",
    "Chassis Fan 3": "Motherboard",
    "Chassis Fan 4": "Motherboard",
}


def readings(line):
    """The readings of one sensors document: an array, or an object holding one under "sensors"."""
    doc = json.loads(line)
    return doc["sensors"] if isinstance(doc, dict) else doc


def main(sweep_path, out_path):
    curves = {fan: [] for fan in FAN_SOURCES}
    with open(sweep_path, encoding="utf-8") as sweep:
        for line in sweep:
            if not line.strip():
                continue
            values = {r["name"]: r["value"] for r in readings(line)}
            for fan, source in FAN_SOURCES.items():
                if values.get(fan) is not None and values.get(source) is not None:
                    curves[fan].append((values[source], values[fan]))
    # Fans that follow one source alike are one line.
    lines = {}
    for fan, points in curves.items():
        if points:
            lines.setdefault((FAN_SOURCES[fan], tuple(sorted(points))), []).append(fan)
    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
    for (source, points), fans in lines.items():
        ax.plot([p[0] for p in points], [p[1] for p in points], marker=".", label=f"{', '.join(fans)} ({source})")
    ax.set_xlabel("temperature of the fan's source (°C, set with --sensor)")
    ax.set_ylabel("fan speed (rpm)")
    ax.set_title("Simulated VELDOR K900-B NET: fan speed against temperature")
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize="small", loc="lower right")
    fig.tight_layout()
    fig.savefig(out_path, metadata={"Software": None})


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
