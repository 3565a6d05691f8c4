#!/usr/bin/env python3
"""Time and peak resident memory of two programs run in turns, medians, as RATIO lines.

  proc_compare.py NAME RUNS OURS.json REF.json

Each JSON file holds {"argv": [...], "env": {...}, "before": [...]}: the program, variables
added to the environment, and a program run untimed before each run (optional). The peak
memory comes from GNU time (package "time").
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(spec, rss_file):
    if spec.get("before"):
        subprocess.run(spec["before"], check=True)
    env = dict(os.environ, **spec.get("env", {}))
    # GNU time forks from its own small image: the peak it reports is the program's, where a
    # child forked from this interpreter would carry the interpreter's pages until exec.
    argv = ["/usr/bin/time", "-f", "%M", "-o", rss_file] + spec["argv"]
    start = time.perf_counter()
    proc = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{spec['argv'][0]} failed ({proc.returncode}): {proc.stderr.decode(errors='replace').strip()}")
    with open(rss_file) as f:
        return elapsed, int(f.read().split()[-1])  # KiB


def main():
    name, runs, ours_file, ref_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(ours_file) as f:
        ours = json.load(f)
    with open(ref_file) as f:
        ref = json.load(f)
    results = {"ours": [], "ref": []}
    with tempfile.TemporaryDirectory() as tmp:
        rss_file = os.path.join(tmp, "rss")
        run(ours, rss_file), run(ref, rss_file)  # warm the caches once
        for i in range(runs):
            order = [("ours", ours), ("ref", ref)] if i % 2 == 0 else [("ref", ref), ("ours", ours)]
            for key, spec in order:
                results[key].append(run(spec, rss_file))
    t_ours = statistics.median(r[0] for r in results["ours"])
    t_ref = statistics.median(r[0] for r in results["ref"])
    m_ours = statistics.median(r[1] for r in results["ours"]) / 1024
    m_ref = statistics.median(r[1] for r in results["ref"]) / 1024
    print(f"{name}: {runs} runs each, interleaved")
    print(f"  times (ms) ours: {' '.join(f'{r[0] * 1e3:.1f}' for r in results['ours'])}")
    print(f"  times (ms) ref:  {' '.join(f'{r[0] * 1e3:.1f}' for r in results['ref'])}")
    print(f"  peak RSS (MiB) ours: {' '.join(f'{r[1] / 1024:.1f}' for r in results['ours'])}")
    print(f"  peak RSS (MiB) ref:  {' '.join(f'{r[1] / 1024:.1f}' for r in results['ref'])}")
    print(f"RATIO {name}_time {t_ours / t_ref:.2f}x ({t_ours * 1e3:.1f} ms vs {t_ref * 1e3:.1f} ms)")
    print(f"RATIO {name}_peak_rss {m_ours / m_ref:.2f}x ({m_ours:.1f} MiB vs {m_ref:.1f} MiB)")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
