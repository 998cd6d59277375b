#!/usr/bin/env python3
"""Runs one desktop test in a session of its own.

The test script runs under a private D-Bus session and a virtual X server
(dbus-run-session -- xvfb-run -a), with a scratch HOME and XDG_RUNTIME_DIR that are
removed afterwards, and within a time limit. Every process the session started (the
X server, the bus, the accessibility services, the program and its web processes) carries
a marker in its environment; when the test ends, each one still running is stopped by PID.

usage: session.py [--bare] --timeout SECONDS --artifacts DIR SCRIPT PROGRAM [ARGUMENT...]
  --bare  run SCRIPT directly, without a bus or a display (for the no-display test)
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MARKER = "TESSALY_DESKTOP_SESSION"
SCREEN = "-screen 0 1280x800x24"
SKIPPED = 77  # a test that cannot run here says so with this status


def displays_in_use():
    """Display numbers that an X server holds on this machine: by its lock file, or by its
    socket, which a server in another mount namespace (a private /tmp) shares with us when only
    the abstract socket namespace is common. A client connects to the abstract socket first, so
    a number whose socket belongs to someone else's server is not free even without a lock."""
    used = {int(name[3:-5]) for name in os.listdir("/tmp") if re.fullmatch(r"\.X\d+-lock", name)}
    try:
        with open("/proc/net/unix") as f:
            used |= {int(n) for n in re.findall(r"/tmp/\.X11-unix/X(\d+)", f.read())}
    except OSError:
        pass
    return used


def free_display():
    """A display number for the session's X server. Sessions starting at the same moment begin
    their search at different numbers (xvfb-run -a goes on from there if it is taken after all)."""
    used = displays_in_use()
    number = 100 + os.getpid() % 800
    while number in used:
        number += 1
    return number


def session_pids(marker_value):
    """The processes whose environment carries this session's marker."""
    needle = f"{MARKER}={marker_value}".encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue  # gone already, or not ours to read
    return pids


def stop_session(marker_value):
    pids = session_pids(marker_value)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 3
    while pids and time.monotonic() < deadline:
        time.sleep(0.1)
        pids = session_pids(marker_value)
    for pid in pids:
        print(f"session: killing process {pid} that outlived the test", file=sys.stderr)
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bare", action="store_true")
    parser.add_argument("--timeout", type=float, required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("script")
    parser.add_argument("program")
    parser.add_argument("extra", nargs="*", help="arguments for the script")
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="tessaly-desktop-")
    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    os.makedirs(args.artifacts, exist_ok=True)

    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "NO_AT_BRIDGE",
                 "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        env.pop(name, None)
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, PYTHONDONTWRITEBYTECODE="1")  # nothing written to the sources
    env[MARKER] = scratch
    # The test's name for its artefacts and its report: the script and its arguments.
    name = "-".join([os.path.splitext(os.path.basename(args.script))[0], *args.extra])
    env["TESSALY_DESKTOP_TEST"] = name

    script = [sys.executable, args.script, os.path.abspath(args.program), os.path.abspath(args.artifacts), *args.extra]
    command = script if args.bare else ["dbus-run-session", "--", "xvfb-run", "-n", str(free_display()), "-a", "-s",
                                        SCREEN] + script
    # The bus's services (accessibility, portals) talk a lot on standard error: the output is
    # kept and shown whole only when the test fails.
    log_path = os.path.join(args.artifacts, f"{name}-session.log")
    try:
        with open(log_path, "wb") as log:
            process = subprocess.Popen(command, env=env, cwd=scratch, start_new_session=True, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT)
            try:
                status = process.wait(timeout=args.timeout)
            except subprocess.TimeoutExpired:
                status = None
    finally:
        stop_session(scratch)
        shutil.rmtree(scratch, ignore_errors=True)
    with open(log_path, errors="replace") as log:
        output = log.read()
    if status in (0, SKIPPED):
        print("\n".join(line for line in output.splitlines() if line.startswith(f"{name}:")))
        return status
    sys.stderr.write(output)
    if status is None:
        print(f"session: the test did not finish within {args.timeout:g} s", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
