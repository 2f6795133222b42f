#!/usr/bin/env python3
"""Fails when an include crosses the architecture's layers (docs/architecture.md).

Usage: check_layers.py SRC_DIR ARCHITECTURE_MD WIDGETS_INCLUDE_DIR

Every include of our own names its library ("core/...", "ui/...", "cli/..."). A core file may
include only core subsystems at or below its own, and no widget header; a ui subsystem may
include the whole core and the ui subsystems below it; the command line the core alone. The layer
tables of the architecture document are the whole of the rule: a subsystem never includes one
that is not listed for it, so no two folders can include each other, and a folder the document
does not name fails too.
"""
import os
import re
import sys

def read_layers(doc):
    """The two layer tables of the architecture document: {subsystem: [what it may include]}."""
    tables, current = {}, None
    with open(doc, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Core, from the bottom"):
                current = tables.setdefault("core", {})
            elif line.startswith("UI, from the bottom"):
                current = tables.setdefault("ui", {})
            elif current is not None and line.startswith("| `"):
                cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
                name = cells[0].strip("`")
                current[name] = [n.strip() for n in cells[-1].split(",") if n.strip() not in ("", "—", "core")]
            elif current is not None and line.startswith("#"):
                current = None
    return tables.get("core", {}), tables.get("ui", {})


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def allowed(source, target, CORE, UI):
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
    src, doc, widgets_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    CORE, UI = read_layers(doc)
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
                    if not allowed(source, target, CORE, UI):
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
