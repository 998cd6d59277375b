#!/usr/bin/env python3
"""The main window as a person meets it: its caption, the system menu under the title bar's
icon, the About box from that menu, and the close box ending the program cleanly."""

import pyatspi

import desktop


def check_system_menu(items):
    names = [i.name for i in items]
    sensitive = {i.name: desktop.has_state(i, pyatspi.STATE_SENSITIVE) for i in items}
    assert names[-1] == desktop.ABOUT_ITEM, f"the About entry ends the menu: {names}"
    for entry in ("Restore", "Minimize", "Maximize", "Close"):
        assert entry in names, f"{entry} is in the system menu: {names}"
    # A normal window cannot be restored; everything else applies to it.
    expected = {"Restore": False, "Minimize": True, "Maximize": True, "Close": True, desktop.ABOUT_ITEM: True}
    for entry, enabled in expected.items():
        assert sensitive[entry] == enabled, f"{entry} enabled: {sensitive[entry]}, expected {enabled}"
    # Under a bare X server no window manager can move or size a window for the program.
    for entry in ("Move", "Size"):
        assert not sensitive.get(entry, False), f"{entry} is not offered without a window manager"
    menu = items[-1].parent
    roles = [child.getRole() for child in menu]
    assert roles[-2] == pyatspi.ROLE_SEPARATOR, "a separator stands before the About entry"


def test(program):
    frame = desktop.wait_for("the main window", lambda: desktop.frame_of(program.pid), timeout=30)
    assert len(frame.name) > len(desktop.CAPTION_PREFIX), f"the caption names the author: {frame.name!r}"

    button = desktop.wait_for("the system menu button",
                              lambda: desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "System menu"))
    desktop.click(button)
    items = desktop.wait_for("the system menu", lambda: desktop.system_menu_items(program.pid))
    check_system_menu(items)
    desktop.click(next(i for i in items if i.name == desktop.ABOUT_ITEM))

    def about_box():
        app = desktop.application(program.pid)
        return desktop.find_one(app, pyatspi.ROLE_ALERT, desktop.ABOUT_CAPTION)

    alert = desktop.wait_for("the About box", about_box)
    texts = [label.name for label in desktop.find(alert, pyatspi.ROLE_LABEL)]
    assert any(t.startswith(desktop.ABOUT_TEXT_PREFIX) and len(t) > len(desktop.ABOUT_TEXT_PREFIX) for t in texts), (
        f"the About text credits the author: {texts}")
    ok = desktop.find_one(alert, pyatspi.ROLE_PUSH_BUTTON, "OK")
    assert ok is not None, "the About box has an OK button"
    desktop.click(ok)
    desktop.wait_for("the About box to close", lambda: about_box() is None)
    assert program.process.poll() is None, "closing the About box leaves the program running"

    close = desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "Close")
    desktop.click(close)
    status = program.exit_status(timeout=20)
    assert status == 0, f"the program exits with status 0 after the close box, got {status}"


desktop.run(test)
