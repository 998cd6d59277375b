#!/usr/bin/env python3
"""The system menu's Close ends the program with status 0."""

import pyatspi

import desktop


def test(program):
    frame = desktop.wait_for("the main window", lambda: desktop.frame_of(program.pid), timeout=30)
    desktop.click(desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "System menu"))
    items = desktop.wait_for("the system menu", lambda: desktop.system_menu_items(program.pid))
    desktop.click(next(i for i in items if i.name == "Close"))
    status = program.exit_status(timeout=20)
    assert status == 0, f"the program exits with status 0 after the menu's Close, got {status}"


desktop.run(test)
