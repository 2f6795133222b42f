#!/usr/bin/python3
"""Drives the running program through the desktop's accessibility bus, by the names a screen
reader reads: open the photo, Remove, Brush, a stroke, GO, Try another, Done; then Undo must be
enabled. Takes a screenshot after each step where ImageMagick is installed.

With A11Y_STEPS=all it goes on, each step by the pointer: Undo, Redo, the compare button held
down, and Save with the sheet's "Save to Photos"; every screenshot is then taken once the screen
has settled, so that two runs of one program give the same pictures.

Run through tools/a11y/run.sh, which starts the virtual display, the session bus and the
accessibility bus around the program. Needs Debian's python3-pyatspi and xdotool.
Exit code 0 when every step was found and done.
"""

import os
import shutil
import subprocess
import sys
import time

import pyatspi

APP_NAME = "vellumo"
SHOTS = sys.argv[1] if len(sys.argv) > 1 else "a11y-shots"
TIMEOUT = float(os.environ.get("A11Y_TIMEOUT", "60"))
# A11Y_CLICK=mouse clicks each control with the pointer instead of its accessible action.


def log(*args):
    print("a11y:", *args, flush=True)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name and APP_NAME in app.name.lower():
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def enabled(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_ENABLED) or states.contains(pyatspi.STATE_SENSITIVE)


def wait_for(description, probe):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # the tree changes under us while screens come and go
            found = None
        if found:
            return found
        time.sleep(0.2)
    raise SystemExit(f"a11y: gave up waiting for {description}")


def control(name, need_enabled=True):
    def probe():
        app = find_app()
        if app is None:
            return None
        for node in walk(app):
            if node.name == name and showing(node) and (enabled(node) or not need_enabled):
                return node
        return None
    return wait_for(f'a control named "{name}"', probe)


def gone(name):
    """Waits until no control of that name shows (the busy overlay of a run)."""
    def probe():
        app = find_app()
        if app is None:
            return None
        return all(not (node.name == name and showing(node)) for node in walk(app))
    wait_for(f'"{name}" to go', probe)


def press(name):
    node = control(name)
    if os.environ.get("A11Y_CLICK") == "mouse":
        # As a person does: the pointer to the control's middle, one click.
        x, y, w, h = extents(node)
        xdotool("mousemove", x + w // 2, y + h // 2)
        xdotool("click", 1)
        log("clicked", name)
        return
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press", "activate", "toggle"):
            action.doAction(i)
            log("pressed", name)
            return
    action.doAction(0)
    log("pressed", name, "(first action)")


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


shot_number = 0


ALL_STEPS = os.environ.get("A11Y_STEPS") == "all"


def screenshot(step):
    """A picture of the screen after a step, where ImageMagick's import is installed."""
    global shot_number
    shot_number += 1
    if shutil.which("import") is None:
        return
    if ALL_STEPS:
        time.sleep(2.0)  # animations (the toolbar, the result bar, the hint) have ended
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, f"{shot_number:02d}-{step}.png")
    subprocess.run(["import", "-window", "root", path], check=False)
    log("screenshot", path)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def stroke_across(node):
    x, y, w, h = extents(node)
    y0 = y + h // 2
    xdotool("mousemove", x + int(w * 0.40), y0)
    xdotool("mousedown", 1)
    for i in range(1, 11):
        xdotool("mousemove", x + int(w * (0.40 + 0.02 * i)), y0 + i)
        time.sleep(0.03)
    xdotool("mouseup", 1)
    log("stroke across", node.name or node.getRoleName())


def main():
    wait_for("the program on the accessibility bus", find_app)
    screenshot("picker")

    # The photo grid: its only cell is the photo.
    def photo_cell():
        for node in walk(find_app()):
            if node.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL) and showing(node):
                return node
        return None
    cell = wait_for("a photo in the grid", photo_cell)
    x, y, w, h = extents(cell)
    xdotool("mousemove", x + w // 2, y + h // 2)
    xdotool("click", 1)
    log("opened", cell.name)

    press("Remove")
    time.sleep(1.0)  # the toolbar's entrance animation
    screenshot("remove-group")
    press("Brush")
    screenshot("brush")

    photo = control("Photo", need_enabled=False)
    stroke_across(photo)
    screenshot("stroke")

    press("GO")
    gone("Repairing")
    control("Try another")
    screenshot("first-result")
    press("Try another")
    gone("Repairing")
    control("Done")
    screenshot("second-result")
    press("Done")
    undo = control("Undo")
    screenshot("done")
    if not enabled(undo):
        raise SystemExit("a11y: Undo is not enabled after Done")
    log("Undo is enabled")
    if ALL_STEPS:
        more_steps()
    log("all steps done")


def more_steps():
    press("Undo")
    screenshot("undo")
    press("Redo")
    screenshot("redo")
    # The compare button held down shows the photo as opened; released, the edit again.
    x, y, w, h = extents(control("Compare"))
    xdotool("mousemove", x + w // 2, y + h // 2)
    xdotool("mousedown", 1)
    screenshot("compare-held")
    xdotool("mouseup", 1)
    screenshot("compare-released")
    press("Save to the photo library")
    press("Save to Photos")
    screenshot("saved")


if __name__ == "__main__":
    main()
