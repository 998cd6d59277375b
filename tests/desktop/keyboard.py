#!/usr/bin/env python3
"""The window's keys while the window itself has the focus (a page takes it only when the user
clicks into it): Alt+Space opens the system menu and Escape closes just the menu; then the key
given on the command line ends the dialog, and the program exits with status 0."""

import sys

import desktop

ending_key = sys.argv.pop(3)


def test(program):
    frame = desktop.wait_for("the main window", lambda: desktop.frame_of(program.pid), timeout=30)
    desktop.point_at(frame)

    desktop.key("alt+space")
    desktop.wait_for("the system menu", lambda: desktop.system_menu_items(program.pid))
    desktop.key("Escape")
    desktop.wait_for("the system menu to close", lambda: desktop.system_menu_items(program.pid) is None)
    assert program.process.poll() is None, "Escape in the menu closes only the menu"

    desktop.point_at(frame)
    desktop.key(ending_key)
    status = program.exit_status(timeout=20)
    assert status == 0, f"{ending_key} ends the dialog and the program exits with status 0, got {status}"


desktop.run(test)
