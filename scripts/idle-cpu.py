#!/usr/bin/env python3
"""What the real orvalen costs while nobody touches it: started on a display
of its own (Xvfb), left alone until what moves came to rest, then watched
for SECONDS seconds from outside (/proc/PID/stat, all threads): the cores it
used, the frames it drew and its minor page faults a second. With a project
file it opens that project first (its panels closed, as the program starts).
With --pointer the pointer keeps moving over the empty work area instead
(every move makes a frame that changes nothing): the cost of a bare frame.

usage: idle-cpu.py BUILD_DIR SOURCE_DIR [--seconds N] [--project FILE.ovp] [--pointer]
       (BUILD_DIR: build/release for the README's figure)
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop  # noqa: E402


def process_times(pid):
    """(CPU seconds of every thread, minor page faults) of the process."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields after the name: state is [0], minflt [7], utime [11], stime [12].
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks, int(fields[7])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("source")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--project")
    parser.add_argument("--pointer", action="store_true")
    args = parser.parse_args()
    d = Desktop(os.path.abspath(args.build), os.path.abspath(args.source),
                os.path.join(os.path.abspath(args.build), "idle-cpu"))
    try:
        d.start_x()
        d.program_folder()
        d.start(*([os.path.abspath(args.project)] if args.project else []))
        d.settled("the start at rest")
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
        print("%s %s: %.4f cores, %d frames (%.1f a second), %.0f minor page faults a second over %.0f s"
              % (what, "with a project open" if args.project else "with an empty project", (cpu1 - cpu0) / elapsed,
                 frames, frames / elapsed, (faults1 - faults0) / elapsed, elapsed))
        if frames:
            print("  per frame: %.1f ms of process CPU, %.0f minor page faults"
                  % ((cpu1 - cpu0) * 1000 / frames, (faults1 - faults0) / frames))
    finally:
        d.stop()


if __name__ == "__main__":
    main()
