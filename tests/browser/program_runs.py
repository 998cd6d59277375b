#!/usr/bin/env python3
"""The program from one run to the next, and started as a script may start it.

usage: ... CASE...   with CASE among
  cookies          a page sets a cookie for an hour in one run; in the next run, with the same
                   HOME, the page reads it back
  closed-stdin     the program started with standard input, output or error closed (as
  closed-stdout    `TessalyApp 2>&-` does): the window shows, the page loads and posts its
  closed-stderr    message, and the close box ends the program with status 0
"""

import os
import sys

import fixture  # first: it makes the desktop tests' helpers importable

program_path, artifacts, port, cases = fixture.arguments()
COOKIE = "kept=for-an-hour"

SETTING_PAGE = fixture.page(f"""<script>
document.cookie = "{COOKIE}; max-age=3600; path=/";
report("set: " + document.cookie);
</script>""")
READING_PAGE = fixture.page("<script>report('read: ' + document.cookie);</script>")
LOADED_PAGE = fixture.page("<script>addEventListener('load', () => post('loaded'));</script>")
DESCRIPTORS = {"closed-stdin": 0, "closed-stdout": 1, "closed-stderr": 2}


def start(case, run, **options):
    return fixture.Program(program_path, artifacts, f"{fixture.test_name()}-{case}-{run}", **options)


def one_run(case, run, page, check, **options):
    server = fixture.PageServer(port, {"/start.html": page})
    program = start(case, run, **options)
    try:
        frame = fixture.main_window(program, timeout=15)
        check(program, server)
        program.close(frame)
    except Exception:
        fixture.report_failure(program)
        raise
    finally:
        program.stop()
        server.stop()


def cookies():
    def first(program, server):
        report = server.next_report("the page to set its cookie")
        assert report == f"set: {COOKIE}", f"the page has its cookie: {report!r}"

    def second(program, server):
        report = server.next_report("the page to read its cookie")
        assert report == f"read: {COOKIE}", f"the cookie lasted to the next run: {report!r}"

    one_run("cookies", 1, SETTING_PAGE, first)
    one_run("cookies", 2, READING_PAGE, second)


def closed_descriptor(case):
    one_run(case, 1, LOADED_PAGE, lambda program, server: fixture.expect_message(program, "loaded"),
            closed_descriptor=DESCRIPTORS[case])


failures = []
for case in cases:
    try:
        if case == "cookies":
            cookies()
        elif case in DESCRIPTORS:
            closed_descriptor(case)
        else:
            sys.exit(f"unknown case {case!r}")
        print(f"{fixture.test_name()}: {case}: passed")
    except Exception as error:
        failures.append(f"{case}: {error}")
        print(f"{fixture.test_name()}: {case}: failed")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"{fixture.test_name()}: passed")
