#!/usr/bin/env python3
"""A rectangle dragged among 10 and among 500 elements in the real window, against the same
drag of the same built page in headless Chromium among 500.

    backend/bench/drag_bench.py [BUILD_DIR] [RUNS]    (BUILD_DIR defaults to build/release)

Runs itself under xvfb-run when there is no display. Each run starts the test build of the
program afresh; the page's script (tests/shell/window_driver.py) loads a project of the
benches' design (page_common.mjs) through File > Load and its dialog, then the pointer is
pressed on html1 and moved by xdotool in one timed sequence. The Chromium run
(drag_chromium.mjs) loads the same design from a fake back end into a viewport of the
window's size and sends the same pointer path through the browser's input events. In both,
drag_probe.js records the interval between the page's animation frames from the press to the
release, the pointer moves that reached the page, and the script time per move.

Figures are medians over the runs, the kinds of run alternating so that a slow spell of the
machine falls on each:
  - frame-interval p95, the window among 500 against Chromium among 500;
  - pointer moves that reached the page, the window against Chromium (one event may carry
    several positions the platform merged; those count as they are what the page can read);
  - script time per move in the window, among 500 against among 10.
The frame intervals have a floor at the display's refresh period and stretch with whatever
else the machine runs, so each window run also reports the CPU time that the web process's
main thread spent per pointer step of the timed drag.
"""
import json
import os
import statistics
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build", "release"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
# ZIRERIR_BENCH_COLD=1 measures the first drag of a fresh window instead of the second.
WARM = os.environ.get("ZIRERIR_BENCH_COLD") != "1"
PROGRAM = os.path.join(BUILD, "lumatrope-zirerir-test")
CMD = os.path.join(BUILD, "zirerir-cmd")
for tool in (PROGRAM, CMD):
    if not os.access(tool, os.X_OK):
        sys.exit(f"drag_bench.py: {tool} is missing; build with tests first (make build)")
if not os.path.exists(os.path.join(HERE, "..", "..", "frontend", "dist", "index.html")):
    sys.exit("drag_bench.py: the page is not built (make page)")
from window_env import prepare  # noqa: E402

prepare(PROGRAM)

from window_test import Home  # noqa: E402
from window_driver import Driver  # noqa: E402
from crash_window_test import web_processes  # noqa: E402

CHROMIUM = os.path.join(HERE, "drag_chromium.mjs")
with open(os.path.join(HERE, "drag_probe.js")) as f:
    PROBE = f.read()

STEPS = 60          # pointer moves per drag
STEP_MS = 16
DRAG = (-240, -120)  # screen pixels: html1 sits at the bottom right of the design
SIZES = (10, 500)

PAGE = r"""
run(async () => {
  await designer();
  const opening = act({ do: 'dialog', path: 'PROJECT' });
  await menu('File', 'Load');
  await opening;
  await until('COUNT rectangles', () => $$('.stage .rect').length === COUNT, 120000);
  const rect = $('.stage .rect[aria-label="html1"]');
  await settled();
  PROBE
  const probe = window.__dragProbe;
  const r = rect.getBoundingClientRect();
  const from = [Math.round(r.left + 20), Math.round(r.top + r.height / 2)];
  if (document.elementFromPoint(...from) !== rect && !rect.contains(document.elementFromPoint(...from))) {
    throw new Error('html1 is covered where the drag starts');
  }
  if (WARM) {
    await act({ do: 'benchdrag', from, back: true });
    await until('the end of the warm-up drag', () => probe.state === 'idle', 60000);
    probe.reset();
    await settled();
  }
  const x0 = parseFloat(rect.style.left);
  await act({ do: 'benchdrag', from });
  await until('the end of the drag', () => probe.state === 'idle', 60000);
  await frames();
  return { ...probe.result(), moved: parseFloat(rect.style.left) - x0, viewport: [innerWidth, innerHeight] };
});
"""


