#!/usr/bin/env python3
"""Renders one 60-second stereo 48 kHz file through Aurvel and through the peers a Linux
user would reach for, all in the same small LV2 host, plus aurvel-cli render, and prints
CPU seconds, speed, loudness and 16x true peak for each, with Aurvel's ratios."""

import json
import os
import resource
import subprocess
import sys
import tempfile

import chains

CEILING_DB = -1.0


def run_host(host, infile, plugins, outfile=None):
    args = [host, infile] + ([outfile] if outfile else [])
    for uri, controls in plugins:
        args += ["--plugin", uri]
        for symbol, value in controls.items():
            args += ["--set", f"{symbol}={value}"]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        return {"error": done.stderr.strip() or f"exit {done.returncode}"}
    return json.loads(done.stdout.strip().splitlines()[-1])


def run_cli(cli, infile, outfile):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run([cli, "render", infile, outfile, "--bits", "32f", "--json"],
                          capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        return {"error": done.stderr.strip()}
    report = json.loads(done.stdout)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return {"cpuSeconds": cpu, "realtimeFactor": report["seconds"] / cpu if cpu > 0 else 0,
            "integratedLufs": report.get("outputLufs"), "truePeakDb": None, "seconds": report["seconds"],
            "file": outfile}


def main():
    host, cli, infile = sys.argv[1], sys.argv[2], sys.argv[3]
    rows = []
    rows.append(("Aurvel (LV2, push 100, defaults)", run_host(host, infile, [chains.AURVEL_LV2])))
    with tempfile.TemporaryDirectory() as tmp:
        cli_row = run_cli(cli, infile, os.path.join(tmp, "cli.wav"))
        if "error" not in cli_row:
            # The same 16x meter as the others: the host with no plug-in only measures.
            measured = run_host(host, cli_row["file"], [])
            cli_row["truePeakDb"] = measured.get("truePeakDb")
        rows.append(("aurvel-cli render (whole process)", cli_row))
    for name, plugins in chains.LIMITERS.items():
        rows.append((name, run_host(host, infile, plugins)))
    for name, plugins in chains.MULTIBAND_CHAINS.items():
        rows.append((name, run_host(host, infile, plugins)))

    aurvel = rows[0][1]
    print(f"{'chain':40} {'CPU s':>8} {'x real':>8} {'LUFS':>7} {'dBTP16':>7} {'over':>5} {'Aurvel x':>9}")
    for name, r in rows:
        if "error" in r:
            print(f"{name:40} error: {r['error']}")
            continue
        tp = r.get("truePeakDb")
        over = "" if tp is None else ("YES" if tp > CEILING_DB + 1e-3 else "no")
        ratio = r["cpuSeconds"] / aurvel["cpuSeconds"] if "cpuSeconds" in aurvel and aurvel["cpuSeconds"] > 0 else 0
        print(f"{name:40} {r['cpuSeconds']:8.3f} {r['realtimeFactor']:8.1f} {r['integratedLufs']:7.2f} "
              f"{'' if tp is None else f'{tp:7.2f}':>7} {over:>5} {ratio:9.2f}")
    fastest_mb = min((r["cpuSeconds"] for n, r in rows if n in chains.MULTIBAND_CHAINS and "cpuSeconds" in r),
                     default=None)
    if fastest_mb and "cpuSeconds" in aurvel:
        print(f"\nAurvel is {fastest_mb / aurvel['cpuSeconds']:.2f} times faster than the fastest "
              f"multiband + true-peak limiter chain, at {aurvel['realtimeFactor']:.1f} times real time.")


if __name__ == "__main__":
    main()
