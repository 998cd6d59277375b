#!/usr/bin/env python3
"""Starts where the browser cannot come up: each case gives its own clear report and no crash.

usage: ... CASE...   with CASE among
  no-display      no display to open: one line that says so, and a failure status
  unwritable-home HOME cannot hold the engine's data: the "Failed to create webview environment"
                  box (no owner, information icon), then the window without a browser
  empty-home      HOME is empty or a relative path: the same box, and nothing is written into
  relative-home   the folder the program was started in
  missing-module  a copy of the program alone in a folder: the one "Couldn't find…" line, no
                  box, and the window without a browser
  corrupt-module  a copy beside a TessalyWebView.so that is not a shared library: the same box
                  as for an unwritable HOME
  closed-at-once  the window closed as soon as it shows, while the engine is still starting
The window, where there is one, closes with status 0; no engine process is left.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

ERROR_TEXT = "Failed to create webview environment"
MISSING_TEXT = ("Couldn't find Microsoft Edge Browser installation. Do you have a version installed that is "
                "compatible with this")
NOT_A_LIBRARY = b"#!/bin/sh\necho this is not a shared library\n"

program_path, artifacts, _, cases = fixture.arguments()
scratch = tempfile.mkdtemp(prefix="startup-", dir=os.getcwd())  # inside the session's scratch folder


def start(case, path=program_path, cwd=None, **env_changes):
    env = dict(os.environ, **env_changes)
    return fixture.Program(path, artifacts, f"{fixture.test_name()}-{case}", env=env, cwd=cwd)


def no_display():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([program_path], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    lines = [line for line in (result.stdout + result.stderr).decode(errors="replace").splitlines() if line.strip()]
    assert result.returncode > 0, f"a failure status, not success nor a signal: {result.returncode}"
    assert len(lines) == 1 and "display" in lines[0].lower(), f"one line saying there is no display: {lines}"


def opens_without_browser(program):
    frame = fixture.main_window(program)
    fixture.assert_no_box(program, 1.0)
    assert fixture.OPENED_TEXT not in program.output(), "no page is opened"
    program.close(frame)
    fixture.assert_no_engine_left()


def error_box(program, diagnostic):
    box = fixture.wait_box(program, "the box of a failed start", timeout=30, caption=fixture.ERROR_CAPTION)
    assert fixture.box_text(box) == ERROR_TEXT, fixture.box_text(box)
    assert desktop.find_one(box, pyatspi.ROLE_ICON, "Information") is not None, "the box shows the information icon"
    window = fixture.x_window(f"^{fixture.ERROR_CAPTION}$")
    assert fixture.transient_for(window) is None, "the box has no owner"
    assert diagnostic in program.output(), f"the output says why: {diagnostic!r}"
    fixture.dismiss(program, box)
    opens_without_browser(program)


def unwritable_home():
    # A folder under a regular file can be made by nobody, root included.
    blocker = os.path.join(scratch, "not-a-folder")
    with open(blocker, "w"):
        pass
    program = start("unwritable-home", HOME=os.path.join(blocker, "home"))
    return program, lambda: error_box(program, "data folders cannot be written")


def home_not_absolute(case, home):
    folder = os.path.join(scratch, case)  # the program's working folder
    os.makedirs(folder)
    program = start(case, HOME=home, cwd=folder)

    def check():
        desktop.wait_for("the box of a failed start, or the start page",
                         lambda: fixture.boxes(program.pid, fixture.ERROR_CAPTION) or fixture.OPENED_TEXT in program.output(),
                         timeout=30)
        assert fixture.OPENED_TEXT not in program.output(), "the engine does not start"
        error_box(program, "data folders are not absolute paths")
        left = os.listdir(folder)
        assert not left, f"nothing is written into the working folder: {left}"
    return program, check


def missing_module():
    program = start("missing-module", fixture.scratch_copy(program_path, os.path.join(scratch, "alone")))

    def check():
        desktop.wait_for("the diagnostic line", lambda: MISSING_TEXT in program.output())
        lines = [line for line in program.output().splitlines() if MISSING_TEXT in line]
        assert len(lines) == 1, f"one diagnostic line: {lines}"
        assert lines[0].startswith("TessalyApp/TessalyAppDlg.cpp("), f"a trace line with file and line: {lines[0]!r}"
        opens_without_browser(program)
    return program, check


def corrupt_module():
    copy = fixture.scratch_copy(program_path, os.path.join(scratch, "corrupt"), engine=NOT_A_LIBRARY)
    program = start("corrupt-module", copy)
    return program, lambda: error_box(program, "LoadLibraryExW: ")


def closed_at_once():
    program = start("closed-at-once")

    def check():
        program.close(fixture.main_window(program))
        print(f"{fixture.test_name()}: closed-at-once: closed "
              + ("after" if fixture.OPENED_TEXT in program.output() else "before") + " the start page was requested")
        fixture.assert_no_engine_left()
    return program, check


STARTERS = {"unwritable-home": unwritable_home, "empty-home": lambda: home_not_absolute("empty-home", ""),
            "relative-home": lambda: home_not_absolute("relative-home", "home"), "missing-module": missing_module,
            "corrupt-module": corrupt_module, "closed-at-once": closed_at_once}

failures = []
for case in cases:
    if case == "no-display":
        try:
            no_display()
        except AssertionError as error:
            failures.append(f"{case}: {error}")
    else:
        program, check = STARTERS[case]()
        try:
            check()
        except Exception as error:
            fixture.report_failure(program)
            failures.append(f"{case}: {error}")
        program.stop()
    print(f"{fixture.test_name()}: {case}: {'failed' if failures and failures[-1].startswith(case) else 'passed'}")
shutil.rmtree(scratch, ignore_errors=True)

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"{fixture.test_name()}: passed")
