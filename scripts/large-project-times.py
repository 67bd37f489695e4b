#!/usr/bin/env python3
"""What a large project costs the real orvalen: started on a display of its
own (Xvfb) with the project, the seconds until it drew a frame at rest and
its threads stopped working (the project read and its panels filled: a
large project is read while the processing dialog shows, so a frame at rest
alone is not enough), its resident memory then, and the seconds from SIGTERM
until the process ended. With --screenshot the window is shot at rest. A project of many layers comes
from the layer panel's benchmark (ORVALEN_BENCH_PROJECT_DIR, see
bench/ui/GUILayerPanel_bench.cpp).

usage: large-project-times.py BUILD_DIR SOURCE_DIR --project FILE.ovp [--screenshot FILE.png]
       (BUILD_DIR: build/release)
"""

import argparse
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, process_times  # noqa: E402


def resident_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def wait_until_idle(pid, quiet=2.0, limit=3600.0):
    """Waits until the process used under 5 % of a core over `quiet`
    seconds; returns the time it went quiet."""
    start = time.monotonic()
    samples = [(start, process_times(pid)[0])]
    while time.monotonic() - start < limit:
        time.sleep(0.25)
        now = time.monotonic()
        samples.append((now, process_times(pid)[0]))
        old = [s for s in samples if now - s[0] >= quiet]
        if old:
            t, c = old[-1]
            if samples[-1][1] - c < 0.05 * (now - t):
                return t
    raise RuntimeError("the program never went quiet")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("source")
    parser.add_argument("--project", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    d = Desktop(os.path.abspath(args.build), os.path.abspath(args.source),
                os.path.join(os.path.abspath(args.build), "large-project"))
    try:
        d.start_x()
        d.program_folder()
        t0 = time.monotonic()
        d.start(os.path.abspath(args.project))
        d.settled("the project opened and at rest")
        pid = d.program.pid
        opened = wait_until_idle(pid) - t0
        if args.screenshot:
            d.screenshot(os.path.abspath(args.screenshot))
        rss = resident_mib(pid)
        t1 = time.monotonic()
        d.program.send_signal(signal.SIGTERM)
        code = d.wait_exit(timeout=3600)
        ended = time.monotonic() - t1
        print("%s: at rest after %.1f s with %.0f MiB resident; ended %.1f s after SIGTERM (exit code %s)"
              % (os.path.basename(args.project), opened, rss, ended, code))
    finally:
        d.stop()


if __name__ == "__main__":
    main()
