#!/usr/bin/python3
"""A `tunectl --json sensors --watch` history: the temperatures and the fan
speeds of each sample against its time.

    scripts/plot_sensors_watch.py WATCH.jsonl OUT.png

Each line is one sample: an array of readings, or an object with them under
"sensors" and the sample's ISO 8601 "timestamp" (the first sample is t = 0;
without timestamps the samples are numbered). Lines of another shape (the
closing statistics) are passed over.
"""
import datetime
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def samples(path):
    """(time or index, {name: (group, value)}) per sample line."""
    out = []
    with open(path, encoding="utf-8") as watch:
        for line in watch:
            if not line.strip():
                continue
            doc = json.loads(line)
            stamp = None
            if isinstance(doc, dict):
                if "sensors" not in doc:
                    continue
                stamp = doc.get("timestamp") or doc.get("time")
                doc = doc["sensors"]
            when = datetime.datetime.fromisoformat(stamp.replace("Z", "+00:00")) if stamp else len(out)
            out.append((when, {r["name"]: (r["group"], r["value"]) for r in doc}))
    return out


def main(watch_path, out_path):
    taken = samples(watch_path)
    if not taken:
        sys.exit(f"{watch_path}: no samples")
    first = taken[0][0]
    if isinstance(first, datetime.datetime):
        xs = [(t - first).total_seconds() for t, _ in taken]
        xlabel = "time since the first sample (s)"
    else:
        xs = [t for t, _ in taken]
        xlabel = "sample"
    fig, (temps, fans) = plt.subplots(2, 1, sharex=True, figsize=(7, 5.5), dpi=100)
    for axis, group, unit in ((temps, "temperature", "°C"), (fans, "fan", "rpm")):
        names = [n for n, (g, _) in taken[0][1].items() if g == group]
        for name in names:
            ys = [s.get(name, (group, None))[1] for _, s in taken]
            if any(y for y in ys):
                axis.plot(xs, [float("nan") if y is None else y for y in ys], marker=".", label=name)
        axis.set_ylabel(f"{group} ({unit})")
        axis.grid(True, alpha=0.3)
        axis.legend(fontsize="small", loc="center left", bbox_to_anchor=(1.0, 0.5))
    fans.set_xlabel(xlabel)
    temps.set_title("Simulated VELDOR K900-B NET: tunectl sensors --watch")
    fig.tight_layout()
    fig.savefig(out_path, metadata={"Software": None})


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
