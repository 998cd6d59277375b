#!/usr/bin/env python3
"""Keys belong to the page once the page has the focus: Escape and Enter there do not close the
window, while the window's own shortcut Alt+Space still opens the system menu, also while the
page is too busy to answer: the keys it was given before, and hands back unused when it answers
late, do not reach the menu opened after them."""

import time

import pyatspi

import desktop


def test(program):
    frame = desktop.wait_for("the main window", lambda: desktop.frame_of(program.pid), timeout=30)
    desktop.wait_for("the page", lambda: "Web Page Opened Successfully" in open(program.log_path, errors="replace").read())
    desktop.click(frame)  # into the page, in the middle of the client area
    for name in ("Escape", "Return"):
        desktop.key(name)
    time.sleep(1)  # give a wrongly delivered key the time to end the program
    assert program.process.poll() is None, "Escape and Enter in the page leave the window open"

    desktop.key("alt+space")
    desktop.wait_for("the system menu", lambda: desktop.system_menu_items(program.pid))
    desktop.key("Escape")
    desktop.wait_for("the system menu to close", lambda: desktop.system_menu_items(program.pid) is None)

    with desktop.page_stalled(program):
        for name in ("Escape", "Return"):
            desktop.key(name)
        desktop.key("alt+space")
        desktop.wait_for("the system menu while the page is busy", lambda: desktop.system_menu_items(program.pid))
    time.sleep(1)  # the page answers the keys it had, and the engine hands them back
    assert desktop.system_menu_items(program.pid), "the page's late keys leave the system menu open"
    assert program.process.poll() is None, "the page's late keys leave the window open"
    desktop.key("Escape")
    desktop.wait_for("the system menu to close", lambda: desktop.system_menu_items(program.pid) is None)

    desktop.click(desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "Close"))
    status = program.exit_status(timeout=20)
    assert status == 0, f"the program exits with status 0 after the close box, got {status}"


desktop.run(test)
