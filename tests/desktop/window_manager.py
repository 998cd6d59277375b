#!/usr/bin/env python3
"""Under a window manager: the system menu offers Move and Size, the maximise box fills the
screen and the system menu's Restore brings the window back to its size, each change reported
by the window manager; the close box still ends the program with status 0."""

import pyatspi

import desktop
from desktop import extents


def menu_states(program, frame):
    desktop.click(desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "System menu"))
    items = desktop.wait_for("the system menu", lambda: desktop.system_menu_items(program.pid))
    return items, {i.name: desktop.has_state(i, pyatspi.STATE_SENSITIVE) for i in items}


def test(program):
    frame = desktop.wait_for("the main window", lambda: desktop.frame_of(program.pid), timeout=30)
    normal = desktop.wait_for("the window to be placed", lambda: extents(frame)[2] > 0 and extents(frame))

    items, enabled = menu_states(program, frame)
    assert enabled.get("Move") and enabled.get("Size"), f"Move and Size are offered: {enabled}"
    assert not enabled["Restore"], "a normal window cannot be restored"
    desktop.key("Escape")
    desktop.wait_for("the system menu to close", lambda: desktop.system_menu_items(program.pid) is None)

    desktop.click(desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "Maximize"))
    maximized = desktop.wait_for("the window to fill the screen", lambda: extents(frame)[2] >= 1200 and extents(frame))
    items, enabled = menu_states(program, frame)
    assert enabled["Restore"] and not enabled["Maximize"], f"a maximised window can be restored: {enabled}"
    desktop.click(next(i for i in items if i.name == "Restore"))
    desktop.wait_for(f"the window to get back its size {normal[2:]} from {maximized[2:]}",
                     lambda: extents(frame)[2:] == normal[2:])

    desktop.click(desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "Close"))
    status = program.exit_status(timeout=20)
    assert status == 0, f"the program exits with status 0 after the close box, got {status}"


desktop.under_window_manager(lambda: desktop.run(test))
