"""The buses a screen reader meets a program on, private to one script: a session bus and the
accessibility bus (AT-SPI) that its launcher starts, both ended with the script.

Every process started through start() is the script's own child, and the script takes in
whatever they leave behind (it becomes a subreaper): end_everything() ends them and waits until
it has no child left, so no bus outlives it.
"""
import ctypes
import os
import signal
import subprocess
import time

PR_SET_CHILD_SUBREAPER = 36
children = []


class Failure(Exception):
    pass


def become_subreaper():
    ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def start(args, env, stdout=subprocess.DEVNULL):
    p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                         stderr=subprocess.DEVNULL)
    children.append(p)
    return p


def stop(p):
    """Ends one process started here and waits for it."""
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    if p in children:
        children.remove(p)


def parent_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return -1


def program_process(pid, seconds=5):
    """The process that is the program itself behind the one started: the program runs as the one
    child of a small supervising process (platform/core/supervisor.h), so its threads and its bus
    connection are that child's, the one running the same file. The started pid when none comes."""
    try:
        exe = os.readlink("/proc/%d/exe" % pid)
    except OSError:
        return pid
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = [int(c) for c in f.read().split()]
        except OSError:
            return pid
        for child in children:
            try:
                if os.readlink("/proc/%d/exe" % child) == exe:
                    return child
            except OSError:
                pass
        time.sleep(0.01)
    return pid


def end_everything():
    for p in reversed(children):
        if p.poll() is None:
            p.terminate()
    deadline = time.monotonic() + 5
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return  # nothing of ours is left
        if pid == 0:
            if time.monotonic() > deadline:
                # What would not end on its own: our own descendants, known by their ids.
                for entry in os.listdir("/proc"):
                    if entry.isdigit() and parent_of(int(entry)) == os.getpid():
                        os.kill(int(entry), signal.SIGKILL)
            time.sleep(0.05)


def wait_for(what, check, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    raise Failure("no " + what + " after %d s" % seconds)


def start_buses(run_dir, enabled=True):
    """Starts a session bus with its socket in run_dir and the accessibility bus launcher on it,
    with accessibility switched on (org.a11y.Status IsEnabled, as a screen reader sets it) or
    off. Returns the environment for the programs that use them, and sets it in this process,
    where pyatspi finds the buses."""
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)  # none of a desktop this may run on
    env = dict(os.environ)
    env["XDG_RUNTIME_DIR"] = run_dir
    socket = os.path.join(run_dir, "session-bus")
    start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
           "--address=unix:path=" + socket], env)
    wait_for("session bus", lambda: os.path.exists(socket), 10)
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately",
           "--a11y=%d" % (1 if enabled else 0)], env)

    # A program asks the session bus for the accessibility bus once, at its start: the launcher
    # must own its name by then.
    def launcher_ready():
        asked = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.a11y.Bus"], env=env, capture_output=True, text=True)
        return asked.returncode == 0 and "boolean true" in asked.stdout
    wait_for("accessibility bus launcher", launcher_ready, 10)
    os.environ.update(env)
    return env


def set_enabled(env, enabled):
    """Switches accessibility on or off for programs started from now on, as a screen reader
    does when it starts or ends."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:%s" % ("true" if enabled else "false")],
                   env=env, check=True, capture_output=True)


def application(name="Vistolo"):
    """The program of that name on the accessibility bus; None until it is there."""
    import pyatspi  # after the buses: it finds them through the environment
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def descendants(node, depth=0, found=None):
    """Everything below node, depth first, as (depth, object)."""
    found = [] if found is None else found
    try:
        n = node.childCount
    except Exception:
        return found
    for i in range(n):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        found.append((depth, child))
        descendants(child, depth + 1, found)
    return found


def walk(node):
    """Everything below node, depth first."""
    return [acc for _, acc in descendants(node)]
