#!/usr/bin/python3
"""Walks everything a screen reader can reach in the running program, as a screen reader's user
does, through the accessibility bus (AT-SPI) on private buses that this script starts and ends.

Usage: accessibility_walk.py PROGRAM FIXTURE

FIXTURE holds the drive c/ (the pictures p1.bmp, p2.bmp, p3.bmp and the folder Album, which the
start selects) and an empty folder run/ for the buses' sockets. At each moment (the start, the
sheet filled by Up to the drive, the popup menu of the first thumbnail, the interval box chosen
from it, the access box of Album removed meanwhile) it lists every object below the application
and fails on any without a name. At the start the tree must hold the folders shown as its rows,
Album focused, and no column header be there. Between them: Tab into the sheet must be heard as
the focus of the first thumbnail, before any other focus, and Shift+Tab back as the focus of the
drive's folder, named; Left and Right on the drive's folder must be heard closing and opening it; the menu's items must be read with their roles, and
the item under the keyboard as focused; the interval box's prompt, field (with the proposed
seconds) and buttons must be read by their names. Esc then closes each box and ends the program.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_buses import Failure, application, become_subreaper, descendants  # noqa: E402
from atspi_buses import end_everything, start, start_buses  # noqa: E402

program, fixture = sys.argv[1:3]
PROMPT = "Immettere i Secondi di intervallo questi sono gli ultimi immessi"


def fail(message):
    raise Failure(message)


become_subreaper()
try:
    env = start_buses(os.path.join(fixture, "run"))
    program_env = dict(env)
    program_env["QT_QPA_PLATFORM"] = "xcb"
    program_env["VISTOLO_DRIVES"] = "C=" + os.path.join(fixture, "c") + "|SISTEMA"

    import pyatspi  # after the buses: it finds them through the environment
    from gi.repository import GLib

    heard = []  # the focus events, in order: (role, name)

    def on_focus(event):
        if event.type.startswith("object:state-changed:focused") and not event.detail1:
            return
        try:
            heard.append((event.source.getRole(), event.source.name))
        except Exception:
            heard.append((None, None))

    opened = []  # the nodes heard opening or closing, in order: (name, whether open)

    def on_expanded(event):
        try:
            opened.append((event.source.name, bool(event.detail1)))
        except Exception:
            opened.append((None, None))

    # Registered before the program starts, which asks at its start who listens for what.
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_expanded, "object:state-changed:expanded")
    vistolo = start([program], program_env)

    def pump():
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait_for(what, check, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            pump()
            found = check()
            if found:
                return found
            time.sleep(0.05)
        fail("no " + what + " after %d s" % seconds)

    def key(*names):
        subprocess.run(["xdotool", "key"] + list(names), check=True)

    def showing(acc):
        return acc.getState().contains(pyatspi.STATE_SHOWING)

    def flat(text):
        return " ".join(text.split())

    def everything_named(moment):
        """Lists every object a reader reaches below the application; fails on unnamed ones."""
        objects = descendants(app)
        print("%s: %d objects" % (moment, len(objects)))
        unnamed = []
        for depth, acc in objects:
            name = acc.name
            print("  %s%s \"%s\"%s" % ("  " * depth, acc.getRoleName(), flat(name),
                                       "" if showing(acc) else " [not showing]"))
            if not name.strip():
                unnamed.append("%s at depth %d" % (acc.getRoleName(), depth))
        if unnamed:
            fail("%s: unnamed: %s" % (moment, ", ".join(unnamed)))
        return [acc for _, acc in objects]

    app = wait_for("program on the accessibility bus", application)
    wait_for("tree nodes", lambda: len([a for _, a in descendants(app)
                                        if a.getRole() == pyatspi.ROLE_TABLE_CELL]) >= 4)
    reached = everything_named("at the start")

    # The tree holds the folders shown as its children, one a row, and no column header.
    headers = [a for a in reached if a.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER]
    if headers:
        fail("a reader meets column headers: %s" % [h.name for h in headers])
    tree = next(a for a in reached if a.getRole() == pyatspi.ROLE_TREE)
    rows = [tree.getChildAtIndex(i) for i in range(tree.childCount)]
    folders = [(r.getRoleName(), r.name) for r in rows]
    expected = [("table cell", n) for n in ("Desktop", "Computer", "C: SISTEMA", "Album")]
    if tree.name != "Cartelle" or folders != expected:
        fail("the tree \"%s\" holds %s" % (tree.name, folders))
    if not rows[3].getState().contains(pyatspi.STATE_FOCUSED):
        fail("Album, the start's folder, is not the focused one")
    print("the tree \"%s\" holds %s" % (tree.name, [n for _, n in folders]))

    # Up from Album, which the start selects, to the drive: its three pictures fill the sheet.
    pump()
    del heard[:]
    key("Up")

    def thumbnails():
        shown = [a for _, a in descendants(app) if a.getRole() == pyatspi.ROLE_IMAGE and showing(a)]
        return shown if [a.name for a in shown] == ["p1.bmp", "p2.bmp", "p3.bmp"] else None

    shown = wait_for("thumbnails p1.bmp, p2.bmp, p3.bmp", thumbnails)
    first = shown[0]
    everything_named("the sheet filled")
    # Each is read with its place in the window and its actions, as the fill's batch told of them.
    frame = next(a for _, a in descendants(app) if a.getRole() == pyatspi.ROLE_FRAME)
    fx, fy, fw, fh = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for t in shown:
        x, y, w, h = t.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        action = t.queryAction()
        actions = sorted(action.getName(i).lower() for i in range(action.nActions))
        if not (w > 0 and h > 0 and fx <= x and x + w <= fx + fw and fy <= y and y + h <= fy + fh):
            fail("%s is read at %s, not inside the window at %s" % (t.name, (x, y, w, h),
                                                                     (fx, fy, fw, fh)))
        if actions != ["press", "showmenu"]:
            fail("%s offers %s" % (t.name, actions))

    # Tab: the first focus a reader hears is the thumbnail's, once the drive's node has been heard
    # taking it from Album.
    wait_for("the focus of the drive's node", lambda: (pyatspi.ROLE_TABLE_CELL, "C: SISTEMA") in heard)

    # Left closes the drive's folder and Right opens it again: both are heard on its node.
    for k, state in (("Left", False), ("Right", True)):
        del opened[:]
        key(k)
        wait_for("C: SISTEMA heard %s" % ("open" if state else "closed"),
                 lambda: ("C: SISTEMA", state) in opened)
        print("%s: C: SISTEMA was heard %s" % (k, "open" if state else "closed"))
    del heard[:]
    key("Tab")
    wait_for("focus on p1.bmp", lambda: first.getState().contains(pyatspi.STATE_FOCUSED))
    wait_for("the focus heard", lambda: heard)
    if heard[0] != (pyatspi.ROLE_IMAGE, "p1.bmp"):
        fail("Tab was heard first as the focus of %s \"%s\", not of the thumbnail p1.bmp" %
             (heard[0][0], heard[0][1]))
    print("Tab was heard as the focus of the thumbnail p1.bmp")

    # The thumbnail's show menu, as a screen reader runs it: the menu in the tree with its items.
    action = first.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("showmenu"))

    def menu():
        return next((a for _, a in descendants(app)
                     if a.getRole() in (pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_MENU) and
                     showing(a)), None)

    generale = wait_for("popup menu in the tree", menu)
    items = [generale.getChildAtIndex(i) for i in range(generale.childCount)]
    read = [(i.getRoleName(), i.name) for i in items]
    print('the menu %s "%s" holds %s' % (generale.getRoleName(), generale.name, read))
    if generale.name != "Generale" or [n for _, n in read] != ["Ripetizione",
                                                              "Tempo di ripetizione"]:
        fail("the menu reads %s \"%s\" with %s" % (generale.getRoleName(), generale.name, read))
    if any(i.getRole() != pyatspi.ROLE_MENU_ITEM for i in items):
        fail("the menu's items are not read as menu items: %s" % read)
    everything_named("the popup menu open")
    for n, item in enumerate(items):
        key("Down")
        wait_for("%s focused" % item.name,
                 lambda: item.getState().contains(pyatspi.STATE_FOCUSED) and not any(
                     o.getState().contains(pyatspi.STATE_FOCUSED) for o in items if o != item))
        print("Down: %s is focused" % item.name)

    # Return on "Tempo di ripetizione": the interval box.
    key("Return")

    def dialog(text):
        for _, a in descendants(app):
            if a.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and showing(a):
                labels = [flat(b.name) for _, b in descendants(a) if b.getRole() == pyatspi.ROLE_LABEL]
                if any(label.startswith(text) for label in labels):
                    return a
        return None

    box = wait_for("interval box", lambda: dialog(PROMPT))
    inside = [a for _, a in descendants(box)]
    fields = [a for a in inside if a.getRole() == pyatspi.ROLE_TEXT]
    buttons = sorted(a.name for a in inside if a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    if len(fields) != 1 or flat(fields[0].name) != PROMPT:
        fail("the interval box's field reads %s" % [flat(f.name) for f in fields])
    proposed = fields[0].queryText().getText(0, -1)
    if proposed != " 1":
        fail("the field holds \"%s\", not the seconds \" 1\"" % proposed)
    if buttons != ["Cancel", "OK"]:
        fail("the interval box's buttons read %s" % buttons)
    print('the interval box "%s": its field "%s" holds "%s"; its buttons %s' % (
        box.name, flat(fields[0].name), proposed, buttons))
    everything_named("the interval box open")
    key("Escape")
    wait_for("the interval box closed", lambda: not dialog(PROMPT))

    # The access box: Album is gone when Shift+Tab and Down click its node. Shift+Tab back to the
    # tree is heard as the focus of its folder, the drive's node, named.
    subprocess.run(["rm", "-rf", os.path.join(fixture, "c", "Album")], check=True)
    pump()
    del heard[:]
    key("shift+Tab")
    wait_for("the focus heard back in the tree", lambda: heard)
    if heard[0] != (pyatspi.ROLE_TABLE_CELL, "C: SISTEMA"):
        fail("Shift+Tab was heard first as the focus of %s \"%s\", not of the folder C: SISTEMA" %
             (heard[0][0], heard[0][1]))
    print("Shift+Tab was heard as the focus of the folder C: SISTEMA")
    key("Down")
    box = wait_for("access box", lambda: dialog("Omöjligt att komma åt"))
    buttons = sorted(a.name for _, a in descendants(box) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    if buttons != ["Cancel", "Retry"]:
        fail("the access box's buttons read %s" % buttons)
    everything_named("the access box open")
    key("Escape")
    wait_for("the access box closed", lambda: not dialog("Omöjligt att komma åt"))

    code = None
    for _ in range(2):
        key("Escape")
        try:
            code = vistolo.wait(timeout=5)
            break
        except subprocess.TimeoutExpired:
            pass
    if code != 0:
        fail("the program did not end with code 0 on Esc (%s)" % code)
    print("ok: everything a reader reaches is named")
except Failure as e:
    print("FAIL: %s" % e, file=sys.stderr)
    sys.exit(1)
finally:
    end_everything()
