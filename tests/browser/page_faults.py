#!/usr/bin/env python3
"""Pages that misuse the engine: the program stays in the user's hands and cleans up after them.

usage: ... CASE...   with CASE among
  print            the page calls print() on load and every 300 ms: no dialog opens, print()
                   returns at once each time, one diagnostic line each, and the close box works
  endless-close    the page spins in an endless loop: after the close box no content process of
  endless-sigterm  the program is left within 2 s; likewise after SIGTERM to the program
  memory MIB       TESSALY_WEB_PROCESS_MEMORY_LIMIT=MIB and a page that allocates without end:
                   its content process is ended before it has much more than MIB resident, the
                   program lives on and the engine's recovery reloads the page
  unusable-limit   TESSALY_WEB_PROCESS_MEMORY_LIMIT that is not a number of MiB from 1 to the
                   default: one diagnostic line naming it, and the page loads as without it
  redirect-to-file the start page is sent on to file:///etc/passwd: the engine's error page, and
                   no reload
"""

import os
import signal
import sys
import time

import pyatspi

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

program_path, artifacts, port, arguments = fixture.arguments()
GONE_WITHIN = 2.0  # seconds from the program's end to its content processes' end

PRINTING_PAGE = fixture.page("""<script>
let printed = 0;
function printAgain() { print(); printed += 1; report("printed " + printed); }
printAgain();
setInterval(printAgain, 300);
</script>""")

# Spins a moment after it has said so: the accessibility tree reaches into the page, and would
# wait on it while the test looks for the close box.
SPIN_AFTER = 1.0
SPINNING_PAGE = fixture.page(f"<script>report('ready'); setTimeout(() => {{ for (;;) {{}} }}, {SPIN_AFTER * 1000});"
                             "</script>")

# Keeps 8 MiB more every 100 ms, written so that every page of it is resident. WebKit measures a
# process's memory about once a second, so it ends a process about a second's growth past its
# limit.
GROWING_PAGE = fixture.page("""<script>
const kept = [];
function grow() {
  const block = new Uint8Array(8 << 20);
  block.fill(kept.length + 1);
  kept.push(block);
  setTimeout(grow, 100);
}
addEventListener("load", () => { post("growing"); grow(); });
</script>""")


def other_windows(program, frame):
    """The program's showing top-level windows other than its main window."""
    found = []
    for window in desktop.application(program.pid) or []:
        try:
            if window != frame and desktop.has_state(window, pyatspi.STATE_SHOWING):
                found.append(f"{window.getRoleName()} {window.name!r}")
        except Exception:  # a window that went away while we looked
            continue
    return found


def refuses_printing(program, server):
    frame = fixture.main_window(program)
    for n in range(1, 6):
        report = server.next_report(f"print() number {n} to return", timeout=5)
        assert report == f"printed {n}", f"print() returns at once, in order: {report!r}"
        assert not other_windows(program, frame), f"no dialog opens: {other_windows(program, frame)}"
    lines = [line for line in program.output().splitlines() if "print request was refused" in line]
    assert len(lines) >= 5, f"one diagnostic line for each refused print: {lines}"
    program.close(frame)


def ends_spinning_page(how):
    def test(program, server):
        frame = fixture.main_window(program)
        assert server.next_report("the page to load") == "ready"
        pids = desktop.wait_for("the page's content process", lambda: fixture.content_processes(program), 10)
        close_box = desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "Close")
        time.sleep(SPIN_AFTER + 1)  # well into the loop
        if how == "close":
            desktop.click(close_box)
            status = program.exit_status(timeout=10)
            assert status == 0, f"the program exits with status 0 after the close box, got {status}"
        else:
            program.process.send_signal(signal.SIGTERM)
            status = program.exit_status(timeout=10)
            assert status == -signal.SIGTERM, f"the program ends by SIGTERM, got {status}"
        ended = time.monotonic()
        try:
            desktop.wait_for("the content process to end with the program",
                             lambda: not any(fixture.alive(p) for p in pids), GONE_WITHIN)
        except AssertionError:
            left = [p for p in pids if fixture.alive(p)]
            raise AssertionError(f"content processes {left} outlived the program by {GONE_WITHIN:g} s") from None
        print(f"{program.name}: the content process ended {time.monotonic() - ended:.2f} s after the program")
    return test


