#!/usr/bin/env python3
"""Fails when an include crosses the architecture's layers (docs/architecture.md).

Usage: check_layers.py SRC_DIR WIDGETS_INCLUDE_DIR

Every include of our own names its library ("core/...", "ui/...", "cli/..."). A core file may
include only core subsystems at or below its own, and no widget header; a ui subsystem may
include the whole core and the ui subsystems below it; the command line the core alone. The
order below is the whole of the rule: a subsystem never includes one that is not listed for it,
so no two folders can include each other.
"""
import os
import re
import sys

CORE = {
    "platform": [],
    "imaging": ["platform"],
    "history": ["platform"],
    "linedetect": ["imaging", "platform"],
    "smartmark": ["imaging", "platform"],
    "engines": ["imaging", "platform"],
    "painting": ["linedetect", "imaging", "platform"],
    "editor": ["engines", "history", "imaging", "platform"],
    "shell": ["history", "platform"],
}
UI = {
    "platform": [],
    "widgets": [],
    "painting": ["widgets", "platform"],
    "editor": ["painting", "widgets", "platform"],
    "shell": ["editor", "painting", "widgets", "platform"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def allowed(source, target):
    """Whether the file at source (relative to src) may include target (as written)."""
    library, subsystem = (source.split("/") + [""])[:2]
    parts = target.split("/")
    if parts[0] not in ("core", "ui", "cli") or len(parts) < 3 and parts[0] != "cli":
        return False
    to_library, to_subsystem = parts[0], parts[1]
    if library == "core":
        return to_library == "core" and (to_subsystem == subsystem or to_subsystem in CORE.get(subsystem, []))
    if library == "ui":
        if to_library == "core":
            return True
        return to_library == "ui" and (to_subsystem == subsystem or to_subsystem in UI.get(subsystem, []))
    if library == "cli":
        return to_library in ("core", "cli")
    return False


def main():
    src, widgets_dir = sys.argv[1], sys.argv[2]
    widget_headers = set(os.listdir(widgets_dir)) if os.path.isdir(widgets_dir) else set()
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            source = os.path.relpath(path, src)
            library, subsystem = (source.split("/") + [""])[:2]
            if library == "core" and subsystem not in CORE or library == "ui" and subsystem not in UI:
                faults.append(f"{source}: the folder {library}/{subsystem} has no place in the layers")
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for kind, target in INCLUDE.findall(text):
                if kind == '"':
                    if not allowed(source, target):
                        faults.append(f"{source}: includes {target}")
                elif library == "core" and (target.split("/")[-1] in widget_headers or target.startswith("QtWidgets")):
                    faults.append(f"{source}: a core file includes the widget header <{target}>")
    for fault in sorted(faults):
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers of docs/architecture.md")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
