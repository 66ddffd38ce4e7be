#!/usr/bin/python3
"""Draws the scan comparison as a bar chart: one panel per tree, one bar per program.

usage: bench/plot_scan.py [-o OUT.svg|OUT.png] RESULTS_DIR | FILE.json...

Reads plain hyperfine JSON (`hyperfine --export-json`): the "results" array, each with
"command", "mean" and "stddev" in seconds. A panel is titled after its file's name
(usr-share.json: "usr-share"). The machine line comes from RESULTS_DIR/machine.txt, or
the machine.txt beside the first file ("date:", "cores:", "processor:" lines); without
one, the chart says the machine is unknown rather than guess it from the machine that
draws. Needs Debian's python3-matplotlib (bash scripts/setup.sh --bench).
"""
import argparse
import json
import os
import shlex
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# Wrappers before the program itself: the label names the program, not them.
WRAPPERS = {"env", "nice", "ionice", "taskset", "timeout", "command", "exec", "sh", "bash"}


def label(command):
    """A short name for a hyperfine command: the program and its options, no paths or redirections.

    "pairvex-cli scan -j 1" stays as is; "/x/build/cli/pairvex-cli scan -q /tmp/t >/dev/null"
    becomes "pairvex-cli scan -q".
    """
    try:
        words = shlex.split(command)
    except ValueError:
        words = command.split()
    kept = []
    for w in words:
        if w in ("|", "&&", ";") or w.startswith(">") or w.startswith("2>"):
            break
        if not kept:
            if "=" in w and not w.startswith("-"):
                continue  # VAR=value before the program
            name = os.path.basename(w)
            if name in WRAPPERS or w.startswith("-") or w.replace(",", "").isdigit():
                continue  # a wrapper, its options and numbers (taskset -c 0)
            kept.append(name)
        elif "/" in w:
            continue  # a tree or a file, the same for every program of the panel
        else:
            kept.append(w)
    return " ".join(kept) if kept else command


def read_machine(path):
    info = {}
    if path and os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                key, sep, value = line.partition(":")
                if sep:
                    info[key.strip()] = value.strip()
    return info


def main():
    ap = argparse.ArgumentParser(description="Bar chart of hyperfine scan results.")
    ap.add_argument("-o", "--output", default="docs/scan-speed.svg")
    ap.add_argument("--machine", help="machine note (default: machine.txt beside the JSON)")
    ap.add_argument("inputs", nargs="+", help="a results folder or hyperfine JSON files")
    args = ap.parse_args()

    files = []
    for p in args.inputs:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, n) for n in os.listdir(p) if n.endswith(".json"))
        else:
            files.append(p)
    if not files:
        sys.exit("plot_scan: no hyperfine JSON given")
    machine_file = args.machine or os.path.join(os.path.dirname(files[0]) or ".", "machine.txt")
    machine = read_machine(machine_file)

    panels = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            results = json.load(f).get("results", [])
        rows = [(label(r["command"]), r["mean"], r.get("stddev") or 0.0) for r in results
                if r.get("mean") is not None]
        if rows:
            panels.append((os.path.splitext(os.path.basename(path))[0], rows))
    if not panels:
        sys.exit("plot_scan: no results in " + ", ".join(files))

    plt.rcParams.update({"svg.fonttype": "none", "font.size": 9,
                         "svg.hashsalt": "pairvex"})  # text stays text; same input, same file
    height = sum(0.32 * len(rows) + 0.75 for _, rows in panels) + 0.9
    fig, axes = plt.subplots(len(panels), 1, figsize=(7.2, height), squeeze=False,
                             gridspec_kw={"height_ratios": [len(r) + 1.2 for _, r in panels]})
    for ax, (tree, rows) in zip(axes[:, 0], panels):
        names = [n for n, _, _ in rows]
        means = [m for _, m, _ in rows]
        errs = [s for _, _, s in rows]
        ours = next((m for n, m, _ in rows if n.startswith("pairvex")), None)
        colours = ["#2b6cb0" if n.startswith("pairvex") else "#a0aec0" for n in names]
        y = range(len(rows))
        ax.barh(y, means, xerr=errs, color=colours, height=0.62,
                error_kw={"elinewidth": 0.8, "capsize": 2, "ecolor": "#4a5568"})
        ax.set_yticks(list(y), names)
        ax.invert_yaxis()
        ax.set_title(tree, loc="left", fontsize=10, fontweight="bold")
        ax.set_xlabel("seconds, mean of the runs (lower is faster)")
        ax.spines[["top", "right"]].set_visible(False)
        top = max(m + s for m, s in zip(means, errs))
        ax.set_xlim(0, top * 1.28)
        for i, (m, s) in enumerate(zip(means, errs)):
            text = "%.2f s" % m if m >= 0.1 else "%.0f ms" % (m * 1000)
            if ours and m > 0:
                text += "  (%.1f×)" % (m / ours)
            ax.text(m + s + top * 0.01, i, text, va="center", fontsize=8)

    cores = machine.get("cores", "?")
    cpu = machine.get("processor", "unknown processor")
    date = machine.get("date", "date unknown")
    title = "Duplicate search, warm cache: %s cores, %s" % (cores, cpu)
    if not machine:
        title = "Duplicate search, warm cache: machine unknown"
    fig.suptitle(title, fontsize=10, x=0.02, ha="left")
    note = "Measured %s with hyperfine. (N×): time as a multiple of Pairvex's first bar." % date
    fig.text(0.02, 0.005, note, fontsize=7, color="#4a5568", ha="left", va="bottom")
    fig.tight_layout(rect=(0, 0.03, 1, 0.97))
    os.makedirs(os.path.dirname(args.output) or ".", exist_ok=True)
    fig.savefig(args.output, metadata={"Date": None} if args.output.endswith(".svg") else None)
    print(args.output)


if __name__ == "__main__":
    main()
