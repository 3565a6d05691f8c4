"""Keyboard focus in the real window, seen in its pixels: a rectangle of the canvas reached
with Tab shows its ring at the stage's zoom, as the user sees it.

Runs under Xvfb. The page's script (window_driver.py) presses the real Tab key; the test
takes the window's pixels with ImageMagick's `import` before and after.
"""
import os
import subprocess
import sys
import time
import unittest

from window_test import Home, x
from window_driver import Driver, SHOTS

STEPS = r"""
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
run(async () => {
  await designer();
  await menu('Add', 'Add RSS');
  const rect = await until('the rectangle', () => $('.stage .rect[aria-label="rss1"]'));
  await act({ do: 'park' });
  await keys([{ key: 'Escape' }]); // nothing selected: only the focus changes what shows
  await until('no selection', () => rect.getAttribute('aria-pressed') === 'false');
  document.activeElement.blur(); // the menu's entry handed the focus to the new rectangle
  await until('no focus on the rectangle', () => document.activeElement !== rect);
  await frames();
  const r = rect.getBoundingClientRect();
  const box = [r.left, r.top, r.right, r.bottom];
  await act({ do: 'capture', box, as: 'before' });
  let tabs = 0;
  while (document.activeElement !== rect) {
    if (++tabs > 80) throw new Error('Tab never reached the rectangle; last at ' + document.activeElement.outerHTML.slice(0, 80));
    await keys([{ key: 'Tab' }]);
  }
  await frames();
  const ring = await act({ do: 'capture', box, as: 'after' });
  return { ring, tabs, ratio: devicePixelRatio, view: [innerWidth, innerHeight],
           zoom: Number(/scale\(([^)]+)\)/.exec($('[data-testid=stage]').style.transform)[1]),
           focusVisible: rect.matches(':focus-visible'), selected: rect.getAttribute('aria-pressed') };
});
"""


def luminance(rgb):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


class Capture:
    """The window's pixels, as ImageMagick's `import` takes them."""

    def __init__(self, win):
        data = subprocess.run(["import", "-window", str(win), "-depth", "8", "ppm:-"], capture_output=True, timeout=30).stdout
        fields, pos = [], 0
        while len(fields) < 4:  # P6, width, height, maximum, each after white space
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        self.width, self.height = int(fields[1]), int(fields[2])
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        self.pixels = data[pos + 1:]

    def at(self, px, py):
        i = (py * self.width + px) * 3
        return tuple(self.pixels[i:i + 3])


def ring_runs(before, after, box):
    """Per side of box: the longest run of pixels, on a line across the middle of that side
    from 6 pixels outside to 14 inside, that the focus changed by 3:1 or more."""
    left, top, right, bottom = box
    cx, cy = round((left + right) / 2), round((top + bottom) / 2)
    lines = {
        "left": [(round(left) + d, cy) for d in range(-6, 15)],
        "right": [(round(right) - d, cy) for d in range(-6, 15)],
        "top": [(cx, round(top) + d) for d in range(-6, 15)],
        "bottom": [(cx, round(bottom) - d) for d in range(-6, 15)],
    }
    runs = {}
    for side, points in lines.items():
        best = run = 0
        for p in points:
            run = run + 1 if contrast(before.at(*p), after.at(*p)) >= 3 else 0
            best = max(best, run)
        runs[side] = best
    return runs


class FocusWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)

    def test_canvas_rectangle_reached_with_tab_shows_a_ring_of_screen_pixels(self):
        driver = Driver(self.home, "focus")
        self.addCleanup(driver.stop)
        shots = {}

        def park(what):
            x("xdotool", "mousemove", "--window", str(driver.main_window()), "2", "2")

        def capture(what):
            win, box = driver.main_window(), what["box"]
            centre = (round((box[0] + box[2]) / 2), round((box[1] + box[3]) / 2))
            end = time.monotonic() + 20
            if what["as"] == "before":
                # the unfocused rectangle, once two takes in a row show the same
                last = None
                while time.monotonic() < end:
                    shot = Capture(win)
                    if last is not None and shot.pixels == last.pixels:
                        break
                    last = shot
                shots["before"] = shot
                os.makedirs(SHOTS, exist_ok=True)
                with open(os.path.join(SHOTS, "focus-canvas-before.ppm"), "wb") as f:
                    f.write(b"P6\n%d %d\n255\n" % (shot.width, shot.height) + shot.pixels)
                return {}
            # the focused one, as soon as the window shows a ring on every side
            while True:
                shot = Capture(win)
                runs = ring_runs(shots["before"], shot, box)
                if min(runs.values()) >= 2 or time.monotonic() >= end:
                    break
            os.makedirs(SHOTS, exist_ok=True)
            subprocess.run(["import", "-window", str(win), os.path.join(SHOTS, "focus-canvas-ring.png")],
                           capture_output=True, timeout=30)
            return {"runs": runs, "size": [shot.width, shot.height],
                    "centreUnchanged": shot.at(*centre) == shots["before"].at(*centre)}

        driver.actions.update(park=park, capture=capture)
        program = driver.start(STEPS)
        self.addCleanup(program.stop)
        seen = driver.finish(90)

        self.assertEqual(seen["ratio"], 1, seen)
        self.assertEqual(seen["ring"]["size"], seen["view"], "the page fills the window")
        self.assertTrue(seen["focusVisible"], seen)
        self.assertGreater(seen["tabs"], 0, seen)
        self.assertEqual(seen["selected"], "false", seen)
        self.assertLess(seen["zoom"], 0.5, seen)
        # Every side shows at least two screen pixels that differ by 3:1 or more from what was
        # there before, and the inside of the rectangle is as it was.
        self.assertTrue(all(n >= 2 for n in seen["ring"]["runs"].values()), seen)
        self.assertTrue(seen["ring"]["centreUnchanged"], seen)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