def limits_memory(limit_mib):
    def test(program, server):
        frame = fixture.main_window(program)
        fixture.expect_message(program, "growing")
        pid = desktop.wait_for("the page's content process", lambda: fixture.content_processes(program), 10)[0]
        peak = 0.0
        deadline = time.monotonic() + 60
        samples = []
        while fixture.alive(pid):
            assert time.monotonic() < deadline, f"the content process still runs after 60 s, at {peak:.0f} MiB"
            samples.append(round(fixture.resident_mib(pid, "RssAnon")))
            peak = max(peak, samples[-1])
            assert peak < limit_mib * 1.5, f"ended near its limit of {limit_mib} MiB, not at {samples[::5]} MiB"
            time.sleep(0.05)
        print(f"{program.name}: the content process ended at a peak of {peak:.0f} MiB of its own memory")
        assert peak > limit_mib / 2, f"the page grew its process before it was ended: {peak:.0f} MiB"
        # The recovery's reload starts the page again, in a new process.
        fixture.expect_message(program, "growing")
        assert program.process.poll() is None, "the program is still running"
        assert "content process ended; reloading it" in program.output(), program.output()[-2000:]
        program.close(frame)
    return test


LOADED_PAGE = fixture.page("<script>addEventListener('load', () => post('loaded'));</script>")
UNUSABLE_LIMITS = ("lots", "0", "-300", "300.5", "99999999")


def ignores_unusable_limit(value):
    def test(program, server):
        frame = fixture.main_window(program)
        fixture.expect_message(program, "loaded")
        lines = [line for line in program.output().splitlines() if "TESSALY_WEB_PROCESS_MEMORY_LIMIT" in line]
        assert len(lines) == 1 and "not a number of MiB" in lines[0], f"one line for {value!r}: {lines}"
        program.close(frame)
    return test


def refuses_file_redirect(program, server):
    frame = fixture.main_window(program)

    def error_page():
        assert "reloading it" not in program.output(), "a refused navigation is not a crash: no reload"
        return "The page could not be opened" in fixture.page_texts(frame)
    deadline = time.monotonic() + 15
    while not error_page():
        assert time.monotonic() < deadline, "the engine's error page for a refused redirect shows within 15 s"
        time.sleep(0.2)
    time.sleep(1)
    output = program.output()
    assert "reloading it" not in output, "a refused navigation is not a crash: no reload"
    assert "refused where the page led" in output, "the engine says why it shows the error page"
    assert server.hit_count("/start.html") == 1, f"the page was asked for once: {server.hit_count('/start.html')}"
    fixture.assert_no_box(program, 0.5)
    program.close(frame)


def run_case(name, test, pages, **env):
    server = fixture.PageServer(port, pages)
    program = fixture.Program(program_path, artifacts, f"{fixture.test_name()}-{name}", env=dict(os.environ, **env))
    try:
        test(program, server)
        return None
    except Exception as error:
        fixture.report_failure(program)
        return f"{name}: {error}"
    finally:
        program.stop()
        server.stop()


failures = []
cases = list(arguments)
while cases:
    case = cases.pop(0)
    if case == "print":
        failure = run_case(case, refuses_printing, {"/start.html": PRINTING_PAGE})
    elif case in ("endless-close", "endless-sigterm"):
        failure = run_case(case, ends_spinning_page(case.split("-")[1]), {"/start.html": SPINNING_PAGE})
    elif case == "memory":
        limit = int(cases.pop(0))
        failure = run_case(case, limits_memory(limit), {"/start.html": GROWING_PAGE},
                           TESSALY_WEB_PROCESS_MEMORY_LIMIT=str(limit))
    elif case == "unusable-limit":
        failure = None
        for value in UNUSABLE_LIMITS:
            failure = failure or run_case(f"{case}-{value}", ignores_unusable_limit(value),
                                          {"/start.html": LOADED_PAGE}, TESSALY_WEB_PROCESS_MEMORY_LIMIT=value)
    elif case == "redirect-to-file":
        failure = run_case(case, refuses_file_redirect, {"/start.html": fixture.Redirect("file:///etc/passwd")})
    else:
        sys.exit(f"unknown case {case!r}")
    if failure:
        failures.append(failure)
    print(f"{fixture.test_name()}: {case}: {'failed' if failure else 'passed'}")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"{fixture.test_name()}: passed")
