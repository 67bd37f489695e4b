#!/usr/bin/env python3
"""What a large project costs the real orvalen: started on a display of its
own (Xvfb) with the project, the seconds until it drew a frame at rest (the
project read and its panels filled), its resident memory then, and the
seconds from SIGTERM until the process ended. A project of many layers comes
from the layer panel's benchmark (ORVALEN_BENCH_PROJECT_DIR, see
bench/ui/GUILayerPanel_bench.cpp).

usage: large-project-times.py BUILD_DIR SOURCE_DIR --project FILE.ovp
       (BUILD_DIR: build/release)
"""

import argparse
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop  # noqa: E402


def resident_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("source")
    parser.add_argument("--project", required=True)
    args = parser.parse_args()
    d = Desktop(os.path.abspath(args.build), os.path.abspath(args.source),
                os.path.join(os.path.abspath(args.build), "large-project"))
    try:
        d.start_x()
        d.program_folder()
        t0 = time.monotonic()
        d.start(os.path.abspath(args.project))
        d.settled("the project opened and at rest")
        opened = time.monotonic() - t0
        pid = d.program.pid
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
