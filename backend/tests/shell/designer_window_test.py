"""A design made in the real window, saved to a project file, cleared, and opened again.

Runs under Xvfb. The page's script (window_driver.py) works the toolbar, the inspector and
the canvas; moves and resizes are real pointer drags, and the file dialogs are the GTK ones,
answered by typing into them.
"""
import json
import os
import struct
import sys
import unittest
import zipfile
import zlib

from window_test import Home
from window_driver import Driver, png


def png_pixels(data):
    """(width, height, colour type, raw scanlines) of a PNG."""
    pos, idat, head = 8, b"", None
    while pos < len(data):
        (size,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    return head[0], head[1], head[3], zlib.decompress(idat)


STEPS = r"""
const W = 1920, H = 1080;
const stage = () => $('[data-testid=stage]');
const scale = () => Number(/scale\(([^)]+)\)/.exec(stage().style.transform)[1]);
const rectOf = (label) => $(`.stage .rect[aria-label="${label}"]`);
const box = (el) => ({ x: parseFloat(el.style.left), y: parseFloat(el.style.top),
                       width: parseFloat(el.style.width), height: parseFloat(el.style.height) });
const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), Math.max(hi, lo));
const seg = (text, choice) => {
  const b = $$('button.seg', field(text)).find((e) => e.textContent.trim() === choice);
  if (!b) throw new Error('no choice ' + choice + ' in ' + text);
  b.click();
};
const toggle = (text) => $$('label.preview-toggle', section()).find((l) => l.textContent.trim() === text).querySelector('input');
const pick = async (value) => {
  const picker = $('.target-picker');
  picker.value = value;
  picker.dispatchEvent(new Event('change', { bubbles: true }));
  await frames();
};
// A real drag from the centre of el by (dx, dy) screen pixels; el must be what is hit there.
const drag = async (el, dx, dy) => {
  const [cx, cy] = centre(el);
  const hit = document.elementFromPoint(cx, cy);
  if (hit !== el) throw new Error('the press would land on ' + (hit && hit.className));
  await pointer({ do: 'drag', from: [cx, cy], to: [cx + dx, cy + dy] });
};

const inspectorValues = () => {
  const sec = section();
  return {
    section: sec ? sec.dataset.section : null,
    fields: sec ? $$('input:not([type=checkbox]), select', sec).map((i) => i.value) : [],
    toggles: sec ? $$('input[type=checkbox]', sec).map((i) => i.checked) : [],
    active: sec ? $$('button.seg.active', sec).map((b) => b.textContent.trim()) : [],
    images: sec ? $$('img.bg-preview', sec).map((i) => i.complete && i.naturalWidth) : [],
  };
};
// What a user sees of the design: the rectangles, and the inspector of every element.
const collect = async () => {
  const out = { name: $('.project-name').textContent.trim(), rects: {}, inspector: {} };
  for (const r of $$('.stage .rect')) out.rects[r.getAttribute('aria-label')] = box(r);
  const img = $('.stage .rect[data-kind=overlay] img.fill-img');
  out.overlayImage = !!img && img.complete && img.naturalWidth;
  for (const opt of [...$('.target-picker').options]) {
    await pick(opt.value);
    out.inspector[opt.textContent.trim()] = inspectorValues();
  }
  await pick('');
  return out;
};

run(async () => {
  await designer();
  const moves = {};

  // HTML widget: moved and resized by the pointer, then its URL and a switch.
  await menu('Add', 'Add HTML');
  const html = await until('html1', () => rectOf('html1'));
  let s = scale();
  const b0 = box(html);
  await drag(html, -150, -90);
  const b1 = box(html);
  moves.move = { before: b0, after: b1, expected: {
    x: Math.round(clamp(b0.x - 150 / s, 0, W - b0.width)), y: Math.round(clamp(b0.y - 90 / s, 0, H - b0.height)) } };
  await drag($('.handle.h-se', html), 40, 30);
  const b2 = box(html);
  moves.resize = { before: b1, after: b2, expected: {
    width: Math.round(clamp(b1.width + 40 / s, 20, W - b1.x)), height: Math.round(clamp(b1.height + 30 / s, 20, H - b1.y)) } };
  commit(input('URL'), 'http://127.0.0.1:9/board.html');
  toggle('Hide cookie banners').click();

  // RSS widget.
  await menu('Add', 'Add RSS');
  await until('rss1', () => rectOf('rss1'));
  commit(input('Feed URL'), 'http://127.0.0.1:9/feed.xml');
  commit(input('Interval (seconds)'), 12);
  seg('Picture', 'Left');
  seg('Title Size', 'L');

  // Video window, 16:9: a width keeps the ratio.
  await menu('Add', 'Add Video');
  await until('video1', () => rectOf('video1'));
  seg('Scaling mode', '16:9');
  commit(input('Source link'), 'rtsp://127.0.0.1:8554/lobby');
  commit(input('Width'), 640);

  // Background colour, then the overlay with a picked picture.
  await menu('Add', 'Background');
  await until('the background section', () => section() && section().dataset.section === 'background');
  const colour = $('input[type=color]', section());
  colour.value = '#1e90ff';
  colour.dispatchEvent(new Event('input', { bubbles: true }));
  await menu('Add', 'Overlay');
  await until('the overlay section', () => section() && section().dataset.section === 'overlay');
  const picking = act({ do: 'dialog', path: 'PICTURE' });
  button(section(), 'Choose Image…').click();
  await picking;
  await until('the overlay preview', () => { const i = $('img.bg-preview', section()); return i && i.complete && i.naturalWidth; });
  commit(input('Y'), 700);
  await frames();

  // Save As through the dialog, one more edit, then Save.
  let toast = nextToast('the Save As toast');
  const saving = act({ do: 'dialog', path: 'PROJECT', save: true });
  await menu('File', 'Save As');
  await saving;
  const savedAs = await toast;
  await pick($$('.target-picker option').find((o) => o.textContent.includes('rss1')).value);
  commit(input('Interval (seconds)'), 15);
  toast = nextToast('the Save toast');
  await menu('File', 'Save');
  const saved = await toast;
  const before = await collect();
  await act({ do: 'shot', name: 'designer-window-saved.png' });

  // New clears the canvas; the last project comes back from the File menu.
  toast = nextToast('the New toast');
  await menu('File', 'New');
  const cleared = await toast;
  const afterNew = { name: $('.project-name').textContent.trim(), rects: $$('.stage .rect').map((r) => r.getAttribute('aria-label')) };
  toast = nextToast('the Load toast');
  await menu('File', 'Load Lobby');
  const loaded = await toast;
  await until('the overlay picture', () => { const i = $('.stage .rect[data-kind=overlay] img.fill-img'); return i && i.complete && i.naturalWidth; });
  const after = await collect();
  await act({ do: 'shot', name: 'designer-window-reopened.png' });

  // The reopened design saved again, to see what the page holds (ids included).
  toast = nextToast('the second Save toast');
  await menu('File', 'Save');
  const resaved = await toast;

  // And once more through Load and its dialog.
  toast = nextToast('the second New toast');
  await menu('File', 'New');
  await toast;
  toast = nextToast('the toast of Load');
  const opening = act({ do: 'dialog', path: 'PROJECT' });
  await menu('File', 'Load');
  await opening;
  const opened = await toast;
  const rectsOpened = Object.fromEntries($$('.stage .rect').map((r) => [r.getAttribute('aria-label'), box(r)]));
  return { moves, before, after, afterNew, rectsOpened, toasts: { savedAs, saved, cleared, loaded, resaved, opened } };
});
"""


# Helpers shared by the page scripts below.
COMMON = r"""
const stage = () => $('[data-testid=stage]');
const rectOf = (label) => $(`.stage .rect[aria-label="${label}"]`);
const box = (el) => ({ x: parseFloat(el.style.left), y: parseFloat(el.style.top),
                       width: parseFloat(el.style.width), height: parseFloat(el.style.height) });
const linkOf = (label) => $('.bar.bottom', rectOf(label)).textContent.trim();
// A real press and release at a point of el (fractions of its box) that el itself is hit at.
const pressAt = async (el, fx = 0.5, fy = 0.5) => {
  const r = el.getBoundingClientRect();
  const at = [Math.round(r.left + r.width * fx), Math.round(r.top + r.height * fy)];
  const hit = document.elementFromPoint(...at);
  if (hit !== el && !el.contains(hit)) throw new Error('the press would land on ' + (hit && hit.className));
  await pointer({ do: 'click', at });
};
// Real typing into a field: a click into it, select all, the text, and no Enter.
const typeInto = async (el, text) => {
  await pressAt(el);
  await keys([{ key: 'ctrl+a' }, { type: text }]);
  await until('the typed text', () => el.value === text);
};
const dragBy = async (el, dx, dy, fx = 0.5, fy = 0.5) => {
  const r = el.getBoundingClientRect();
  const from = [Math.round(r.left + r.width * fx), Math.round(r.top + r.height * fy)];
  const hit = document.elementFromPoint(...from);
  if (hit !== el) throw new Error('the drag would start on ' + (hit && hit.className));
  await pointer({ do: 'drag', from, to: [from[0] + dx, from[1] + dy] });
};
const rectFields = () => ['X', 'Y', 'Width', 'Height'].map((c) => Number(input(c).value));
const asFields = (b) => [b.x, b.y, b.width, b.height];
"""

# Typed text that is not yet committed, then a press elsewhere; and fields after drags.
INSPECTOR_STEPS = COMMON + r"""
run(async () => {
  await designer();
  await menu('Add', 'Add HTML');
  await menu('Add', 'Add HTML');
  await until('html2', () => rectOf('html2'));
  commit(input('X'), 1200);   // html2 apart from html1
  commit(input('Y'), 600);
  await frames();
  const out = {};

  // URL typed for html1, then a press on html2.
  await pressAt(rectOf('html1'), 0.1, 0.2);
  await typeInto(input('URL'), 'http://127.0.0.1:9/one.html');
  await pressAt(rectOf('html2'), 0.5, 0.5);
  out.urlThenRect = [linkOf('html1'), linkOf('html2'), section().dataset.section, input('URL').value];

  // Width typed for html1, then a press on html2.
  await pressAt(rectOf('html1'), 0.1, 0.2);
  await typeInto(input('Width'), '300');
  await pressAt(rectOf('html2'), 0.5, 0.5);
  out.widthThenRect = [box(rectOf('html1')).width, box(rectOf('html2')).width, Number(input('Width').value)];

  // URL typed for html1, then a press on the empty stage.
  await pressAt(rectOf('html1'), 0.1, 0.2);
  await typeInto(input('URL'), 'http://127.0.0.1:9/two.html');
  await pressAt(stage(), 0.98, 0.03);
  out.urlThenStage = [linkOf('html1'), linkOf('html2'), section().dataset.section];

  // The fields follow a drag, a resize, and a switch to the other widget.
  await pressAt(rectOf('html1'), 0.1, 0.2);
  await dragBy(rectOf('html1'), 60, 40, 0.3, 0.5);
  out.afterDrag = [rectFields(), asFields(box(rectOf('html1')))];
  await dragBy($('.handle.h-se', rectOf('html1')), 30, 20);
  out.afterResize = [rectFields(), asFields(box(rectOf('html1')))];
  await pressAt(rectOf('html2'), 0.5, 0.5);
  out.afterSwitch = [rectFields(), asFields(box(rectOf('html2'))), input('URL').value];
  await act({ do: 'shot', name: 'designer-window-inspector.png' });
  return out;
});
"""

# A hundred elements through the Add menu, then the first drag of one of them.
HUNDRED_STEPS = COMMON + r"""
const W = 1920;
run(async () => {
  await designer();
  for (let i = 0; i < 100; i++) await menu('Add', i % 2 ? 'Add RSS' : 'Add HTML');
  await until('html50', () => rectOf('html50'));
  await frames();
  // A point of html1 just beyond the top-left corner of rss1 (added after it) and rss1's
  // 3-pixel hit margin: what shows there is html1, so that is what a press there must take
  // (an unseen handle of rss1 reached 6 pixels out and took it).
  const html1 = rectOf('html1');
  const before = box(html1);
  const h2 = box(rectOf('rss1'));
  const sr = stage().getBoundingClientRect(), s = sr.width / W;
  const px = [...Array(8).keys()].map((i) => Math.floor(sr.left + (h2.x - 6) * s) + i)
    .find((p) => { const dx = (p - sr.left) / s; return dx >= h2.x - 5.5 && dx <= h2.x - 3.5; });
  const at = [px, Math.round(sr.top + (h2.y + 3) * s)];
  await pointer({ do: 'drag', from: at, to: [at[0] + 80, at[1] + 50] });
  const after = box(html1);
  return { before, after, rss1: [h2, box(rectOf('rss1'))],
           selected: $('.stage .rect[aria-pressed=true]')?.getAttribute('aria-label'),
           scale: Number(/scale\(([^)]+)\)/.exec(stage().style.transform)[1]) };
});
"""


class DesignerWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)

    def test_design_saved_cleared_and_reopened(self):
        picture = os.path.join(self.home.root, "pictures", "Frame.png")
        os.makedirs(os.path.dirname(picture))
        picture_bytes = png(320, 180, (240, 160, 40))
        with open(picture, "wb") as f:
            f.write(picture_bytes)
        project = os.path.join(self.home.root, "projects", "Lobby.sig")
        os.makedirs(os.path.dirname(project))

        driver = Driver(self.home, "designer")
        self.addCleanup(driver.stop)
        program = driver.start(STEPS, PICTURE=picture, PROJECT=project)
        self.addCleanup(program.stop)
        seen = driver.finish(90)

        # The pointer's move and resize landed where the pointer went.
        moves = seen["moves"]
        self.assertEqual({k: moves["move"]["after"][k] for k in ("x", "y")}, moves["move"]["expected"], moves)
        self.assertNotEqual(moves["move"]["after"]["x"], moves["move"]["before"]["x"])
        self.assertEqual({k: moves["move"]["after"][k] for k in ("width", "height")},
                         {k: moves["move"]["before"][k] for k in ("width", "height")})
        self.assertEqual({k: moves["resize"]["after"][k] for k in ("width", "height")}, moves["resize"]["expected"], moves)
        self.assertEqual({k: moves["resize"]["after"][k] for k in ("x", "y")},
                         {k: moves["resize"]["before"][k] for k in ("x", "y")})

        self.assertEqual(seen["toasts"], {"savedAs": f"Saved {project}", "saved": f"Saved {project}",
                                          "cleared": "Cleared canvas", "loaded": "Loaded Lobby",
                                          "resaved": f"Saved {project}", "opened": "Loaded Lobby"})
        self.assertEqual(seen["rectsOpened"], seen["before"]["rects"])
        self.assertEqual(seen["afterNew"]["rects"], ["Overlay"])

        # What the window showed before and after: rectangles and every inspector.
        before, after = seen["before"], seen["after"]
        self.assertEqual(before["name"], "Lobby")
        self.assertEqual(sorted(before["rects"]), ["Overlay", "html1", "rss1", "video1"])
        self.assertEqual(before["rects"]["video1"]["width"], 640)
        self.assertEqual(before["rects"]["video1"]["height"], 360)
        self.assertEqual(before["rects"]["Overlay"]["y"], 700)
        self.assertTrue(before["overlayImage"])
        self.assertEqual(after, before)
        rss = next(v for k, v in before["inspector"].items() if "rss1" in k)
        self.assertIn("15", rss["fields"])
        self.assertEqual(rss["active"], ["Left", "L", "M"])

        # Save As asked the dialog; Save wrote the same file without one; the reopened design
        # is the saved one, down to the ids, with its picture read back into the image store.
        calls = self.home.calls()
        saves = [c for c in calls if c["cmd"] in ("save_project", "save_project_to")]
        self.assertEqual([c["cmd"] for c in saves], ["save_project", "save_project_to", "save_project_to"])
        self.assertEqual({c["verdict"] for c in saves}, {"accepted"})
        self.assertEqual(json.loads(saves[0]["reply"]), {"ok": project})
        for c in saves[1:]:
            self.assertEqual(json.loads(c["args"])["path"], project)
            self.assertEqual(json.loads(c["reply"]), {"ok": None})
        opened = [json.loads(c["reply"])["ok"]["path"] for c in calls if c["cmd"] in ("load_project", "load_project_from")]
        self.assertEqual(opened, [project, project])
        first = json.loads(saves[1]["args"])["design"]
        again = json.loads(saves[2]["args"])["design"]
        picked = [c for c in calls if c["cmd"] == "pick_overlay_image"]
        stored_first = json.loads(picked[0]["reply"])["ok"]
        self.assertEqual(first["overlay"]["imagePath"], stored_first)
        self.assertTrue(stored_first.startswith(self.home.store + os.sep), stored_first)
        # A colour background travels as its one-pixel picture and comes back pointing at it.
        self.assertEqual(first["background"]["imagePath"], "")
        background_again = again["background"].pop("imagePath")
        first["background"].pop("imagePath")
        self.assertTrue(os.path.basename(background_again).startswith("background-"), background_again)
        self.assertEqual(os.path.dirname(background_again), self.home.store)
        stored_again = again["overlay"].pop("imagePath")
        first["overlay"].pop("imagePath")
        self.assertNotEqual(stored_again, stored_first)
        self.assertTrue(stored_again.startswith(self.home.store + os.sep), stored_again)
        for path in (stored_first, stored_again):
            with open(path, "rb") as f:
                self.assertEqual(f.read(), picture_bytes)
        self.assertEqual(again, first)
        self.assertEqual(first["layoutMode"], "overlay")
        self.assertEqual(first["background"]["color"], "#1e90ff")
        self.assertEqual([w["kind"] for w in first["widgets"]], ["html", "rss"])
        self.assertEqual(len(first["videos"]), 1)
        html, feed = first["widgets"]
        self.assertEqual((html["url"], html["suppressPopups"]), ("http://127.0.0.1:9/board.html", True))
        self.assertEqual((feed["url"], feed["intervalSeconds"], feed["pictureLocation"], feed["titleFontSize"]),
                         ("http://127.0.0.1:9/feed.xml", 15, "left", "large"))
        video = first["videos"][0]
        self.assertEqual((video["sourceUrl"], video["aspectRatio"], video["width"], video["height"]),
                         ("rtsp://127.0.0.1:8554/lobby", "16:9", 640, 360))
        self.assertEqual({k: html[k] for k in ("x", "y", "width", "height")},
                         {**moves["move"]["expected"], **moves["resize"]["expected"]})

        # The file: the design, the background colour's pixel and the overlay picture, nothing else.
        with zipfile.ZipFile(project) as z:
            self.assertEqual(sorted(z.namelist()), ["bg.png", "design.json", "overlay.png"])
            self.assertEqual(z.read("overlay.png"), picture_bytes)
            width, height, colour_type, raw = png_pixels(z.read("bg.png"))
            self.assertEqual((width, height, colour_type, raw[1:]), (1, 1, 6, b"\x1e\x90\xff\xff"))
            with open(background_again, "rb") as f:
                self.assertEqual(f.read(), z.read("bg.png"))
            stored = json.loads(z.read("design.json"))
        for key in ("id", "layoutMode", "targetWidth", "targetHeight"):
            self.assertEqual(stored[key], first[key], key)
        self.assertEqual([(w["id"], w["x"], w["y"], w["width"], w["height"], w["url"]) for w in stored["widgets"]],
                         [(w["id"], w["x"], w["y"], w["width"], w["height"], w["url"]) for w in first["widgets"]])
        self.assertEqual([(v["id"], v["width"], v["height"]) for v in stored["videos"]],
                         [(v["id"], v["width"], v["height"]) for v in first["videos"]])
        self.assertEqual(stored["background"]["color"], "#1e90ff")

    def run_steps(self, name, steps, timeout=90):
        driver = Driver(self.home, name)
        self.addCleanup(driver.stop)
        program = driver.start(steps)
        self.addCleanup(program.stop)
        return driver.finish(timeout)

    def test_typed_field_goes_to_its_element_and_fields_follow_the_canvas(self):
        seen = self.run_steps("designer-inspector", INSPECTOR_STEPS)
        self.assertEqual(seen["urlThenRect"], ["http://127.0.0.1:9/one.html", "No URL set", "widget", ""])
        self.assertEqual(seen["widthThenRect"], [300, 480, 480])
        self.assertEqual(seen["urlThenStage"], ["http://127.0.0.1:9/two.html", "No URL set", "project"])
        for step in ("afterDrag", "afterResize", "afterSwitch"):
            shown, held = seen[step][:2]
            self.assertEqual(shown, held, step)
        self.assertNotEqual(seen["afterDrag"][1][:2], [720, 405])
        self.assertEqual(seen["afterSwitch"][1][:2], [1200, 600])
        self.assertEqual(seen["afterSwitch"][2], "")

    def test_first_drag_after_adding_a_hundred_elements_moves_the_rectangle(self):
        seen = self.run_steps("designer-hundred", HUNDRED_STEPS, timeout=180)
        before, after, s = seen["before"], seen["after"], seen["scale"]
        self.assertEqual(seen["selected"], "html1", seen)
        self.assertEqual(seen["rss1"][0], seen["rss1"][1], "rss1 stays as it was")
        self.assertEqual((after["x"], after["y"]), (before["x"] + round(80 / s), before["y"] + round(50 / s)), seen)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
