#!/usr/bin/env python3
"""A page's messages as a person sees them: a string gets a warning box captioned with the
program's name, reading exactly the fixed prefix and the string, transient for the main window,
whose content cannot be used while the box is up; the empty string and a number get no box, so
the box after them is the next string's."""

import pyatspi

import fixture  # first: it makes the desktop tests' helpers importable

import desktop  # noqa: E402

PAGE = fixture.page("""<script>
let step = 0;
function next() {
  step += 1;
  if (step === 1) post("hello");
  else if (step === 2) { post(""); post(42); post("after"); }
}
addEventListener("load", next);
addEventListener("click", next);  // the test clicks into the page for the next step
</script><p>messages</p>""")


def test(program, server):
    frame = fixture.main_window(program)
    box = fixture.wait_box(program, "the box for 'hello'")
    assert fixture.box_text(box) == fixture.MESSAGE_PREFIX + "hello", fixture.box_text(box)
    assert desktop.find_one(box, pyatspi.ROLE_ICON, "Warning") is not None, "the box shows the warning icon"
    buttons = [b.name for b in desktop.find(box, pyatspi.ROLE_PUSH_BUTTON) if b.name != "Close"]
    assert buttons == ["OK"], f"the box's one button is OK: {buttons}"
    main = fixture.x_window(f"^{desktop.CAPTION_PREFIX}")
    owner = fixture.transient_for(fixture.x_window(f"^{fixture.BOX_CAPTION}$"))
    assert owner == main, f"the box is transient for the main window {main}, not {owner}"
    close = desktop.find_one(frame, pyatspi.ROLE_PUSH_BUTTON, "Close")
    assert not desktop.has_state(close, pyatspi.STATE_SENSITIVE), "the main window cannot be used meanwhile"
    fixture.dismiss(program, box)
    desktop.wait_for("the main window to be usable again", lambda: desktop.has_state(close, pyatspi.STATE_SENSITIVE))

    desktop.click(frame)  # into the page: it posts "", 42 and "after"
    fixture.expect_message(program, "after")
    fixture.assert_no_box(program, 1.0)
    program.close(frame)


fixture.run(test, {"/start.html": PAGE})
