#!/usr/bin/python3
"""The fill of the thumbnail sheet with no screen reader and with one listening, measured from
outside the program: the real program under a private X server, on private session and
accessibility buses, a key press in its tree that fills the sheet, and the GUI thread's own time
read from the kernel's scheduler statistics (/proc/PID/task/PID/schedstat) until it rests.

Usage: reader_fill.py PROGRAM FOLDER RUNS DISPLAY

FOLDER holds the pictures and one empty subfolder (the start selects it); the drive C: is FOLDER,
and Up from the selected subfolder clicks the drive, whose pictures fill the sheet. Each run starts
the program anew, in one way or the other by turns: without a reader (accessibility off, as the
desktop has it when no screen reader runs), and with a listening reader (accessibility on, and a
client registered for every object and focus event, listener.py beside this script). Then the
reader reads every thumbnail and caption of the sheet, by name (this script, as a reader walking
the sheet), and Down to the empty subfolder takes the sheet away: the refill after a reader has
read it, timed the same way. Prints the medians side by side, their ratio and the events the
reader heard per thumbnail, for the fill and for the refill.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
import atspi_buses as buses  # noqa: E402

program, folder, runs, display = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
pictures = sum(1 for n in os.listdir(folder) if n.lower().endswith(".jpg"))


def gui_thread_ns(pid):
    # The first field: nanoseconds the main thread, the GUI thread, has run on a processor.
    with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
        return int(f.read().split()[0])


def rest_point(pid, since, patience=1.5, timeout=180):
    """Follows the GUI thread until it has rested for `patience` seconds: returns the moment
    (time.monotonic) and the processor time at which it last worked. It works when it runs a
    fifth or more of a 10 ms look."""
    last_time, last_ns = since, gui_thread_ns(pid)
    prev_time, prev_ns = last_time, last_ns
    deadline = since + timeout
    while True:
        time.sleep(0.01)
        now, ns = time.monotonic(), gui_thread_ns(pid)
        if ns - prev_ns > 0.2 * (now - prev_time) * 1e9:
            last_time, last_ns = now, ns
        prev_time, prev_ns = now, ns
        if now - last_time > patience:
            return last_time, last_ns
        if now > deadline:
            raise buses.Failure("the GUI thread never rested")


def read_counts(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def settled_counts(path, patience=0.5):
    """The reader's counts once they stop growing."""
    last, since = read_counts(path), time.monotonic()
    while time.monotonic() - since < patience:
        time.sleep(0.1)
        now = read_counts(path)
        if now != last:
            last, since = now, time.monotonic()
    return last


def read_sheet():
    """Reads the name of everything on the sheet, as a reader walking it does; returns how many."""
    app = buses.application()
    sheet = next(a for _, a in buses.descendants(app, found=None)
                 if a.name == "Foglio delle miniature" and a.getRoleName() == "panel")
    names = [sheet.getChildAtIndex(i).name for i in range(sheet.childCount)]
    return len(names)


def timed_key(own, vistolo, program_env, key, counts_file, reader):
    """Presses a key and follows the GUI thread of the program's own process (own) until it rests:
    its processor time, the wall time and what the reader heard meanwhile."""
    before = sum((read_counts(counts_file) or {}).values()) if reader else 0
    start_ns, start_time = gui_thread_ns(own), time.monotonic()
    subprocess.run(["xdotool", "key", key], env=program_env, check=True)
    end_time, end_ns = rest_point(own, start_time)
    heard = {}
    if reader:
        after = settled_counts(counts_file)
        heard = {"total": sum(after.values()) - before, "kinds": after}
    if vistolo.poll() is not None:
        raise buses.Failure("the program ended after the key %s" % key)
    return (end_ns - start_ns) / 1e9, end_time - start_time, heard


def ratio(a, b):
    return "%.2fx" % (a / b) if b > 0 else "-"


