#!/usr/bin/env python3
"""Checks the two layering rules that the compiler cannot see.

Includes: no file of the floors the app is built on includes the app, the parts the engine
owns, the user interface or the engine's test world above them. In the view layer, the
renderer includes nothing of the views, and the views nothing of the windows.

Links: only the libraries that drive the simulated desktop link it (directly or through
another library); the executables and the test programs may. The link lists are read from
the CMake files as written, so the check runs before anything is configured.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script is in)
Prints each fault as one line and exits 1 if there is any, else exits 0.
"""

import os
import re
import sys

# The floors below the app, with everything under them.
LOWER_FLOORS = ["src/platform", "src/geometry", "src/app_model", "src/desktop", "src/engine"]
# What those floors never include (paths under src/).
UPPER_PARTS = ["app", "gestures/controllers", "layouts/keepers", "ui", "testing"]
# The engine's test world, which a lower floor's test program may still include.
TEST_WORLD = "testing"

# Each rule: a floor (with the folders under it that are floors of their own), what it
# never includes, and what of that it may include after all.
RULES = [(floor, (), UPPER_PARTS, ()) for floor in LOWER_FLOORS] + [
    ("src/view/render", (), ("view",), ("view/render",)),
    ("src/view", ("src/view/render", "src/view/windows"), ("view/windows",), ()),
]

# The libraries that may link the simulated desktop: the scenario player's and the tests'.
SIM_LINKERS = {"kesta_scenario", "kesta_engine_testing", "kesta_render_gallery"}
# The simulated desktop itself: every library defined in this folder.
SIM_FOLDER = "src/platform/sim"

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".ipp")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SKIPPED_DIRS = {".git"}


def is_test_source(path):
    return os.path.basename(path).endswith(("_test.cpp", "_test.cc"))


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def resolve_include(file_rel, name):
    """The include's path under src/, or None where it points elsewhere."""
    if name.startswith("."):
        target = os.path.normpath(os.path.join(os.path.dirname(file_rel), name))
    else:
        target = os.path.normpath(os.path.join("src", name))
    target = target.replace(os.sep, "/")
    return target[len("src/"):] if target.startswith("src/") else None


def walk_files(root, folder, keep):
    base = os.path.join(root, folder)
    for current, dirs, files in os.walk(base):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        for f in sorted(files):
            if keep(f):
                yield os.path.relpath(os.path.join(current, f), root).replace(os.sep, "/")


def include_faults(root):
    faults = []
    for floor, own_floors, above, allowed in RULES:
        keep = lambda f: f.endswith(SOURCE_SUFFIXES)
        for rel in walk_files(root, floor, keep):
            if any(under(rel, own) for own in own_floors):
                continue
            try:
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    lines = f.read().splitlines()
            except OSError as e:
                faults.append(f"{rel}: cannot be read ({e.strerror})")
                continue
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve_include(rel, m.group(1))
                if target is None or any(under(target, a) for a in allowed):
                    continue
                part = next((p for p in above if under(target, p)), None)
                if part is None or (part == TEST_WORLD and is_test_source(rel)):
                    continue
                faults.append(f"{rel}:{number}: includes {m.group(1)} from src/{part}, "
                              f"which stands above {floor}")
    return faults


def cmake_commands(text):
    """The commands of a CMake file as (name, [arguments]), comments and quotes removed."""
    commands = []
    i, n = 0, len(text)
    name_re = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    while i < n:
        c = text[i]
        if c == "#":
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        m = name_re.match(text, i)
        if not m or (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
            i += 1
            continue
        i = m.end()
        args, word, depth, quoted = [], "", 1, False
        while i < n and depth > 0:
            c = text[i]
            if quoted:
                if c == "\\" and i + 1 < n:
                    word += text[i + 1]
                    i += 2
                    continue
                if c == '"':
                    quoted = False
                else:
                    word += c
            elif c == '"':
                quoted = True
            elif c == "#":
                i = text.find("\n", i)
                i = n if i < 0 else i
                continue
            elif c == "(":
                depth += 1
                word += c
            elif c == ")":
                depth -= 1
                if depth > 0:
                    word += c
            elif c.isspace():
                if word:
                    args.append(word)
                word = ""
            else:
                word += c
            i += 1
        if word:
            args.append(word)
        commands.append((m.group(1).lower(), args))
    return commands


def keyword_list(args, key, keys):
    """The arguments after `key` up to the next keyword of `keys`."""
    out, taking = [], False
    for a in args:
        if a in keys:
            taking = a == key
        elif taking:
            out.append(a)
    return out


class Target:
    def __init__(self, name, kind, folder):
        self.name, self.kind, self.folder, self.deps = name, kind, folder, []


def read_targets(root):
    """Every target the CMake files define: its kind (library, executable, test), folder
    and the targets it links."""
    targets = {}
    links = []
    for top in ["src", "apps", "bench"]:
        for rel in walk_files(root, top, lambda f: f == "CMakeLists.txt"):
            folder = os.path.dirname(rel)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                commands = cmake_commands(f.read())
            for command, args in commands:
                if not args:
                    continue
                name = args[0]
                if command == "kesta_library":
                    targets[name] = Target(name, "library", folder)
                    links.append((name, keyword_list(args[1:], "DEPS", {"SOURCES", "DEPS"})))
                elif command == "kesta_tests":
                    targets[name] = Target(name, "test", folder)
                    keys = {"SOURCES", "DEPS", "NEEDS", "DEFINITIONS", "THREADED", "SERIAL"}
                    links.append((name, keyword_list(args[1:], "DEPS", keys)))
                elif command == "add_library":
                    targets[name] = Target(name, "library", folder)
                elif command == "add_executable":
                    targets[name] = Target(name, "executable", folder)
                elif command == "target_link_libraries":
                    scopes = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}
                    links.append((name, [a for a in args[1:] if a not in scopes]))
    for name, deps in links:
        if name in targets:
            targets[name].deps.extend(d for d in deps if d in targets)
    return targets


def sim_chain(targets, start, sim):
    """The shortest chain of links from `start` to a library of the simulated desktop."""
    seen, queue = {start: None}, [start]
    while queue:
        current = queue.pop(0)
        for dep in targets[current].deps:
            if dep in seen:
                continue
            seen[dep] = current
            if dep in sim:
                chain = [dep]
                while seen[chain[-1]] is not None:
                    chain.append(seen[chain[-1]])
                return list(reversed(chain))
            queue.append(dep)
    return None


def link_faults(root):
    targets = read_targets(root)
    sim = {t.name for t in targets.values() if t.kind == "library" and under(t.folder, SIM_FOLDER)}
    faults = []
    for t in sorted(targets.values(), key=lambda t: (t.folder, t.name)):
        if t.kind != "library" or t.name in sim or t.name in SIM_LINKERS:
            continue
        chain = sim_chain(targets, t.name, sim)
        if chain:
            faults.append(f"{t.folder}: {t.name} links the simulated desktop: "
                          + " -> ".join(chain))
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = include_faults(root) + link_faults(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
