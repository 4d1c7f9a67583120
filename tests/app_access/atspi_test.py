#!/usr/bin/env python3
"""The main window read over the real accessibility bus, as a screen reader reads it.

Starts its own X server (Xvfb), session bus and accessibility bus, runs the window
(offline) there, and walks its tree with pyatspi: every control that takes the focus
has a name, and the output log's lines, caret and selection are read through its text.
Exits 77 (skipped) with the reason where one of those cannot be started here.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def find_python_with_pyatspi():
    try:
        import gi  # noqa: F401
        import importlib.util
        if importlib.util.find_spec("pyatspi"):
            return None
    except ImportError:
        pass
    # The system's python has the Debian package; a python of its own (pyenv) does not.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        return "/usr/bin/python3"
    skip("pyatspi is not installed (Debian: python3-pyatspi)")


def start(args, **kw):
    return subprocess.Popen(args, stdin=subprocess.DEVNULL, **kw)


def main():
    if len(sys.argv) != 2:
        print("usage: atspi_test.py WINDOW_PROGRAM")
        return 2
    window_program = sys.argv[1]
    other = find_python_with_pyatspi()
    if other:
        os.execv(other, [other] + sys.argv)
    for tool in ("Xvfb", "dbus-daemon"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    launcher = next((p for p in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
                     if os.path.exists(p)), None)
    if not launcher:
        skip("at-spi-bus-launcher is not installed (Debian: at-spi2-core)")

    children = []
    runtime = tempfile.mkdtemp(prefix="quillo-atspi-")
    os.chmod(runtime, 0o700)
    try:
        # The X server picks a free display and writes its number to the pipe.
        read_fd, write_fd = os.pipe()
        xvfb = start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                     pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        children.append(xvfb)
        os.close(write_fd)
        display = b""
        deadline = time.time() + 20
        while not display.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            display += chunk
        os.close(read_fd)
        if not display.strip():
            skip("Xvfb did not start")
        env = dict(os.environ)
        env.update({"DISPLAY": ":" + display.decode().strip(), "XDG_RUNTIME_DIR": runtime,
                    "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "QT_ACCESSIBILITY": "1", "NO_AT_BRIDGE": "0"})
        env.pop("WAYLAND_DISPLAY", None)

        bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        children.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            skip("no session bus could be started")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        children.append(start([launcher, "--launch-immediately"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
        children.append(start([window_program], env=env))

        # pyatspi finds the buses through the environment it is imported with.
        os.environ.update(env)
        import pyatspi

        app = None
        deadline = time.time() + 30
        while app is None and time.time() < deadline:
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name == "quillo-atspi-window":
                    app = a
            if app is None:
                time.sleep(0.3)
        if app is None:
            print("FAIL: the window never appeared on the accessibility bus")
            return 1
        return check(pyatspi, app)
    finally:
        for child in reversed(children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
        shutil.rmtree(runtime, ignore_errors=True)


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def check(pyatspi, app):
    failures = []
    focusable = 0
    log = None
    deadline = time.time() + 10
    # The tree fills in once the window is mapped.
    while time.time() < deadline:
        nodes = list(walk(app))
        if any(n.getRole() == pyatspi.ROLE_PUSH_BUTTON for n in nodes):
            break
        time.sleep(0.3)
    for node in walk(app):
        states = node.getState()
        if node.name == "Output log":
            log = node
        if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
            focusable += 1
            if not node.name.strip():
                failures.append("no name: %s (%s)" % (node.getRoleName(), node.description))
    if focusable < 20:
        failures.append("only %d focusable controls were seen" % focusable)
    if log is None:
        failures.append("no control is named Output log")
    else:
        text = log.queryText()
        whole = text.getText(0, -1)
        if "Test Ip  127.0.0.2  Time Out" not in whole:
            failures.append("the log's text is not readable: %r" % whole)
        at = whole.find("127.0.0.3")
        line = text.getTextAtOffset(at, pyatspi.TEXT_BOUNDARY_LINE_START)
        if line[0].rstrip("\n") != "Test Ip  127.0.0.3  Ok":
            failures.append("the log's line at an offset: %r" % (line,))
        text.setCaretOffset(at)
        if text.caretOffset != at:
            failures.append("the caret did not move: %d, not %d" % (text.caretOffset, at))
        text.setSelection(0, 0, len("Testing"))
        if text.getNSelections() != 1 or text.getSelection(0)[:2] != (0, len("Testing")):
            failures.append("the selection was not set")
    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("ok: %d focusable controls named, the log read" % focusable)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
