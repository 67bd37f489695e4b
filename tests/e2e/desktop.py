"""The desktop a whole-program test runs the real orvalen on: its own Xvfb
display, a program folder of its own (the built program hard-linked, its
assets linked, English chosen), a fresh settings folder, the scripted zenity
stand-in and the test CUPS server; and the means to look at it (the control
map the program writes, screenshots) and to drive it (xdotool)."""

import ctypes
import fcntl
import os
import shutil
import signal
import subprocess
import time


class Failure(Exception):
    pass


def _end_with_the_test(test=os.getpid()):
    """Runs in a child before it execs: the kernel kills it when the test
    ends, however the test ends (a timeout's SIGKILL included). A program
    left behind by a killed run would go on drawing into the control map of
    the next run in the same folder, and that run would read a stranger's
    frames."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    # The test may have ended before the request was made.
    if os.getppid() != test:
        os._exit(1)


def process_times(pid):
    """(CPU seconds of every thread, minor page faults) of the process, from
    /proc (the speed scripts watch the program from outside)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields after the name: state is [0], minflt [7], utime [11], stime [12].
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks, int(fields[7])


def context_switches(pid):
    """{thread id: (name, voluntary, involuntary)} context switches of each
    living thread of the process so far, from /proc/PID/task/*/status (a
    thread that ended takes its count with it)."""
    threads = {}
    folder = "/proc/%d/task" % pid
    for tid in os.listdir(folder):
        try:
            with open(os.path.join(folder, tid, "status")) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except FileNotFoundError:
            continue
        threads[int(tid)] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]),
                             int(fields["nonvoluntary_ctxt_switches"]))
    return threads


def check(condition, what):
    if not condition:
        raise Failure(what)


def run(argv, **kw):
    """Runs an independent program with an argument vector; its output."""
    r = subprocess.run(argv, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(argv), r.returncode, r.stderr.strip()))
    return r.stdout


