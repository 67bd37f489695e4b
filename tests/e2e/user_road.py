#!/usr/bin/env python3
"""The whole program driven as a user drives it, from pictures to a printed
lenticular sheet: the real orvalen on its own Xvfb display, clicked and
typed at with xdotool at the places its control map reports, with the
scripted zenity stand-in answering its file dialogs and the test CUPS
server printing to PDF. Outputs are read back with independent programs
(libtiff's tools, ImageMagick, poppler).

usage: user_road.py BUILD_DIR SOURCE_DIR [--keep]
Screenshots go to BUILD_DIR/e2e/; the run's folder is BUILD_DIR/e2e/run.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import BUTTON, CHECKBOX, EDIT, RADIO, STATIC, Desktop, Failure, check, run  # noqa: E402


class Road:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        self.shots = os.path.join(build, "e2e")
        os.makedirs(self.shots, exist_ok=True)
        self.d = Desktop(build, source, os.path.join(self.shots, "run"))
        self.inputs = os.path.join(self.d.work, "pictures")

    def log(self, text):
        print("[%s] %s" % (time.strftime("%H:%M:%S"), text), flush=True)

    def shot(self, name):
        path = self.d.screenshot(os.path.join(self.shots, name))
        self.log("screenshot " + path)

    def no_message(self, where):
        """No message of the GUI was shown so far (the session log records
        every one) and none is on the screen."""
        logs = os.path.join(self.d.config, "Orvalen", "Logs")
        for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
            with open(os.path.join(logs, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    check("GUI::ShowMessage" not in line, "%s: the program showed a message: %s" % (where, line.strip()))

    # --- fixtures, made by ImageMagick ---
    def make_pictures(self):
        self.folder_a = os.path.join(self.inputs, "artwork")
        self.folder_b = os.path.join(self.inputs, "photos")
        os.makedirs(self.folder_a)
        os.makedirs(self.folder_b)
        self.psd = os.path.join(self.folder_a, "scene.psd")
        self.png = os.path.join(self.folder_b, "sky.png")
        # A PSD of two layers (ImageMagick writes the merged image first).
        run(["/usr/bin/convert",
             "(", "-size", "300x200", "xc:rgb(250,240,230)", ")",
             "(", "-size", "180x120", "xc:rgba(200,30,30,1)", "-set", "label", "Red card", "-repage", "+20+30", ")",
             "(", "-size", "120x120", "radial-gradient:rgba(30,60,220,1)-rgba(30,60,220,0)", "-set", "label",
             "Blue disc", "-repage", "+160+60", ")",
             "-colorspace", "sRGB", "-type", "TrueColorAlpha", "-depth", "8", self.psd])
        run(["/usr/bin/convert", "-size", "300x200", "gradient:rgb(120,190,250)-rgb(250,250,210)", "-depth", "8",
             self.png])

    # --- steps ---
    def step1_start(self):
        self.d.start()
        m = self.d.wait_for(lambda m: m.one(3, BUTTON) and m.one(4, BUTTON), "the panel headers")
        check(not m.handles, "a new project shows no selection frame")
        self.no_message("start")
        self.shot("e2e-1-start.png")

    def open_images_panel(self):
        self.open_panel(4, 64)

    def step2_add_images(self):
        self.open_images_panel()
        add = self.d.steady(lambda m: m.one(64, BUTTON), "the add-layers button")
        before = self.d.zenity_calls()
        # The chooser in the first folder, Add on the list, the chooser in the
        # second folder, Open on the list. The photo comes first: later layers
        # lie over earlier ones, and it is the background.
        self.d.answer((self.png + "\n", 0), ("Add\n", 1), (self.psd + "\n", 0), ("", 0))
        self.d.click(add)
        self.d.wait_for(lambda m: self.d.zenity_calls() >= before + 4, "the open dialog's four runs")
        chooser = self.d.zenity_arguments(before + 2)
        check("--filename=" + self.folder_b + "/" in chooser, "the second chooser starts in the first folder: %r" % chooser)
        rows = self.d.zenity_input_lines(before + 3)
        check(rows == ["0", self.png, "1", self.psd], "the list holds both files in order: %r" % rows)
        self.expand_groups()
        m = self.d.wait_for(lambda m: len(m.find(DEPTH, EDIT)) == 3, "three layers in the layer panel")
        check(all(c.text in ("0", "0.0", "0.00") for c in m.find(DEPTH, EDIT)),
              "new layers lie at depth 0: %r" % [c.text for c in m.find(DEPTH, EDIT)])
        self.no_message("adding images")

    def expand_groups(self):
        """Opens the PSD's group of two layers: groups start closed, also
        in an opened project, and only a plus box opens them."""
        self.d.wait_for(lambda m: m.find(PLUS, CHECKBOX), "the group of the PSD's layers")
        while True:
            closed = [c for c in self.d.latest().find(PLUS, CHECKBOX) if not c.checked]
            if not closed:
                break
            self.d.click(self.d.steady(lambda m: ([c for c in m.find(PLUS, CHECKBOX) if not c.checked] or [None])[0],
                                       "a closed group"))
            self.d.wait_for(lambda m: len([c for c in m.find(PLUS, CHECKBOX) if not c.checked]) < len(closed),
                            "the group to open")

    def layer_panel_at_rest(self):
        """The map once the layer panel's three rows stopped moving."""
        self.d.steady(lambda m: self.depth_rows(m)[2] if len(m.find(DEPTH, EDIT)) == 3 else None,
                      "the layer panel's three rows at rest")
        return self.d.latest()

    def depth_rows(self, m):
        """Depth boxes from top to bottom."""
        return sorted(m.find(DEPTH, EDIT), key=lambda c: c.rect[1])

    def thumbnail_of(self, m, box):
        """The layer's thumbnail on the depth box's row (a group's first row
        shows the group's thumbnail before it)."""
        row = [c for c in m.find(THUMBNAIL, CHECKBOX) if c.rect[1] <= box.centre()[1] <= c.rect[3]]
        check(row, "a thumbnail on the row of a depth box")
        return max(row, key=lambda c: c.rect[0])

    def step3_depths_move_scale(self):
        for index, value in enumerate(DEPTHS):
            box = self.d.steady(lambda m: self.depth_rows(m)[index], "depth box %d" % index)
            self.d.click(box)
            self.d.key("End")
            self.d.key(*["BackSpace"] * 8)
            self.d.type_text(value)
            self.d.wait_for(lambda m: number(self.depth_rows(m)[index].text) == float(value),
                            "depth %s in box %d" % (value, index))
        m = self.d.latest()
        check([float(c.text) for c in self.depth_rows(m)] == [float(v) for v in DEPTHS],
              "the three depths stay as typed: %r" % [c.text for c in self.depth_rows(m)])
        # Select the middle layer by its thumbnail: its frame appears.
        self.d.click(self.thumbnail_of(m, self.depth_rows(m)[1]))
        m = self.d.wait_for(lambda m: len(m.handles) == 5, "the selection frame")
        start = dict(m.handles)
        # Move it by its middle.
        cx, cy = start[4]
        self.d.drag((cx, cy), (cx + 80, cy + 50))
        # The first map after the release shows where the move ended.
        m = self.d.wait_for(lambda m: m.handles.get(4) and abs(m.handles[4][0] - start[4][0]) > 40, "the move")
        moved = dict(m.handles)
        # A move shifts the whole frame by one vector along the drag (the
        # first step of a drag may reach the program before the press has
        # taken hold).
        dx, dy = moved[4][0] - start[4][0], moved[4][1] - start[4][1]
        for i in range(5):
            check(abs(moved[i][0] - start[i][0] - dx) < 2 and abs(moved[i][1] - start[i][1] - dy) < 2,
                  "every corner follows the move: %r -> %r" % (start, moved))
        check(40 <= dx <= 82 and 25 <= dy <= 52 and abs(dx * 50 - dy * 80) < 400,
              "the frame follows the mouse: moved by %.1f, %.1f" % (dx, dy))
        # Undo puts it back, redo moves it again.
        self.d.key("ctrl+z")
        m = self.d.wait_for(lambda m: near(m.handles, start), "the undone move")
        self.d.key("ctrl+y")
        m = self.d.wait_for(lambda m: near(m.handles, moved), "the redone move")
        # Scale by the bottom-right corner: the top-left corner stays.
        x2, y2 = moved[2]
        self.d.drag((x2, y2), (x2 + 60, y2 + 40))
        m = self.d.wait_for(lambda m: not near(m.handles, moved), "the scale")
        scaled = dict(m.handles)
        check(abs(scaled[0][0] - moved[0][0]) < 3 and abs(scaled[0][1] - moved[0][1]) < 3,
              "the opposite corner stays: %r -> %r" % (moved, scaled))
        check(scaled[2][0] > moved[2][0] + 20 and scaled[2][1] > moved[2][1] + 10,
              "the dragged corner grows the frame: %r -> %r" % (moved, scaled))
        self.no_message("depths, move and scale")
        self.shot("e2e-3-layers.png")


    def work_area(self, path):
        """The work area's pixels in a screenshot of the window (right of the
        top bar, above the bottom bar)."""
        m = self.d.latest()
        bar = m.one(3, BUTTON)
        bottom = m.one(322, STATIC) or m.one(321)
        left = 402
        top = 0
        right, low = m.backbuffer
        if bottom:
            low = bottom.rect[1]
        geometry = "%dx%d+%d+%d" % (right - left, low - top, left, top)
        check(bar is not None, "the top bar is on the screen")
        return run_bytes(["/usr/bin/convert", path, "-crop", geometry, "+repage", "-depth", "8", "rgb:-"])

    def step4_anaglyph_preview(self):
        self.open_images_panel()
        m = self.d.latest()
        before = [c.id for c in m.controls if c.kind == RADIO and 97 <= c.id <= 104 and c.checked]
        # With no radio checked the work area starts in its default mode, off.
        back = before[0] if before else 97
        normal = self.work_area(self.d.screenshot(os.path.join(self.d.work, "before-anaglyph.png")))
        self.d.click(self.d.steady(lambda m: m.one(99, RADIO), "the anaglyph preview radio"))
        self.d.wait_for(lambda m: m.one(99, RADIO) and m.one(99, RADIO).checked, "the anaglyph preview")
        self.d.settled("the anaglyph preview drawn")
        self.shot("e2e-4-anaglyph.png")
        anaglyph = self.work_area(os.path.join(self.shots, "e2e-4-anaglyph.png"))
        changed = differing(normal, anaglyph)
        check(changed > len(normal) // 3 // 200, "the anaglyph preview changes the work area (%d pixels)" % changed)
        self.d.click(self.d.steady(lambda m: m.one(back, RADIO), "the preview radio used before"))
        self.d.wait_for(lambda m: m.one(back, RADIO) and m.one(back, RADIO).checked, "the preview back")
        self.d.settled("the preview drawn again")
        again = self.work_area(self.d.screenshot(os.path.join(self.d.work, "after-anaglyph.png")))
        check(differing(normal, again) < len(normal) // 3 // 1000,
              "the work area is as before the anaglyph (%d pixels differ)" % differing(normal, again))
        self.no_message("anaglyph preview")

    def open_panel(self, header, inside):
        m = self.d.latest()
        if not m.find(inside):
            self.d.click(self.d.steady(lambda m: m.one(header, BUTTON), "panel header %d" % header))
            self.d.wait_for(lambda m: m.find(inside), "the panel of header %d" % header)

    def type_into(self, cid, value):
        box = self.d.steady(lambda m: m.one(cid, EDIT), "edit box %d" % cid)
        self.d.click(box)
        self.d.key("End")
        self.d.key(*["BackSpace"] * max(len(box.text) + 2, 4))
        self.d.type_text(value)
        self.d.wait_for(lambda m: m.one(cid, EDIT) and m.one(cid, EDIT).text == value, "%r in box %d" % (value, cid))

    def set_check(self, cid, kind, checked=True):
        c = self.d.steady(lambda m: m.one(cid, kind), "control %d" % cid)
        if c.checked != checked:
            self.d.click(c)
            self.d.wait_for(lambda m: m.one(cid, kind) and m.one(cid, kind).checked == checked,
                            "control %d checked %s" % (cid, checked))

    def generate(self, radio, save_check, path_box, path):
        self.set_check(radio, RADIO)
        self.set_check(save_check, CHECKBOX)
        self.type_into(path_box, path)
        go = self.d.steady(lambda m: m.one(256, BUTTON), "the generate button")
        self.d.click(go)
        # The abort button shows while the run lasts; the generate button
        # comes back when it ended.
        self.d.wait_for(lambda m: os.path.exists(path) and m.one(256, BUTTON) and not m.find(260, BUTTON),
                        "the generation of " + path)

    def step5_generate(self):
        # Lens print: own lens values, 60 lenses per inch, photo in landscape.
        self.open_panel(3, 39)
        self.set_check(44, RADIO)
        self.type_into(39, "60")
        m = self.d.latest()
        check(m.one(32).text == "150" and m.one(33).text == "100", "the photo lies in landscape")
        self.open_panel(5, 256)
        self.lens_print = os.path.join(self.d.work, "results", "lens.tif")
        self.anaglyph = os.path.join(self.d.work, "results", "anaglyph.tif")
        os.makedirs(os.path.dirname(self.lens_print))
        self.generate(272, 129, 130, self.lens_print)
        self.shot("e2e-5-generated.png")
        self.generate(273, 132, 133, self.anaglyph)
        self.no_message("generation")
        for path in (self.lens_print, self.anaglyph):
            info = run(["tiffinfo", path])
            self.log("%s: %s" % (os.path.basename(path), " ".join(info.split())[:160]))
        # The engine's fixed lens-print page: 150 x 100 mm at 720 dpi with a
        # 5 mm border around the printable area.
        size = run(["/usr/bin/identify", "-format", "%w %h %x %y", self.lens_print]).split()
        check(size[:2] == ["4251", "2834"] and float(size[2]) == 720, "a 150 x 100 mm page at 720 dpi: %r" % size)
        raw = os.path.join(self.d.work, "lens.rgb")
        run(["/usr/bin/convert", self.lens_print, "-depth", "8", "rgb:" + raw])
        report = run([os.path.join(self.build, "bin", "orvalen-e2e-page-check"), raw, "4251", "2834", "141", "3969",
                      "2552", "60"])
        self.log("lens print border: " + report.strip().splitlines()[-1])
        # Inside, the red card (depth 6, below the disc) keeps its exact
        # colour wherever every view shows it: a wide block of the page.
        with open(raw, "rb") as f:
            page = f.read()
        card = sum(1 for i in range(0, len(page), 3) if page[i:i + 3] == bytes((200, 30, 30)))
        check(card > 4251 * 2834 // 20, "the red card keeps its colour on the print (%d pixels)" % card)
        size = run(["/usr/bin/identify", "-format", "%w %h", self.anaglyph]).split()
        check(int(size[0]) > 0 and int(size[1]) > 0, "the anaglyph has pixels")

    def quit(self, what):
        self.d.close_window()
        status = self.d.wait_exit()
        check(status == 0, "%s: orvalen ended with exit status %d" % (what, status))
        self.no_message(what)

    def state_of_project(self, m):
        """What the panels show of the project: the depths, the lens, the
        result paths."""
        return {"depths": [float(c.text) for c in self.depth_rows(m)]}

    def step6_save_quit_reopen(self):
        self.project = os.path.join(self.d.work, "projects", "road.ovp")
        os.makedirs(os.path.dirname(self.project))
        before = self.d.zenity_calls()
        self.d.answer((self.project + "\n", 0))
        self.d.key("ctrl+shift+s")
        self.d.wait_for(lambda m: self.d.zenity_calls() > before and os.path.exists(self.project),
                        "the project saved")
        args = self.d.zenity_arguments(before)
        check("--save" in args, "Save As shows a save dialog: %r" % args)
        check("--confirm-overwrite" in args, "the chooser asks before replacing a file: %r" % args)
        # Save As again, the name typed without ".ovp": the program asks
        # before replacing the project; keeping it and cancelling the
        # chooser leaves the file as it was (a save would rename a new one
        # over it).
        saved = os.stat(self.project)
        before = self.d.zenity_calls()
        self.d.answer((self.project[:-len(".ovp")] + "\n", 0), ("", 1), ("", 1))
        self.d.key("ctrl+shift+s")
        self.d.wait_for(lambda m: self.d.zenity_calls() >= before + 3, "the question and the chooser again")
        question = self.d.zenity_arguments(before + 1)
        check(question[0] == "--question" and any("road.ovp" in a for a in question),
              "the program asks about road.ovp: %r" % question)
        kept = os.stat(self.project)
        check((kept.st_ino, kept.st_mtime_ns) == (saved.st_ino, saved.st_mtime_ns), "the project file is kept")
        self.open_images_panel()
        expected = self.layer_panel_at_rest()
        self.quit("the first session")
        self.d.start(self.project)
        self.open_images_panel()
        self.expand_groups()
        m = self.layer_panel_at_rest()
        check([float(c.text) for c in self.depth_rows(m)] == [float(v) for v in DEPTHS],
              "the depths are back: %r" % [c.text for c in self.depth_rows(m)])
        check([c.rect for c in self.depth_rows(m)] == [c.rect for c in self.depth_rows(expected)],
              "the layer panel is laid out as before")
        self.open_panel(3, 39)
        m = self.d.latest()
        check(m.one(39, EDIT).text in ("60", "60.0", "60.00"), "the lens is back: %r" % m.one(39, EDIT).text)
        self.open_panel(5, 256)
        self.set_check(272, RADIO)
        m = self.d.latest()
        check(m.one(130, EDIT).text == self.lens_print and m.one(129, CHECKBOX).checked,
              "the lens print's file is back: %r" % m.one(130, EDIT).text)
        check(os.path.exists(self.lens_print) and os.path.exists(self.anaglyph), "the results stay on disk")
        self.no_message("reopening the project")

    def step7_print(self):
        # Result lists live as long as the program: the reopened project
        # makes its lens print again, and makes the same page.
        first = os.path.join(self.d.work, "lens-first.rgb")
        os.rename(os.path.join(self.d.work, "lens.rgb"), first)
        os.rename(self.lens_print, self.lens_print + ".first")
        self.open_panel(5, 256)
        self.generate(272, 129, 130, self.lens_print)
        again = os.path.join(self.d.work, "lens.rgb")
        run(["/usr/bin/convert", self.lens_print, "-depth", "8", "rgb:" + again])
        with open(first, "rb") as a, open(again, "rb") as b:
            check(a.read() == b.read(), "the reopened project prints the same page as before")
        self.open_panel(6, 519)
        self.d.wait_for(lambda m: m.one(406) and m.one(406).enabled, "the print panel's result list")
        m = self.d.latest()
        check(m.one(400).text == "Orvalen_E2E", "the test queue is the printer: %r" % m.one(400).text)
        lists = m.one(406).text
        self.log("print type: %r" % lists)
        self.d.click(self.d.steady(lambda m: m.one(519, BUTTON), "the print button"))
        self.d.wait_for(lambda m: os.path.exists(self.pdf) and os.path.getsize(self.pdf) > 0 and pdf_complete(self.pdf),
                        "the printed page")
        info = run(["pdfinfo", self.pdf])
        self.log("printed: " + " ".join(info.split()))
        fields = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
        check(fields.get("Pages", "").strip() == "1", "one page printed")
        images = run(["pdfimages", "-list", self.pdf]).splitlines()[2:]
        check(images, "the page holds the picture")
        ppi = {(row.split()[12], row.split()[13]) for row in images}
        check(ppi == {("300", "300")}, "the picture lies on the page at the printer's 300 dpi: %r" % ppi)
        self.no_message("printing")

    def step8_quit_and_thumbnail(self):
        # The new generation changed the project's paths: saved first, so
        # that quitting asks nothing.
        saved = os.stat(self.project).st_mtime_ns
        self.d.key("ctrl+s")
        self.d.wait_for(lambda m: os.stat(self.project).st_mtime_ns != saved, "the project saved again")
        self.quit("the second session")
        thumb = os.path.join(self.d.work, "road-thumbnail.png")
        run([os.path.join(self.build, "bin", "ovp-thumbnailer"), "-s", "128", self.project, thumb])
        size = run(["/usr/bin/identify", "-format", "%w %h %m", thumb]).split()
        check(size[2] == "PNG" and max(int(size[0]), int(size[1])) == 128, "the thumbnail is a 128 pixel PNG: %r" % size)

# Ids of the layer panel's own controls.
THUMBNAIL, PLUS, DEPTH = 0x8000, 0x4000, 0x2000
DEPTHS = ("-8", "6", "20")


def number(text):
    """The number a box shows; None while it shows none ("" or a "-" half
    typed)."""
    try:
        return float(text)
    except ValueError:
        return None


def differing(a, b):
    """Pixels of two RGB byte strings that differ by more than a little."""
    if len(a) != len(b):
        return max(len(a), len(b)) // 3
    return sum(1 for i in range(0, len(a), 3)
               if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 24)


def run_bytes(argv):
    r = subprocess.run(argv, capture_output=True)
    if r.returncode != 0:
        raise Failure("%s failed: %s" % (" ".join(argv), r.stderr.decode(errors="replace")))
    return r.stdout


def pdf_complete(path):
    with open(path, "rb") as f:
        return b"%%EOF" in f.read()[-1024:]


def near(handles, expected, tolerance=3):
    return len(handles) == len(expected) and all(
        abs(handles[i][0] - expected[i][0]) < tolerance and abs(handles[i][1] - expected[i][1]) < tolerance
        for i in expected)


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    road = Road(build, source)
    road.d.start_x()
    road.d.program_folder()
    road.make_pictures()
    road.pdf = road.d.start_cups("Orvalen_E2E")
    # The test's queue is the printer; every message the GUI shows goes into
    # the session log, which the test reads.
    road.d.settings("[Printer]\nDefault=Orvalen_E2E\n[Debug]\nErrorLevel=4\n")
    try:
        road.step1_start()
        road.step2_add_images()
        road.step3_depths_move_scale()
        road.step4_anaglyph_preview()
        road.step5_generate()
        road.step6_save_quit_reopen()
        road.step7_print()
        road.step8_quit_and_thumbnail()
    except Failure as e:
        road.log("FAILED: %s" % e)
        try:
            road.shot("e2e-failure.png")
        except Failure:
            pass
        if "--keep" not in sys.argv:
            road.d.stop()
        return 1
    finally:
        if "--keep" not in sys.argv:
            road.d.stop()
    road.log("the whole road passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
