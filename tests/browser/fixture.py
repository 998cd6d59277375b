"""What the browser tests share: the fixture server that serves a test's start page on the
loopback port the fixture program opens, the program started as a person would (optionally with
an environment or a folder of its own), its message boxes read through the accessibility tree, and
the engine's processes of this session.

Scripts run inside a session of tests/desktop/session.py and are called as
    SCRIPT PROGRAM ARTIFACTS PORT [ARGUMENT...]
"""

import http.server
import os
import queue
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))

import pyatspi  # noqa: E402

import desktop  # noqa: E402

MESSAGE_PREFIX = "This message came from Javascript : "
BOX_CAPTION = "TessalyApp"  # the executable's file name
ERROR_CAPTION = "\u00a1Hola, mundo!"
ELLIPSIS = "\u2026"
SHOWN_LIMIT = 4096  # characters of a box's text shown before the ellipsis
OPENED_TEXT = ") : atlTraceGeneral - Web Page Opened Successfully"
ENGINE_COMMANDS = ("WebKitWebProces", "WebKitNetworkPr", "WebKitGPUProces")  # as /proc/PID/comm cuts them
SESSION_MARKER = "TESSALY_DESKTOP_SESSION"

# Posts a message for the test and tells the fixture server about it, so that a test can tell
# what the page did from what the program showed. Included by every scenario page.
PAGE_HELPERS = """
<script>
function report(text) {
  return fetch("/report", { method: "POST", body: String(text), keepalive: true }).catch(() => {});
}
function post(value) { window.chrome.webview.postMessage(value); }
</script>
"""


def page(body, title="Fixture"):
    """A scenario page: the helpers above, then the test's own script and markup."""
    return (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{title}</title>"
            f"<style>html, body {{ margin: 0; overflow: hidden; }}</style>{PAGE_HELPERS}</head>"
            f"<body>{body}</body></html>")


class Stalled(str):
    """A page of which the server sends the headers and this much, then nothing more until the
    test ends: a load that has begun and never finishes."""


class Redirect(str):
    """An answer that sends the browser on to this address."""


class _LoopbackServer(http.server.ThreadingHTTPServer):
    allow_reuse_address = True  # the port of the test before may still be in TIME_WAIT
    daemon_threads = True


class PageServer:
    """Serves scenario pages on 127.0.0.1:PORT in a thread of the test. pages maps a path to the
    page's text, or to a function of the number of times that path was asked for (1 first).
    What pages POST to /report waits in reports, in order."""

    MAX_REPORT = 64 * 1024
    MAX_REQUESTS = 10000  # a runaway page cannot keep the server busy for ever

    def __init__(self, port, pages):
        self.pages = dict(pages)
        self.reports = queue.Queue()
        self.hits = {}
        self.lock = threading.Lock()
        self.released = threading.Event()  # ends every stalled answer
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            timeout = 10  # per connection: a stalled client does not hold a thread for ever

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                with server.lock:
                    server.hits[path] = count = server.hits.get(path, 0) + 1
                    total = sum(server.hits.values())
                content = server.pages.get(path)
                if content is None or total > server.MAX_REQUESTS:
                    self.send_error(404)
                    return
                text = content(count) if callable(content) else content
                if isinstance(text, Redirect):
                    self.send_response(302)
                    self.send_header("Location", text)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = text.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(body) + (1 << 20 if isinstance(text, Stalled) else 0)))
                self.end_headers()
                self.wfile.write(body)
                if isinstance(text, Stalled):
                    self.wfile.flush()
                    server.released.wait(timeout=120)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                if self.path != "/report" or not 0 <= length <= server.MAX_REPORT:
                    self.send_error(400)
                    return
                server.reports.put(self.rfile.read(length).decode(errors="replace"))
                self.send_response(204)
                self.end_headers()

        self.httpd = _LoopbackServer(("127.0.0.1", port), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def hit_count(self, path):
        with self.lock:
            return self.hits.get(path, 0)

    def next_report(self, what, timeout=15.0):
        try:
            return self.reports.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"timed out after {timeout:g} s waiting for the page to report {what}") from None

    def wait_report(self, what, predicate, timeout=15.0):
        """The first report for which predicate holds; earlier ones are dropped."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            try:
                report = self.next_report(what, max(0.1, deadline - time.monotonic()))
            except AssertionError as error:
                raise AssertionError(f"{error}; the page reported {seen[-5:]}") from None
            if predicate(report):
                return report
            seen.append(report)

    def stop(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class Program(desktop.Program):
    """The program under test, started with an environment of our own, in a folder of our
    choosing, and with one of its standard descriptors (0, 1 or 2) closed, when asked."""

    def __init__(self, path, artifacts, name, env=None, cwd=None, closed_descriptor=None):
        self.artifacts = artifacts
        self.name = name
        self.log_path = os.path.join(artifacts, f"{name}.log")
        self.log = open(self.log_path, "wb")
        close = None if closed_descriptor is None else (lambda: os.close(closed_descriptor))
        self.process = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                        env=env, cwd=cwd, preexec_fn=close)
        self.pid = self.process.pid

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def rss_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("the program has no resident set size: has it ended?")

    def close(self, frame, timeout=20):
        """Clicks the main window's close box; the program must exit with status 0."""
        desktop.click(desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "Close"))
        status = self.exit_status(timeout=timeout)
        assert status == 0, f"the program exits with status 0 after the close box, got {status}"


