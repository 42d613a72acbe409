#!/usr/bin/env python3
"""Compares Aurvel builds side by side against x42 dpl alone and the LSP multiband + limiter
chain, in interleaved rounds on one core, and prints each one's median CPU seconds and the
medians of the per-round ratios.

  side_by_side.py --rounds 7 --input mix44.wav --input mix48.wav \\
      --build before=OLD/bench/peers/aurvel-peer-host:OLD/lv2 \\
      --build after=NEW/bench/peers/aurvel-peer-host:NEW/lv2

Each build's LV2 directory holds its own Aurvel.lv2 and is the only Aurvel on LV2_PATH while
that build runs, so two builds of the same plug-in never meet."""

import argparse
import json
import os
import statistics
import subprocess

import chains

PEERS = {
    "x42 dpl": [chains.DPL],
    "lsp mb + lsp limiter": chains.MULTIBAND_CHAINS["lsp multiband + lsp limiter"],
}


def cpu_seconds(host, lv2_dir, infile, plugins, core):
    args = ["taskset", "-c", core, host, infile]
    for uri, controls in plugins:
        args += ["--plugin", uri]
        for symbol, value in controls.items():
            args += ["--set", f"{symbol}={value}"]
    env = dict(os.environ, LV2_PATH=f"{lv2_dir}:/usr/lib/lv2")
    done = subprocess.run(args, capture_output=True, text=True, env=env, check=True)
    return json.loads(done.stdout.strip().splitlines()[-1])["cpuSeconds"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--core", default="0")
    parser.add_argument("--input", action="append", required=True)
    parser.add_argument("--build", action="append", required=True, help="NAME=HOST:LV2DIR")
    options = parser.parse_args()

    builds = []
    for described in options.build:
        name, rest = described.split("=", 1)
        host, lv2_dir = rest.split(":", 1)
        builds.append((name, host, lv2_dir))
    # The peers run in the first build's host.
    runs = [(name, host, lv2_dir, [chains.AURVEL_LV2]) for name, host, lv2_dir in builds]
    runs += [(name, builds[0][1], builds[0][2], plugins) for name, plugins in PEERS.items()]

    seconds = {}
    for _ in range(options.rounds):
        for infile in options.input:
            for name, host, lv2_dir, plugins in runs:
                seconds.setdefault((infile, name), []).append(
                    cpu_seconds(host, lv2_dir, infile, plugins, options.core))

    names = [r[0] for r in runs]
    print(f"{'input':30} " + " ".join(f"{n:>20}" for n in names))
    for infile in options.input:
        print(f"{os.path.basename(infile):30} " +
              " ".join(f"{statistics.median(seconds[(infile, n)]):20.4f}" for n in names))
    print("\nper-round ratios, median (range): peer CPU / the build's")
    for name, _, _ in builds:
        for infile in options.input:
            own = seconds[(infile, name)]
            cells = []
            for peer in PEERS:
                ratios = [p / a for p, a in zip(seconds[(infile, peer)], own)]
                cells.append(f"{peer} {statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f})")
            print(f"  {name:>10} {os.path.basename(infile):24} " + "   ".join(cells))


if __name__ == "__main__":
    main()
