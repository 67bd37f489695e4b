#!/usr/bin/env python3
"""What the real orvalen costs while nobody touches it: started on a display
of its own (Xvfb), left alone until what moves came to rest, then watched
for SECONDS seconds from outside (/proc/PID/stat, all threads): the cores it
used, the frames it drew and its minor page faults a second; and over the
first SWITCH_SECONDS of them the context switches of all its threads
(voluntary and involuntary, /proc/PID/task/*/status), each thread's shown. With a project
file it opens that project first (its panels closed, as the program starts);
with --panel it then opens the images or the generation panel (the state a
user is left in after adding images).
With --pointer the pointer keeps moving over the empty work area instead
(every move makes a frame that changes nothing): the cost of a bare frame.
With --screenshot the window is shot after the watch, once a pointer move
over the work area was drawn: what the first input after the rest shows.
With --strace the system calls of all threads are then counted for
SWITCH_SECONDS by `strace -f -c` into that file (after the watch: tracing
stops the threads at every call, which would count as switches).

usage: idle-cpu.py BUILD_DIR SOURCE_DIR [--seconds N] [--switch-seconds N]
                  [--project FILE.ovp] [--panel images|generation] [--pointer]
                  [--screenshot FILE.png] [--strace FILE.txt]
       (BUILD_DIR: build/release for the README's figure)
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import BUTTON, Desktop, context_switches, process_times  # noqa: E402

# Each panel's header and a control inside it, shown once it is open.
PANELS = {"images": (4, 64), "generation": (5, 272)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("source")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--switch-seconds", type=float, default=10.0)
    parser.add_argument("--project")
    parser.add_argument("--panel", choices=sorted(PANELS))
    parser.add_argument("--pointer", action="store_true")
    parser.add_argument("--screenshot")
    parser.add_argument("--strace")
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
        switches0 = context_switches(pid)
        t0 = time.monotonic()
        switches1 = None
        if args.pointer:
            m = d.read_map()
            bw, bh = m.backbuffer
            step = 0
            while time.monotonic() - t0 < args.seconds:
                x, y = d.to_screen((bw * 3 // 4 + (step % 2) * 4, bh // 2), m)
                d.xdotool("mousemove", str(x), str(y))
                step += 1
                time.sleep(1 / 60)
                if switches1 is None and time.monotonic() - t0 >= args.switch_seconds:
                    switches1, switched = context_switches(pid), time.monotonic() - t0
        else:
            time.sleep(min(args.switch_seconds, args.seconds))
            switches1, switched = context_switches(pid), time.monotonic() - t0
            time.sleep(max(0.0, args.seconds - (time.monotonic() - t0)))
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
        if switches1 is not None:
            total = 0
            rows = []
            for tid, (name, voluntary, involuntary) in sorted(switches1.items()):
                _, v0, i0 = switches0.get(tid, (name, 0, 0))
                total += voluntary - v0 + involuntary - i0
                rows.append("    %-16s %7d: %d voluntary, %d involuntary"
                            % (name, tid, voluntary - v0, involuntary - i0))
            gone = sorted(set(switches0) - set(switches1))
            print("  context switches over %.0f s: %.1f a second, all threads (%d, of %d threads%s)"
                  % (switched, total / switched, total, len(switches1),
                     ", %d ended meanwhile" % len(gone) if gone else ""))
            print("\n".join(rows))
        if args.strace:
            run = ["timeout", "-s", "INT", "%g" % args.switch_seconds, "strace", "-f", "-c", "-o",
                   os.path.abspath(args.strace), "-p", str(pid)]
            subprocess.run(run, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # strace writes no table when no thread made a call.
            empty = os.path.getsize(os.path.abspath(args.strace)) == 0
            print("  system calls over %.0f s: %s" % (args.switch_seconds, "none" if empty else args.strace))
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
