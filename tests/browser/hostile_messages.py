#!/usr/bin/env python3
"""Messages that are hard to show: each gets one box at once, with its text exactly as posted
(the head of it, then an ellipsis, when it is long), never read as markup or a format.

usage: ... CASE...   with CASE among the names in CASES; each click into the page posts the next
"""

import time

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

# name: (the page's values to post, as JavaScript; the message the one box shows; seconds from the
# click that posts it to its box). A box lays out only the head of a long message, so it shows at
# once; a long message still takes its time to travel and be copied, in a debug build seconds.
CASES = {
    # 16 Mi UTF-16 units.
    "large": (['"0123456789abcdef".repeat(1 << 20)'], "0123456789abcdef" * (1 << 20), 15.0),
    # 64 Ki units without a space: the head that the box shows is one long word to wrap.
    "long-word": (['"0123456789abcdef".repeat(1 << 12)'], "0123456789abcdef" * (1 << 12), 2.0),
    # Lone surrogates become U+FFFD, everything after them stays; a real pair stays one character.
    "lone-surrogate": (['"head\\uD800middle\\uDC00tail \\uD83D\\uDE00 end"'],
                       "head\ufffdmiddle\ufffdtail \U0001F600 end", 2.0),
    # The program shows a message up to its first null; one that starts with a null shows nothing.
    "embedded-null": (['"\\u0000hidden"', '"before\\u0000after"'], "before", 2.0),
    "markup": (['"<b>bold</b> &amp; <i>it</i> <span foreground=\'red\'>x</span> &lt; <"'],
               "<b>bold</b> &amp; <i>it</i> <span foreground='red'>x</span> &lt; <", 2.0),
    "format": (['"%s %n %x %d %1$s %% {0} \\\\n"'], "%s %n %x %d %1$s %% {0} \\n", 2.0),
}

_, _, _, names = fixture.arguments()
unknown = [n for n in names if n not in CASES]
assert names and not unknown, f"cases to run, among {list(CASES)}: unknown {unknown}"

PAGE = fixture.page("""<script>
const cases = [%s];
let next = 0;
addEventListener("click", () => { if (next < cases.length) cases[next++](); });
</script><p>hostile messages</p>""" % ",".join(
    "() => { " + " ".join(f"post({value});" for value in CASES[n][0]) + " }" for n in names))


def test(program, server):
    frame = fixture.main_window(program)
    fixture.wait_opened(program)
    desktop.wait_for("the page", lambda: fixture.page_texts(frame))
    for name in names:
        _, message, within = CASES[name]
        expected = fixture.shown_text(message)
        desktop.click(frame)
        started = time.monotonic()
        box = fixture.wait_box(program, f"the box for the {name} message", timeout=within)
        took = time.monotonic() - started  # the accessibility tree answers only once the program does
        assert took <= within, f"{name}: the box took {took:.1f} s to show, more than {within:g} s"
        text = fixture.box_text(box)
        assert text == expected, f"{name}: the box reads {text[:120]!r}…, expected {expected[:120]!r}…"
        fixture.dismiss(program, box)
        fixture.assert_no_box(program, 0.5)
        print(f"{program.name}: {name}: one box, {len(text)} characters shown, {took:.2f} s after the click")
    program.close(frame)


fixture.run(test, {"/start.html": PAGE})