class Control:
    """One control as the last presented frame drew it: screen rectangle
    (clipped to its dialog), kind, state and text."""

    def __init__(self, fields, dialog):
        self.dialog = fields[1]
        self.id = int(fields[2])
        self.kind = int(fields[3])
        left, top, right, bottom = (int(v) for v in fields[4:8])
        dx, dy, dw, dh = dialog
        self.rect = (max(left, dx), max(top, dy), min(right, dx + dw), min(bottom, dy + dh))
        self.enabled = fields[8] == "1"
        self.checked = fields[9] == "1"
        self.text = fields[10] if len(fields) > 10 else ""

    def shown(self):
        left, top, right, bottom = self.rect
        return right - left > 1 and bottom - top > 1

    def centre(self):
        left, top, right, bottom = self.rect
        return ((left + right) // 2, (top + bottom) // 2)


# Control kinds of the toolkit.
BUTTON, STATIC, CHECKBOX, RADIO, COMBO, SLIDER, EDIT = 0, 1, 2, 3, 4, 5, 6


class ControlMap:
    def __init__(self, text):
        self.controls = []
        self.handles = {}
        self.backbuffer = (0, 0)
        self.frame = 0
        self.releases = 0
        self.moving = True
        dialogs = {}
        for line in text.splitlines():
            f = line.split("\t")
            if f[0] == "backbuffer":
                self.backbuffer = (int(f[1]), int(f[2]))
                self.frame = int(f[4]) if len(f) > 4 else 0
                self.releases = int(f[6]) if len(f) > 6 and f[5] == "releases" else 0
            elif f[0] == "moving":
                self.moving = f[1] == "1"
            elif f[0] == "dialog":
                dialogs[f[1]] = tuple(int(v) for v in f[2:6])
            elif f[0] == "control" and f[1] in dialogs:
                self.controls.append(Control(f, dialogs[f[1]]))
            elif f[0] in ("handle", "framecentre"):
                self.handles[int(f[1])] = (float(f[2]), float(f[3]))

    def find(self, cid, kind=None, text=None):
        """The shown controls with the id (and kind, and text)."""
        return [c for c in self.controls
                if c.id == cid and (kind is None or c.kind == kind) and (text is None or c.text == text)
                and c.shown()]

    def one(self, cid, kind=None):
        found = self.find(cid, kind)
        return found[0] if len(found) == 1 else None


class Desktop:
    def __init__(self, build, source, work):
        self.build = build
        self.source = source
        self.work = work
        self.xvfb = None
        self.program = None
        self.display = None
        self.hold_folder(work)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        self.config = os.path.join(work, "config")
        self.zenity = os.path.join(work, "zenity")
        self.map_path = None
        self.tmp = os.path.join(work, "tmp")
        for d in (self.config, self.zenity, self.tmp):
            os.makedirs(d)
        self.zenity_runs = 0
        self.extra_environment = {}
        # Key and button releases sent so far: a map drawn before the
        # program took them shows the screen as it was before the input.
        self.released = 0

    def hold_folder(self, work):
        """Makes this run the only user of its folder until it ends: a second
        run in the same build folder (two loops of the test, a CI job
        started twice) would remove the first one's files and share its
        control map and zenity script. The second run waits for the first;
        the lock goes with the process, however it ends."""
        os.makedirs(os.path.dirname(work), exist_ok=True)
        self.lock = open(work + ".lock", "w")
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            print("another run of the test uses %s; waiting for it to end" % work, flush=True)
            fcntl.flock(self.lock, fcntl.LOCK_EX)

    # --- the X server ---
    def start_x(self, width=1280, height=1024):
        read, write = os.pipe()
        # No auto-repeat: a busy machine may hold xdotool between a key's
        # press and its release for longer than the repeat delay, and a
        # repeated key would type a character the test never sent.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-noreset", "-r"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_end_with_the_test)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        check(number.strip().isdigit(), "Xvfb did not start")
        self.display = ":" + number.decode().strip()

    # --- the program folder ---
    def program_folder(self, language="English"):
        """The built program with its assets, in a folder of the test's own,
        so that the machine values beside it (the language) are the test's."""
        bin_dir = os.path.join(self.build, "bin")
        folder = os.path.join(self.work, "program")
        os.makedirs(folder)
        exe = os.path.join(folder, "orvalen")
        try:
            os.link(os.path.join(bin_dir, "orvalen"), exe)
        except OSError:
            shutil.copy2(os.path.join(bin_dir, "orvalen"), exe)
        for asset in ("Effects", "Fonts", "Images", "Resources", "Manual", "Languages.lng"):
            if os.path.exists(os.path.join(bin_dir, asset)):
                os.symlink(os.path.join(bin_dir, asset), os.path.join(folder, asset))
        with open(os.path.join(folder, "Registry.ini"), "w") as f:
            f.write('[Software\\Orvalen\\Orvalen]\nLanguage="%s"\n' % language)
        self.exe = exe
        return folder

    def environment(self):
        env = dict(os.environ)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "FAKE_ZENITY_REPLY", "FAKE_ZENITY_EXIT"):
            env.pop(name, None)
        env.update({
            "DISPLAY": self.display,
            "XDG_CONFIG_HOME": self.config,
            "TMPDIR": self.tmp,
            "PATH": os.path.join(self.source, "tests", "fixtures", "zenity") + ":" + env.get("PATH", ""),
            "FAKE_ZENITY_SCRIPT": self.zenity,
            "FAKE_ZENITY_ARGS": os.path.join(self.work, "zenity-args"),
            "ORVALEN_CONTROL_MAP": self.map_path,
            "MESA_SHADER_CACHE_DISABLE": "true",
            "SDL_AUDIODRIVER": "dummy",
        })
        # Leaks inside system libraries are the suppressions' business, as
        # in every other test (CTest sets the same).
        env.setdefault("LSAN_OPTIONS", "suppressions=%s/tests/lsan.supp:print_suppressions=0" % self.source)
        env.update(self.extra_environment)
        return env

    def settings(self, text):
        """Starts the settings file with `text` (before the first start)."""
        folder = os.path.join(self.config, "Orvalen")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Orvalen.ini"), "w") as f:
            f.write(text)

    def start_cups(self, queue):
        """The test CUPS server (scripts/start-cups.sh) with a PDF queue of
        this test's own; the path of the PDF that queue prints to."""
        env = dict(os.environ)
        env.setdefault("ORVALEN_BINARY_DIR", self.build)
        script = os.path.join(self.source, "scripts", "start-cups.sh")
        socket = run(["bash", script], env=env).strip()
        folder = os.path.dirname(socket)
        pdf = os.path.join(folder, "out", queue + ".pdf")
        if os.path.exists(pdf):
            os.remove(pdf)
        run(["bash", script, queue, pdf], env=env)
        self.extra_environment["CUPS_SERVER"] = socket
        self.cups_queue = (socket, queue)
        return pdf

    # --- zenity ---
    def answer(self, *replies):
        """Appends answers to the zenity script: (output, exit status) each."""
        for output, status in replies:
            n = self.zenity_runs
            with open(os.path.join(self.zenity, "%d.out" % n), "w") as f:
                f.write(output)
            with open(os.path.join(self.zenity, "%d.exit" % n), "w") as f:
                f.write(str(status))
            self.zenity_runs += 1

    def zenity_calls(self):
        try:
            with open(os.path.join(self.zenity, "count")) as f:
                return int(f.read().strip() or 0)
        except FileNotFoundError:
            return 0

    def zenity_arguments(self, run):
        with open(os.path.join(self.zenity, "%d.args" % run), "rb") as f:
            return [a.decode() for a in f.read().split(b"\0")[:-1]]

    def zenity_input_lines(self, run):
        """What the program gave that run on its standard input, line by line."""
        with open(os.path.join(self.zenity, "%d.in" % run), "rb") as f:
            return f.read().decode().splitlines()

    # --- the program ---
    def start(self, *args):
        # A map of this start's own: frames of an earlier program (the first
        # session, or one a killed run left behind) can never answer a wait.
        self.map_path = os.path.join(self.work, "controls-%d.txt" % time.monotonic_ns())
        self.released = 0
        self.out = open(os.path.join(self.work, "orvalen-%d.log" % time.monotonic_ns()), "w")
        self.program = subprocess.Popen([self.exe, *args], env=self.environment(), cwd=self.work,
                                        stdout=self.out, stderr=subprocess.STDOUT, preexec_fn=_end_with_the_test)
        self.wait_for(lambda m: m.one(3, BUTTON) is not None, "the main window's panels")
        self.window = self.main_window()

    def alive(self):
        return self.program is not None and self.program.poll() is None

    def main_window(self):
        """The program's window the size of its back buffer (the splash
        screen may still be up beside it). A project named on the command
        line is read before the window shows, which can take minutes for a
        project of tens of thousands of pictures: like wait_for's, the bound
        only ends a run whose program hangs."""
        deadline = time.monotonic() + 600
        while True:
            bw, bh = self.read_map().backbuffer
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                               capture_output=True, text=True, env=self.environment())
            for wid in r.stdout.split():
                g = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True,
                                   env=self.environment())
                fields = dict(line.split("=", 1) for line in g.stdout.split() if "=" in line)
                if g.returncode == 0 and fields.get("WIDTH") == str(bw) and fields.get("HEIGHT") == str(bh):
                    return wid
            check(time.monotonic() < deadline, "the program shows no window of its back buffer's size")
            time.sleep(0.2)

    def wait_exit(self, timeout=600):
        try:
            return self.program.wait(timeout)
        finally:
            self.out.close()

    def read_map(self):
        try:
            with open(self.map_path, encoding="utf-8", errors="replace") as f:
                return ControlMap(f.read())
        except FileNotFoundError:
            return ControlMap("")

    def wait_for(self, predicate, what, timeout=600):
        """Polls the control map until predicate(map) holds, looking only at
        maps drawn after the program took the input sent so far. A predicate
        that cannot read the map yet (a number half typed, a row not there
        yet) raises, and that counts as "not yet". The bound only ends a run
        whose program hangs; it is no speed check."""
        deadline = time.monotonic() + timeout
        trouble = None
        while True:
            check(self.alive(), "orvalen ended while waiting for %s" % what)
            m = self.read_map()
            if m.releases >= self.released:
                try:
                    if predicate(m):
                        return m
                    trouble = None
                except (ValueError, IndexError, KeyError, TypeError, AttributeError) as e:
                    trouble = e
            check(time.monotonic() < deadline,
                  "gave up waiting for %s%s" % (what, " (%r)" % trouble if trouble else ""))
            time.sleep(0.1)

    def latest(self):
        """The first map drawn after the program took the input sent so far."""
        return self.wait_for(lambda m: True, "a frame after the input")

    def steady(self, find, what):
        """The control find(map) gives, once it rests: panels slide, and a
        click must land where the control rests. A frame drawn after the
        input sent so far that moved nothing shows it at rest; while
        something else keeps moving (the work area's preview rocks), it
        rests when it stayed in one place over several frames and half a
        second."""
        last = None
        since = time.monotonic()
        first_frame = 0
        while True:
            m = self.wait_for(lambda m: find(m), what)
            control = find(m)
            if not m.moving:
                return control
            if last is not None and control.rect == last.rect:
                if time.monotonic() - since >= 0.5 and m.frame - first_frame >= 5:
                    return control
            else:
                since = time.monotonic()
                first_frame = m.frame
            last = control
            time.sleep(0.1)

    def settled(self, what):
        """The map once the program drew a frame after the input sent so far
        in which nothing moved, or, while the work area's preview rocks,
        five frames after the input."""
        start = self.latest().frame
        return self.wait_for(lambda m: not m.moving or m.frame >= start + 5, what)

    # --- input ---
    def xdotool(self, *args):
        run(["xdotool", *args], env=self.environment())

    def to_screen(self, point, m=None):
        m = m or self.read_map()
        geometry = run(["xdotool", "getwindowgeometry", "--shell", self.window], env=self.environment())
        g = dict(line.split("=", 1) for line in geometry.split())
        x0, y0, w, h = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
        bw, bh = m.backbuffer
        return (x0 + round(point[0] * w / (bw or w)), y0 + round(point[1] * h / (bh or h)))

    def click(self, control_or_point, button=1):
        point = control_or_point.centre() if isinstance(control_or_point, Control) else control_or_point
        x, y = self.to_screen(point)
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.15)
        self.xdotool("click", str(button))
        self.released += 1
        time.sleep(0.15)

    def drag(self, start, end, steps=8):
        x0, y0 = self.to_screen(start)
        x1, y1 = self.to_screen(end)
        self.xdotool("mousemove", "--sync", str(x0), str(y0))
        time.sleep(0.2)
        self.xdotool("mousedown", "1")
        time.sleep(0.2)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", "--sync", str(round(x0 + (x1 - x0) * i / steps)),
                         str(round(y0 + (y1 - y0) * i / steps)))
            time.sleep(0.08)
        time.sleep(0.2)
        self.xdotool("mouseup", "1")
        self.released += 1
        time.sleep(0.2)

    def key(self, *keys):
        self.xdotool("key", "--window", self.window, *keys)
        # "ctrl+shift+s" presses and releases three keys.
        self.released += sum(len(k.split("+")) for k in keys)
        time.sleep(0.15)

    def type_text(self, text):
        self.xdotool("type", "--delay", "60", "--", text)
        # At least one release a character (shifted ones release Shift too).
        self.released += len(text)
        time.sleep(0.15)

    # --- looking ---
    def screenshot(self, path):
        run(["import", "-display", self.display, "-window", self.window, path])
        return path

    def close_window(self):
        """Asks the window to close as a window manager's close button does:
        the WM_DELETE_WINDOW message of the ICCCM protocol (xdotool only
        destroys windows)."""
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

        display = x.XOpenDisplay(self.display.encode())
        check(display, "cannot open the X display")
        try:
            event = ClientMessage()
            event.type = 33  # ClientMessage
            event.window = int(self.window)
            event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            check(x.XSendEvent(display, int(self.window), 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
            x.XFlush(display)
        finally:
            x.XCloseDisplay(display)

    # --- the end ---
    def stop(self):
        # The CUPS server is shared with the other print tests, which expect
        # their own queue to be the only one there.
        if getattr(self, "cups_queue", None):
            socket, queue = self.cups_queue
            subprocess.run(["lpadmin", "-h", socket, "-x", queue], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.cups_queue = None
        if self.alive():
            self.program.send_signal(signal.SIGKILL)
            self.program.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()
