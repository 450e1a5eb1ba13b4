#!/usr/bin/python3
"""Reads the running program from outside, as a screen reader does: through the accessibility
bus (AT-SPI), on a private session bus that this script starts and ends.

Usage: accessibility_read.py PROGRAM FIXTURE FRAMEBUFFER

FIXTURE holds the drive c/ (three pictures, red, green and blue, and a folder Album) and an
empty folder run/ for the buses' sockets; FRAMEBUFFER is the X server's screen as an XWD file.
The script reads the tree's nodes with their places, clicks the drive node where the tree says
it is, then reads the captions and thumbnails of the drive's pictures with their places, and
checks those places against what the screen shows; then it checks that each caption labels its
thumbnail, that Tab and Right move the focus to the first and the second thumbnail, and runs the
second thumbnail's press, which opens the viewer on it. It prints what it
read.

Every process it starts is its own child, and it takes in whatever they leave behind (it is a
subreaper): at the end it ends them and waits until it has no child left, so no bus outlives it.
"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_buses import Failure, become_subreaper, end_everything, start, start_buses  # noqa: E402
from atspi_buses import application, wait_for, walk  # noqa: E402

program, fixture, framebuffer = sys.argv[1:4]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


# ---- the buses ----

become_subreaper()
try:
    env = start_buses(os.path.join(fixture, "run"))

    program_env = dict(env)
    program_env["QT_QPA_PLATFORM"] = "xcb"
    program_env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    program_env["VISTOLO_DRIVES"] = "C=" + os.path.join(fixture, "c") + "|SISTEMA"
    vistolo = start([program], program_env)

    import pyatspi  # after the buses: it finds them through the environment

    def place(acc):
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    def showing(acc):
        return acc.getState().contains(pyatspi.STATE_SHOWING)

    def described(acc):
        x, y, w, h = place(acc)
        states = acc.getState()
        marks = [word for state, word in ((pyatspi.STATE_EXPANDED, "open"),
                                          (pyatspi.STATE_SELECTED, "selected"))
                 if states.contains(state)]
        return '%s "%s" at %d,%d %dx%d%s' % (acc.getRoleName(), acc.name, x, y, w, h,
                                          "".join(" [%s]" % m for m in marks))

    app = wait_for("program on the accessibility bus", application)
    frame = wait_for("window", lambda: next(
        (c for c in walk(app) if c.getRole() == pyatspi.ROLE_FRAME and
         c.name.startswith(" Vistolo")), None))
    fx, fy, fw, fh = place(frame)
    print('%s "%s" at %d,%d %dx%d' % (frame.getRoleName(), frame.name, fx, fy, fw, fh))
    frames = [c for c in walk(app) if c.getRole() == pyatspi.ROLE_FRAME]
    if frames != [frame]:
        fail("%d frames read, not only the window: a panel reads as a window" % len(frames))

    # The tree's nodes are its cells (the tree is a table of one column, its header hidden).
    def tree_items():
        trees = [c for c in walk(frame) if c.getRole() == pyatspi.ROLE_TREE]
        if not trees:
            return None
        items = [c for c in walk(trees[0])
                 if c.getRole() in (pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_CELL)]
        return items if len(items) >= 4 else None

    items = wait_for("tree nodes", tree_items)
    names = [i.name for i in items]
    for i in items:
        print(described(i))
    if names[:4] != ["Desktop", "Computer", "C: SISTEMA", "Album"]:
        fail("the tree reads %s" % names)
    last_bottom = fy
    for i in items:
        x, y, w, h = place(i)
        if not (fx <= x and x + w <= fx + fw // 2 and y >= last_bottom - 1 and h > 0):
            fail("node %s at %s, not in the tree below the one before" % (i.name, place(i)))
        last_bottom = y + h
    if not items[3].getState().contains(pyatspi.STATE_SELECTED):
        fail("Album, selected at the start, is not read as selected")

    # A click where the drive node is read to be, as the user would make it.
    drive = items[2]
    x, y, w, h = place(drive)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                   check=True)

    def sheet():
        shown = [c for c in walk(frame) if c.getRole() in (pyatspi.ROLE_LABEL,
                                                               pyatspi.ROLE_IMAGE)
                 and showing(c)]
        captions = [c for c in shown if c.getRole() == pyatspi.ROLE_LABEL]
        thumbnails = [c for c in shown if c.getRole() == pyatspi.ROLE_IMAGE]
        if [c.name for c in captions] == ["p1.bmp", "p2.bmp", "p3.bmp"] and len(thumbnails) == 3:
            return captions, thumbnails
        return None

    captions, thumbnails = wait_for("captions p1.bmp, p2.bmp, p3.bmp", sheet)
    for c in thumbnails + captions:
        print(described(c))

    # The screen at the places read: each thumbnail's colour at its centre, each caption's
    # border on its left edge, each caption under its thumbnail.
    with open(framebuffer, "rb") as f:
        screen = f.read()
    fields = struct.unpack(">25I", screen[:100])
    header_size, bytes_per_line, colours = fields[0], fields[12], fields[19]
    start_of_pixels = header_size + colours * 12

    def pixel(px, py):
        o = start_of_pixels + py * bytes_per_line + px * 4
        b, g, r = screen[o], screen[o + 1], screen[o + 2]
        return (r, g, b)

    for t, c, colour in zip(thumbnails, captions, [(255, 0, 0), (0, 255, 0), (0, 0, 255)]):
        tx, ty, tw, th = place(t)
        cx, cy, cw, ch = place(c)
        if t.name != c.name:
            fail("thumbnail %s captioned %s" % (t.name, c.name))
        if pixel(tx + tw // 2, ty + th // 2) != colour:
            fail("%s shows %s at the centre of its place, not %s" %
                 (t.name, pixel(tx + tw // 2, ty + th // 2), colour))
        if pixel(cx, cy + ch // 2) != (0, 0, 0):
            fail("no border on the left edge of caption %s" % c.name)
        if not (abs(cx - tx) <= 1 and ty + th <= cy <= ty + th + 2):
            fail("caption %s at %s is not under its thumbnail at %s" %
                 (c.name, place(c), place(t)))
        if not (tx >= fx + fw // 3 and tx + tw <= fx + fw):
            fail("thumbnail %s at %s is not in the sheet" % (t.name, place(t)))
    if not (place(thumbnails[0])[0] < place(thumbnails[1])[0] < place(thumbnails[2])[0]):
        fail("the thumbnails are not side by side")

    # Each thumbnail is labelled by its caption, and the caption is the label for it.
    def related(acc, kind):
        return [r.getTarget(i) for r in acc.getRelationSet() if r.getRelationType() == kind
                for i in range(r.getNTargets())]

    for t, c in zip(thumbnails, captions):
        if [x.name for x in related(t, pyatspi.RELATION_LABELLED_BY)] != [c.name] or \
                [x.getRole() for x in related(t, pyatspi.RELATION_LABELLED_BY)] != \
                [pyatspi.ROLE_LABEL]:
            fail("thumbnail %s is not labelled by its caption" % t.name)
        if [x.getRole() for x in related(c, pyatspi.RELATION_LABEL_FOR)] != [pyatspi.ROLE_IMAGE]:
            fail("caption %s is not the label for its thumbnail" % c.name)
    print("each caption labels its thumbnail")

    # Tab takes the keyboard into the sheet on the first thumbnail, Right moves it to the second:
    # each is read as focused in its turn.
    def focused(acc):
        return acc.getState().contains(pyatspi.STATE_FOCUSED)

    subprocess.run(["xdotool", "key", "Tab"], check=True)
    wait_for("focus on %s after Tab" % thumbnails[0].name, lambda: focused(thumbnails[0]))
    subprocess.run(["xdotool", "key", "Right"], check=True)
    wait_for("focus on %s after Right" % thumbnails[1].name,
             lambda: focused(thumbnails[1]) and not focused(thumbnails[0]))
    if not all(t.getState().contains(pyatspi.STATE_FOCUSABLE) for t in thumbnails):
        fail("a thumbnail is not read as focusable")
    print("Tab and Right moved the focus to %s, %s" % (thumbnails[0].name, thumbnails[1].name))

    # The second thumbnail's press, as a screen reader does it, opens the viewer on it.
    action = thumbnails[1].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print("the actions of %s: %s" % (thumbnails[1].name, ", ".join(names)))
    press = next((i for i, n in enumerate(names) if n.lower() == "press"), None)
    if press is None or not any(n.lower() == "showmenu" for n in names):
        fail("a thumbnail offers %s, not press and show menu" % names)
    action.doAction(press)
    title = "Immagine n\u00b0   2   C:\\p2.bmp"

    def viewer():
        return next((c for i in range(app.childCount) for c in [app.getChildAtIndex(i)]
                     if c is not None and c.name == title and showing(c)), None)

    wait_for("viewer titled %s after the press" % title, viewer)
    print('the press opened the viewer "%s"' % title)

    # Esc: where the viewer has the keyboard it closes it, and the next ends the program.
    code = None
    for _ in range(2):
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        try:
            code = vistolo.wait(timeout=5)
            break
        except subprocess.TimeoutExpired:
            pass
    if code is None:
        fail("the program did not end on Esc")
    if code != 0:
        fail("exit code %d" % code)
    print("ok: read the tree and the sheet where the screen shows them")
except Failure as e:
    fail(str(e))
finally:
    end_everything()