def path(back):
    """Fractions of DRAG along the drag; the warm-up goes half way and back."""
    steps = [i / STEPS for i in range(1, STEPS + 1)]
    if back:
        steps = steps[: STEPS // 2] + steps[STEPS // 2 - 1::-1][1:] + [0]
    return steps


def main_thread_ns(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def drag(driver, cpu):
    def run(what):
        web = web_processes(driver.program.pid)
        win = str(driver.main_window())
        sx, sy = what["from"]
        chain = ["xdotool", "mousemove", "--window", win, str(sx), str(sy), "sleep", "0.1", "mousedown", "1"]
        for f in path(what.get("back")):
            chain += ["sleep", str(STEP_MS / 1000), "mousemove", "--window", win,
                      str(round(sx + DRAG[0] * f)), str(round(sy + DRAG[1] * f))]
        chain += ["sleep", "0.05", "mouseup", "1"]
        t0 = main_thread_ns(web[0]) if len(web) == 1 else None
        subprocess.run(chain, check=True, capture_output=True, timeout=60)
        # the last drag is the timed one
        cpu[:] = [(main_thread_ns(web[0]) - t0) / 1e6] if t0 is not None else []
    return run


def project(home, count):
    """A project file of the benches' design of count widgets."""
    design = json.loads(subprocess.run(["node", CHROMIUM, "design", str(count)], check=True, capture_output=True,
                                       text=True, timeout=60).stdout)
    where = os.path.join(home.root, f"bench-{count}.sig")
    # The command takes its arguments on its command line, too short for 500 widgets: it writes
    # the file of the design's first widget, whose design.json then gets all of them.
    subprocess.run([CMD, "save_project_to", json.dumps({"design": {**design, "widgets": design["widgets"][:1]},
                                                        "path": where})],
                   check=True, capture_output=True, env=home.env(), timeout=60)
    with zipfile.ZipFile(where) as z:
        entries = {name: z.read(name) for name in z.namelist()}
    entries["design.json"] = json.dumps(design, indent=2).encode()
    with zipfile.ZipFile(where, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            z.writestr(name, data)
    return where


def figures(seen):
    frames = sorted(seen["frames"])
    return {
        "p95": frames[min(len(frames) - 1, int(len(frames) * 0.95))],
        "median": statistics.median(frames),
        "frames": len(frames),
        "moves": seen["moves"],
        "coalesced": seen["coalesced"],
        # means: the window's clock steps are coarser than one move's script
        "script": statistics.fmean(seen["scripts"]) if seen["scripts"] else float("nan"),
        "frame_script": statistics.fmean(seen["frameScripts"]) if seen["frameScripts"] else float("nan"),
    }


def window_run(count):
    home = Home()
    driver = Driver(home, f"drag-bench-{count}")
    cpu = []
    driver.actions["benchdrag"] = drag(driver, cpu)
    try:
        program = driver.start(PAGE, PROJECT=project(home, count), COUNT=str(count), PROBE=PROBE,
                               WARM="true" if WARM else "false")
        try:
            seen = driver.finish(300)
        finally:
            program.stop()
    finally:
        driver.stop()
        home.cleanup()
    if seen["moved"] >= 0:
        raise SystemExit(f"drag_bench.py: the drag with {count} elements did not move html1 ({seen})")
    out = figures(seen)
    out["cpu"] = cpu[0] / STEPS if cpu else float("nan")
    return out, seen["viewport"]


def chromium_run(count, viewport):
    how = {"count": count, "viewport": {"width": viewport[0], "height": viewport[1]}, "steps": STEPS,
           "stepMs": STEP_MS, "drag": DRAG, "warm": WARM}
    seen = json.loads(subprocess.run(["node", CHROMIUM, "drag", json.dumps(how)], check=True, capture_output=True,
                                     text=True, timeout=300).stdout)
    if seen["moved"] >= 0:
        raise SystemExit(f"drag_bench.py: the drag in Chromium did not move html1 ({seen})")
    return figures(seen)


def line(what, f):
    return (f"{what}: frame interval p95 {f['p95']:.1f} ms, median {f['median']:.1f} ms, {f['frames']} frames, "
            f"{f['moves']} pointer moves ({f['coalesced']} positions), script per move {f['script']:.2f} ms, "
            f"page's frame callbacks {f['frame_script']:.2f} ms (means)")


def main():
    runs = {"window 10": [], "window 500": [], "chromium 500": []}
    for run in range(RUNS):
        # alternate the order of the kinds, so that a slow spell falls on each
        order = list(SIZES) if run % 2 == 0 else list(reversed(SIZES))
        viewport = None
        for count in order:
            f, viewport = window_run(count)
            runs[f"window {count}"].append(f)
            print(f"run {run + 1}, " + line(f"window, {count:3d} elements", f) +
                  f", web main thread {f['cpu']:.1f} ms per step", flush=True)
        f = chromium_run(500, viewport)
        runs["chromium 500"].append(f)
        print(f"run {run + 1}, " + line("Chromium, 500 elements", f), flush=True)

    def med(kind, key):
        return statistics.median(r[key] for r in runs[kind])

    win, ref = med("window 500", "p95"), med("chromium 500", "p95")
    print(f"drag frame interval p95, median of {RUNS} runs: window {win:.1f} ms (10 elements "
          f"{med('window 10', 'p95'):.1f} ms), Chromium {ref:.1f} ms, 500 elements")
    print(f"web process main thread per pointer step, median of {RUNS} runs: 10 elements "
          f"{med('window 10', 'cpu'):.1f} ms, 500 elements {med('window 500', 'cpu'):.1f} ms")
    print(f"the page's frame callbacks (its commit of the drag) per frame, median of {RUNS} runs: window 10 elements "
          f"{med('window 10', 'frame_script'):.1f} ms, 500 elements {med('window 500', 'frame_script'):.1f} ms, "
          f"Chromium 500 elements {med('chromium 500', 'frame_script'):.1f} ms")
    print(f"RATIO drag_p95_window_vs_chromium_500 {win / ref:.2f}x ({win:.1f} ms vs {ref:.1f} ms)")
    # the fewest moves of any run: one lost move in one run is a fault
    got = min(r["coalesced"] for r in runs["window 500"])
    want = min(r["coalesced"] for r in runs["chromium 500"])
    events = min(r["moves"] for r in runs["window 500"])
    few_moves = min(r["coalesced"] for r in runs["window 10"])
    print(f"RATIO drag_moves_reaching_page_window_vs_chromium_500 {got / want:.2f}x "
          f"({got} of {STEPS} vs {want} of {STEPS}; {events} events in the window; {few_moves} of {STEPS} among 10)")
    many, few = med("window 500", "script"), med("window 10", "script")
    # a floor of 0.05 ms: below it the clock's own steps decide
    print(f"RATIO drag_script_per_move_window_500_vs_10 {max(many, 0.05) / max(few, 0.05):.2f}x "
          f"({many:.2f} ms vs {few:.2f} ms)")


if __name__ == "__main__":
    main()