def arguments():
    """(program, artifacts, port, the script's own arguments)."""
    return sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]


def test_name():
    return os.environ.get("TESSALY_DESKTOP_TEST") or os.path.splitext(os.path.basename(sys.argv[0]))[0]


def report_failure(program):
    traceback.print_exc()
    shot = os.path.join(program.artifacts, f"{program.name}-failure.png")
    desktop.screenshot(shot)
    program.stop()
    sys.stderr.write(f"--- program output (screenshot: {shot}) ---\n")
    sys.stderr.write(program.output()[-4000:])


def run(test, pages, serve=True):
    """Serves pages (unless the test holds the port itself), starts the fixture program and runs
    test(program, server); on failure keeps a screenshot and the program's output beside the other
    artefacts."""
    program_path, artifacts, port, _ = arguments()
    server = PageServer(port, pages) if serve else None
    program = Program(program_path, artifacts, test_name())
    try:
        test(program, server)
        passed = True
    except Exception:
        report_failure(program)
        passed = False
    program.stop()
    if server is not None:
        server.stop()
    if not passed:
        sys.exit(1)
    print(f"{program.name}: passed")


def main_window(program, timeout=30):
    return desktop.wait_for("the main window", lambda: desktop.frame_of(program.pid), timeout=timeout)


def wait_opened(program, timeout=30):
    desktop.wait_for("the start page's navigation to start", lambda: OPENED_TEXT in program.output(), timeout)


# Message boxes.

def boxes(pid, caption=BOX_CAPTION):
    """The program's showing message boxes with this caption (top-level windows: the rest of the
    tree need not be walked)."""
    found = []
    for window in desktop.application(pid) or []:
        try:
            if window.getRole() == pyatspi.ROLE_ALERT and window.name == caption:
                if desktop.has_state(window, pyatspi.STATE_SHOWING):
                    found.append(window)
        except Exception:  # a window that went away while we looked
            continue
    return found


def box_text(box):
    """The box's text: its one showing label other than the caption."""
    texts = [label.name for label in desktop.find(box, pyatspi.ROLE_LABEL) if label.name != box.name]
    assert len(texts) == 1, f"a box shows one text: {[t[:80] for t in texts]}"
    return texts[0]


def wait_box(program, what, timeout=15.0, caption=BOX_CAPTION):
    """The one box that shows within timeout; fails if more than one shows."""
    found = desktop.wait_for(what, lambda: boxes(program.pid, caption), timeout)
    assert len(found) == 1, f"one box shows for {what}, got {len(found)}"
    return found[0]


def press_ok(box):
    """Presses the box's OK button through its accessible action."""
    ok = desktop.find_one(box, pyatspi.ROLE_PUSH_BUTTON, "OK")
    assert ok is not None, "the box has an OK button"
    ok.queryAction().doAction(0)


def dismiss(program, box, timeout=10.0):
    press_ok(box)
    desktop.wait_for("the box to close", lambda: not any(b == box for b in boxes(program.pid)), timeout)


def expect_message(program, message, timeout=15.0):
    """The page's next message box shows exactly this message; it is then dismissed."""
    box = wait_box(program, f"the box for {message[:40]!r}", timeout)
    text = box_text(box)
    expected = MESSAGE_PREFIX + message
    assert text == expected, f"the box reads {text[:200]!r}, expected {expected[:200]!r}"
    dismiss(program, box)


