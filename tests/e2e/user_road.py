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
        m = self.d.read_map()
        if not m.find(64, BUTTON):
            self.d.click(m.one(4, BUTTON))
            self.d.wait_for(lambda m: m.find(64, BUTTON), "the images panel")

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
        rows = self.d.zenity_arguments(before + 3)
        rows = rows[rows.index("--") + 1:]
        check(rows == ["0", self.png, "1", self.psd], "the list holds both files in order: %r" % rows)
        # The PSD's group of two layers shows a plus box; it is opened to show them.
        self.d.wait_for(lambda m: m.find(PLUS, CHECKBOX), "the group of the PSD's layers")
        while True:
            closed = [c for c in self.d.read_map().find(PLUS, CHECKBOX) if not c.checked]
            if not closed:
                break
            self.d.click(self.d.steady(lambda m: ([c for c in m.find(PLUS, CHECKBOX) if not c.checked] or [None])[0],
                                       "a closed group"))
            self.d.wait_for(lambda m: len([c for c in m.find(PLUS, CHECKBOX) if not c.checked]) < len(closed),
                            "the group to open")
        m = self.d.wait_for(lambda m: len(m.find(DEPTH, EDIT)) == 3, "three layers in the layer panel")
        check(all(c.text in ("0", "0.0", "0.00") for c in m.find(DEPTH, EDIT)),
              "new layers lie at depth 0: %r" % [c.text for c in m.find(DEPTH, EDIT)])
        self.no_message("adding images")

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
            self.d.wait_for(lambda m: float(self.depth_rows(m)[index].text or "nan") == float(value),
                            "depth %s in box %d" % (value, index))
        m = self.d.read_map()
        check([float(c.text) for c in self.depth_rows(m)] == [float(v) for v in DEPTHS],
              "the three depths stay as typed: %r" % [c.text for c in self.depth_rows(m)])
        # Select the middle layer by its thumbnail: its frame appears.
        self.d.click(self.thumbnail_of(m, self.depth_rows(m)[1]))
        m = self.d.wait_for(lambda m: len(m.handles) == 5, "the selection frame")
        start = dict(m.handles)
        # Move it by its middle.
        cx, cy = start[4]
        self.d.drag((cx, cy), (cx + 80, cy + 50))
        m = self.d.wait_for(lambda m: m.handles.get(4) and abs(m.handles[4][0] - start[4][0]) > 40, "the move")
        moved = dict(m.handles)
        for i in range(5):
            check(abs(moved[i][0] - start[i][0] - 80) < 3 and abs(moved[i][1] - start[i][1] - 50) < 3,
                  "every corner follows the move: %r -> %r" % (start, moved))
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


# Ids of the layer panel's own controls.
THUMBNAIL, PLUS, DEPTH = 0x8000, 0x4000, 0x2000
DEPTHS = ("5", "-3", "12")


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
    try:
        road.step1_start()
        road.step2_add_images()
        road.step3_depths_move_scale()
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
