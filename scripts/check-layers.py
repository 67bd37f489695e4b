#!/usr/bin/env python3
"""check-layers.py [SOURCE_DIR]: fails when a library includes a header of a
library above it.

Libraries stand in the order below; each may include headers of its own
folder and of the folders before it, never after. Inside ui/ the work area
(ui/workarea) stands below the GUI: the GUI may use it, it never uses the
GUI (its undo elements in ui/history are part of the GUI). The thumbnailer may use
only the platform layer and the project-file header reader. Tests
(*_test.cpp) and the test-only helpers they share may reach higher
libraries; tools, benchmarks and fuzz targets are programs, not libraries.
"""
import pathlib
import re
import sys

ORDER = ["platform", "framework", "render", "appframe", "psd", "model/ovp", "model", "convert", "ui/workarea", "ui",
         "app"]
# Libraries outside the chain and what each may use besides itself.
SIDE = {"thumbnail": {"platform", "model/ovp"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def library_of(path):
    """The library a path under the source tree belongs to, or None."""
    parts = pathlib.PurePosixPath(path).parts
    if not parts:
        return None
    two = "/".join(parts[:2])
    if two in ORDER:
        return two
    if parts[0] in ORDER or parts[0] in SIDE:
        return parts[0]
    return None


def allowed(user, used):
    if user == used:
        return True
    if user in SIDE:
        return used in SIDE[user]
    if used in SIDE:
        return False
    return ORDER.index(used) < ORDER.index(user)


def test_only(path):
    name = path.name
    return (name.endswith("_test.cpp") or "testing" in path.parts or name.endswith("TestSupport.h")
            or "Test" in name and name.endswith(".h"))


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = []
    for source in sorted(top.rglob("*")):
        if source.suffix not in (".cpp", ".h") or not source.is_file():
            continue
        rel = source.relative_to(top)
        if rel.parts[0].startswith("build"):
            continue
        user = library_of(rel.as_posix())
        if user is None or test_only(rel):
            continue
        for included in INCLUDE.findall(source.read_text(errors="replace")):
            used = library_of(included)
            if used is None and included.startswith("tests/"):
                faults.append(f"{rel}: includes the test helper {included}")
            elif used is not None and not allowed(user, used):
                faults.append(f"{rel}: {user} includes {included} of {used}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) reach a library above their own", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
