"""What a desktop test does as a person would: start the program, look at its windows through
the accessibility tree (AT-SPI), and use the pointer and the keyboard through the X server
(xdotool). Runs inside the session that session.py makes."""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import time
import traceback

import pyatspi

CAPTION_PREFIX = "TessalyApp with "
ABOUT_ITEM = "About TessalyApp..."
ABOUT_CAPTION = "\u00a1Hola, mundo!"
ABOUT_TEXT_PREFIX = "This application is designed and developed by "


class Program:
    """The program under test, started with its output kept for the report."""

    def __init__(self, path, artifacts, name):
        self.artifacts = artifacts
        self.name = name
        self.log_path = os.path.join(artifacts, f"{name}.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def exit_status(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def wait_for(what, probe, timeout=15.0):
    """Polls probe() until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Exception:  # an accessible that went away while we looked
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(0.1)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def descendants(root, depth=0):
    if root is None or depth > 40:
        return
    yield root
    try:
        children = list(root)
    except Exception:
        return
    for child in children:
        yield from descendants(child, depth + 1)


def has_state(acc, state):
    try:
        return acc.getState().contains(state)
    except Exception:
        return False


def find(root, role, name=None, showing=True):
    """Every accessible under root with this role (and name), showing on screen by default."""
    found = []
    for acc in descendants(root):
        try:
            if acc.getRole() != role or (name is not None and acc.name != name):
                continue
        except Exception:
            continue
        if showing and not has_state(acc, pyatspi.STATE_SHOWING):
            continue
        found.append(acc)
    return found


def find_one(root, role, name=None):
    matches = find(root, role, name)
    return matches[0] if matches else None


def frame_of(pid):
    app = application(pid)
    return next((f for f in find(app, pyatspi.ROLE_FRAME) if f.name.startswith(CAPTION_PREFIX)), None)


def center(acc):
    extents = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=10)


def click(acc):
    """Moves the pointer onto the accessible's widget and clicks the left button."""
    x, y = center(acc)
    xdotool("mousemove", x, y)
    time.sleep(0.1)
    xdotool("click", "1")


def point_at(acc):
    """Puts the pointer over a window: without a window manager, X gives the keyboard to the
    window under the pointer."""
    x, y = center(acc)
    xdotool("mousemove", x, y)
    time.sleep(0.2)


def key(*names):
    xdotool("key", *names)


def system_menu_items(pid):
    """The showing items of the open system menu, by accessible name. The menu is a pop-up
    window of its own: the main window, and the page in it (which a busy page keeps from
    answering), is not searched."""
    app = application(pid)
    tops = [top for top in (app or []) if top is not None and top.getRole() != pyatspi.ROLE_FRAME]
    items = [item for top in tops for item in find(top, pyatspi.ROLE_MENU_ITEM)]
    return items if any(i.name == ABOUT_ITEM for i in items) else None


def screenshot(path):
    try:
        subprocess.run(["import", "-window", "root", path], timeout=20, check=False)
    except (OSError, subprocess.TimeoutExpired) as error:  # no ImageMagick: the report goes without
        print(f"no screenshot: {error}", file=sys.stderr)


def extents(acc):
    """An accessible's rectangle on the screen as (x, y, width, height)."""
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def x_window(pid):
    """The X window of the program's main window."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", f"^{CAPTION_PREFIX}"],
                         capture_output=True, text=True, timeout=10).stdout.split()
    return int(out[0]) if out else None


SKIPPED = 77  # a test that cannot run here says so with this status


def _proc(pid, name):
    with open(f"/proc/{pid}/{name}", "rb") as f:
        return f.read()


def page_processes(program):
    """The program's web-content processes: descendants of the program (possibly through the
    sandbox's launcher) in this test's session."""
    marker = f"TESSALY_DESKTOP_SESSION={os.environ.get('TESSALY_DESKTOP_SESSION', '')}".encode()
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        pid = int(entry)
        try:
            if not _proc(pid, "comm").startswith(b"WebKitWebProces") or marker not in _proc(pid, "environ").split(b"\0"):
                continue
            ancestor, hops = pid, 0
            while ancestor > 1 and ancestor != program.pid and hops < 10:
                ancestor, hops = int(_proc(ancestor, "stat").rsplit(b")", 1)[1].split()[1]), hops + 1
        except (OSError, IndexError, ValueError):
            continue
        if ancestor == program.pid:
            found.append(pid)
    return found


@contextlib.contextmanager
def page_stalled(program):
    """Stops the page's content processes for the time of the block, as a page busy with a long
    script or a loaded machine keeps them from answering."""
    pids = wait_for("the page's content process", lambda: page_processes(program), timeout=10)
    for pid in pids:
        os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass


def under_window_manager(body):
    """Runs body() with a window manager (openbox) in charge of the screen; exits as skipped
    where none is installed."""
    if shutil.which("openbox") is None:
        name = os.environ.get("TESSALY_DESKTOP_TEST", "desktop")
        print(f"{name}: skipped, no window manager (openbox) installed")
        sys.exit(SKIPPED)

    def manager_running():
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
                                timeout=5)
        return "window id" in result.stdout

    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # The window manager takes over the screen before the program maps its window.
        wait_for("the window manager", manager_running)
        body()
    finally:
        manager.terminate()
        manager.wait(timeout=5)


def run(test):
    """Runs test(program) against the program given on the command line; on failure keeps a
    screenshot and the program's output beside the test's other artefacts."""
    program_path, artifacts = sys.argv[1], sys.argv[2]
    name = os.environ.get("TESSALY_DESKTOP_TEST") or os.path.splitext(os.path.basename(sys.argv[0]))[0]
    program = Program(program_path, artifacts, name)
    try:
        test(program)
    except Exception:
        traceback.print_exc()
        shot = os.path.join(artifacts, f"{name}-failure.png")
        screenshot(shot)
        program.stop()
        with open(program.log_path, "rb") as f:
            sys.stderr.write(f"--- program output (screenshot: {shot}) ---\n")
            sys.stderr.write(f.read()[-4000:].decode(errors="replace"))
        sys.exit(1)
    program.stop()
    print(f"{name}: passed")
