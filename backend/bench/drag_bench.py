#!/usr/bin/env python3
"""Frame intervals while a rectangle is dragged in the real window, with 1 and with 100
elements on the canvas (added through the Add menu, as a user would).

    backend/bench/drag_bench.py [BUILD_DIR] [RUNS]    (BUILD_DIR defaults to build/release)

Runs itself under xvfb-run when there is no display. Each run starts the test build of the
program afresh; the page's script (tests/shell/window_driver.py) adds the elements, then the
pointer is pressed on html1 and moved by xdotool in one timed sequence while the page records
the interval between its animation frames, from the press to the release. Runs of the two
sizes alternate; the figure of a size is the median of its runs' 95th percentiles.

The frame intervals have a floor at the display's refresh period and stretch with whatever
else the machine runs, so each run also reports the CPU time that the web process's main
thread (script, style, layout and paint) spent per pointer step of the timed drag: a figure that
shows what a change saved even on a loaded machine.
"""
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build", "release"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
# ZIRERIR_BENCH_COLD=1 measures the first drag of a fresh window instead of the second.
WARM = os.environ.get("ZIRERIR_BENCH_COLD") != "1"
PROGRAM = os.path.join(BUILD, "lumatrope-zirerir-test")
if not os.access(PROGRAM, os.X_OK):
    sys.exit(f"drag_bench.py: {PROGRAM} is missing; build with tests first (make build)")
if not os.environ.get("DISPLAY"):
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", sys.executable, *sys.argv])
os.environ["ZIRERIR_PROGRAM"] = PROGRAM
os.environ.setdefault("GSETTINGS_BACKEND", "memory")
os.environ.setdefault("NO_AT_BRIDGE", "1")
# Whatever the program would fetch on its own fails at once.
for k in ("https_proxy", "http_proxy", "all_proxy", "HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY"):
    os.environ[k] = "http://127.0.0.1:9"
os.environ["no_proxy"] = os.environ["NO_PROXY"] = "127.0.0.1,localhost,::1"
sys.path.insert(0, os.path.join(HERE, "..", "tests", "shell"))

from window_test import Home  # noqa: E402
from window_driver import Driver  # noqa: E402
from crash_window_test import web_processes  # noqa: E402

STEPS = 60          # pointer moves per drag
STEP_SECONDS = 0.016
DRAG = (300, 150)   # screen pixels

PAGE = r"""
run(async () => {
  await designer();
  for (let i = 0; i < COUNT; i++) await menu('Add', i % 2 ? 'Add RSS' : 'Add HTML');
  const rect = await until('html1', () => $('.stage .rect[aria-label="html1"]'));
  await sleep(1500);  // let the window settle after the adds
  const r = rect.getBoundingClientRect();
  // the strip of html1 that the elements added after it leave free
  const from = [Math.round(r.left + 4), Math.round(r.top + r.height / 2)];
  if (document.elementFromPoint(...from) !== rect) throw new Error('html1 is covered where the drag starts');
  // Intervals from the press up to the first frame after the release, so that a drag
  // without a single frame still counts as one long interval.
  const frames = [];
  let state = 'idle', since = 0, moves = 0;
  const tick = (now) => {
    if (state !== 'idle') frames.push(now - since);
    if (state === 'released') state = 'idle';
    since = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  addEventListener('pointerdown', () => { state = 'pressed'; since = performance.now(); }, true);
  // script time per move: from the event to the end of the page's update (the store's
  // effects run in a microtask queued during the handlers, before this one)
  const scripts = [];
  let moveAt = 0;
  addEventListener('pointermove', () => { if (state === 'pressed') { moves++; moveAt = performance.now(); } }, true);
  addEventListener('pointermove', () => {
    if (state === 'pressed') queueMicrotask(() => scripts.push(performance.now() - moveAt));
  });
  addEventListener('pointerup', () => { state = 'released'; }, true);
  if (WARM) {
    await act({ do: 'benchdrag', from, back: true });
    await until('the end of the warm-up drag', () => state === 'idle', 60000);
    frames.length = 0;
    scripts.length = 0;
    moves = 0;
    await sleep(500);
  }
  const x0 = parseFloat(rect.style.left);
  await act({ do: 'benchdrag', from });
  await until('the end of the drag', () => state === 'idle', 60000);
  await sleep(300);
  return { frames, moves, scripts, moved: parseFloat(rect.style.left) - x0 };
});
"""


def main_thread_ns(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def drag(driver, cpu):
    def run(what):
        web = web_processes(driver.program.pid)
        win = str(driver.main_window())
        sx, sy = what["from"]
        chain = ["xdotool", "mousemove", "--window", win, str(sx), str(sy), "sleep", "0.1", "mousedown", "1"]
        # the warm-up drag goes there and back, leaving html1 where it was
        path = [i / STEPS for i in range(1, STEPS + 1)]
        if what.get("back"):
            path = path[: STEPS // 2] + path[STEPS // 2 - 1::-1] + [0]
        for f in path:
            px = round(sx + DRAG[0] * f)
            py = round(sy + DRAG[1] * f)
            chain += ["sleep", str(STEP_SECONDS), "mousemove", "--window", win, str(px), str(py)]
        chain += ["sleep", "0.05", "mouseup", "1"]
        t0 = main_thread_ns(web[0]) if len(web) == 1 else None
        subprocess.run(chain, check=True, capture_output=True, timeout=60)
        # the last drag is the timed one
        cpu[:] = [(main_thread_ns(web[0]) - t0) / 1e6] if t0 is not None else []
    return run


def one_run(count):
    home = Home()
    driver = Driver(home, f"drag-bench-{count}")
    cpu = []
    driver.actions["benchdrag"] = drag(driver, cpu)
    try:
        program = driver.start(PAGE, COUNT=str(count), WARM="true" if WARM else "false")
        try:
            seen = driver.finish(240)
        finally:
            program.stop()
    finally:
        driver.stop()
        home.cleanup()
    if seen["moved"] <= 0:
        raise SystemExit(f"drag_bench.py: the drag with {count} elements did not move html1 ({seen})")
    frames = sorted(seen["frames"])
    p95 = frames[min(len(frames) - 1, int(len(frames) * 0.95))]
    script = statistics.median(seen["scripts"]) if seen["scripts"] else float("nan")
    busy = cpu[0] / STEPS if cpu else float("nan")
    return p95, statistics.median(frames), len(frames), seen["moves"], script, busy


def main():
    results = {1: [], 100: []}
    busy = {1: [], 100: []}
    for run in range(RUNS):
        for count in (1, 100):
            p95, median, n, moves, script, cpu = one_run(count)
            results[count].append(p95)
            busy[count].append(cpu)
            print(f"run {run + 1}, {count:3d} element(s): frame interval p95 {p95:.1f} ms, median {median:.1f} ms, "
                  f"{n} frames, {moves} pointer moves, script per move {script:.1f} ms (median), "
                  f"web main thread {cpu:.1f} ms per step", flush=True)
    one = statistics.median(results[1])
    hundred = statistics.median(results[100])
    print(f"drag frame interval p95, median of {RUNS} runs: 1 element {one:.1f} ms, 100 elements {hundred:.1f} ms")
    print(f"web process main thread per pointer step, median of {RUNS} runs: 1 element {statistics.median(busy[1]):.1f} ms, "
          f"100 elements {statistics.median(busy[100]):.1f} ms")
    print(f"RATIO drag_p95_100_vs_1_element {hundred / one:.2f}x ({hundred:.1f} ms vs {one:.1f} ms)")


if __name__ == "__main__":
    main()
