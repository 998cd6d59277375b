#!/usr/bin/env python3
"""A page that posts a new string every millisecond while its boxes are open. Boxes nest as deep
as the engine allows (16) and no deeper, so the program's stack stays bounded; the rest wait. The
program keeps answering: each OK on the newest box brings up the next message, in the order
posted, until every message has been shown once; then the close box ends the program with 0."""

import re
import time

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

TOTAL = 300
NESTED = 16

PAGE = fixture.page("""<script>
addEventListener("click", () => {
  let n = 0;
  const timer = setInterval(() => {
    post("message " + (++n));
    if (n === @TOTAL@) { clearInterval(timer); report("posted " + n); }
  }, 1);
}, { once: true });
</script><p>flood</p>""".replace("@TOTAL@", str(TOTAL)))

NUMBER = re.compile(re.escape(fixture.MESSAGE_PREFIX) + r"message (\d+)")


def number(box):
    text = fixture.box_text(box)
    match = NUMBER.fullmatch(text)
    assert match, f"a box reads {text!r}"
    return int(match.group(1))


def test(program, server):
    frame = fixture.main_window(program)
    fixture.wait_opened(program)
    desktop.wait_for("the page", lambda: fixture.page_texts(frame))
    desktop.click(frame)
    server.next_report("that it posted every message", timeout=60)
    desktop.wait_for(f"{NESTED} boxes", lambda: len(fixture.boxes(program.pid)) >= NESTED, timeout=30)
    time.sleep(0.5)  # time for a seventeenth box to show, if one were let through
    open_boxes = {number(b): b for b in fixture.boxes(program.pid)}
    assert sorted(open_boxes) == list(range(1, NESTED + 1)), f"the first {NESTED} messages nest: {sorted(open_boxes)}"

    shown = list(range(1, NESTED + 1))
    while open_boxes:
        newest = max(open_boxes)
        box = open_boxes.pop(newest)
        fixture.press_ok(box)
        expect_next = shown[-1] + 1 if shown[-1] < TOTAL else None

        def settled():
            now = fixture.boxes(program.pid)
            if any(b == box for b in now):
                return None
            return (now,) if len(now) == len(open_boxes) + (expect_next is not None) else None

        (now,) = desktop.wait_for(f"the box after message {newest}", settled, timeout=10)
        fresh = [b for b in now if not any(b == known for known in open_boxes.values())]
        if expect_next is not None:
            assert len(fresh) == 1, f"one new box after message {newest}, got {len(fresh)}"
            got = number(fresh[0])
            assert got == expect_next, f"message {expect_next} comes next, in order, got {got}"
            open_boxes[got] = fresh[0]
            shown.append(got)
        assert len(now) <= NESTED, f"no more than {NESTED} boxes at once, got {len(now)}"
    assert shown == list(range(1, TOTAL + 1)), "every message is shown once, in order"
    fixture.assert_no_box(program, 1.0)
    program.close(frame)


fixture.run(test, {"/start.html": PAGE})
