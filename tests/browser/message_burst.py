#!/usr/bin/env python3
"""100,000 page messages of the kinds that show nothing (empty strings, numbers, objects, arrays,
null, booleans) in one burst: no box, no crash, and the program's resident memory afterwards
within 32 MiB of before. A string posted after the burst gets the first box, which also shows
that every message of the burst has been handled."""

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

BURST = 100_000
MEMORY_ALLOWANCE_KIB = 32 * 1024

PAGE = fixture.page("""<script>
const kinds = [i => "", i => i, i => ({ i, text: "x".repeat(i % 64) }), i => null, i => [i, [i]], i => i % 2 === 0];
addEventListener("click", () => {
  for (let i = 0; i < @BURST@; i++) post(kinds[i % kinds.length](i));
  post("after the burst");
  report("posted");
});
</script><p>burst</p>""".replace("@BURST@", str(BURST)))


def test(program, server):
    frame = fixture.main_window(program)
    fixture.wait_opened(program)
    desktop.wait_for("the page", lambda: fixture.page_texts(frame))
    before = program.rss_kib()
    desktop.click(frame)
    server.next_report("that it posted the burst", timeout=60)
    box = fixture.wait_box(program, "the box after the burst", timeout=60)
    text = fixture.box_text(box)
    assert text == fixture.MESSAGE_PREFIX + "after the burst", f"no message of the burst shows a box: {text[:200]!r}"
    after = program.rss_kib()
    print(f"{program.name}: resident memory {before} KiB before, {after} KiB after {BURST} messages")
    assert after - before <= MEMORY_ALLOWANCE_KIB, (
        f"resident memory grew by {after - before} KiB over the burst, more than {MEMORY_ALLOWANCE_KIB} KiB")
    fixture.dismiss(program, box)
    fixture.assert_no_box(program, 1.0)
    program.close(frame)


fixture.run(test, {"/start.html": PAGE})
