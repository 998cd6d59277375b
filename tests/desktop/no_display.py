#!/usr/bin/env python3
"""Started where no display can be opened, the program says so in one line and fails: with no
display named at all, and with one named that is not there."""

import os
import subprocess
import sys

CASES = {
    "no display named": {},
    "a display that is not there": {"DISPLAY": ":999"},
}

program = sys.argv[1]
failures = []
for case, extra in CASES.items():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    result = subprocess.run([program], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    output = (result.stdout + result.stderr).decode(errors="replace")
    lines = [line for line in output.splitlines() if line.strip()]
    if result.returncode <= 0:
        failures.append(f"{case}: exit status {result.returncode}, expected a failure status (not success, not a signal)")
    if len(lines) != 1:
        failures.append(f"{case}: expected one line of output, got {len(lines)}: {lines}")
    elif "display" not in lines[0].lower():
        failures.append(f"{case}: the line does not say that no display could be opened: {lines[0]!r}")
    else:
        print(f"no_display: {case}: {lines[0]!r}")
if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("no_display: passed")
