#!/usr/bin/env python3
"""speed-table.py [--runs N] [--build DIR] [ROW...]

Measures every row of the README's Speed table side by side: for each row,
our benchmark and the anchor (the tool a user would otherwise reach for) run
one after the other, N times in alternation, so that a change in the
machine's load falls on both. Dirty pages are written out before every run
of either side, so that neither pays for the other's unsynced writes.
Prints min / median / max of each side, the ratio of the medians (our time /
the anchor's time; below 1 is faster) and the load average before and after.

The engine rows (a lens-print page on the device against the plain CPU
formula of the tests computing the same page) are timed by the wall clock,
and each side also gives the CPU of its whole process a page (every thread:
the software rasteriser draws on threads of its own), with the ratio of
those medians too.

The benchmarks come from scripts/bench.sh (build/bench/benchmarks). Rows are
named on the command line to measure only some; --list names them.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1 << 20
# AES-NI off for the portable path, in libcrypto and so in our cipher too.
NO_AESNI = {"OPENSSL_ia32cap": "~0x200000000000000"}


def bench(binary, name, env=None):
    """Seconds per operation of one Google Benchmark case (its own time
    measure: CPU time, or wall time for cases marked UseRealTime)."""
    def run(build):
        out = subprocess.run(
            [os.path.join(build, "benchmarks", binary), "--benchmark_filter=^%s(/real_time)?$" % re.escape(name),
             "--benchmark_format=json", "--benchmark_min_time=0.5"],
            check=True, capture_output=True, text=True, env={**os.environ, **(env or {})}).stdout
        b = json.loads(out)["benchmarks"][0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        key = "real_time" if name.startswith(("BM_Psd", "BM_ImageMagick", "BM_VlxImageTiff", "BM_Libtiff")) \
            else "cpu_time"
        return b[key] * scale
    return run


def page(binary, name, env=None):
    """(wall seconds, process CPU seconds, calling thread's CPU seconds) per
    operation of one Google Benchmark case that reports its whole process's
    CPU as the counter "process_cpu_s" (bench/ProcessCpu.h)."""
    def run(build):
        out = subprocess.run(
            [os.path.join(build, "benchmarks", binary), "--benchmark_filter=^%s(/iterations:[0-9]+)?(/real_time)?$" % re.escape(name),
             "--benchmark_format=json"],
            check=True, capture_output=True, text=True, env={**os.environ, **(env or {})}).stdout
        b = json.loads(out)["benchmarks"][0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        return b["real_time"] * scale, b["process_cpu_s"], b["cpu_time"] * scale
    return run


def openssl(args, size, env=None):
    """Seconds per operation of `openssl speed -mr ... -bytes size` (its CPU
    time measure)."""
    def run(build):
        out = subprocess.run(["openssl", "speed", "-mr", "-seconds", "2", "-bytes", str(size)] + args,
                             check=True, capture_output=True, text=True,
                             env={**os.environ, **(env or {})}).stdout
        rate = float(re.findall(r"^\+F:\d+:[^:]+:([0-9.]+)", out, re.M)[-1])
        return size / rate
    return run


def openssl_command(args, size, env=None):
    prefix = "".join("%s=%s " % kv for kv in (env or {}).items())
    return prefix + "openssl speed -mr -seconds 2 -bytes %d %s" % (size, " ".join(args))


ROWS = [
    # name, description, ours, anchor, anchor's command
    ("aes-enc-256m", "AES-128 container, encipher 256 MiB",
     bench("AesCipher_bench", "BM_AesEncryptBuffer/268435456"),
     openssl(["-evp", "aes-128-ecb"], 256 * MIB), openssl_command(["-evp", "aes-128-ecb"], 256 * MIB)),
    ("aes-dec-256m", "AES-128 container, decipher 256 MiB",
     bench("AesCipher_bench", "BM_AesDecryptBuffer/268435456"),
     openssl(["-decrypt", "-evp", "aes-128-ecb"], 256 * MIB),
     openssl_command(["-decrypt", "-evp", "aes-128-ecb"], 256 * MIB)),
    ("aes-enc-16k", "AES-128 container, encipher 16 KiB (in cache)",
     bench("AesCipher_bench", "BM_AesEncryptBuffer/16384"),
     openssl(["-evp", "aes-128-ecb"], 16384), openssl_command(["-evp", "aes-128-ecb"], 16384)),
    ("aes-dec-16k", "AES-128 container, decipher 16 KiB (in cache)",
     bench("AesCipher_bench", "BM_AesDecryptBuffer/16384"),
     openssl(["-decrypt", "-evp", "aes-128-ecb"], 16384),
     openssl_command(["-decrypt", "-evp", "aes-128-ecb"], 16384)),
    ("aes-enc-portable", "AES-128 container without AES-NI, encipher 16 KiB",
     bench("AesCipher_bench", "BM_AesEncryptBuffer/16384", NO_AESNI),
     openssl(["-evp", "aes-128-ecb"], 16384, NO_AESNI),
     openssl_command(["-evp", "aes-128-ecb"], 16384, NO_AESNI)),
    ("aes-dec-portable", "AES-128 container without AES-NI, decipher 16 KiB",
     bench("AesCipher_bench", "BM_AesDecryptBuffer/16384", NO_AESNI),
     openssl(["-decrypt", "-evp", "aes-128-ecb"], 16384, NO_AESNI),
     openssl_command(["-decrypt", "-evp", "aes-128-ecb"], 16384, NO_AESNI)),
    ("md5-256m", "MD5 of 256 MiB",
     bench("VlxMd5_bench", "BM_Md5OfBytes/268435456"),
     openssl(["-evp", "md5"], 256 * MIB), openssl_command(["-evp", "md5"], 256 * MIB)),
    ("rgba-cmyka", "Image buffer 4000 x 3000, RGBA into CMYK+alpha (anchor: memcpy of the 5-byte pixels)",
     bench("TextureCache_bench", "BM_RgbaToCmykAlpha"), bench("TextureCache_bench", "BM_Memcpy/5"),
     "TextureCache_bench --benchmark_filter=BM_Memcpy/5"),
    ("cmyka-rgba", "Image buffer 4000 x 3000, CMYK+alpha into RGBA (anchor: memcpy of the 4-byte pixels)",
     bench("TextureCache_bench", "BM_CmykAlphaToRgba"), bench("TextureCache_bench", "BM_Memcpy/4"),
     "TextureCache_bench --benchmark_filter=BM_Memcpy/4"),
    ("tiff", "TIFF 4251 x 2834 RGB in strips of 512 rows, synced (anchor: libtiff, same layout, fsync)",
     bench("VlxImageTiff_bench", "BM_VlxImageTiffWrite"), bench("VlxImageTiff_bench", "BM_LibtiffWriteAndSync"),
     "VlxImageTiff_bench --benchmark_filter=BM_LibtiffWriteAndSync (libtiff's TIFFWriteEncodedStrip, then fsync)"),
    ("psd", "PSD 4000 x 3000 RGB, ten PackBits layers, every layer loaded (anchor: ImageMagick)",
     bench("PsdLoad_bench", "BM_PsdLoadLayers"), bench("PsdLoad_bench", "BM_ImageMagickReadLayers"),
     "convert /tmp/orvalen-bench-layers.psd null:"),
]

# name, description, ours, anchor, anchor's command; each side gives (wall,
# process CPU) a page, measured one after the other.
PAGE_ROWS = [
    ("engine-aa", "Lens print 4251 x 2834, 4 layers of 12 views, antialiasing on: engine on the device "
     "(anchor: the plain CPU formula of the tests)",
     page("LensPrint_bench", "EngineLensPrint/1"), page("LensPrint_bench", "ReferenceLensPrint/1"),
     "LensPrint_bench --benchmark_filter=ReferenceLensPrint/1"),
    ("engine-noaa", "Lens print 4251 x 2834, 4 layers of 12 views, antialiasing off: engine on the device "
     "(anchor: the plain CPU formula of the tests)",
     page("LensPrint_bench", "EngineLensPrint/0"), page("LensPrint_bench", "ReferenceLensPrint/0"),
     "LensPrint_bench --benchmark_filter=ReferenceLensPrint/0"),
    ("engine-run", "Whole run of a 4-layer project to a finished TIFF, 4251 x 2834 "
     "(anchor: the plain CPU formula computing the page)",
     page("GenerationRun_bench", "BM_LensPrintToTiff"), page("GenerationRun_bench", "BM_ReferencePage"),
     "GenerationRun_bench --benchmark_filter=BM_ReferencePage"),
]


def spread(values):
    return "%s / %s / %s" % (fmt(min(values)), fmt(statistics.median(values)), fmt(max(values)))


def fmt(seconds):
    return "%.3g ms" % (seconds * 1e3) if seconds < 1 else "%.3g s" % seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--build", default=os.path.join(TOP, "build", "bench"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("rows", nargs="*")
    a = ap.parse_args()
    if a.list:
        for r in ROWS + PAGE_ROWS:
            print("%-18s %s" % (r[0], r[1]))
        return 0
    rows = [r for r in ROWS if not a.rows or r[0] in a.rows]
    pages = [r for r in PAGE_ROWS if not a.rows or r[0] in a.rows]
    print("load average before: %.1f %.1f %.1f (%d cores)" % (os.getloadavg() + (os.cpu_count(),)))
    if pages:
        print("| page | ours wall min / median / max | ours process CPU | ours calling thread's CPU | anchor wall "
              "| anchor process CPU | wall ratio of medians | CPU ratio of medians | anchor |")
        print("|---|---|---|---|---|---|---|---|---|")
    for name, what, ours, anchor, command in pages:
        ow, oc, ot, tw, tc = [], [], [], [], []
        for _ in range(a.runs):
            os.sync()
            w, c, t = ours(a.build)
            ow.append(w)
            oc.append(c)
            ot.append(t)
            os.sync()
            w, c, _ = anchor(a.build)
            tw.append(w)
            tc.append(c)
        print("| %s | %s | %s | %s | %s | %s | %.2f | %.2f | `%s` |" % (
            what, spread(ow), spread(oc), spread(ot), spread(tw), spread(tc),
            statistics.median(ow) / statistics.median(tw), statistics.median(oc) / statistics.median(tc), command))
        sys.stdout.flush()
    if not rows:
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
        return 0
    print("| row | ours min / median / max | anchor min / median / max | ratio of medians | anchor |")
    print("|---|---|---|---|---|")
    for name, what, ours, anchor, command in rows:
        o, t = [], []
        for _ in range(a.runs):
            os.sync()
            o.append(ours(a.build))
            os.sync()
            t.append(anchor(a.build))
        mo, mt = statistics.median(o), statistics.median(t)
        print("| %s | %s / %s / %s | %s / %s / %s | %.2f | `%s` |" % (
            what, fmt(min(o)), fmt(mo), fmt(max(o)), fmt(min(t)), fmt(mt), fmt(max(t)), mo / mt, command))
        sys.stdout.flush()
    print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
