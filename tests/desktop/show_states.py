#!/usr/bin/env python3
"""Maximise, minimise and restore, with a window manager ("managed") or on a bare X server
("bare"): at every step the page fills the client area exactly and the client area lies on the
screen. On a bare X server the window starts with its frame's visible corner at the screen's
top-left corner, maximising fills the screen, and minimising (which nothing can do there)
leaves the window as it was, page and all."""

import subprocess
import sys
import time

import pyatspi

import desktop
from desktop import extents

SCREEN = (1280, 800)  # the session's screen (session.py)
mode = sys.argv.pop(3)


def parts(frame):
    """The title bar and the client area: the frame's two panels."""
    panels = [child for child in frame if child.getRole() == pyatspi.ROLE_PANEL]
    assert len(panels) == 2, f"a title bar and a client area, got {len(panels)} panels"
    return panels


def page_fills_client_area(frame, what, timeout=5.0):
    """Waits until the page covers the client area exactly, inside the screen; returns the area."""
    _, client = parts(frame)

    def fits():
        area, page = extents(client), extents(desktop.find_one(frame, pyatspi.ROLE_DOCUMENT_WEB))
        on_screen = area[0] >= 0 and area[1] >= 0 and area[0] + area[2] <= SCREEN[0] and area[1] + area[3] <= SCREEN[1]
        return page == area and on_screen and area

    try:
        return desktop.wait_for(what, fits, timeout)
    except AssertionError:
        page = desktop.find_one(frame, pyatspi.ROLE_DOCUMENT_WEB)
        raise AssertionError(f"{what}: the page {extents(page)} fills the client area {extents(client)} "
                             f"on the {SCREEN} screen")


def menu_states(program, frame):
    """Which system menu entries are enabled (the menu is closed again)."""
    desktop.click(desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "System menu"))
    items = desktop.wait_for("the system menu", lambda: desktop.system_menu_items(program.pid))
    enabled = {i.name: desktop.has_state(i, pyatspi.STATE_SENSITIVE) for i in items}
    desktop.key("Escape")
    desktop.wait_for("the system menu to close", lambda: desktop.system_menu_items(program.pid) is None)
    return enabled


def button(frame, name):
    return desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, name)


def wm_state(window):
    out = subprocess.run(["xprop", "-id", str(window), "WM_STATE"], capture_output=True, text=True, timeout=5).stdout
    return "Iconic" if "Iconic" in out else "Normal" if "Normal" in out else None


def start(program):
    frame = desktop.wait_for("the main window", lambda: desktop.frame_of(program.pid), timeout=30)
    desktop.wait_for("the page", lambda: desktop.find_one(frame, pyatspi.ROLE_DOCUMENT_WEB))
    return frame


def bare(program):
    frame = start(program)
    title = parts(frame)[0]
    desktop.wait_for("the frame's visible corner at the screen's top-left corner",
                     lambda: extents(title)[:2] == (0, 0), timeout=5)
    normal = page_fills_client_area(frame, "the page at start")

    desktop.click(button(frame, "Maximize"))
    desktop.wait_for("the frame to cover the screen", lambda: extents(title)[:3] == (0, 0, SCREEN[0]))
    maximized = page_fills_client_area(frame, "the maximised page")
    assert maximized[1] + maximized[3] == SCREEN[1], f"the maximised client area {maximized} ends at the screen's bottom"

    desktop.click(button(frame, "Minimize"))
    time.sleep(1)  # the time a minimise would take to empty the client area
    assert page_fills_client_area(frame, "the page after Minimize") == maximized, "Minimize leaves the window as it was"
    enabled = menu_states(program, frame)
    assert enabled["Minimize"] and not enabled["Maximize"], f"the window is still maximised, not minimised: {enabled}"

    desktop.click(button(frame, "Restore"))
    desktop.wait_for("the window's normal size", lambda: extents(parts(frame)[1])[2:] == normal[2:])
    page_fills_client_area(frame, "the restored page")
    close(program, frame)


def managed(program):
    frame = start(program)
    window = desktop.wait_for("the main window's X window", lambda: desktop.x_window(program.pid))
    normal = page_fills_client_area(frame, "the page at start")

    desktop.click(button(frame, "Maximize"))
    desktop.wait_for("the window to fill the screen", lambda: extents(parts(frame)[1])[2] >= SCREEN[0] - 20)
    maximized = page_fills_client_area(frame, "the maximised page")

    desktop.click(button(frame, "Minimize"))
    desktop.wait_for("the window manager to iconify the window", lambda: wm_state(window) == "Iconic")
    desktop.xdotool("windowactivate", window)
    desktop.wait_for("the window manager to show the window again", lambda: wm_state(window) == "Normal")
    frame = desktop.wait_for("the main window again", lambda: desktop.frame_of(program.pid))
    assert page_fills_client_area(frame, "the page restored to maximised") == maximized, "back to the maximised size"

    desktop.click(button(frame, "Restore"))
    desktop.wait_for("the window's normal size", lambda: extents(parts(frame)[1])[2:] == normal[2:])
    page_fills_client_area(frame, "the restored page")
    close(program, frame)


def close(program, frame):
    desktop.click(button(frame, "Close"))
    status = program.exit_status(timeout=20)
    assert status == 0, f"the program exits with status 0 after the close box, got {status}"


if mode == "managed":
    desktop.under_window_manager(lambda: desktop.run(managed))
else:
    desktop.run(bare)