def page_texts(frame):
    """What the view's document shows, as the accessibility tree gives it: its title, then the
    text of each element."""
    texts = []
    for document in desktop.find(frame, pyatspi.ROLE_DOCUMENT_WEB):
        texts.append(document.name)
        for acc in desktop.descendants(document):
            try:
                texts.append(acc.queryText().getText(0, -1))
            except (NotImplementedError, AttributeError, RuntimeError):
                continue
    return [t for t in texts if t]


def wait_page_text(frame, what, predicate, timeout=15.0):
    return desktop.wait_for(what, lambda: any(predicate(t) for t in page_texts(frame)), timeout)


def shown_text(message):
    """What a box shows for a page's message: all of it, or its head and an ellipsis."""
    full = MESSAGE_PREFIX + message
    return full if len(full) <= SHOWN_LIMIT else full[:SHOWN_LIMIT] + ELLIPSIS


def assert_no_box(program, seconds, caption=BOX_CAPTION):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = boxes(program.pid, caption)
        assert not found, f"no box shows, got {[box_text(b)[:80] for b in found]}"
        time.sleep(0.2)


def x_window(name_pattern):
    """The X window whose name matches the pattern; there must be exactly one."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern], capture_output=True,
                           text=True, timeout=10).stdout.split()
    assert len(found) == 1, f"one window named {name_pattern!r}, got {found}"
    return int(found[0])


def transient_for(window):
    """The window this one is transient for, as the window system knows it; None for none."""
    out = subprocess.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], capture_output=True, text=True,
                         timeout=10).stdout
    return int(out.rsplit("#", 1)[1], 16) if "#" in out else None


# The engine's processes.

def _comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def _parent(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return 0


def _in_session(pid):
    needle = f"{SESSION_MARKER}={os.environ.get(SESSION_MARKER, '')}".encode()
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return needle in f.read().split(b"\0")
    except OSError:
        return False


def engine_processes(prefixes=ENGINE_COMMANDS):
    """This session's running engine helper processes (web content, network, GPU), by PID."""
    pids = [int(e) for e in os.listdir("/proc") if e.isdigit()]
    return [p for p in pids if _comm(p).startswith(prefixes) and _in_session(p) and not _zombie(p)]


def content_processes(program):
    """The program's live web-content processes (descendants of the program, possibly through the
    sandbox's launcher)."""
    found = []
    for pid in engine_processes(("WebKitWebProces",)):
        ancestor, hops = _parent(pid), 0
        while ancestor > 1 and ancestor != program.pid and hops < 10:
            ancestor, hops = _parent(ancestor), hops + 1
        if ancestor == program.pid:
            found.append(pid)
    return found


def alive(pid):
    """Whether the process runs (a zombie has ended)."""
    return os.path.exists(f"/proc/{pid}") and not _zombie(pid)


def resident_mib(pid, field="VmRSS"):
    """The process's resident memory in MiB (all of it, or the field of /proc/PID/status given,
    such as RssAnon: the memory of its own, without mapped files and shared memory); 0 once it
    has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0


def _zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except (OSError, IndexError):
        return True


def kill_content_process(program):
    """SIGKILLs the page's content process, as a crash would end it; returns its PID."""
    pids = desktop.wait_for("the page's content process", lambda: content_processes(program), timeout=10)
    assert len(pids) == 1, f"one content process serves the page, got {pids}"
    os.kill(pids[0], signal.SIGKILL)
    desktop.wait_for("the content process to end", lambda: pids[0] not in content_processes(program), timeout=5)
    return pids[0]


def assert_no_engine_left(timeout=5.0):
    desktop.wait_for("no engine process of this session to be left", lambda: not engine_processes() or None,
                     timeout)


def scratch_copy(program_path, folder, engine=None):
    """Copies the program alone into folder/bin (with the given bytes as its engine module when
    asked); returns the copy's path. Nothing lies at folder/lib, where the loader looks next."""
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    copy = os.path.join(bin_dir, os.path.basename(program_path))
    shutil.copy2(program_path, copy)
    if engine is not None:
        with open(os.path.join(bin_dir, "TessalyWebView.so"), "wb") as f:
            f.write(engine)
    return copy