def one_fill(env, reader, scratch):
    buses.set_enabled(env, reader)
    counts_file = os.path.join(scratch, "counts.json")
    if os.path.exists(counts_file):
        os.remove(counts_file)
    listener = None
    if reader:
        listener = buses.start(["/usr/bin/python3", os.path.join(here, "listener.py"),
                                counts_file], env)
        buses.wait_for("listener", lambda: read_counts(counts_file) is not None, 15)
    program_env = dict(env)
    program_env.update(QT_QPA_PLATFORM="xcb", DISPLAY=display,
                       VISTOLO_DRIVES="C=%s|BANCO" % folder)
    vistolo = buses.start([program], program_env)
    try:
        if reader:
            buses.wait_for("program on the accessibility bus", buses.application, 20)
        time.sleep(0.5)
        own = buses.program_process(vistolo.pid)
        rest_point(own, time.monotonic(), patience=0.7)
        fill = timed_key(own, vistolo, program_env, "Up", counts_file, reader)
        if reader:
            read = read_sheet()
            if read < 2 * pictures:
                raise buses.Failure("the reader read %d of the sheet's %d controls" %
                                    (read, 2 * pictures))
            rest_point(own, time.monotonic(), patience=0.7)
        refill = timed_key(own, vistolo, program_env, "Down", counts_file, reader)
        return fill, refill
    finally:
        buses.stop(vistolo)
        if listener:
            buses.stop(listener)


def main():
    buses.become_subreaper()
    scratch = tempfile.mkdtemp(prefix="vistolo-a11y-bench-")
    try:
        session = {}
        for name in ("home", "cache", "config", "data", "run"):
            session[name] = os.path.join(scratch, name)
            os.makedirs(session[name], mode=0o700)
        os.environ.update(HOME=session["home"], XDG_CACHE_HOME=session["cache"],
                          XDG_CONFIG_HOME=session["config"], XDG_DATA_HOME=session["data"])
        for v in ("QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ.pop(v, None)
        buses.start(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset", "-ardelay", "60000"], dict(os.environ))
        buses.wait_for("X server %s" % display, lambda: subprocess.run(
            ["xdpyinfo", "-display", display], capture_output=True).returncode == 0, 15)
        env = buses.start_buses(session["run"], enabled=False)
        results = {False: [], True: []}
        for run in range(runs + 1):  # the first of each way is not counted: it warms the caches
            for reader in ((False, True) if run % 2 == 0 else (True, False)):
                both = one_fill(env, reader, scratch)
                if run > 0:
                    results[reader].append(both)
        for part, title in ((0, "fill of %d pictures" % pictures),
                            (1, "refill (the sheet of %d taken away) after the reader read every "
                                "thumbnail and caption" % pictures)):
            print("%s, %d runs each way, medians (target: with a reader at most 1.25 times "
                  "without):" % (title, runs))
            print("  %-26s %12s %12s %16s" % ("", "GUI thread", "wall", "events heard"))
            med = {}
            for reader, name in ((False, "no reader"), (True, "a listening reader")):
                measured = [r[part] for r in results[reader]]
                gui = statistics.median(m[0] for m in measured)
                wall = statistics.median(m[1] for m in measured)
                events = statistics.median(m[2].get("total", 0) for m in measured)
                med[reader] = (gui, wall)
                print("  %-26s %10.3f s %10.3f s %16s" % (
                    name, gui, wall, ("%d (%.3f a thumbnail)" % (events, events / pictures))
                    if reader else "-"))
            print("  %-26s %12s %12s" % ("ratio", ratio(med[True][0], med[False][0]),
                                            ratio(med[True][1], med[False][1])))
        kinds = results[True][-1][1][2]["kinds"]
        print("  what the reader heard in its last run, by kind (since its start): " +
              ", ".join("%s %d" % (k, n) for k, n in sorted(kinds.items())))
    except buses.Failure as e:
        print("FAIL: %s" % e, file=sys.stderr)
        return 1
    finally:
        buses.end_everything()
        subprocess.run(["rm", "-rf", scratch])
    return 0


sys.exit(main())
