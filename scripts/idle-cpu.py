#!/usr/bin/env python3
"""What the real orvalen costs while nobody touches it: started on a display
of its own (Xvfb), left alone until what moves came to rest, then watched
for SECONDS seconds from outside (/proc/PID/stat, all threads): the cores it
used, the frames it drew and its minor page faults a second. With a project
file it opens that project first (its panels closed, as the program starts);
with --panel it then opens the images or the generation panel (the state a
user is left in after adding images).
With --pointer the pointer keeps moving over the empty work area instead
(every move makes a frame that changes nothing): the cost of a bare frame.
With --screenshot the window is shot after the watch, once a pointer move
over the work area was drawn: what the first input after the rest shows.

usage: idle-cpu.py BUILD_DIR SOURCE_DIR [--seconds N] [--project FILE.ovp]
                  [--panel images|generation] [--pointer] [--screenshot FILE.png]
       (BUILD_DIR: build/release for the README's figure)
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import BUTTON, Desktop, process_times  # noqa: E402

# Each panel's header and a control inside it, shown once it is open.
PANELS = {"images": (4, 64), "generation": (5, 272)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("source")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--project")
    parser.add_argument("--panel", choices=sorted(PANELS))
    parser.add_argument("--pointer", action="store_true")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    d = Desktop(os.path.abspath(args.build), os.path.abspath(args.source),
                os.path.join(os.path.abspath(args.build), "idle-cpu"))
    try:
        d.start_x()
        d.program_folder()
        d.start(*([os.path.abspath(args.project)] if args.project else []))
        d.settled("the start at rest")
        if args.panel:
            header, inside = PANELS[args.panel]
            d.click(d.steady(lambda m: m.one(header, BUTTON), "the %s panel's header" % args.panel))
            d.wait_for(lambda m: m.find(inside), "the %s panel" % args.panel)
            d.settled("the %s panel at rest" % args.panel)
        time.sleep(2)
        pid = d.program.pid
        frame0 = d.read_map().frame
        cpu0, faults0 = process_times(pid)
        t0 = time.monotonic()
        if args.pointer:
            m = d.read_map()
            bw, bh = m.backbuffer
            step = 0
            while time.monotonic() - t0 < args.seconds:
                x, y = d.to_screen((bw * 3 // 4 + (step % 2) * 4, bh // 2), m)
                d.xdotool("mousemove", str(x), str(y))
                step += 1
                time.sleep(1 / 60)
        else:
            time.sleep(args.seconds)
        cpu1, faults1 = process_times(pid)
        elapsed = time.monotonic() - t0
        frames = d.read_map().frame - frame0
        what = "pointer moving" if args.pointer else "idle"
        where = "with a project open" if args.project else "with an empty project"
        if args.panel:
            where += " and the %s panel open" % args.panel
        print("%s %s: %.4f cores, %d frames (%.1f a second), %.0f minor page faults a second over %.0f s"
              % (what, where, (cpu1 - cpu0) / elapsed, frames, frames / elapsed, (faults1 - faults0) / elapsed,
                 elapsed))
        if frames:
            print("  per frame: %.1f ms of process CPU, %.0f minor page faults"
                  % ((cpu1 - cpu0) * 1000 / frames, (faults1 - faults0) / frames))
        if args.screenshot:
            m = d.read_map()
            bw, bh = m.backbuffer
            x, y = d.to_screen((bw * 3 // 4 - 7, bh // 2 + 5), m)
            d.xdotool("mousemove", "--sync", str(x), str(y))
            d.wait_for(lambda later: later.frame > m.frame and not later.moving, "the pointer's frame")
            d.screenshot(os.path.abspath(args.screenshot))
    finally:
        d.stop()


if __name__ == "__main__":
    main()
