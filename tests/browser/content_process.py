#!/usr/bin/env python3
"""The page's content process killed from outside (SIGKILL, as a crash or the system ends it).

usage: ... KILLS          kill it KILLS times in a row, each time after the page has loaded: the
                          view comes back within 3 s every time (a page message from the new
                          process proves it), the program stays up, and the close box ends it
                          with status 0 and no engine process left behind
       ... while-loading  kill it each time before the reloaded page has finished loading: the
                          engine reloads three times, then shows its error page and asks for the
                          page no more
"""

import time

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

COMES_BACK_WITHIN = 3.0  # seconds from the kill to the new process's message box

_, _, _, (mode,) = fixture.arguments()


def alive_page(count):
    return fixture.page(f"<script>addEventListener('load', () => post('alive {count}'));</script>")


def kill_after_loads(program, server, kills):
    frame = fixture.main_window(program)
    fixture.expect_message(program, "alive 1")
    for n in range(2, kills + 2):
        fixture.kill_content_process(program)
        started = time.monotonic()
        box = fixture.wait_box(program, f"the view to come back after kill {n - 1}", timeout=COMES_BACK_WITHIN)
        took = time.monotonic() - started
        text = fixture.box_text(box)
        assert text == fixture.MESSAGE_PREFIX + f"alive {n}", f"after kill {n - 1} the page posts 'alive {n}': {text!r}"
        fixture.dismiss(program, box)
        assert program.process.poll() is None, f"the program is still running after kill {n - 1}"
        print(f"{program.name}: kill {n - 1}: the page was back after {took:.2f} s")
    program.close(frame)
    fixture.assert_no_engine_left()


def kill_while_loading(program, server):
    frame = fixture.main_window(program)
    fixture.expect_message(program, "alive 1")
    # A kill after a successful load, then three while the reloaded page is still loading.
    for kill in range(1, 5):
        desktop.wait_for(f"request {kill} for the page", lambda: server.hit_count("/start.html") >= kill)
        fixture.kill_content_process(program)
    fixture.wait_page_text(frame, "the engine's error page", lambda t: t == "This page keeps stopping")
    time.sleep(1)
    hits = server.hit_count("/start.html")
    assert hits == 4, f"the page is asked for once and reloaded three times, then no more: {hits} requests"
    fixture.assert_no_box(program, 0.5)
    assert "keeps ending; showing an error page" in program.output(), "the engine says why it gave up"
    program.close(frame)
    fixture.assert_no_engine_left()


if mode == "while-loading":
    pages = {"/start.html": lambda n: alive_page(n) if n == 1 else fixture.Stalled("<!DOCTYPE html><p>loading")}
    fixture.run(kill_while_loading, pages)
else:
    fixture.run(lambda program, server: kill_after_loads(program, server, int(mode)), {"/start.html": alive_page})
