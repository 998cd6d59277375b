#!/usr/bin/env python3
"""The view fills the main window's client area: the page measures itself at start at exactly the
dialog's client size, and follows the window through resizes made with the window system (the
window's decoration is taken from the first measurement)."""

import subprocess

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

CLIENT_SIZE = (584, 377)  # dialog 102's size in dialog units, in pixels
SIZES = [(800, 600), (420, 300), (1000, 700)]

PAGE = fixture.page("""<script>
const measure = () => report(innerWidth + "x" + innerHeight);
addEventListener("load", measure);
addEventListener("resize", measure);
</script>""")


def parse(report):
    width, height = report.split("x")
    return int(width), int(height)


def window_size(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], capture_output=True, text=True,
                         check=True, timeout=10).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def test(program, server):
    fixture.main_window(program)
    first = parse(server.next_report("its size at start"))
    assert first == CLIENT_SIZE, f"the page measures the client area {CLIENT_SIZE} at start, got {first}"
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{desktop.CAPTION_PREFIX}"],
                             capture_output=True, text=True, timeout=10).stdout.split()
    assert len(windows) == 1, f"one main window, got {windows}"
    window = int(windows[0])
    outer = window_size(window)
    decoration = (outer[0] - first[0], outer[1] - first[1])

    for size in SIZES:
        subprocess.run(["xdotool", "windowsize", str(window), *map(str, size)], check=True, timeout=10)
        expected = f"{size[0] - decoration[0]}x{size[1] - decoration[1]}"
        # A resize may pass through intermediate sizes; the last one must be the window's.
        server.wait_report(f"its size {expected} in a {size[0]}x{size[1]} window", lambda r: r == expected)
    program.close(desktop.frame_of(program.pid))


fixture.run(test, {"/start.html": PAGE})
