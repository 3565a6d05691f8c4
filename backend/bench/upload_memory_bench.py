#!/usr/bin/env python3
"""The web process's anonymous memory over repeated uploads from the real window to a fake
player on loopback, against a goal of 5 MB an hour.

    backend/bench/upload_memory_bench.py [BUILD_DIR] [UPLOADS] [WARM_UP]
        (BUILD_DIR defaults to build/release, UPLOADS to 1000, WARM_UP to 300)

Runs itself under xvfb-run when there is no display. The page's script (window_driver.py)
adds a player in the Players drawer as a user would and presses its upload button again as
soon as the last upload has ended; after each upload it has the bench read the web process's
anonymous memory (smaps_rollup). The growth per upload is the least-squares slope of those
readings after the warm-up; an hour is taken as 600 uploads, the pace of the half-hour soak
that first showed the growth (300 uploads), since an idle window does not grow.

The web process still grows over the first few hundred uploads, by about 6 MiB over 300,
and then levels off: what an upload leaves behind for good shows only after that. The
growth during the warm-up is printed too.
"""
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build", "release"))
UPLOADS = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
WARM_UP = int(sys.argv[3]) if len(sys.argv) > 3 else 300
PER_HOUR = 600
GOAL_MB_PER_HOUR = 5.0
PROGRAM = os.path.join(BUILD, "lumatrope-zirerir-test")
FAKE_PLAYER = os.path.join(BUILD, "zirerir-fake-player")
for tool in (PROGRAM, FAKE_PLAYER):
    if not os.access(tool, os.X_OK):
        sys.exit(f"upload_memory_bench.py: {tool} is missing; build with tests first (make build)")
if UPLOADS < WARM_UP + 10:
    sys.exit("upload_memory_bench.py: at least 10 uploads after the warm-up are needed for a slope")
from window_env import prepare  # noqa: E402

prepare(PROGRAM)

from window_test import Home  # noqa: E402
from window_driver import Driver  # noqa: E402
from crash_window_test import web_processes  # noqa: E402

PASSWORD = "s3cret"

PAGE = r"""
run(async () => {
  await designer();
  const { card } = await addPlayer('Foyer', 'ADDRESS', 'PASSWORD');
  // An upload shows its spinner for at least one frame: the page sets the stage before it asks.
  let started = 0;
  new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.addedNodes) if (n.nodeType === 1 && (n.matches('.spinner') || $('.spinner', n))) started++;
    }
  }).observe(card, { subtree: true, childList: true });
  const upload = $('.upload-icon-btn', card);
  for (let i = 1; i <= UPLOADS; i++) {
    await until('the upload button', () => !upload.disabled);
    const want = started + 1;
    upload.click();
    await until(`upload ${i} to start`, () => started >= want);
    const pill = await until(`upload ${i} to end`, () => !$('.spinner', card) && $('.pill.success, .pill.err', card), 60000);
    if (pill.matches('.err')) throw new Error(`upload ${i} failed: ` + $$('.err-msg', card).map((e) => e.textContent).join(' '));
    await act({ do: 'sample', upload: i });
  }
  return { toasts: $$('.toast').length };
});
"""


def anonymous_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Anonymous:"))


def slope(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    return sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)


def main():
    home = Home()
    fake = subprocess.Popen([FAKE_PLAYER, "--password", PASSWORD, "--lifetime", str(60 + UPLOADS * 30),
                             "--keep-bodies", "no"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = int(fake.stdout.readline().split()[1])
    # it reports every request; read them so that it never waits on a full pipe
    threading.Thread(target=lambda: [None for _ in fake.stdout], daemon=True).start()
    driver = Driver(home, "upload-memory")
    samples = []

    def sample(what):
        web = web_processes(driver.program.pid)
        if len(web) != 1:
            raise RuntimeError(f"{len(web)} web processes")
        samples.append((what["upload"], anonymous_kb(web[0])))
        if what["upload"] % 10 == 0:
            print(f"upload {what['upload']}: web process anonymous {samples[-1][1] / 1024:.1f} MiB", flush=True)

    driver.actions["sample"] = sample
    try:
        program = driver.start(PAGE, ADDRESS=f"127.0.0.1:{port}", PASSWORD=PASSWORD, UPLOADS=str(UPLOADS))
        try:
            driver.finish(120 + UPLOADS * 30)
        finally:
            program.stop()
    finally:
        driver.stop()
        fake.kill()
        fake.wait()
        home.cleanup()
    warming = [kb for i, kb in samples if i <= WARM_UP]
    if warming:
        print(f"warm-up: web process anonymous memory {warming[0] / 1024:.1f} MiB after the first upload, "
              f"{warming[-1] / 1024:.1f} MiB after upload {WARM_UP}")
    after = [(i, kb) for i, kb in samples if i > WARM_UP]
    per_upload_kb = slope(after)
    per_hour_mb = per_upload_kb * 1024 * PER_HOUR / 1e6
    first, last = after[0][1], after[-1][1]
    print(f"web process anonymous memory after {WARM_UP} warm-up uploads {first / 1024:.1f} MiB, after {UPLOADS} "
          f"{last / 1024:.1f} MiB; slope {per_upload_kb:.1f} KiB per upload, {per_hour_mb:.2f} MB per hour "
          f"at {PER_HOUR} uploads an hour")
    # a floor of 0.05 MB/h: below it, the figure is the page's own noise
    print(f"RATIO upload_web_anon_growth_vs_goal {max(per_hour_mb, 0.05) / GOAL_MB_PER_HOUR:.2f}x "
          f"({per_hour_mb:.2f} MB/h vs {GOAL_MB_PER_HOUR:.0f} MB/h)")


if __name__ == "__main__":
    main()
