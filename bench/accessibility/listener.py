#!/usr/bin/python3
"""A screen reader's ear, as the benchmark needs it: registers on the accessibility bus for
every object and focus event, as a screen reader does, and counts what it hears, by kind.

Usage: listener.py COUNTS-FILE

Writes the counts as JSON to COUNTS-FILE (replaced whole) every 100 ms and once more when it is
ended (SIGTERM); the first write says that it is registered.
"""
import json
import os
import signal
import sys

import pyatspi
from gi.repository import GLib

counts_file = sys.argv[1]
counts = {}


def heard(event):
    kind = event.type
    # "object:state-changed:showing" and "...:focused" kept apart; the child's index is not.
    counts[kind] = counts.get(kind, 0) + 1


def write():
    partial = counts_file + ".part"
    with open(partial, "w") as f:
        json.dump(counts, f)
    os.replace(partial, counts_file)
    return True


def end(*_):
    write()
    pyatspi.Registry.stop()


pyatspi.Registry.registerEventListener(heard, "object:", "focus:")
write()
GLib.timeout_add(100, write)
signal.signal(signal.SIGTERM, end)
GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, end)
pyatspi.Registry.start()
